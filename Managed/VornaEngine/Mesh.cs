using System;
using System.Runtime.InteropServices;

namespace VornaEngine
{
    public enum MeshTopology { Triangles = 0, Quads = 2, Lines = 3, LineStrip = 4, Points = 5 }

    // Geometry made or changed by script: vertex channels, sub-meshes of indices and the skin.
    public sealed partial class Mesh : Object
    {
        public Mesh() { Internal_Create(this); }
        public void Clear() { Clear(true); }

        public Bounds bounds
        {
            get
            {
                Bounds b;
                INTERNAL_get_bounds(out b);
                return b;
            }
            set { INTERNAL_set_bounds(ref value); }
        }
    }

    // The mesh a renderer on the same game object draws.
    public sealed partial class MeshFilter : Component {}

    public partial struct BoneWeight
    {
        public float weight0 { get { return m_Weight0; } set { m_Weight0 = value; } }
        public float weight1 { get { return m_Weight1; } set { m_Weight1 = value; } }
        public float weight2 { get { return m_Weight2; } set { m_Weight2 = value; } }
        public float weight3 { get { return m_Weight3; } set { m_Weight3 = value; } }
        public int boneIndex0 { get { return m_BoneIndex0; } set { m_BoneIndex0 = value; } }
        public int boneIndex1 { get { return m_BoneIndex1; } set { m_BoneIndex1 = value; } }
        public int boneIndex2 { get { return m_BoneIndex2; } set { m_BoneIndex2 = value; } }
        public int boneIndex3 { get { return m_BoneIndex3; } set { m_BoneIndex3 = value; } }
    }

    // One mesh (by instance ID), one of its sub-meshes and its transform, for Mesh.CombineMeshes.
    [StructLayout(LayoutKind.Sequential)]
    public partial struct CombineInstance
    {
        private int m_MeshInstanceID;
        private int m_SubMeshIndex;
        private Matrix4x4 m_Transform;

        public Mesh mesh
        {
            get { return InternalGetMesh(m_MeshInstanceID); }
            set { m_MeshInstanceID = (object)value != null ? value.GetInstanceID() : 0; }
        }
        public int subMeshIndex { get { return m_SubMeshIndex; } set { m_SubMeshIndex = value; } }
        public Matrix4x4 transform { get { return m_Transform; } set { m_Transform = value; } }
    }

    // A plane as normal and distance: points p with normal . p + distance >= 0 are in front.
    [StructLayout(LayoutKind.Sequential)]
    public struct Plane
    {
        private Vector3 m_Normal;
        private float m_Distance;
        public Plane(Vector3 inNormal, float d) { m_Normal = inNormal; m_Distance = d; }
        public Vector3 normal { get { return m_Normal; } set { m_Normal = value; } }
        public float distance { get { return m_Distance; } set { m_Distance = value; } }
    }

    // Culling helpers: the six frustum planes of a matrix, and boxes against planes.
    public sealed partial class GeometryUtility
    {
        public static Plane[] CalculateFrustumPlanes(Matrix4x4 worldToProjectionMatrix)
        {
            Plane[] planes = new Plane[6];
            INTERNAL_CALL_Internal_ExtractPlanes(planes, ref worldToProjectionMatrix);
            return planes;
        }
        public static bool TestPlanesAABB(Plane[] planes, Bounds bounds) { return INTERNAL_CALL_TestPlanesAABB(planes, ref bounds); }
    }
}
