// Scripts of the Graphics, StaticBatchingUtility and SkinnedMeshRenderer binding tests: each
// answers with a text the native test compares, exceptions as "<class>:<message>".
using System;
using System.Globalization;
using VornaEngine;
using Object = VornaEngine.Object;

namespace VornaTests
{
    // A step's text, or its exception as "<class>:<message>".
    public static class Attempt
    {
        public delegate string Step();

        public static string Try(Step step)
        {
            try { return step(); }
            catch (VornaException e) { return "VornaException:" + e.Message; }
            catch (NullReferenceException e) { return "NullReferenceException:" + e.Message; }
        }
    }

    public static class GraphicsCalls
    {
        static string Try(Attempt.Step step) { return Attempt.Try(step); }
        static string Id(Object o) { return (object)o == null ? "null" : o.GetInstanceID().ToString(); }

        public static string Targets(int colorCount, RenderTexture color, RenderTexture depth)
        {
            return Try(() =>
            {
                RenderBuffer c = (object)color != null ? color.colorBuffer : new RenderBuffer();
                RenderBuffer d = (object)depth != null ? depth.depthBuffer : new RenderBuffer();
                if (colorCount < 0)
                    Graphics.SetRenderTarget(c, d);
                else
                {
                    RenderBuffer[] colors = new RenderBuffer[colorCount];
                    for (int i = 0; i < colorCount; ++i)
                        colors[i] = c;
                    Graphics.SetRenderTarget(colors, d);
                }
                return "done";
            });
        }
        public static RenderTexture MakeTarget(int width, int height)
        {
            RenderTexture rt = new RenderTexture(width, height, 24);
            rt.Create();
            return rt;
        }
        public static Mesh Triangle(float x)
        {
            Mesh m = new Mesh();
            m.vertices = new Vector3[] { new Vector3(x, 0f, 0f), new Vector3(x + 1f, 0f, 0f), new Vector3(x, 1f, 0f) };
            m.triangles = new int[] { 0, 1, 2 };
            return m;
        }
        public static RenderBuffer ActiveColor() { return Graphics.activeColorBuffer; }
        public static RenderBuffer ActiveDepth() { return Graphics.activeDepthBuffer; }
        public static string SetTarget(RenderTexture rt) { return Try(() => { Graphics.SetRenderTarget(rt); return "done"; }); }

        public static string DrawNow(Mesh mesh, bool withMatrix)
        {
            return Try(() =>
            {
                if (withMatrix)
                    Graphics.DrawMeshNow(mesh, Matrix4x4.TRS(new Vector3(1f, 2f, 3f), Quaternion.identity, new Vector3(1f, 1f, 1f)), 0);
                else
                    Graphics.DrawMeshNow(mesh, new Vector3(1f, 2f, 3f), Quaternion.identity);
                return "done";
            });
        }
        public static string PassAndDraw(Material m, Mesh mesh) { return Try(() => m.SetPass(0) + " " + DrawNow(mesh, false)); }

        public static string Queue(Mesh mesh, Material m, Camera camera, MaterialPropertyBlock block, bool withMatrix)
        {
            return Try(() =>
            {
                if (withMatrix)
                    Graphics.DrawMesh(mesh, Matrix4x4.TRS(new Vector3(0f, 0f, 5f), Quaternion.identity, new Vector3(1f, 1f, 1f)), m, 40,
                                      camera, 7, block, false, true);
                else
                    Graphics.DrawMesh(mesh, new Vector3(0f, 0f, 5f), Quaternion.identity, m, 3, camera, 0, block);
                return "done";
            });
        }
        public static MaterialPropertyBlock Block(float value)
        {
            MaterialPropertyBlock block = new MaterialPropertyBlock();
            block.AddFloat("_Shininess", value);
            return block;
        }

        public static string Blit(Texture source, RenderTexture dest, Material m, int pass)
        {
            return Try(() =>
            {
                if ((object)m == null && pass == -2)
                    Graphics.Blit(source, dest);
                else
                    Graphics.Blit(source, dest, m, pass);
                return "done";
            });
        }
        public static string MultiTap(Texture source, Material m)
        {
            return Try(() => { Graphics.BlitMultiTap(source, null, m, new Vector2(1f, 2f), new Vector2(-1f, 0.5f)); return "done"; });
        }

        public static string Procedural(int instances, bool indirect)
        {
            return Try(() =>
            {
                if (indirect)
                    Graphics.DrawProceduralIndirect(MeshTopology.Points, null, 4);
                else
                    Graphics.DrawProcedural(MeshTopology.Triangles, 6, instances);
                return "done";
            });
        }
        public static string RandomWrite(RenderTexture rt)
        {
            return Try(() =>
            {
                Graphics.SetRandomWriteTarget(1, rt);
                Graphics.ClearRandomWriteTargets();
                Graphics.SetRandomWriteTarget(2, (ComputeBuffer)null);
                return "no exception";
            });
        }
        // A 100 x 50 rectangle at (10.4, 20.6) with the texture's middle half across, the given
        // borders all round and the colour (1, 0.5, 0, 1); tinted: false takes the short form
        // (whole texture, no borders, default colour, no material).
        public static string DrawTexture(Texture texture, Material m, int border, bool tinted)
        {
            return Try(() =>
            {
                Rect screen = new Rect(10.4f, 20.6f, 100f, 50f);
                if (tinted)
                    Graphics.DrawTexture(screen, texture, new Rect(0.25f, 0f, 0.5f, 1f), border, border, border, border,
                                         new Color(1f, 0.5f, 0f, 1f), m);
                else
                    Graphics.DrawTexture(screen, texture);
                return "done";
            });
        }
        public static string VertexLights(Light[] lights) { return Try(() => { Graphics.SetupVertexLights(lights); return "done"; }); }

        // Two meshes' vertices into a new mesh, then one sub-mesh per entry.
        public static string Batch(Mesh a, Mesh b, Object notAMesh)
        {
            return Try(() =>
            {
                Matrix4x4 shift = Matrix4x4.TRS(new Vector3(10f, 0f, 0f), Quaternion.identity, new Vector3(1f, 1f, 1f));
                Matrix4x4 same = Matrix4x4.TRS(new Vector3(0f, 0f, 0f), Quaternion.identity, new Vector3(1f, 1f, 1f));
                MeshInstance[] meshes = new MeshInstance[3];
                meshes[0].meshInstanceID = a.GetInstanceID();
                meshes[0].transform = same;
                meshes[0].lightmapTilingOffset = new Vector4(1f, 1f, 0f, 0f);
                meshes[1].meshInstanceID = notAMesh.GetInstanceID();
                meshes[1].transform = same;
                meshes[2].meshInstanceID = b.GetInstanceID();
                meshes[2].transform = shift;
                meshes[2].lightmapTilingOffset = new Vector4(1f, 1f, 0f, 0f);
                Mesh combined = StaticBatchingUtility.InternalCombineVertices(meshes, "Batch");
                string vertices = combined.name + " " + combined.vertexCount + " " + combined.vertices[a.vertexCount].x;
                SubMeshInstance[] subs = new SubMeshInstance[2];
                subs[0].meshInstanceID = a.GetInstanceID();
                subs[0].transform = same;
                subs[1].meshInstanceID = b.GetInstanceID();
                subs[1].vertexOffset = a.vertexCount;
                subs[1].transform = shift;
                StaticBatchingUtility.InternalCombineIndices(subs, combined);
                string result = vertices + "|" + combined.subMeshCount + " " + combined.isReadable + "|" + Id(combined);
                return result;
            });
        }
        // Under a root at (5, 0, 0): A, a triangle at (6, 0, 0) with one material slot; B, one at
        // (5, 2, 0) with two; C, a filter without a mesh. Combined, then combined again (nothing is
        // left to batch). Gives the combined mesh's ID, B's renderer's ID, then what the scripts see.
        public static string CombineUnderRoot(Material m)
        {
            return Try(() =>
            {
                GameObject root = new GameObject("Root");
                root.transform.position = new Vector3(5f, 0f, 0f);
                MeshRenderer a = BatchChild(root, "A", new Vector3(6f, 0f, 0f), new Material[] { m });
                MeshRenderer b = BatchChild(root, "B", new Vector3(5f, 2f, 0f), new Material[] { m, m });
                GameObject c = new GameObject("C");
                c.transform.parent = root.transform;
                MeshFilter empty = c.AddComponent<MeshFilter>();
                StaticBatchingUtility.Combine(root);
                Mesh combined = a.GetComponent<MeshFilter>().sharedMesh;
                StaticBatchingUtility.Combine(root);
                return combined.GetInstanceID() + " " + b.GetInstanceID() + "|" + combined.name + " " + combined.vertexCount + " " +
                       combined.subMeshCount + " " + combined.isReadable + " " +
                       ((object)b.GetComponent<MeshFilter>().sharedMesh == (object)combined) + " " +
                       a.isPartOfStaticBatch + " " + b.isPartOfStaticBatch + " " +
                       (a.staticBatchRootTransform == root.transform) + " " + (empty.sharedMesh == null) + " " +
                       ((object)a.GetComponent<MeshFilter>().sharedMesh == (object)combined);
            });
        }
        static MeshRenderer BatchChild(GameObject root, string name, Vector3 position, Material[] materials)
        {
            GameObject child = new GameObject(name);
            child.transform.parent = root.transform;
            child.transform.position = position;
            child.AddComponent<MeshFilter>().sharedMesh = Triangle(0f);
            MeshRenderer renderer = child.AddComponent<MeshRenderer>();
            renderer.sharedMaterials = materials;
            return renderer;
        }
        public static string BatchIntoNull()
        {
            return Try(() => { StaticBatchingUtility.InternalCombineIndices(new SubMeshInstance[0], null); return "no exception"; });
        }
    }

    public static class SkinnedCalls
    {
        static string Try(Attempt.Step step) { return Attempt.Try(step); }
        static string Id(Object o) { return (object)o == null ? "null" : o.GetInstanceID().ToString(); }
        static string F(float v) { return v.ToString("R", CultureInfo.InvariantCulture); }
        public static Mesh Triangle(float x) { return GraphicsCalls.Triangle(x); }

        public static string Bones(SkinnedMeshRenderer r, Transform a, Transform other)
        {
            return Try(() =>
            {
                r.bones = new Transform[] { a, null, other };
                Transform[] back = r.bones;
                string s = back.Length + ":";
                foreach (Transform t in back)
                    s += " " + Id(t);
                r.bones = null;
                return s + "|" + r.bones.Length;
            });
        }
        public static string Settings(SkinnedMeshRenderer r, Transform root, Mesh mesh)
        {
            return Try(() =>
            {
                r.rootBone = root;
                string s = Id(r.rootBone);
                r.rootBone = null;
                s += " " + Id(r.rootBone);
                r.quality = -7;
                s += " " + r.quality;
                r.sharedMesh = mesh;
                s += " " + (r.sharedMesh == mesh);
                r.updateWhenOffscreen = true;
                s += " " + r.updateWhenOffscreen;
                r.updateWhenOffscreen = false;
                r.localBounds = new Bounds(new Vector3(1f, 2f, 3f), new Vector3(4f, 6f, 8f));
                Bounds b = r.localBounds;
                s += " " + F(b.center.y) + " " + F(b.extents.z) + " " + r.isPartOfStaticBatch;
                return s;
            });
        }
        public static string Bake(SkinnedMeshRenderer r, Mesh target)
        {
            return Try(() => { r.BakeMesh(target); return target.vertexCount + " " + F(target.vertices[1].x); });
        }
    }
}
