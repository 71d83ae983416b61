using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;

namespace VornaEngine
{
    // Graphics.DrawMesh at a position and rotation, as the native call reads it.
    [StructLayout(LayoutKind.Sequential)]
    public struct Internal_DrawMeshTRArguments
    {
        public int layer;
        public int submeshIndex;
        public Vector3 position;
        public Quaternion rotation;
        public int castShadows;
        public int receiveShadows;
    }

    // Graphics.DrawMesh with a matrix, as the native call reads it.
    [StructLayout(LayoutKind.Sequential)]
    public struct Internal_DrawMeshMatrixArguments
    {
        public int layer;
        public int submeshIndex;
        public Matrix4x4 matrix;
        public int castShadows;
        public int receiveShadows;
    }

    // Graphics.DrawTexture's rectangles, texture, borders, colour and material, as the native call
    // reads them.
    [StructLayout(LayoutKind.Sequential)]
    public struct InternalDrawTextureArguments
    {
        public Rect screenRect;
        public Texture texture;
        public Rect sourceRect;
        public int leftBorder;
        public int rightBorder;
        public int topBorder;
        public int bottomBorder;
        public Color32 color;
        public Material mat;
    }

    // Meshes queued for the cameras or drawn at once, blits, procedural draws and render targets.
    public sealed partial class Graphics
    {
        public static void DrawMesh(Mesh mesh, Vector3 position, Quaternion rotation, Material material, int layer)
        {
            DrawMesh(mesh, position, rotation, material, layer, null, 0, null, true, true);
        }
        public static void DrawMesh(Mesh mesh, Vector3 position, Quaternion rotation, Material material, int layer,
                                    Camera camera, int submeshIndex = 0, MaterialPropertyBlock properties = null,
                                    bool castShadows = true, bool receiveShadows = true)
        {
            Internal_DrawMeshTRArguments arguments = new Internal_DrawMeshTRArguments();
            arguments.layer = layer;
            arguments.submeshIndex = submeshIndex;
            arguments.position = position;
            arguments.rotation = rotation;
            arguments.castShadows = castShadows ? 1 : 0;
            arguments.receiveShadows = receiveShadows ? 1 : 0;
            Internal_DrawMeshTR(ref arguments, properties, material, mesh, camera);
        }
        public static void DrawMesh(Mesh mesh, Matrix4x4 matrix, Material material, int layer)
        {
            DrawMesh(mesh, matrix, material, layer, null, 0, null, true, true);
        }
        public static void DrawMesh(Mesh mesh, Matrix4x4 matrix, Material material, int layer, Camera camera,
                                    int submeshIndex = 0, MaterialPropertyBlock properties = null,
                                    bool castShadows = true, bool receiveShadows = true)
        {
            Internal_DrawMeshMatrixArguments arguments = new Internal_DrawMeshMatrixArguments();
            arguments.layer = layer;
            arguments.submeshIndex = submeshIndex;
            arguments.matrix = matrix;
            arguments.castShadows = castShadows ? 1 : 0;
            arguments.receiveShadows = receiveShadows ? 1 : 0;
            Internal_DrawMeshMatrix(ref arguments, properties, material, mesh, camera);
        }

        public static void DrawMeshNow(Mesh mesh, Vector3 position, Quaternion rotation)
        {
            INTERNAL_CALL_Internal_DrawMeshNow1(mesh, ref position, ref rotation);
        }
        public static void DrawMeshNow(Mesh mesh, Vector3 position, Quaternion rotation, int materialIndex)
        {
            DrawMeshNow(mesh, Matrix4x4.TRS(position, rotation, new Vector3(1f, 1f, 1f)), materialIndex);
        }
        public static void DrawMeshNow(Mesh mesh, Matrix4x4 matrix) { DrawMeshNow(mesh, matrix, -1); }
        public static void DrawMeshNow(Mesh mesh, Matrix4x4 matrix, int materialIndex)
        {
            INTERNAL_CALL_Internal_DrawMeshNow2(mesh, ref matrix, materialIndex);
        }

        // A texture into a screen rectangle (pixels, y down) under the current matrices: the whole
        // texture or its source rectangle, borders that keep their pixel size, a tint (0.5 grey, which
        // the GUI texture material shows as the texture itself) and a material (null: the GUI
        // texture material), through every pass.
        public static void DrawTexture(Rect screenRect, Texture texture, Material mat = null)
        {
            DrawTexture(screenRect, texture, 0, 0, 0, 0, mat);
        }
        public static void DrawTexture(Rect screenRect, Texture texture, int leftBorder, int rightBorder, int topBorder,
                                       int bottomBorder, Material mat = null)
        {
            DrawTexture(screenRect, texture, new Rect(0, 0, 1, 1), leftBorder, rightBorder, topBorder, bottomBorder, mat);
        }
        public static void DrawTexture(Rect screenRect, Texture texture, Rect sourceRect, int leftBorder, int rightBorder,
                                       int topBorder, int bottomBorder, Material mat = null)
        {
            DrawTexture(screenRect, texture, sourceRect, leftBorder, rightBorder, topBorder, bottomBorder,
                        new Color(0.5f, 0.5f, 0.5f, 0.5f), mat);
        }
        public static void DrawTexture(Rect screenRect, Texture texture, Rect sourceRect, int leftBorder, int rightBorder,
                                       int topBorder, int bottomBorder, Color color, Material mat = null)
        {
            InternalDrawTextureArguments arguments = new InternalDrawTextureArguments();
            arguments.screenRect = screenRect;
            arguments.texture = texture;
            arguments.sourceRect = sourceRect;
            arguments.leftBorder = leftBorder;
            arguments.rightBorder = rightBorder;
            arguments.topBorder = topBorder;
            arguments.bottomBorder = bottomBorder;
            arguments.color = new Color32(ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a));
            arguments.mat = mat;
            DrawTexture(ref arguments);
        }

        // Clamped to [0, 1], scaled to 255 and rounded half up (NaN gives 0).
        static byte ToByte(float value)
        {
            if (!(value > 0f))
                return 0;
            return (byte)(int)(Math.Min(value, 1f) * 255f + 0.5f);
        }

        public static void Blit(Texture source, RenderTexture dest, Material mat, int pass = -1)
        {
            Internal_BlitMaterial(source, dest, mat, pass, true);
        }
        public static void Blit(Texture source, Material mat, int pass = -1) { Internal_BlitMaterial(source, null, mat, pass, false); }
        public static void BlitMultiTap(Texture source, RenderTexture dest, Material mat, params Vector2[] offsets)
        {
            Internal_BlitMultiTap(source, dest, mat, offsets);
        }
        public static void DrawProcedural(MeshTopology topology, int vertexCount) { DrawProcedural(topology, vertexCount, 1); }
        public static void DrawProceduralIndirect(MeshTopology topology, ComputeBuffer bufferWithArgs)
        {
            DrawProceduralIndirect(topology, bufferWithArgs, 0);
        }

        public static void SetRenderTarget(RenderTexture rt) { Internal_SetRT(rt); }
        public static void SetRenderTarget(RenderBuffer colorBuffer, RenderBuffer depthBuffer)
        {
            Internal_SetRTBuffer(ref colorBuffer, ref depthBuffer);
        }
        public static void SetRenderTarget(RenderBuffer[] colorBuffers, RenderBuffer depthBuffer)
        {
            Internal_SetRTBuffers(colorBuffers, ref depthBuffer);
        }
        public static RenderBuffer activeColorBuffer { get { RenderBuffer b; GetActiveColorBuffer(out b); return b; } }
        public static RenderBuffer activeDepthBuffer { get { RenderBuffer b; GetActiveDepthBuffer(out b); return b; } }
        public static void SetRandomWriteTarget(int index, RenderTexture uav) { Internal_SetRandomWriteTargetRT(index, uav); }
        public static void SetRandomWriteTarget(int index, ComputeBuffer uav) { Internal_SetRandomWriteTargetBuffer(index, uav); }
    }

    // A mesh of a static batch's vertices, as the native call reads it.
    [StructLayout(LayoutKind.Sequential)]
    public struct MeshInstance
    {
        public int meshInstanceID;
        public Matrix4x4 transform;
        public Vector4 lightmapTilingOffset;
    }

    // A sub-mesh of a static batch's indices, as the native call reads it.
    [StructLayout(LayoutKind.Sequential)]
    public struct SubMeshInstance
    {
        public int meshInstanceID;
        public int vertexOffset;
        public int gameObjectInstanceID;
        public int subMeshIndex;
        public Matrix4x4 transform;
    }

    // Static batching from scripts: the meshes of mesh renderers that are not batched yet go into
    // combined meshes of at most 64,000 vertices in the root's space (world space without a root),
    // one sub-mesh per sub-mesh of each; every renderer then draws its slots' sub-meshes of its
    // combined mesh, placed by the root. Filters without a mesh, objects without a mesh renderer and
    // renderers already in a batch are left alone. The combined meshes are not readable.
    public sealed partial class StaticBatchingUtility
    {
        const int kMaxVerticesInBatch = 64000;

        public static void Combine(GameObject staticBatchRoot)
        {
            if ((object)staticBatchRoot == null)
                throw new ArgumentNullException("staticBatchRoot");
            Combine(staticBatchRoot.GetComponentsInChildren<MeshFilter>(), staticBatchRoot);
        }

        public static void Combine(GameObject[] gos, GameObject staticBatchRoot)
        {
            if (gos == null)
                throw new ArgumentNullException("gos");
            MeshFilter[] filters = new MeshFilter[gos.Length];
            for (int i = 0; i < gos.Length; i++)
                filters[i] = (object)gos[i] != null ? gos[i].GetComponent<MeshFilter>() : null;
            Combine(filters, staticBatchRoot);
        }

        static void Combine(MeshFilter[] filters, GameObject staticBatchRoot)
        {
            Transform root = (object)staticBatchRoot != null ? staticBatchRoot.transform : null;
            Matrix4x4 toRoot = root != null ? root.worldToLocalMatrix : Identity();
            List<MeshFilter> batch = new List<MeshFilter>();
            int batchVertices = 0;
            foreach (MeshFilter filter in filters)
            {
                if (filter == null)
                    continue;
                Mesh mesh = filter.sharedMesh;
                MeshRenderer renderer = filter.GetComponent<MeshRenderer>();
                if (mesh == null || renderer == null || renderer.isPartOfStaticBatch)
                    continue;
                int vertices = mesh.vertexCount;
                if (vertices == 0 || vertices > kMaxVerticesInBatch || mesh.subMeshCount == 0)
                    continue;
                if (batchVertices + vertices > kMaxVerticesInBatch)
                {
                    MakeBatch(batch, toRoot, root);
                    batch.Clear();
                    batchVertices = 0;
                }
                batch.Add(filter);
                batchVertices += vertices;
            }
            MakeBatch(batch, toRoot, root);
        }

        static void MakeBatch(List<MeshFilter> batch, Matrix4x4 toRoot, Transform root)
        {
            if (batch.Count == 0)
                return;
            MeshInstance[] meshes = new MeshInstance[batch.Count];
            int subMeshes = 0;
            for (int i = 0; i < batch.Count; i++)
            {
                meshes[i].meshInstanceID = batch[i].sharedMesh.GetInstanceID();
                meshes[i].transform = Multiply(toRoot, batch[i].transform.localToWorldMatrix);
                meshes[i].lightmapTilingOffset = batch[i].GetComponent<MeshRenderer>().lightmapTilingOffset;
                subMeshes += batch[i].sharedMesh.subMeshCount;
            }
            string name = "Combined Mesh (root: " + (root != null ? root.gameObject.name : "scene") + ")";
            Mesh combined = InternalCombineVertices(meshes, name);

            SubMeshInstance[] subs = new SubMeshInstance[subMeshes];
            int[] firstSubMesh = new int[batch.Count];
            int sub = 0, vertexOffset = 0;
            for (int i = 0; i < batch.Count; i++)
            {
                Mesh mesh = batch[i].sharedMesh;
                firstSubMesh[i] = sub;
                for (int s = 0; s < mesh.subMeshCount; s++, sub++)
                {
                    subs[sub].meshInstanceID = meshes[i].meshInstanceID;
                    subs[sub].vertexOffset = vertexOffset;
                    subs[sub].gameObjectInstanceID = batch[i].gameObject.GetInstanceID();
                    subs[sub].subMeshIndex = s;
                    subs[sub].transform = meshes[i].transform;
                }
                vertexOffset += mesh.vertexCount;
            }
            InternalCombineIndices(subs, combined);

            for (int i = 0; i < batch.Count; i++)
            {
                int count = batch[i].sharedMesh.subMeshCount;
                MeshRenderer renderer = batch[i].GetComponent<MeshRenderer>();
                int slots = renderer.sharedMaterials.Length;
                batch[i].sharedMesh = combined;
                // Slots past the mesh's sub-meshes draw its last one, as they do unbatched.
                for (int m = 0; m < slots; m++)
                    renderer.SetSubsetIndex(m, firstSubMesh[i] + Math.Min(m, count - 1));
                renderer.staticBatchRootTransform = root;
            }
        }

        static Matrix4x4 Identity()
        {
            Matrix4x4 m = new Matrix4x4();
            m.m00 = m.m11 = m.m22 = m.m33 = 1f;
            return m;
        }

        // a x b (column vectors: b applies first).
        static Matrix4x4 Multiply(Matrix4x4 a, Matrix4x4 b)
        {
            float[] x = { a.m00, a.m10, a.m20, a.m30, a.m01, a.m11, a.m21, a.m31, a.m02, a.m12, a.m22, a.m32, a.m03, a.m13, a.m23, a.m33 };
            float[] y = { b.m00, b.m10, b.m20, b.m30, b.m01, b.m11, b.m21, b.m31, b.m02, b.m12, b.m22, b.m32, b.m03, b.m13, b.m23, b.m33 };
            float[] r = new float[16];
            for (int column = 0; column < 4; column++)
                for (int row = 0; row < 4; row++)
                {
                    float sum = 0f;
                    for (int k = 0; k < 4; k++)
                        sum += x[k * 4 + row] * y[column * 4 + k];
                    r[column * 4 + row] = sum;
                }
            Matrix4x4 m;
            m.m00 = r[0]; m.m10 = r[1]; m.m20 = r[2]; m.m30 = r[3];
            m.m01 = r[4]; m.m11 = r[5]; m.m21 = r[6]; m.m31 = r[7];
            m.m02 = r[8]; m.m12 = r[9]; m.m22 = r[10]; m.m32 = r[11];
            m.m03 = r[12]; m.m13 = r[13]; m.m23 = r[14]; m.m33 = r[15];
            return m;
        }
    }

    // The current pose and the local bounds of a skinned renderer.
    public partial class SkinnedMeshRenderer : Renderer
    {
        public Bounds localBounds
        {
            get
            {
                Bounds b;
                INTERNAL_get_localBounds(out b);
                return b;
            }
            set { INTERNAL_set_localBounds(ref value); }
        }
    }
}
