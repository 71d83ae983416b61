using System;
using System.Runtime.InteropServices;

namespace VornaEngine
{
    // Global shader properties by name; vectors travel as colours (no colour-space conversion).
    public sealed partial class Shader
    {
        public static void SetGlobalColor(string propertyName, Color color) { INTERNAL_CALL_SetGlobalColor(propertyName, ref color); }
        public static void SetGlobalVector(string propertyName, Vector4 vec)
        {
            SetGlobalColor(propertyName, new Color(vec.x, vec.y, vec.z, vec.w));
        }
        public static void SetGlobalMatrix(string propertyName, Matrix4x4 mat) { INTERNAL_CALL_SetGlobalMatrix(propertyName, ref mat); }
    }

    // A shader with its property values. Materials made by script are new objects: from shader
    // text, from a shader or as a copy of another material.
    public partial class Material : Object
    {
        public Material(string contents) { Internal_CreateWithString(this, contents); }
        public Material(Shader shader) { Internal_CreateWithShader(this, shader); }
        public Material(Material source) { Internal_CreateWithMaterial(this, source); }
        // For the wrappers of derived engine classes (procedural materials), which only the engine makes.
        internal Material() {}

        public Color color { get { return GetColor("_Color"); } set { SetColor("_Color", value); } }
        public Texture mainTexture { get { return GetTexture("_MainTex"); } set { SetTexture("_MainTex", value); } }
        public Vector2 mainTextureOffset
        {
            get { return GetTextureOffset("_MainTex"); }
            set { SetTextureOffset("_MainTex", value); }
        }
        public Vector2 mainTextureScale
        {
            get { return GetTextureScale("_MainTex"); }
            set { SetTextureScale("_MainTex", value); }
        }

        public void SetColor(string propertyName, Color color) { INTERNAL_CALL_SetColor(propertyName, ref color); }
        public void SetVector(string propertyName, Vector4 vector)
        {
            SetColor(propertyName, new Color(vector.x, vector.y, vector.z, vector.w));
        }
        public Vector4 GetVector(string propertyName)
        {
            Color c = GetColor(propertyName);
            return new Vector4(c.r, c.g, c.b, c.a);
        }
        public void SetTextureOffset(string propertyName, Vector2 offset) { INTERNAL_CALL_SetTextureOffset(propertyName, ref offset); }
        public Vector2 GetTextureOffset(string propertyName)
        {
            Vector2 output;
            Internal_GetTextureOffset(propertyName, out output);
            return output;
        }
        public void SetTextureScale(string propertyName, Vector2 scale) { INTERNAL_CALL_SetTextureScale(propertyName, ref scale); }
        public Vector2 GetTextureScale(string propertyName)
        {
            Vector2 output;
            Internal_GetTextureScale(propertyName, out output);
            return output;
        }
        public void SetMatrix(string propertyName, Matrix4x4 matrix) { INTERNAL_CALL_SetMatrix(propertyName, ref matrix); }
        public string GetTag(string tag, bool searchFallbacks) { return GetTag(tag, searchFallbacks, ""); }
    }

    // Property overrides for particular draws, owning one reference to a native block (m_Ptr).
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class MaterialPropertyBlock
    {
        internal IntPtr m_Ptr;

        public MaterialPropertyBlock() { InitBlock(); }
        ~MaterialPropertyBlock() { DestroyBlock(); }

        public void AddFloat(string name, float value) { AddFloat(Shader.PropertyToID(name), value); }
        public void AddVector(string name, Vector4 value) { INTERNAL_CALL_AddVector(Shader.PropertyToID(name), ref value); }
        public void AddVector(int nameID, Vector4 value) { INTERNAL_CALL_AddVector(nameID, ref value); }
        public void AddColor(string name, Color value) { INTERNAL_CALL_AddColor(Shader.PropertyToID(name), ref value); }
        public void AddColor(int nameID, Color value) { INTERNAL_CALL_AddColor(nameID, ref value); }
        public void AddMatrix(string name, Matrix4x4 value) { INTERNAL_CALL_AddMatrix(Shader.PropertyToID(name), ref value); }
        public void AddMatrix(int nameID, Matrix4x4 value) { INTERNAL_CALL_AddMatrix(nameID, ref value); }
    }

    public enum ComputeBufferType { Default = 0, Raw = 1, Append = 2, Counter = 4, DrawIndirect = 256 }

    // A device buffer for compute kernels: m_Ptr is the native buffer, released once.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class ComputeBuffer : IDisposable
    {
        internal IntPtr m_Ptr;

        public ComputeBuffer(int count, int stride) : this(count, stride, ComputeBufferType.Default) {}
        public ComputeBuffer(int count, int stride, ComputeBufferType type)
        {
            m_Ptr = IntPtr.Zero;
            InitBuffer(this, count, stride, type);
        }
        ~ComputeBuffer() { Dispose(false); }

        public void Dispose()
        {
            Dispose(true);
            GC.SuppressFinalize(this);
        }
        public void Release() { Dispose(); }
        void Dispose(bool disposing)
        {
            if (m_Ptr == IntPtr.Zero)
                return;
            DestroyBuffer(this);
            m_Ptr = IntPtr.Zero;
        }

        public void SetData(Array data) { InternalSetData(data, Marshal.SizeOf(data.GetType().GetElementType())); }
        public void GetData(Array data) { InternalGetData(data, Marshal.SizeOf(data.GetType().GetElementType())); }
    }

    // Compute kernels: values by name, a kernel's textures and buffers, and dispatch.
    public sealed partial class ComputeShader : Object
    {
        public void SetVector(string name, Vector4 val) { INTERNAL_CALL_SetVector(name, ref val); }
        public void SetFloats(string name, params float[] values) { Internal_SetFloats(name, values); }
        public void SetInts(string name, params int[] values) { Internal_SetInts(name, values); }
    }

    // Materials of a renderer: the shared ones, or the renderer's own copies made on first read.
    public partial class Renderer
    {
        public Vector4 lightmapTilingOffset
        {
            get
            {
                Vector4 value;
                INTERNAL_get_lightmapTilingOffset(out value);
                return value;
            }
            set { INTERNAL_set_lightmapTilingOffset(ref value); }
        }
        public Matrix4x4 worldToLocalMatrix
        {
            get
            {
                Matrix4x4 value;
                INTERNAL_get_worldToLocalMatrix(out value);
                return value;
            }
        }
        public Matrix4x4 localToWorldMatrix
        {
            get
            {
                Matrix4x4 value;
                INTERNAL_get_localToWorldMatrix(out value);
                return value;
            }
        }
    }
}
