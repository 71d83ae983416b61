using System;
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

    public sealed partial class StaticBatchingUtility {}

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
