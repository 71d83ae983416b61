// The camera's render: set-up on the device, clear, the render loop, the script messages and the
// seams that follow (flares, OnRenderObject, image effects, GUI layer); the built-in shader values.
#include <cmath>
#include <cstring>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderServices.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Camera/ReplacementRenderLoop.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxFrameScope.h"
#include "Runtime/Camera/VornaScene.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderTextureServices.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"

// Draws a culled camera and puts the device back in order afterwards. Render makes the camera
// current, draws the depth textures it needs, lets SetupRender choose the target and load matrices
// and shader values, and has DoRender clear and run the render loop; the optional services then
// add flares, image effects and GUI. StandaloneRender and the two cubemap methods wrap this for
// calls from scripts: they save the render state, cull, render and restore. The visible list comes
// from an earlier cull, so a cull has to precede each Render.
CameraRenderServices& GetCameraRenderServices()
{
    // Built on the first call with every entry null, so the installers can run in any order.
    static CameraRenderServices services;
    return services;
}

namespace
{
// Render does no culling of its own: it draws what the camera's last cull left in
// m_VisibleRenderers.
void RenderCulledCamera(Camera& camera) { camera.Render(Camera::kRenderFlagSetRenderTarget); }

Camera* CurrentCamera()
{
    RenderManager* manager = GetRenderManagerPtr();
    return manager != nullptr ? manager->GetCurrentCameraPtr() : nullptr;
}

// The outputs are written only when there is a current camera; on false the caller's values stay
// as they were.
bool CurrentCameraSize(float* outWidth, float* outHeight, bool* outHDR)
{
    Camera* camera = CurrentCamera();
    if (camera == nullptr)
        return false;
    const Rectf r = camera->GetScreenViewportRect();
    *outWidth = r.width;
    *outHeight = r.height;
    *outHDR = camera->GetUsingHDR();
    return true;
}

bool CurrentCameraView(float outPixelRect[4], float outProjection[16])
{
    Camera* camera = CurrentCamera();
    if (camera == nullptr)
        return false;
    const Rectf r = camera->GetScreenViewportRect(false);
    outPixelRect[0] = r.x;
    outPixelRect[1] = r.y;
    outPixelRect[2] = r.width;
    outPixelRect[3] = r.height;
    std::memcpy(outProjection, camera->GetProjectionMatrix().GetPtr(), 16 * sizeof(float));
    return true;
}

bool WindowViewport(int outRect[4])
{
    RenderManager* manager = GetRenderManagerPtr();
    if (manager == nullptr)
        return false;
    RectfToRectInt(manager->GetWindowRect(), outRect);
    FlipScreenRectIfNeeded(GetGfxDevice(), outRect);
    return true;
}
}  // namespace

void InstallCameraRenderTextureServices()
{
    RenderTextureServices& services = GetRenderTextureServices();
    services.getCurrentCamera = &CurrentCameraSize;
    services.getCurrentCameraView = &CurrentCameraView;
    services.getWindowViewport = &WindowViewport;
}

void InstallCameraRendering()
{
    RenderManager::SetCameraRenderFunction(&RenderCulledCamera);
    InstallCameraRenderTextureServices();
    InstallSkyboxRendering();
    // This hook and the one below look the render manager up at each call, so they can be
    // installed before it exists and do nothing while it is missing.
    GetCameraRenderServices().invokeOnRenderObjectCallbacks = [] {
        if (RenderManager* manager = GetRenderManagerPtr())
            manager->InvokeOnRenderObjectCallbacks();
    };
    // The host services are copied, changed in one entry and set again, which keeps the entries
    // that other subsystems have installed.
    MonoBehaviourHostServices host = GetMonoBehaviourHostServices();
    host.appendRenderObjectNode = [](BehaviourListNode& node) {
        if (RenderManager* manager = GetRenderManagerPtr())
            manager->AddOnRenderObject(node);
    };
    SetMonoBehaviourHostServices(host);
}

namespace
{
// A name that is not a built-in vector is skipped without an error, so a misspelt name simply
// leaves its value unset.
void SetBuiltinVector(BuiltinShaderParamValues& params, const char* name, float x, float y, float z, float w)
{
    int index = -1;
    if (FindBuiltinVectorParam(name, &index))
        params.SetVectorParam(index, x, y, z, w);
}

// Keeps the delta between 0.005 and 0.2, so its reciprocal in vorna_DeltaTime stays between 5 and
// 200. A delta of 0, as without a time manager, becomes 0.005 and cannot cause a division by zero.
float ClampDelta(float dt) { return dt < 0.005f ? 0.005f : (dt > 0.2f ? 0.2f : dt); }

ColorRGBAf InActiveColorSpace(const ColorRGBAf& color)
{
    // Colours are authored in gamma space, so they change only when the linear space is active;
    // alpha is passed through in both cases.
    if (GetActiveColorSpace() != 1)
        return color;
    return ColorRGBAf(GammaToLinearSpace(color.r), GammaToLinearSpace(color.g), GammaToLinearSpace(color.b), color.a);
}

// The reciprocal frame delta that scripts read: 1 for a delta of at most 0.00001 or without a time manager.
float ReciprocalFrameDelta()
{
    TimeManager* time = GetTimeManagerPtr();
    // The comparison is negated so that a NaN delta also gives 1. A delta of 0.02 gives 50.
    if (time == nullptr || !(time->GetDeltaTime() > 0.00001f))
        return 1.0f;
    return 1.0f / time->GetDeltaTime();
}
}  // namespace

Shader* Camera::GetReplacementShader() const { return m_ReplacementShader; }

Material* Camera::GetSkyboxMaterial() const
{
    CameraRenderServices& services = GetCameraRenderServices();
    return services.getSkyboxMaterial != nullptr ? services.getSkyboxMaterial(*this) : nullptr;
}

void Camera::AddImageFilter(const ImageFilter& filter) { m_RenderLoop->imageFilters.AddImageFilter(filter); }

void Camera::RemoveImageFilter(const ImageFilter& filter) { m_RenderLoop->imageFilters.RemoveImageFilter(filter); }

bool Camera::NeedsImageEffectTarget() const
{
    CameraRenderServices& services = GetCameraRenderServices();
    return services.needsImageEffectTarget != nullptr && services.needsImageEffectTarget(*this);
}

void Camera::Render(int flags, Shader* replacementShader, const EngineString& replacementTag)
{
    if (!IsValidToRender())
        return;
    // A script callback can ask this camera to render while it is still drawing. A nested run
    // would replace the target and depth textures in use, so it is refused before any state
    // changes.
    if (m_IsRendering)
    {
        ErrorStringObject("Attempting to render from a camera that is currently rendering. Create a copy of the camera "
                          "(Camear.CopyFrom) if you wish to do this.",
                          GetInstanceID());
        return;
    }
    // True only for a shader passed in by the caller, whereas the local shader may also be the
    // camera's own m_ReplacementShader. The caller's shader turns off the script messages and the
    // GUI layer; either kind turns off the flares and the OnRenderObject callbacks.
    const bool hasReplacement = replacementShader != nullptr;
    m_IsRendering = true;
    Shader* shader = replacementShader;
    EngineString tag = replacementTag;
    if (!hasReplacement)
    {
        shader = m_ReplacementShader;
        tag = m_ReplacementTag;
    }
    SetRenderingInProgress(true);

    const Vector3f position = GetPosition();
    // Units per second since the camera's last render: a move of 0.1 with a frame delta of 0.02
    // gives 5. m_LastPosition has to be read here before the next line replaces it.
    m_Velocity = (position - m_LastPosition) * ReciprocalFrameDelta();
    m_LastPosition = position;

    // The camera must be current before the depth textures are made, because a temporary buffer of
    // size -1 takes the current camera's size. The depth passes activate their own buffers, so
    // they also come before SetupRender picks the target for the main draw.
    GetRenderManager().SetCurrentCamera(this);
    UpdateDepthTextures();
    SetupRender(flags | kRenderFlagPrepareImageFilters);
    DoRender(hasReplacement, shader, tag);

    CameraRenderServices& services = GetCameraRenderServices();
    // A standalone render draws these extras even when the camera is disabled.
    const bool drawExtras = (flags & kRenderFlagStandalone) != 0 || GetEnabled();
    if (drawExtras)
    {
        if (shader == nullptr)
        {
            if (services.renderFlares != nullptr)
                services.renderFlares(*this);
            if (services.invokeOnRenderObjectCallbacks != nullptr)
                services.invokeOnRenderObjectCallbacks();
        }
        if (services.renderImageFilters != nullptr)
            services.renderImageFilters(*this, GetTargetTexture());
    }
    m_CurrentTargetTexture = GetTargetTexture();
    // Cleared before the GUI layer is drawn, so a render of this camera requested from there is
    // not refused as recursive.
    m_IsRendering = false;
    if (drawExtras && !hasReplacement && services.renderGUILayer != nullptr)
        services.renderGUILayer(*this);

    SetRenderingInProgress(false);
    // The visible list may still refer to intermediate renderers, so they are cleared only once
    // all drawing is over.
    ClearIntermediateRenderers(m_IntermediateRenderers);
    CleanupAfterRenderLoop(*m_RenderLoop);
    ReleaseDepthTextures();
}

void Camera::ReleaseDepthTextures()
{
    if (m_DepthTexture != nullptr)
        GetRenderBufferManager().ReleaseTempBuffer(m_DepthTexture);
    if (m_DepthNormalsTexture != nullptr)
        GetRenderBufferManager().ReleaseTempBuffer(m_DepthNormalsTexture);
    // Cleared so that the next RenderDepthTexture does not release the same buffer a second time.
    m_DepthTexture = nullptr;
    m_DepthNormalsTexture = nullptr;
}

// Chooses the target, then gives the device the camera's matrices and shader values. Without
// kRenderFlagSetRenderTarget the active target and the device viewport stay as they are, which
// RenderDepthTexture and RestoreRenderState rely on when they pass 0.
void Camera::SetupRender(int flags)
{
    GfxDevice& device = GetGfxDevice();
    m_UsingHDR = CalculateUsingHDR();
    const bool needsIntermediate = NeedsImageEffectTarget();
    CameraRenderServices& services = GetCameraRenderServices();
    if ((flags & kRenderFlagPrepareImageFilters) != 0 && services.prepareImageFilters != nullptr)
        services.prepareImageFilters(*this, needsIntermediate, m_UsingHDR);

    m_CurrentTargetTexture = nullptr;
    const bool multisampled = gGraphicsCaps.hasMultiSample && GetCurrentAntiAliasing() > 1;
    // The camera can draw to the window with no texture in between when it has no image effects,
    // no target texture and no target buffer, and either antialiasing is on or the clear mode is
    // neither skybox nor solid colour. m_CurrentTargetTexture then stays null and the image-effect
    // service is not asked for a target.
    const bool straightToWindow = !needsIntermediate && GetTargetTexture() == nullptr && m_TargetColorBuffer == nullptr &&
                                  (multisampled || (m_ClearFlags != kSkybox && m_ClearFlags != kSolidColor));
    if (!straightToWindow)
    {
        // An image-effect target takes precedence over the camera's own texture, which receives
        // the result when Render runs the effects at the end.
        if (services.imageFilterTarget != nullptr)
            m_CurrentTargetTexture = services.imageFilterTarget(*this, (flags & kRenderFlagSetRenderTargetFinal) != 0);
        if (m_CurrentTargetTexture == nullptr)
            m_CurrentTargetTexture = GetTargetTexture();
    }

    RenderManager& manager = GetRenderManager();
    // Stored on every call, whatever the flags, because the viewport code below copies it back
    // when there is no target texture.
    RectfToRectInt(GetScreenViewportRect(false), manager.GetCurrentViewPortWriteable());

    if ((flags & kRenderFlagSetRenderTarget) != 0)
    {
        RenderTexture* target = m_CurrentTargetTexture;
        // A texture that is disabled or cannot be created counts as no texture, so drawing falls
        // back to the explicit buffers and, without those, to the window.
        if (target != nullptr && (!RenderTexture::IsEnabled() || (!target->IsCreated() && !target->Create())))
            target = nullptr;
        // The chosen face counts only for a cubemap target; any other target gets -1.
        const int face = target != nullptr && target->GetDimension() == kTexDimCUBE ? m_CurrentTargetFace : -1;
        RenderSurfaceRef color = nullptr;
        RenderSurfaceRef depth = nullptr;
        if (target != nullptr)
        {
            color = target->GetColorSurfaceHandle();
            depth = target->GetDepthSurfaceHandle();
        }
        else if (m_TargetColorBuffer != nullptr)
        {
            color = m_TargetColorBuffer;
            depth = m_TargetDepthBuffer;
            target = m_TargetBuffersOriginatedFrom;
            m_CurrentTargetTexture = target;
        }
        // Both stay 0 when color is null, which is the case for the window.
        int width = 0, height = 0;
        if (color != nullptr)
            device.GetRenderSurfaceSize(color, &width, &height);
        RenderTexture::SetActiveSurfaces(1, &color, depth, target, width, height, face, 0);

        int viewport[4];
        if (target != nullptr)
            RectfToRectInt(GetCameraRect(), viewport);
        else
            for (int i = 0; i < 4; ++i)
                viewport[i] = manager.GetCurrentViewPort()[i];
        FlipScreenRectIfNeeded(device, viewport);
        device.SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    }
    device.SetProjectionMatrix(GetProjectionMatrix().GetPtr());
    device.SetViewMatrix(GetWorldToCameraMatrix().GetPtr());
    SetCameraShaderProps();
}

// Loads the camera's target, viewport, matrices and shader values without clearing or drawing
// anything.
void Camera::SetupCurrent()
{
    GetRenderManager().SetCurrentCamera(this);
    SetupRender(kRenderFlagStandalone | kRenderFlagSetRenderTarget);
}

void Camera::DoRender(bool noMessages, Shader* replacementShader, const EngineString& replacementTag)
{
    if (!IsValidToRender())
        return;
    PlayerLoopProfilerSample sample("Drawing");
    GfxDevice& device = GetGfxDevice();
    // Sent before the clear, so a handler can still change this frame's background colour, clear
    // flags or skybox.
    if (!noMessages)
        SendMessage(kPreRender);

    RenderTexture* active = RenderTexture::GetActive();
    // sRGB writing follows the active texture's own setting or, with no active texture, the active
    // colour space. It is switched on for the clear alone and is off again before the render loop
    // starts.
    const bool srgb = active != nullptr ? active->GetSRGBReadWrite() : GetActiveColorSpace() == 1;
    device.SetSRGBWrite(srgb);
    // With a replacement shader the clear is told there is no skybox, even if the camera has a sky
    // material.
    const bool hasSkybox = replacementShader == nullptr && GetSkyboxMaterial() != nullptr;
    DoCameraClear(m_ClearFlags, GetCameraRect(), InActiveColorSpace(m_BackGroundColor), hasSkybox, 1.0f, 0);
    device.SetSRGBWrite(false);

    DoRenderLoop(*m_RenderLoop, CalculateRenderingPath(), m_VisibleRenderers, false, replacementShader,
                 replacementShader != nullptr ? replacementTag : EngineString());

    if (!noMessages)
        SendMessage(kPostRender);
    device.SetNormalizationBackface(0, false);
}

void Camera::Clear()
{
    Material* sky = GetSkyboxMaterial();
    DoCameraClear(m_ClearFlags, GetCameraRect(), m_BackGroundColor, sky != nullptr, 1.0f, 0);
    CameraRenderServices& services = GetCameraRenderServices();
    // The sky goes over the cleared target, and only in kSkybox mode; in the other modes a sky
    // material draws nothing here.
    if (m_ClearFlags == kSkybox && sky != nullptr && services.renderSkybox != nullptr)
        services.renderSkybox(*sky, *this);
}

void Camera::DrawSkybox(bool clearDepth)
{
    Material* sky = GetSkyboxMaterial();
    if (sky == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(GetProjectionMatrix().GetPtr());
    device.SetViewMatrix(GetWorldToCameraMatrix().GetPtr());
    SetClippingPlaneShaderProps();
    if (clearDepth)
    {
        // The mask below leaves out colour, so this value has no effect and the picture stays;
        // only depth and stencil are reset, to 1 and 0.
        const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        device.Clear(kGfxClearDepth | kGfxClearStencil, black, 1.0f, 0);
    }
    CameraRenderServices& services = GetCameraRenderServices();
    if (services.renderSkybox != nullptr)
        services.renderSkybox(*sky, *this);
}

void Camera::SetCameraShaderProps()
{
    GfxDevice& device = GetGfxDevice();
    BuiltinShaderParamValues& params = device.GetBuiltinParamValues();
    const Vector3f position = GetPosition();
    SetBuiltinVector(params, "_WorldSpaceCameraPos", position.x, position.y, position.z, 0.0f);

    Matrix4x4f worldToCamera, cameraToWorld;
    Vorna::GameObject* go = GetGameObjectPtr();
    // These matrices come from the transform with its scale left out, not from
    // GetWorldToCameraMatrix, which SetupRender gives the device. A view matrix set explicitly,
    // such as a cubemap face, therefore does not change them.
    if (Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr)
    {
        worldToCamera = transform->GetWorldToLocalMatrixNoScale();
        cameraToWorld = transform->GetLocalToWorldMatrixNoScale();
    }
    params.SetMatrixParam(kShaderMatWorldToCamera, worldToCamera.GetPtr());
    params.SetMatrixParam(kShaderMatCameraToWorld, cameraToWorld.GetPtr());
    Matrix4x4f rotation = cameraToWorld;
    // Reflection directions must not depend on where the camera stands, so the translation is
    // removed before the y axis is mirrored. For an unrotated camera the result maps (x, y, z) to
    // (x, -y, z).
    rotation.Get(0, 3) = rotation.Get(1, 3) = rotation.Get(2, 3) = 0.0f;
    Matrix4x4f flipY;
    flipY.SetScale(Vector3f(1.0f, -1.0f, 1.0f));
    Matrix4x4f reflection;
    MultiplyMatrices4x4(&rotation, &flipY, &reflection);
    if (Prismel::PropertyValueSheet* globals = Prismel::GetGlobalProperties())
        globals->SetMatrix(FastPropertyName("_Reflection"), 1, reflection.GetPtr());

    SetClippingPlaneShaderProps();

    TimeManager* time = GetTimeManagerPtr();
    const float t = time != nullptr ? float(time->GetCurTime()) : 0.0f;
    // At t = 10 this is (0.5, 10, 20, 30). Without a time manager t is 0.
    SetBuiltinVector(params, "_Time", t / 20.0f, t, t * 2.0f, t * 3.0f);
    SetBuiltinVector(params, "_SinTime", std::sin(t / 8.0f), std::sin(t / 4.0f), std::sin(t / 2.0f), std::sin(t));
    SetBuiltinVector(params, "_CosTime", std::cos(t / 8.0f), std::cos(t / 4.0f), std::cos(t / 2.0f), std::cos(t));
    const float pi = 3.14159265358979f;
    // Each component wraps at pi, so it stays small however long the game runs; at t = 4 the first
    // is about 0.858.
    SetBuiltinVector(params, "_PiTime", std::fmod(t, pi), std::fmod(2.0f * t, pi), std::fmod(3.0f * t, pi),
                     std::fmod(4.0f * t, pi));
    const float dt = ClampDelta(time != nullptr ? time->GetDeltaTime() : 0.0f);
    const float sdt = ClampDelta(time != nullptr ? time->GetSmoothDeltaTime() : 0.0f);
    SetBuiltinVector(params, "vorna_DeltaTime", dt, 1.0f / dt, sdt, 1.0f / sdt);

    const float nearPlane = GetProjectionNear();
    const float farPlane = GetProjectionFar();
    // The sign in x tells shaders whether the device currently flips the projection, so it has to
    // be read when the values are set and not kept from an earlier target.
    SetBuiltinVector(params, "_ProjectionParams", device.GetInvertProjectionMatrix() ? -1.0f : 1.0f, nearPlane, farPlane,
                     1.0f / farPlane);
    const Rectf view = GetScreenViewportRect(true);
    // The last two components are 1 plus the reciprocal of the size: 800 by 600 gives 1.00125 and
    // about 1.00167.
    SetBuiltinVector(params, "_ScreenParams", view.width, view.height, 1.0f + 1.0f / view.width,
                     1.0f + 1.0f / view.height);
    const float ratio = farPlane / nearPlane;
    // Lets a shader turn a depth value d into linear depth as 1 / (x * d + y). With near 1 and far
    // 100 the vector is (-99, 100, -0.99, 1): d = 0 gives 0.01, the near plane as a fraction of
    // far, and d = 1 gives 1.
    SetBuiltinVector(params, "_ZBufferParams", 1.0f - ratio, ratio, (1.0f - ratio) / farPlane, ratio / farPlane);
    // Middle grey in the space shaders work in: 0.5, or about 0.21 when the linear space is
    // active. Alpha is 0.5 in both.
    const float grey = GetActiveColorSpace() == 1 ? GammaToLinearSpace(0.5f) : 0.5f;
    SetBuiltinVector(params, "vorna_ColorSpaceGrey", grey, grey, grey, 0.5f);
}

void Camera::UpdateDepthTextures()
{
    ShaderKeywordSet& keywords = GetGlobalShaderKeywordSet();
    const ShaderKeyword softParticles = ShaderKeywords::GetKeywordIndex("SOFTPARTICLES_ON");
    // The keyword is global, so it is switched off first; otherwise one camera's soft particles
    // would carry over to a camera that has no depth texture.
    keywords.Disable(softParticles);
    QualitySettings* quality = GetQualitySettingsPtr();
    const bool soft = quality != nullptr && quality->GetCurrent().softParticles;
    UInt32 mode = m_DepthTextureMode;
    const int path = CalculateRenderingPath();
    if (soft && path == kRenderPathPrePass)
        keywords.Enable(softParticles);
    if (path == kRenderPathPrePass)
    {
        // The light pre-pass gives the depth texture itself when the device can, and always the
        // depth-normals; otherwise the depth texture is drawn here.
        if (gGraphicsCaps.hasNativeDepthTexture)
            mode &= ~UInt32(kDepthTextureDepth);
        else
            mode |= kDepthTextureDepth;
        // With native depth, a request for both textures ends at mode 0 and the return below.
        // Without it, the depth texture is drawn even if the camera did not ask for one.
        mode &= ~UInt32(kDepthTextureDepthNormals);
    }
    if (mode == 0 || !RenderTexture::IsEnabled() || gGraphicsCaps.shaderCaps < 20 ||
        !gGraphicsCaps.supportsRenderTextureFormat[kRTFormatDepth])
        return;
    // Soft particles need the depth texture to compare against, so outside the pre-pass path the
    // keyword goes on only when that texture is requested and the device passed the checks above.
    if (soft && (mode & kDepthTextureDepth) != 0)
        keywords.Enable(softParticles);
    if (!IsValidToRender())
        return;
    bool rendered = false;
    if ((mode & kDepthTextureDepth) != 0)
    {
        PlayerLoopProfilerSample sample("UpdateDepthTexture");
        const ColorRGBAf white(1.0f, 1.0f, 1.0f, 1.0f);
        rendered |= RenderDepthTexture(&m_DepthTexture, kRTFormatDepth, FindSupportedBuiltinShader("Hidden/Camera-DepthTexture"),
                                       white, "_CameraDepthTexture");
    }
    if ((mode & kDepthTextureDepthNormals) != 0)
    {
        PlayerLoopProfilerSample sample("UpdateDepthNormalsTexture");
        const ColorRGBAf flat(0.5f, 0.5f, 1.0f, 1.0f);
        rendered |= RenderDepthTexture(&m_DepthNormalsTexture, 0,
                                       FindSupportedBuiltinShader("Hidden/Camera-DepthNormalTexture"), flat,
                                       "_CameraDepthNormalsTexture");
    }
    const GfxDeviceKind kind = GetGfxDevice().GetRenderer();
    // The depth passes leave their own buffers active; on these two devices the camera's target is
    // made active again here.
    if (rendered && (kind == kGfxDeviceKindGLES11 || kind == kGfxDeviceKindGLES20))
        RenderTexture::SetActive(m_CurrentTargetTexture);
}

// Draws the visible renderers once more with the given shader into a temporary buffer and
// publishes it as a global texture under the given name. It returns false without a shader or a
// buffer. On success the slot holds the buffer until ReleaseDepthTextures at the end of Render.
bool Camera::RenderDepthTexture(RenderTexture** slot, int format, Shader* shader, const ColorRGBAf& clearColor,
                                const char* name)
{
    if (shader == nullptr)
        return false;
    GfxDevice& device = GetGfxDevice();
    RenderBufferManager& buffers = GetRenderBufferManager();
    if (*slot != nullptr)
        buffers.ReleaseTempBuffer(*slot);
    *slot = buffers.GetTempBuffer(-1, -1, 1, format, 0, kRTReadWriteLinear);
    if (*slot == nullptr)
        return false;
    RenderTexture::SetActive(*slot);
    const float color[4] = {clearColor.r, clearColor.g, clearColor.b, clearColor.a};
    device.Clear(kGfxClearAll, color, 1.0f, 0);
    // Flags of 0 load the matrices and shader values and nothing more; a target flag would replace
    // the buffer that was just made active.
    SetupRender(0);
    SetRenderingInProgress(true);
    RenderVisibleListWithReplacement(m_VisibleRenderers, shader, EngineString("RenderType"));
    SetRenderingInProgress(false);
    device.SetNormalizationBackface(0, false);
    if (Prismel::PropertyValueSheet* globals = Prismel::GetGlobalProperties())
        globals->SetTexture(FastPropertyName(name), *slot);
    return true;
}

void SaveRenderState(RenderStateBackup& out)
{
    GfxDevice& device = GetGfxDevice();
    device.GetViewport(out.viewport);
    Camera* camera = GetRenderManager().GetCurrentCameraPtr();
    // Instance IDs are kept instead of pointers, because scripts run during the render in between
    // and may destroy the camera or the texture.
    out.cameraID = camera != nullptr ? camera->GetInstanceID() : 0;
    RenderTexture* active = RenderTexture::GetActive();
    out.renderTextureID = active != nullptr ? active->GetInstanceID() : 0;
    std::memcpy(out.world, device.GetWorldMatrix(), sizeof(out.world));
    std::memcpy(out.view, device.GetViewMatrix(), sizeof(out.view));
    std::memcpy(out.projection, device.GetProjectionMatrix(), sizeof(out.projection));
}

void RestoreRenderState(const RenderStateBackup& state)
{
    Camera* camera = dynamic_cast<Camera*>(Object::IDToPointer(state.cameraID));
    GetRenderManager().SetCurrentCamera(camera);
    // SetupRender writes the camera's own view and projection to the device, so the saved viewport
    // and matrices have to be set after it.
    if (camera != nullptr)
        camera->SetupRender(0);
    RenderTexture::SetActive(dynamic_cast<RenderTexture*>(Object::IDToPointer(state.renderTextureID)));
    GfxDevice& device = GetGfxDevice();
    device.SetViewport(state.viewport[0], state.viewport[1], state.viewport[2], state.viewport[3]);
    device.SetViewMatrix(state.view);
    device.SetWorldMatrix(state.world);
    device.SetProjectionMatrix(state.projection);
    SetClippingPlaneShaderProps();
}

void Camera::StandaloneRender(int flags, Shader* replacementShader, const EngineString& replacementTag)
{
    PlayerLoopProfilerSample sample("Camera.Render");
    UpdateAllRenderers();
    // The state is saved before this camera becomes current, so that the backup names the previous
    // camera. If the caller opts out, the backup is neither filled nor read.
    const bool restore = (flags & kRenderFlagDontRestoreRenderState) == 0;
    RenderStateBackup backup;
    if (restore)
        SaveRenderState(backup);
    // A script's render culls the scene as loaded: a requested occlusion set-up runs first, as it
    // does before the player loop's on-screen cameras (without those, in batch mode, it would never
    // run). Not from inside another culling pass, whose slots must not move under it.
    VornaScene& scene = GetScene();
    if (!scene.IsPreventingAddRemove())
        scene.ApplyPendingOcclusionSetup();
    GetRenderManager().SetCurrentCamera(this);
    ResetAspectIfImplicit();
    // Forced, so that a disabled camera, or one on an inactive object, can still be rendered by a
    // script.
    CustomCull(true, m_OcclusionCulling);
    {
        GfxFrameScope frame;
        if (frame.IsValid())
        {
            Render(flags | kRenderFlagStandalone, replacementShader, replacementTag);
            if (restore)
                RestoreRenderState(backup);
        }
    }
    // Removals that this render's callbacks deferred, as after every camera of the frame.
    GetScene().ApplyPendingRemovals();
}

namespace
{
// Rows of the world-to-camera rotation of each cube face (the face index is its bit in the mask).
const float kCubeFaceRows[6][3][3] = {
    {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
    {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},   {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
};
}  // namespace

// Turns the camera into a square 90-degree view, the angle at which six faces cover every
// direction without gaps. The fields it changes are returned to the caller, who must hand them to
// EndCubemapView.
Camera::CubemapViewState Camera::BeginCubemapView(RenderTexture* target)
{
    CubemapViewState saved = {m_TargetTexture, m_RenderingPath, m_FieldOfView, m_Aspect, m_ImplicitAspect};
    GetRenderManager().SetCurrentCamera(this);
    m_TargetTexture = target;
    SetFov(90.0f);
    SetAspect(1.0f);
    // The pre-pass path is swapped for forward while the faces are drawn; EndCubemapView puts the
    // chosen path back.
    if (CalculateRenderingPath() == kRenderPathPrePass)
        m_RenderingPath = kRenderPathForward;
    return saved;
}

void Camera::EndCubemapView(const CubemapViewState& saved)
{
    m_FieldOfView = saved.fieldOfView;
    m_RenderingPath = saved.renderingPath;
    m_Aspect = saved.aspect;
    m_ImplicitAspect = saved.implicitAspect;
    // The fields above were written directly, bypassing the setters, so the cached matrices must
    // be marked stale by hand. The implicit flag below drops the last face's view and lets the
    // camera follow its transform again.
    m_DirtyWorldToCameraMatrix = m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
    m_ImplicitWorldToCameraMatrix = true;
    m_TargetTexture = saved.target;
    m_CurrentTargetFace = -1;
}

void Camera::SetCubemapFaceView(int face)
{
    // The view looks along -z, so each face looks along its negated third row: face 0 has (-1, 0,
    // 0) there and looks along +x. With the camera at (5, 2, 3), its last column becomes (3, 2,
    // 5), and the point (15, 2, 3) lands at (0, 0, -10), ten units straight ahead.
    const Vector3f p = GetPosition();
    Matrix4x4f view;
    for (int row = 0; row < 3; ++row)
    {
        const float* r = kCubeFaceRows[face][row];
        for (int col = 0; col < 3; ++col)
            view.Get(row, col) = r[col];
        // The rotation times the translation by -p.
        view.Get(row, 3) = -(r[0] * p.x + r[1] * p.y + r[2] * p.z);
    }
    SetWorldToCameraMatrix(view);
}

bool Camera::RenderToCubemapRT(RenderTexture* cube, int faceMask)
{
    PlayerLoopProfilerSample sample("Camera.RenderToCubemap");
    // A null texture is refused like an unsupported device: there is nothing to render into.
    if (cube == nullptr)
        return false;
    if (cube->GetDimension() != kTexDimCUBE)
    {
        ErrorStringObject("Render texture must be a cubemap", GetInstanceID());
        return false;
    }
    if (!gGraphicsCaps.hasRenderToTexture || !gGraphicsCaps.hasRenderToCubemap || !gGraphicsCaps.hasCubeTextures)
        return false;
    RenderStateBackup backup;
    // Has to come before BeginCubemapView, which already changes the current camera.
    SaveRenderState(backup);
    const CubemapViewState saved = BeginCubemapView(cube);
    GfxDevice& device = GetGfxDevice();
    {
        GfxFrameScope frame;
        if (frame.IsValid())
        {
            for (int face = 0; face < 6; ++face)
            {
                // Bit n selects face n: a mask of 5 draws faces 0 and 2, and 63 draws all six.
                if ((faceMask & (1 << face)) == 0)
                    continue;
                m_CurrentTargetFace = face;
                RenderTexture::SetActive(cube, face);
                device.SetInvertCulling(true);
                SetCubemapFaceView(face);
                // Every face looks in a different direction, so the visible list is rebuilt before
                // each render.
                CustomCull(true, m_OcclusionCulling);
                Render(kRenderFlagStandalone, nullptr, EngineString());
            }
        }
        // The camera gets its own fields back first, because RestoreRenderState may run
        // SetupRender on this same camera and would otherwise load the face's view.
        EndCubemapView(saved);
        RestoreRenderState(backup);
        device.SetInvertCulling(false);
    }
    return true;
}

// Renders each selected face into one flat temporary texture and reads the pixels back into the
// cubemap, so the device needs no support for rendering to a cubemap directly. Only ARGB32 and
// RGB24 are accepted.
bool Camera::RenderToCubemapTexture(Cubemap* cube, int faceMask)
{
    PlayerLoopProfilerSample sample("Camera.RenderToCubemap");
    if (cube == nullptr)
    {
        ErrorStringObject("Cubemap is null", GetInstanceID());
        return false;
    }
    const int format = cube->GetTextureFormat();
    if (format != kTexFormatARGB32 && format != kTexFormatRGB24)
    {
        ErrorStringObject("Unsupported cubemap format - needs to be ARGB32 or RGB24", GetInstanceID());
        return false;
    }
    if (!gGraphicsCaps.hasRenderToTexture || !gGraphicsCaps.hasCubeTextures)
        return false;
    // Renderers are brought up to date once for all faces, before the first cull looks at them.
    UpdateAllRenderers();
    const int size = cube->GetDataWidth();
    RenderBufferManager& buffers = GetRenderBufferManager();
    RenderTexture* temp = buffers.GetTempBuffer(size, size, 1, 0, 0, kRTReadWriteDefault);
    if (temp == nullptr)
    {
        ErrorStringObject("Error while rendering to cubemap - failed to get temporary render texture", GetInstanceID());
        return false;
    }
    RenderStateBackup backup;
    SaveRenderState(backup);
    const CubemapViewState saved = BeginCubemapView(temp);
    GfxDevice& device = GetGfxDevice();
    {
        GfxFrameScope frame;
        if (frame.IsValid())
        {
            RenderTexture::SetActive(temp);
            for (int face = 0; face < 6; ++face)
            {
                if ((faceMask & (1 << face)) == 0)
                    continue;
                device.SetInvertCulling(true);
                SetCubemapFaceView(face);
                CustomCull(true, m_OcclusionCulling);
                Render(kRenderFlagStandalone, nullptr, EngineString());
                // Render's callbacks or depth passes may have left another target active, and
                // ReadPixels has to read the face that was just drawn.
                RenderTexture::SetActive(temp);
                cube->ReadPixels(face, 0, 0, size, size, 0, 0, device.GetInvertProjectionMatrix(), false);
            }
        }
        EndCubemapView(saved);
        RestoreRenderState(backup);
        device.SetInvertCulling(false);
    }
    // Released only after the camera has its old target back and the former render texture is
    // active again, so neither still refers to the buffer.
    buffers.ReleaseTempBuffer(temp);
    cube->SetStoredColorSpace(1);
    // Runs once after the loop, so that all the faces read are passed on together.
    cube->UpdateImageData();
    return true;
}
