#pragma once
// Camera (class 20): the component that looks at the scene. It keeps its view settings, caches
// its world-to-camera, projection and world-to-clip matrices (each with a dirty flag, the first
// two also with an implicit flag: follow the Transform / the fields), knows its pixel rectangle in
// its target (a render texture, a pair of render surfaces or the window) and converts points
// between world, viewport and screen space. Enabled on an active game object it is in the render
// manager's lists. Main thread only.
//
// Sections of Camera.cpp: construction and transfer; lifecycle; matrices; rectangles;
// conversions; decisions; targets and state.
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/VisibleRendererRecord.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/BitField.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/EngineString.h"

class Culler;
class Cubemap;
struct ImageFilter;
struct RenderLoop;
class Material;
class RenderTexture;
class Shader;
struct CullingSetup;
struct Plane;

// A ray with a unit direction.
struct CameraRay
{
    Vector3f origin;
    Vector3f direction;
};

class Camera : public Behaviour
{
    REGISTER_DERIVED_CLASS(Camera, Behaviour)
public:
    enum { kNumLayers = 32 };
    enum ClearFlags { kSkybox = 1, kSolidColor = 2, kDepthOnly = 3, kDontClear = 4 };
    enum RenderingPath { kRenderPathUsePlayerSettings = -1, kRenderPathVertex = 0, kRenderPathForward = 1, kRenderPathPrePass = 2 };

    Camera(MemLabelId label, ObjectCreationMode mode);
    // Deletes the intermediate renderers still queued on the camera.
    ~Camera() override;

    // Version 2: "m_ClearFlags", "m_BackGroundColor", "m_NormalizedViewPortRect", "near clip plane",
    // "far clip plane", "field of view", "orthographic" (aligned), "orthographic size", "m_Depth",
    // "m_CullingMask", "m_RenderingPath", "m_TargetTexture", "m_HDR".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Reset() override;
    // Rendering path into -1..2; a perspective near of at least 0.01; far at least near + 0.01.
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Registers the "is ortho graphic" rename and the kTransformChanged handler.
    static void InitializeClass();
    // The Transform moved: the world-to-camera and world-to-clip caches are stale.
    void TransformChanged();

    // ---- matrices
    const Matrix4x4f& GetWorldToCameraMatrix() const;
    Matrix4x4f GetCameraToWorldMatrix() const;
    const Matrix4x4f& GetProjectionMatrix() const;
    const Matrix4x4f& GetWorldToClipMatrix() const;
    // The inverses the screen conversions use, kept while the matrix each is made from stays
    // bitwise the same (main thread: they write the camera's own copies).
    const Matrix4x4f& GetClipToWorldMatrixForConversions() const;
    const Matrix4x4f& GetCameraToWorldMatrixForConversions() const;
    // Explicit matrices stop following the Transform / the fields until reset.
    void SetWorldToCameraMatrix(const Matrix4x4f& matrix);
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    void ResetWorldToCameraMatrix();
    void ResetProjectionMatrix();
    bool IsImplicitWorldToCameraMatrix() const { return m_ImplicitWorldToCameraMatrix; }
    bool IsImplicitProjectionMatrix() const { return m_ImplicitProjectionMatrix; }
    // The projection of the camera's settings with other planes; the cache is left alone.
    void CalculateProjectionMatrix(float nearPlane, float farPlane, Matrix4x4f& out) const;
    void CalculateProjectionMatrix(float nearPlane, Matrix4x4f& out) const { CalculateProjectionMatrix(nearPlane, m_Far, out); }
    // The fields with an implicit or skewed projection, else read back from the matrix rows.
    float GetProjectionNear() const;
    float GetProjectionFar() const;

    // ---- projection settings (each marks the projection and world-to-clip caches dirty)
    float GetFov() const { return m_FieldOfView; }
    void SetFov(float fov);
    float GetNear() const { return m_Near; }
    void SetNear(float nearPlane);
    float GetFar() const { return m_Far; }
    void SetFar(float farPlane);
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float size);
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool orthographic);
    float GetAspect() const { return m_Aspect; }
    // An explicit aspect: kept through window and viewport changes until ResetAspect.
    void SetAspect(float aspect);
    // Pixel width / height of the viewport (1 for a zero height); the aspect follows the window again.
    void ResetAspect();
    void ResetAspectIfImplicit();
    bool IsImplicitAspect() const { return m_ImplicitAspect; }

    // ---- rectangles
    Rectf GetTargetRect(bool zeroOrigin) const;
    // The normalised viewport in the target, in pixels, clipped to the target.
    Rectf GetScreenViewportRect(bool zeroOrigin = true) const;
    void SetScreenViewportRect(const Rectf& pixelRect);
    // GetScreenViewportRect(true) rounded to whole pixels, as the screen conversions use it; the
    // rounding is kept while the target rect and the normalised viewport stay bitwise the same
    // (main thread: it writes the camera's own copy).
    Rectf GetPixelViewportForConversions() const;
    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    void SetNormalizedViewportRect(const Rectf& rect);
    // The image-effect target's full rect while one is current, else the pixel viewport.
    Rectf GetCameraRect() const;
    Vector3f GetPosition() const;

    // ---- conversions (screen points in pixels, viewport points in 0..1, z a distance from the camera)
    Vector3f WorldToScreenPoint(const Vector3f& p, bool* canProject = nullptr) const;
    Vector3f ScreenToWorldPoint(const Vector3f& p, bool* canProject = nullptr) const;
    Vector3f WorldToViewportPoint(const Vector3f& p) const;
    Vector3f ViewportToWorldPoint(const Vector3f& p) const;
    Vector3f ScreenToViewportPoint(const Vector3f& p) const;
    Vector3f ViewportToScreenPoint(const Vector3f& p) const;
    Vector3f ViewportToCameraPoint(const Vector3f& p) const;
    // Falls back to the camera position with direction (0, 0, 1) when the points cannot be projected.
    CameraRay ScreenPointToRay(const Vector3f& p) const
    {
        CameraRay ray;
        ScreenPointToRay(p, ray);
        return ray;
    }
    // The same written into out (a script's result) field by field: a copy of a just-returned
    // ray would read it back wider than it was stored, which the processor cannot forward.
    void ScreenPointToRay(const Vector3f& p, CameraRay& out) const;
    CameraRay ViewportPointToRay(const Vector3f& p) const;
    float CalculateFarPlaneWorldSpaceLength() const;

    // ---- decisions
    // False for an empty or off-target viewport, near >= far, a perspective near <= 0, or a
    // field of view / orthographic size below 1e-6 (NaN settings included).
    bool IsValidToRender() const;
    // The path the device can give this frame: -1 reads the player settings' path; the light
    // pre-pass (2) needs a perspective camera, shader level 3.0, render textures with a depth format
    // and a stencil buffer, else it falls to forward; forward (1) needs shader level 2.0 and
    // fragment programs, else vertex-lit (0).
    int CalculateRenderingPath() const;
    // HDR requested, an HDR render-texture format, and no antialiasing unless on the pre-pass path.
    bool CalculateUsingHDR() const;
    // Whether the frame must be copied from the back buffer before image effects run.
    bool NeedsBackBufferGrab(bool needsIntermediate) const;

    // ---- targets and state
    RenderTexture* GetTargetTexture() const;
    // Moves the camera between the manager's lists when the target changes; a current camera
    // that had a target and keeps one stays current.
    void SetTargetBuffers(RenderTexture* texture, RenderSurfaceRef color, RenderSurfaceRef depth, RenderTexture* owner);
    void SetTargetTexture(RenderTexture* texture) { SetTargetBuffers(texture, nullptr, nullptr, nullptr); }
    RenderTexture* GetCurrentTargetTexture() const { return m_CurrentTargetTexture; }
    void SetCurrentTargetTexture(RenderTexture* texture) { m_CurrentTargetTexture = texture; }
    void SetReplacementShader(Shader* shader, const EngineString& tag);
    float GetDepth() const { return m_Depth; }
    // Re-sorts the camera in the manager when it is in it.
    void SetDepth(float depth);
    UInt32 GetClearFlags() const { return m_ClearFlags; }
    void SetClearFlags(UInt32 flags) { m_ClearFlags = flags; }
    const ColorRGBAf& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBAf& color) { m_BackGroundColor = color; }
    UInt32 GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetCullingMask(UInt32 mask) { m_CullingMask.m_Bits = mask; }
    UInt32 GetEventMask() const { return m_EventMask; }
    void SetEventMask(UInt32 mask) { m_EventMask = mask; }
    UInt32 GetDepthTextureMode() const { return m_DepthTextureMode; }
    void SetDepthTextureMode(UInt32 mode) { m_DepthTextureMode = mode; }
    const float* GetLayerCullDistances() const { return m_LayerCullDistances; }
    void SetLayerCullDistances(const float distances[kNumLayers]);
    bool GetLayerCullSpherical() const { return m_LayerCullSpherical; }
    void SetLayerCullSpherical(bool spherical) { m_LayerCullSpherical = spherical; }
    bool GetUseOcclusionCulling() const { return m_OcclusionCulling; }
    void SetUseOcclusionCulling(bool on) { m_OcclusionCulling = on; }
    bool GetHDR() const { return m_HDR; }
    void SetHDR(bool on) { m_HDR = on; }
    int GetRenderingPath() const { return m_RenderingPath; }
    void SetRenderingPath(int path) { m_RenderingPath = path; }
    int GetSortMode() const { return m_SortMode; }
    void SetSortMode(int mode) { m_SortMode = mode; }
    const Vector3f& GetVelocity() const { return m_Velocity; }

    // Copies the view of another camera; see Camera.cpp for what is left alone.
    void CopyFrom(const Camera& other);

    IntermediateRenderers& GetIntermediateRenderers() { return m_IntermediateRenderers; }

    // ---- culling (CameraCulling.cpp)
    // CustomCull(false, the camera's occlusion flag): the render manager's per-frame pass.
    void Cull();
    // One culling pass into the visible list: OnPreCull, the setup, the managed terrain culling, the
    // scene through the camera's Culler. A camera that is not valid to render gets an empty list and
    // no messages; a disabled camera (or one on an inactive object) an empty list unless forced
    // (stand-alone and cube-map renders).
    void CustomCull(bool force, bool useOcclusionCulling);
    void CalculateCullingParameters(CullingSetup& out, bool useOcclusionCulling) const;
    // Everything but the world-to-clip matrix, the trailing position and the layer distances, from
    // the camera and the planes given (shadow-caster culling passes its own).
    void SetupCullingSetup(CullingSetup& out, bool useOcclusionCulling, const Vector3f& position, const Plane* planes,
                           int planeCount) const;
    // The clip planes of worldToClip with the near and far planes rebuilt from the Transform (far at
    // farDistance) when the world-to-camera matrix is implicit or forceRebuild is set; baseFarDistance
    // is the far plane's distance term without the far distance.
    void CalculateFrustumPlanes(Plane out[6], const Matrix4x4f& worldToClip, float farDistance, float& baseFarDistance,
                                bool forceRebuild) const;
    // Per layer: baseFarDistance + the layer's distance (the far clip distance for 0).
    void CalculateFarCullDistances(float* out32, float baseFarDistance) const;
    // The renderers of the last pass; valid until the next pass or a flush.
    VisibleRendererRecords& GetVisibleRenderers() { return m_VisibleRenderers; }
    // Null before the first pass that reached the scene.
    Culler* GetCuller() const { return m_Culler; }

    // ---- rendering (CameraRendering.cpp)
    // Depth texture mode values.
    enum { kDepthTextureDepth = 1, kDepthTextureDepthNormals = 2 };
    enum RenderFlag
    {
        kRenderFlagStandalone = 1,            // render even when disabled
        kRenderFlagSetRenderTarget = 2,       // bind the target and set the viewport
        kRenderFlagPrepareImageFilters = 4,   // always added by Render
        kRenderFlagDontRestoreRenderState = 8,
        kRenderFlagSetRenderTargetFinal = 16, // the image filters' last target instead of the first
    };
    // Renders the culled visible list: set-up, clear, the render loop, the script messages, flares,
    // OnRenderObject, image effects and the GUI layer. A shader passed here suppresses the messages,
    // flares, OnRenderObject and the GUI layer; the camera's own replacement shader only the flares
    // and OnRenderObject. Rendering a camera from inside its own render is refused with an error.
    void Render(int flags, Shader* replacementShader = nullptr, const EngineString& replacementTag = EngineString());
    // Target, viewport, matrices and built-in shader values of the camera on the device.
    void SetupRender(int flags);
    // Current camera, then SetupRender(3).
    void SetupCurrent();
    void DoRender(bool noMessages, Shader* replacementShader, const EngineString& replacementTag);
    // The camera's built-in shader values: position, matrices, clip planes, time, projection and screen.
    void SetCameraShaderProps();
    // The script clear: the clear flags inside the camera rect, then the sky for clear flags 1.
    void Clear();
    void DrawSkybox(bool clearDepth);
    // Scripts' Render, RenderWithShader and (flag 8) RenderDontRestore: renderers updated, the camera
    // culled by force and rendered in a device frame; the render state is restored unless flag 8.
    void StandaloneRender(int flags, Shader* replacementShader, const EngineString& replacementTag);
    // The faces of faceMask (bit = face) from the camera's position with a 90 degree square view.
    // False for a texture that is not a cube map (with "Render texture must be a cubemap"), null,
    // or without the device's cube-map rendering.
    bool RenderToCubemapRT(RenderTexture* cube, int faceMask);
    // The same through a temporary texture read back into each face of an ARGB32 or RGB24 cube map.
    bool RenderToCubemapTexture(Cubemap* cube, int faceMask);
    bool IsRendering() const { return m_IsRendering; }
    RenderLoop& GetRenderLoop() { return *m_RenderLoop; }
    const RenderLoop& GetRenderLoop() const { return *m_RenderLoop; }
    // The image effects of behaviours with OnRenderImage, kept by the render loop's ImageFilters.
    void AddImageFilter(const ImageFilter& filter);
    void RemoveImageFilter(const ImageFilter& filter);
    int GetCurrentTargetFace() const { return m_CurrentTargetFace; }
    void SetCurrentTargetFace(int face) { m_CurrentTargetFace = face; }
    // The depth textures this camera's render asked for (depth texture mode 1 and 2), soft particles.
    void UpdateDepthTextures();
    Material* GetSkyboxMaterial() const;
    bool NeedsImageEffectTarget() const;
    bool GetUsingHDR() const { return m_UsingHDR; }
    Shader* GetReplacementShader() const;
    const EngineString& GetReplacementTag() const { return m_ReplacementTag; }

private:
    void SetProjectionDirty();
    // The normalised viewport placed in the target rect t and clipped to it.
    Rectf ScreenViewportIn(const Rectf& t) const;
    void ReleaseDepthTextures();
    // Cube-map renders: the camera's view settings while a cube map is the target.
    struct CubemapViewState
    {
        PPtr<RenderTexture> target;
        int renderingPath;
        float fieldOfView;
        float aspect;
        bool implicitAspect;
    };
    CubemapViewState BeginCubemapView(RenderTexture* target);
    void EndCubemapView(const CubemapViewState& saved);
    // The explicit world-to-camera matrix of a face, from the camera's position.
    void SetCubemapFaceView(int face);
    // Draws the visible list with the shader (tag "RenderType") into a temporary texture in the slot
    // and publishes it under name; false without a shader or a temporary texture.
    bool RenderDepthTexture(RenderTexture** slot, int format, Shader* shader, const ColorRGBAf& clearColor,
                            const char* name);

    mutable Matrix4x4f m_WorldToCameraMatrix;
    mutable Matrix4x4f m_ProjectionMatrix;
    mutable Matrix4x4f m_WorldToClipMatrix;
    struct KeptInverse
    {
        Matrix4x4f source;
        Matrix4x4f inverse;
        bool valid = false;
    };
    mutable KeptInverse m_ClipToWorldKept;
    mutable KeptInverse m_CameraToWorldKept;
    struct KeptPixelViewport
    {
        Rectf target;
        Rectf normalized;
        Rectf pixels;
        bool valid = false;
    };
    mutable KeptPixelViewport m_PixelViewportKept;
    PPtr<RenderTexture> m_TargetTexture;
    RenderSurfaceRef m_TargetColorBuffer;
    RenderSurfaceRef m_TargetDepthBuffer;
    RenderTexture* m_TargetBuffersOriginatedFrom;
    RenderTexture* m_DepthTexture;
    RenderTexture* m_DepthNormalsTexture;
    RenderTexture* m_CurrentTargetTexture;
    PPtr<Shader> m_ReplacementShader;
    EngineString m_ReplacementTag;
    IntermediateRenderers m_IntermediateRenderers;
    VisibleRendererRecords m_VisibleRenderers;
    Culler* m_Culler;
    RenderLoop* m_RenderLoop;
    UInt32 m_ClearFlags;
    ColorRGBAf m_BackGroundColor;
    Rectf m_NormalizedViewPortRect;
    BitField m_CullingMask;
    UInt32 m_EventMask;
    float m_Depth;
    Vector3f m_Velocity;
    Vector3f m_LastPosition;
    float m_OrthographicSize;
    float m_FieldOfView;
    float m_Near;
    float m_Far;
    int m_RenderingPath;
    float m_LayerCullDistances[kNumLayers];
    float m_Aspect;
    int m_SortMode;
    int m_CurrentTargetFace;
    UInt32 m_DepthTextureMode;
    mutable bool m_DirtyWorldToCameraMatrix;
    mutable bool m_DirtyProjectionMatrix;
    mutable bool m_DirtyWorldToClipMatrix;
    bool m_ImplicitWorldToCameraMatrix;
    bool m_ImplicitProjectionMatrix;
    bool m_ImplicitAspect;
    bool m_Orthographic;
    bool m_OcclusionCulling;
    bool m_LayerCullSpherical;
    bool m_HDR;
    bool m_UsingHDR;
    bool m_IsRendering;
};

template<class TransferFunction>
void Camera::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_ClearFlags, "m_ClearFlags");
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor");
    transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
    transfer.Transfer(m_Near, "near clip plane");
    transfer.Transfer(m_Far, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view");
    transfer.Transfer(m_Orthographic, "orthographic");
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    transfer.Transfer(m_Depth, "m_Depth");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_TargetTexture, "m_TargetTexture");
    transfer.Transfer(m_HDR, "m_HDR");
}

void RegisterCameraClass();
