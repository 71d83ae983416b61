namespace VornaEngine
{
    // The camera's members over its value-type internal calls (their results come back through
    // a trailing out parameter).
    public partial class Camera
    {
        // Faces by bit: 0 +X, 1 -X, 2 +Y, 3 -Y, 4 +Z, 5 -Z; 63 renders all six.
        public bool RenderToCubemap(Cubemap cubemap) { return Internal_RenderToCubemapTexture(cubemap, 63); }
        public bool RenderToCubemap(Cubemap cubemap, int faceMask) { return Internal_RenderToCubemapTexture(cubemap, faceMask); }
        public bool RenderToCubemap(RenderTexture cubemap) { return Internal_RenderToCubemapRT(cubemap, 63); }
        public bool RenderToCubemap(RenderTexture cubemap, int faceMask) { return Internal_RenderToCubemapRT(cubemap, faceMask); }

        public Color backgroundColor
        {
            get { Color value; INTERNAL_get_backgroundColor(out value); return value; }
            set { INTERNAL_set_backgroundColor(ref value); }
        }
        public Rect rect
        {
            get { Rect value; INTERNAL_get_rect(out value); return value; }
            set { INTERNAL_set_rect(ref value); }
        }
        public Rect pixelRect
        {
            get { Rect value; INTERNAL_get_pixelRect(out value); return value; }
            set { INTERNAL_set_pixelRect(ref value); }
        }
        public Vector3 velocity { get { Vector3 value; INTERNAL_get_velocity(out value); return value; } }
        public Matrix4x4 cameraToWorldMatrix
        {
            get { Matrix4x4 value; INTERNAL_get_cameraToWorldMatrix(out value); return value; }
        }
        public Matrix4x4 worldToCameraMatrix
        {
            get { Matrix4x4 value; INTERNAL_get_worldToCameraMatrix(out value); return value; }
            set { INTERNAL_set_worldToCameraMatrix(ref value); }
        }
        public Matrix4x4 projectionMatrix
        {
            get { Matrix4x4 value; INTERNAL_get_projectionMatrix(out value); return value; }
            set { INTERNAL_set_projectionMatrix(ref value); }
        }
        public void ResetAspect() { INTERNAL_CALL_ResetAspect(); }
        public void ResetWorldToCameraMatrix() { INTERNAL_CALL_ResetWorldToCameraMatrix(); }
        public void ResetProjectionMatrix() { INTERNAL_CALL_ResetProjectionMatrix(); }
        public void ResetReplacementShader() { INTERNAL_CALL_ResetReplacementShader(); }
        public void SetTargetBuffers(RenderBuffer colorBuffer, RenderBuffer depthBuffer)
        {
            SetTargetBuffersImpl(ref colorBuffer, ref depthBuffer);
        }

        public Vector3 WorldToScreenPoint(Vector3 position)
        {
            Vector3 value; INTERNAL_CALL_WorldToScreenPoint(ref position, out value); return value;
        }
        public Vector3 WorldToViewportPoint(Vector3 position)
        {
            Vector3 value; INTERNAL_CALL_WorldToViewportPoint(ref position, out value); return value;
        }
        public Vector3 ViewportToWorldPoint(Vector3 position)
        {
            Vector3 value; INTERNAL_CALL_ViewportToWorldPoint(ref position, out value); return value;
        }
        public Vector3 ScreenToWorldPoint(Vector3 position)
        {
            Vector3 value; INTERNAL_CALL_ScreenToWorldPoint(ref position, out value); return value;
        }
        public Vector3 ScreenToViewportPoint(Vector3 position)
        {
            Vector3 value; INTERNAL_CALL_ScreenToViewportPoint(ref position, out value); return value;
        }
        public Vector3 ViewportToScreenPoint(Vector3 position)
        {
            Vector3 value; INTERNAL_CALL_ViewportToScreenPoint(ref position, out value); return value;
        }
        public Ray ViewportPointToRay(Vector3 position)
        {
            Ray value; INTERNAL_CALL_ViewportPointToRay(ref position, out value); return value;
        }
        // Inlined into its callers (in ahead-of-time images too), which then call the internal
        // call directly.
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
        public Ray ScreenPointToRay(Vector3 position)
        {
            Ray value; INTERNAL_CALL_ScreenPointToRay(ref position, out value); return value;
        }
    }
}
