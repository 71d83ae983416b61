using System;
using System.Runtime.InteropServices;

namespace VornaEngine
{
    public enum ForceMode { Force = 0, Acceleration = 5, Impulse = 1, VelocityChange = 2 }

    // The physics world's settings and queries; the internal calls are generated.
    public partial class Physics
    {
        public const int kIgnoreRaycastLayer = 1 << 2;
        public const int kDefaultRaycastLayers = ~kIgnoreRaycastLayer;
        public const int kAllLayers = ~0;

        public static Vector3 gravity
        {
            get { Vector3 value; INTERNAL_get_gravity(out value); return value; }
            set { INTERNAL_set_gravity(ref value); }
        }

        public static bool Raycast(Vector3 origin, Vector3 direction)
        {
            return INTERNAL_CALL_Internal_RaycastTest(ref origin, ref direction, float.PositiveInfinity, kDefaultRaycastLayers);
        }
        public static bool Raycast(Vector3 origin, Vector3 direction, float distance, int layerMask = kDefaultRaycastLayers)
        {
            return INTERNAL_CALL_Internal_RaycastTest(ref origin, ref direction, distance, layerMask);
        }
        public static bool Raycast(Vector3 origin, Vector3 direction, out RaycastHit hitInfo)
        {
            return INTERNAL_CALL_Internal_Raycast(ref origin, ref direction, out hitInfo, float.PositiveInfinity,
                                                  kDefaultRaycastLayers);
        }
        public static bool Raycast(Vector3 origin, Vector3 direction, out RaycastHit hitInfo, float distance,
                                   int layerMask = kDefaultRaycastLayers)
        {
            return INTERNAL_CALL_Internal_Raycast(ref origin, ref direction, out hitInfo, distance, layerMask);
        }
        public static RaycastHit[] RaycastAll(Vector3 origin, Vector3 direction, float distance = float.PositiveInfinity,
                                              int layerMask = kDefaultRaycastLayers)
        {
            return INTERNAL_CALL_RaycastAll(ref origin, ref direction, distance, layerMask);
        }
        public static bool CapsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction, out RaycastHit hitInfo,
                                       float distance = float.PositiveInfinity, int layerMask = kDefaultRaycastLayers)
        {
            return INTERNAL_CALL_Internal_CapsuleCast(ref point1, ref point2, radius, ref direction, out hitInfo, distance,
                                                      layerMask);
        }
        public static bool SphereCast(Vector3 origin, float radius, Vector3 direction, out RaycastHit hitInfo,
                                      float distance = float.PositiveInfinity, int layerMask = kDefaultRaycastLayers)
        {
            return INTERNAL_CALL_Internal_CapsuleCast(ref origin, ref origin, radius, ref direction, out hitInfo, distance,
                                                      layerMask);
        }
        public static RaycastHit[] CapsuleCastAll(Vector3 point1, Vector3 point2, float radius, Vector3 direction,
                                                  float distance = float.PositiveInfinity, int layerMask = kDefaultRaycastLayers)
        {
            return INTERNAL_CALL_CapsuleCastAll(ref point1, ref point2, radius, ref direction, distance, layerMask);
        }
        public static Collider[] OverlapSphere(Vector3 position, float radius, int layerMask = kAllLayers)
        {
            return INTERNAL_CALL_OverlapSphere(ref position, radius, layerMask);
        }
        public static bool CheckSphere(Vector3 position, float radius, int layerMask = kDefaultRaycastLayers)
        {
            return INTERNAL_CALL_CheckSphere(ref position, radius, layerMask);
        }
        public static bool CheckCapsule(Vector3 start, Vector3 end, float radius, int layerMask = kDefaultRaycastLayers)
        {
            return INTERNAL_CALL_CheckCapsule(ref start, ref end, radius, layerMask);
        }
        public static void IgnoreCollision(Collider collider1, Collider collider2)
        {
            IgnoreCollision(collider1, collider2, true);
        }
        public static void IgnoreLayerCollision(int layer1, int layer2)
        {
            IgnoreLayerCollision(layer1, layer2, true);
        }
    }

    // One hit of a query, as the native record: the collider word holds the managed collider.
    [StructLayout(LayoutKind.Sequential)]
    public partial struct RaycastHit
    {
        private Vector3 m_Point;
        private Vector3 m_Normal;
        private int m_FaceID;
        private float m_Distance;
        private Vector2 m_UV;
        private Collider m_Collider;

        public Vector3 point { get { return m_Point; } set { m_Point = value; } }
        public Vector3 normal { get { return m_Normal; } set { m_Normal = value; } }
        public Vector3 barycentricCoordinate
        {
            get { return new Vector3(1.0f - (m_UV.y + m_UV.x), m_UV.x, m_UV.y); }
            set { m_UV = new Vector2(value.y, value.z); }
        }
        public float distance { get { return m_Distance; } set { m_Distance = value; } }
        public int triangleIndex { get { return m_FaceID; } }
        public Collider collider { get { return m_Collider; } }
        public Transform transform { get { return m_Collider != null ? m_Collider.transform : null; } }
        public Vector2 textureCoord { get { return TexCoord(0); } }
        public Vector2 textureCoord2 { get { return TexCoord(1); } }

        Vector2 TexCoord(int channel)
        {
            Vector2 value;
            INTERNAL_CALL_CalculateRaycastTexCoord(m_Collider, ref m_UV, ref m_Point, m_FaceID, channel, out value);
            return value;
        }
    }

    // One contact of a collision as the receiver sees it.
    [StructLayout(LayoutKind.Sequential)]
    public struct ContactPoint
    {
        internal Vector3 m_Point;
        internal Vector3 m_Normal;
        internal Collider m_ThisCollider;
        internal Collider m_OtherCollider;

        public Vector3 point { get { return m_Point; } }
        public Vector3 normal { get { return m_Normal; } }
        public Collider thisCollider { get { return m_ThisCollider; } }
        public Collider otherCollider { get { return m_OtherCollider; } }
    }

    // The argument of OnCollisionEnter, OnCollisionStay and OnCollisionExit: the other party.
    [StructLayout(LayoutKind.Sequential)]
    public class Collision
    {
        internal Vector3 m_RelativeVelocity;
        internal Rigidbody m_Rigidbody;
        internal Collider m_Collider;
        internal ContactPoint[] m_Contacts;

        public Vector3 relativeVelocity { get { return m_RelativeVelocity; } }
        public Rigidbody rigidbody { get { return m_Rigidbody; } }
        public Collider collider { get { return m_Collider; } }
        public Transform transform
        {
            get { return m_Rigidbody != null ? m_Rigidbody.transform : (m_Collider != null ? m_Collider.transform : null); }
        }
        public GameObject gameObject { get { return m_Rigidbody != null ? m_Rigidbody.gameObject : (m_Collider != null ? m_Collider.gameObject : null); } }
        public ContactPoint[] contacts { get { return m_Contacts; } }
    }

    public enum PhysicMaterialCombine { Average = 0, Minimum = 1, Multiply = 2, Maximum = 3 }

    public partial class PhysicMaterial : Object
    {
        public PhysicMaterial() { Internal_CreateDynamicsMaterial(this, null); }
        public PhysicMaterial(string name) { Internal_CreateDynamicsMaterial(this, name); }
        public Vector3 frictionDirection2
        {
            get { Vector3 value; INTERNAL_get_frictionDirection2(out value); return value; }
            set { INTERNAL_set_frictionDirection2(ref value); }
        }
    }

    public partial class ConstantForce : Behaviour
    {
        public Vector3 force
        {
            get { Vector3 value; INTERNAL_get_force(out value); return value; }
            set { INTERNAL_set_force(ref value); }
        }
        public Vector3 relativeForce
        {
            get { Vector3 value; INTERNAL_get_relativeForce(out value); return value; }
            set { INTERNAL_set_relativeForce(ref value); }
        }
        public Vector3 torque
        {
            get { Vector3 value; INTERNAL_get_torque(out value); return value; }
            set { INTERNAL_set_torque(ref value); }
        }
        public Vector3 relativeTorque
        {
            get { Vector3 value; INTERNAL_get_relativeTorque(out value); return value; }
            set { INTERNAL_set_relativeTorque(ref value); }
        }
    }

    public partial class Rigidbody
    {
        public Vector3 velocity
        {
            get { Vector3 value; INTERNAL_get_velocity(out value); return value; }
            set { INTERNAL_set_velocity(ref value); }
        }
        public Vector3 angularVelocity
        {
            get { Vector3 value; INTERNAL_get_angularVelocity(out value); return value; }
            set { INTERNAL_set_angularVelocity(ref value); }
        }
        public Vector3 centerOfMass
        {
            get { Vector3 value; INTERNAL_get_centerOfMass(out value); return value; }
            set { INTERNAL_set_centerOfMass(ref value); }
        }
        public Vector3 worldCenterOfMass { get { Vector3 value; INTERNAL_get_worldCenterOfMass(out value); return value; } }
        public Quaternion inertiaTensorRotation
        {
            get { Quaternion value; INTERNAL_get_inertiaTensorRotation(out value); return value; }
            set { INTERNAL_set_inertiaTensorRotation(ref value); }
        }
        public Vector3 inertiaTensor
        {
            get { Vector3 value; INTERNAL_get_inertiaTensor(out value); return value; }
            set { INTERNAL_set_inertiaTensor(ref value); }
        }
        public Vector3 position
        {
            get { Vector3 value; INTERNAL_get_position(out value); return value; }
            set { INTERNAL_set_position(ref value); }
        }
        public Quaternion rotation
        {
            get { Quaternion value; INTERNAL_get_rotation(out value); return value; }
            set { INTERNAL_set_rotation(ref value); }
        }

        public void SetDensity(float density) { INTERNAL_CALL_SetDensity(density); }
        public void AddForce(Vector3 force, ForceMode mode = ForceMode.Force) { INTERNAL_CALL_AddForce(ref force, (int)mode); }
        public void AddRelativeForce(Vector3 force, ForceMode mode = ForceMode.Force)
        {
            INTERNAL_CALL_AddRelativeForce(ref force, (int)mode);
        }
        public void AddTorque(Vector3 torque, ForceMode mode = ForceMode.Force) { INTERNAL_CALL_AddTorque(ref torque, (int)mode); }
        public void AddRelativeTorque(Vector3 torque, ForceMode mode = ForceMode.Force)
        {
            INTERNAL_CALL_AddRelativeTorque(ref torque, (int)mode);
        }
        public void AddForceAtPosition(Vector3 force, Vector3 position, ForceMode mode = ForceMode.Force)
        {
            INTERNAL_CALL_AddForceAtPosition(ref force, ref position, (int)mode);
        }
        public void AddExplosionForce(float explosionForce, Vector3 explosionPosition, float explosionRadius,
                                      float upwardsModifier = 0.0f, ForceMode mode = ForceMode.Force)
        {
            INTERNAL_CALL_AddExplosionForce(explosionForce, ref explosionPosition, explosionRadius, upwardsModifier, (int)mode);
        }
        public Vector3 ClosestPointOnBounds(Vector3 position)
        {
            Vector3 value;
            INTERNAL_CALL_ClosestPointOnBounds(ref position, out value);
            return value;
        }
        public Vector3 GetRelativePointVelocity(Vector3 relativePoint)
        {
            Vector3 value;
            INTERNAL_CALL_GetRelativePointVelocity(ref relativePoint, out value);
            return value;
        }
        public Vector3 GetPointVelocity(Vector3 worldPoint)
        {
            Vector3 value;
            INTERNAL_CALL_GetPointVelocity(ref worldPoint, out value);
            return value;
        }
        public void MovePosition(Vector3 position) { INTERNAL_CALL_MovePosition(ref position); }
        public void MoveRotation(Quaternion rot) { INTERNAL_CALL_MoveRotation(ref rot); }
        public void Sleep() { INTERNAL_CALL_Sleep(); }
        public bool IsSleeping() { return INTERNAL_CALL_IsSleeping(); }
        public void WakeUp() { INTERNAL_CALL_WakeUp(); }
        public bool SweepTest(Vector3 direction, out RaycastHit hitInfo, float distance = float.PositiveInfinity)
        {
            return INTERNAL_CALL_SweepTest(ref direction, out hitInfo, distance);
        }
        public RaycastHit[] SweepTestAll(Vector3 direction, float distance = float.PositiveInfinity)
        {
            return INTERNAL_CALL_SweepTestAll(ref direction, distance);
        }
    }
}
