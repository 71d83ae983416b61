// Scripts of the mesh binding tests: each answers with a text the native test compares,
// exceptions as "<class>:<message>".
using System;
using System.Globalization;
using VornaEngine;
using Object = VornaEngine.Object;

namespace VornaTests
{
    public static class MeshCalls
    {
        delegate string Step();

        static string Try(Step step)
        {
            try { return step(); }
            catch (VornaException e) { return "VornaException:" + e.Message; }
            catch (NullReferenceException e) { return "NullReferenceException:" + e.Message; }
            catch (ArgumentException e) { return "ArgumentException:" + e.Message; }
        }

        static string R(float v) { return v.ToString("R", CultureInfo.InvariantCulture); }
        static string Ints(int[] a) { return a == null ? "null" : "[" + string.Join(",", Array.ConvertAll(a, i => i.ToString())) + "]"; }

        public static Mesh NewMesh() { return new Mesh(); }

        // A quad of four vertices and two triangles, with positions, normals, one uv set and colours.
        public static string Build(Mesh m)
        {
            return Try(() =>
            {
                m.vertices = new Vector3[] { new Vector3(0, 0, 0), new Vector3(1, 0, 0), new Vector3(0, 1, 0), new Vector3(1, 1, 2) };
                m.normals = new Vector3[] { new Vector3(0, 0, 1), new Vector3(0, 0, 1), new Vector3(0, 0, 1), new Vector3(0, 0, 1) };
                m.uv = new Vector2[] { new Vector2(0, 0), new Vector2(1, 0), new Vector2(0, 1), new Vector2(1, 1) };
                m.triangles = new int[] { 0, 1, 2, 2, 1, 3 };
                m.colors = new Color[] { new Color(0.5f, 0, 1, 1), new Color(1, 1, 1, 1), new Color(0, 0, 0, 0), new Color(2, -1, 0.25f, 1) };
                Color32[] c32 = m.colors32;
                Color[] c = m.colors;
                Bounds b = m.bounds;
                return m.vertexCount + "|" + m.vertices[3].z + "|" + m.normals.Length + "|" + m.uv2.Length + "|" +
                       c32[0].r + " " + c32[0].b + " " + c32[3].r + " " + c32[3].g + " " + c32[3].b + "|" + R(c[0].r) + "|" +
                       R(b.center.x) + " " + R(b.center.z) + " " + R(b.extents.z) + "|" + Ints(m.triangles) + "|" + m.isReadable + m.canAccess;
            });
        }

        // Every channel read and written on a mesh that scripts may not touch: empty arrays, never null.
        public static string Unreadable(Mesh m)
        {
            return Try(() =>
            {
                string s = m.vertices.Length + " " + m.normals.Length + " " + m.tangents.Length + " " + m.uv.Length + " " +
                           m.uv2.Length + " " + m.colors.Length + " " + m.colors32.Length + " " + m.triangles.Length + " " +
                           m.GetTriangles(0).Length + " " + m.GetIndices(0).Length;
                m.vertices = new Vector3[1];
                m.normals = null;
                m.triangles = new int[0];
                m.SetTriangles(new int[0], 0);
                m.SetIndices(new int[0], MeshTopology.Points, 0);
                m.RecalculateBounds();
                m.RecalculateNormals();
                m.MarkDynamic();
                return s + "|" + m.vertexCount + " " + m.subMeshCount + " " + m.isReadable + m.canAccess;
            });
        }

        public static string SetVertexCount(Mesh m, int count)
        {
            return Try(() => { m.vertices = new Vector3[count]; return m.vertexCount.ToString(); });
        }

        public static string RemoveNormals(Mesh m) { return Try(() => { m.normals = null; return m.normals.Length.ToString(); }); }
        public static string AddUv2(Mesh m)
        {
            return Try(() => { m.uv2 = new Vector2[m.vertexCount]; return m.uv2.Length + " " + m.uv.Length; });
        }

        public static string Indices(Mesh m, int[] indices, int topology, int submesh)
        {
            return Try(() =>
            {
                m.SetIndices(indices, (MeshTopology)topology, submesh);
                return Ints(m.GetIndices(submesh)) + " " + Ints(m.GetTriangles(submesh)) + " " + (int)m.GetTopology(submesh);
            });
        }
        public static string Topology(Mesh m, int submesh) { return Try(() => ((int)m.GetTopology(submesh)).ToString()); }
        public static string SubMeshCount(Mesh m, int count)
        {
            return Try(() => { m.subMeshCount = count; return "set"; });
        }
        public static string CountAndTriangles(Mesh m) { return Try(() => m.subMeshCount + " " + Ints(m.triangles)); }

        public static string Strip(Mesh m, int[] strip)
        {
            return Try(() => { m.SetTriangleStrip(strip, 0); return Ints(m.GetTriangles(0)) + " " + Ints(m.GetTriangleStrip(0)); });
        }

        public static string Skin(Mesh m, int weights)
        {
            return Try(() =>
            {
                BoneWeight[] w = new BoneWeight[weights];
                for (int i = 0; i < weights; ++i) { w[i].weight0 = 0.5f + i; w[i].boneIndex1 = 7 + i; }
                m.boneWeights = w;
                Matrix4x4[] poses = new Matrix4x4[3];
                poses[2].m23 = 5f;
                m.bindposes = poses;
                BoneWeight[] back = m.boneWeights;
                return back.Length + (back.Length > 1 ? " " + R(back[1].weight0) + " " + back[1].boneIndex1 : "") + " " +
                       m.bindposes.Length + " " + R(m.bindposes[2].m23);
            });
        }

        // Instance 0 is null; instance 1 is the source with a translation.
        public static string Combine(Mesh target, Mesh source, bool merge)
        {
            return Try(() =>
            {
                CombineInstance[] c = new CombineInstance[2];
                c[1].mesh = source;
                Matrix4x4 t = new Matrix4x4();
                t.m00 = 1; t.m11 = 1; t.m22 = 1; t.m33 = 1; t.m03 = 10f;
                c[1].transform = t;
                target.CombineMeshes(c, merge, true);
                return target.vertexCount + " " + target.subMeshCount + " " + R(target.vertices[1].x) + " " +
                       ((object)c[0].mesh == null) + " " + (c[1].mesh == source);
            });
        }

        public static string Optimize(Mesh m) { return Try(() => { m.Optimize(); return "done"; }); }

        public static string FilterMesh(MeshFilter f)
        {
            return Try(() =>
            {
                Mesh shared = f.sharedMesh;
                Mesh a = f.mesh;
                Mesh b = f.mesh;
                return ((object)shared == null ? "null" : shared.name) + "|" + a.name + "|" + (a == b) + "|" + (f.sharedMesh == a) +
                       "|" + ((object)shared != null && shared == a);
            });
        }
        public static string SetShared(MeshFilter f, Mesh m)
        {
            return Try(() => { f.sharedMesh = m; return (object)f.sharedMesh == null ? "null" : f.sharedMesh.name; });
        }
        // A unit box at x against count planes x + 1 >= 0 (the box touches them from the front at
        // x = -1.5); with exclude the last plane is -x - 100 >= 0 instead.
        public static string Planes(int count, float x, bool exclude)
        {
            return Try(() =>
            {
                Plane[] planes = new Plane[count];
                for (int i = 0; i < count; ++i)
                    planes[i] = new Plane(new Vector3(1, 0, 0), 1f);
                if (exclude && count > 0)
                    planes[count - 1] = new Plane(new Vector3(-1, 0, 0), -100f);
                return GeometryUtility.TestPlanesAABB(planes, new Bounds(new Vector3(x, 0, 0), new Vector3(1, 1, 1))).ToString();
            });
        }
        public static string ExtractPlanes(int count)
        {
            return Try(() =>
            {
                Matrix4x4 m = new Matrix4x4();
                m.m00 = 2; m.m11 = 1; m.m22 = 1; m.m33 = 1;
                Plane[] planes = new Plane[count];
                GeometryUtility.INTERNAL_CALL_Internal_ExtractPlanes(planes, ref m);
                string s = "";
                foreach (Plane p in planes)
                    s += R(p.normal.x) + " " + R(p.normal.y) + " " + R(p.normal.z) + " " + R(p.distance) + ";";
                return s;
            });
        }
        public static string GetMeshOfID(int id) { return Try(() => { Mesh m = new CombineInstance().mesh; return ((object)m == null) + " " + id; }); }

        public static string SetMesh(MeshFilter f, Mesh m)
        {
            return Try(() => { f.mesh = m; return (object)f.sharedMesh == null ? "null" : f.sharedMesh.name; });
        }
    }
}
