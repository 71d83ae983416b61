// Navigation: the scene's navigation mesh queries, path handles, agents, obstacles and off-mesh
// links. The extern calls come from the navigation binding descriptions.
using System;
using System.Runtime.InteropServices;

namespace VornaEngine
{
    public enum NavMeshPathStatus { PathComplete = 0, PathPartial = 1, PathInvalid = 2 }

    public enum ObstacleAvoidanceType
    {
        NoObstacleAvoidance = 0,
        LowQualityObstacleAvoidance = 1,
        MedQualityObstacleAvoidance = 2,
        GoodQualityObstacleAvoidance = 3,
        HighQualityObstacleAvoidance = 4
    }

    public enum OffMeshLinkType { LinkTypeManual = 0, LinkTypeDropDown = 1, LinkTypeJumpAcross = 2 }

    [StructLayout(LayoutKind.Sequential)]
    public struct NavMeshHit
    {
        private Vector3 m_Position;
        private Vector3 m_Normal;
        private float m_Distance;
        private int m_Mask;
        private int m_Hit;

        public Vector3 position { get { return m_Position; } set { m_Position = value; } }
        public Vector3 normal { get { return m_Normal; } set { m_Normal = value; } }
        public float distance { get { return m_Distance; } set { m_Distance = value; } }
        public int mask { get { return m_Mask; } set { m_Mask = value; } }
        public bool hit { get { return m_Hit != 0; } set { m_Hit = value ? 1 : 0; } }
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct OffMeshLinkData
    {
        private int m_Valid;
        private int m_Activated;
        private int m_InstanceID;
        private OffMeshLinkType m_LinkType;
        private Vector3 m_StartPos;
        private Vector3 m_EndPos;

        public bool valid { get { return m_Valid != 0; } }
        public bool activated { get { return m_Activated != 0; } }
        public OffMeshLinkType linkType { get { return m_LinkType; } }
        public Vector3 startPos { get { return m_StartPos; } }
        public Vector3 endPos { get { return m_EndPos; } }
        public OffMeshLink offMeshLink { get { return GetOffMeshLinkInternal(m_InstanceID); } }
    }

    public sealed partial class NavMesh : Object
    {
        public const int AllLayers = -1;

        public static bool Raycast(Vector3 sourcePosition, Vector3 targetPosition, out NavMeshHit hit, int passableMask)
        {
            return INTERNAL_CALL_Raycast(ref sourcePosition, ref targetPosition, out hit, passableMask);
        }

        public static bool CalculatePath(Vector3 sourcePosition, Vector3 targetPosition, int passableMask, NavMeshPath path)
        {
            path.ClearCorners();
            return INTERNAL_CALL_CalculatePathInternal(ref sourcePosition, ref targetPosition, passableMask, path);
        }

        public static bool FindClosestEdge(Vector3 sourcePosition, out NavMeshHit hit, int passableMask)
        {
            return INTERNAL_CALL_FindClosestEdge(ref sourcePosition, out hit, passableMask);
        }

        public static bool SamplePosition(Vector3 sourcePosition, out NavMeshHit hit, float maxDistance, int allowedMask)
        {
            return INTERNAL_CALL_SamplePosition(ref sourcePosition, out hit, maxDistance, allowedMask);
        }
    }

    // A path the queries fill: m_Ptr is the native path record, freed with the handle.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class NavMeshPath
    {
        internal IntPtr m_Ptr;
        internal Vector3[] m_corners;

        ~NavMeshPath()
        {
            DestroyNavMeshPath();
            m_Ptr = IntPtr.Zero;
        }

        public Vector3[] corners
        {
            get
            {
                if (m_corners == null)
                    m_corners = CalculateCornersInternal();
                return m_corners;
            }
        }

        public void ClearCorners()
        {
            ClearCornersInternal();
            m_corners = null;
        }
    }

    public sealed partial class NavMeshAgent : Behaviour
    {
        public bool SetDestination(Vector3 target) { return INTERNAL_CALL_SetDestination(ref target); }

        public Vector3 destination
        {
            get { Vector3 v; INTERNAL_get_destination(out v); return v; }
            set { INTERNAL_set_destination(ref value); }
        }

        public Vector3 velocity
        {
            get { Vector3 v; INTERNAL_get_velocity(out v); return v; }
            set { INTERNAL_set_velocity(ref value); }
        }

        public Vector3 nextPosition
        {
            get { Vector3 v; INTERNAL_get_nextPosition(out v); return v; }
            set { INTERNAL_set_nextPosition(ref value); }
        }

        public Vector3 steeringTarget { get { Vector3 v; INTERNAL_get_steeringTarget(out v); return v; } }
        public Vector3 desiredVelocity { get { Vector3 v; INTERNAL_get_desiredVelocity(out v); return v; } }
        public Vector3 pathEndPosition { get { Vector3 v; INTERNAL_get_pathEndPosition(out v); return v; } }

        public OffMeshLinkData currentOffMeshLinkData { get { return GetCurrentOffMeshLinkDataInternal(); } }
        public OffMeshLinkData nextOffMeshLinkData { get { return GetNextOffMeshLinkDataInternal(); } }

        public bool Warp(Vector3 newPosition) { return INTERNAL_CALL_Warp(ref newPosition); }
        public void Move(Vector3 offset) { INTERNAL_CALL_Move(ref offset); }
        public void Stop() { Stop(false); }

        public bool Raycast(Vector3 targetPosition, out NavMeshHit hit) { return INTERNAL_CALL_Raycast(ref targetPosition, out hit); }

        public bool CalculatePath(Vector3 targetPosition, NavMeshPath path)
        {
            path.ClearCorners();
            return INTERNAL_CALL_CalculatePathInternal(ref targetPosition, path);
        }

        public NavMeshPath path
        {
            get { NavMeshPath p = new NavMeshPath(); CopyPathTo(p); return p; }
            set
            {
                if (value == null)
                    throw new NullReferenceException();
                SetPath(value);
            }
        }
    }

    public sealed partial class NavMeshObstacle : Behaviour
    {
        public Vector3 velocity
        {
            get { Vector3 v; INTERNAL_get_velocity(out v); return v; }
            set { INTERNAL_set_velocity(ref value); }
        }
    }

    public sealed partial class OffMeshLink : Component {}
}
