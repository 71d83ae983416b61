// The bodies of VornaEngine.Camera's internal calls. Most forward to the Camera; the layer
// distances, the target buffers and CopyFrom check their arguments before they resolve self, so
// their argument errors win over a missing camera.
#include "VornaEngineCameraBindings.gen.h"

#include <cstring>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/LogAssert.h"

// ---- settings

float Camera_get_fieldOfView(Camera& self) { return self.GetFov(); }
void Camera_set_fieldOfView(Camera& self, float value) { self.SetFov(value); }
float Camera_get_nearClipPlane(Camera& self) { return self.GetNear(); }
void Camera_set_nearClipPlane(Camera& self, float value) { self.SetNear(value); }
float Camera_get_farClipPlane(Camera& self) { return self.GetFar(); }
void Camera_set_farClipPlane(Camera& self, float value) { self.SetFar(value); }
int32_t Camera_get_renderingPath(Camera& self) { return self.GetRenderingPath(); }
void Camera_set_renderingPath(Camera& self, int32_t value) { self.SetRenderingPath(value); }
int32_t Camera_get_actualRenderingPath(Camera& self) { return self.CalculateRenderingPath(); }
// Whether HDR is really used (requested, a format for it, no antialiasing off the pre-pass).
mono_byte Camera_get_hdr(Camera& self) { return self.CalculateUsingHDR(); }
void Camera_set_hdr(Camera& self, mono_byte value) { self.SetHDR(value != 0); }
float Camera_get_orthographicSize(Camera& self) { return self.GetOrthographicSize(); }
void Camera_set_orthographicSize(Camera& self, float value) { self.SetOrthographicSize(value); }
mono_byte Camera_get_orthographic(Camera& self) { return self.GetOrthographic(); }
void Camera_set_orthographic(Camera& self, mono_byte value) { self.SetOrthographic(value != 0); }
int32_t Camera_get_transparencySortMode(Camera& self) { return self.GetSortMode(); }
void Camera_set_transparencySortMode(Camera& self, int32_t value) { self.SetSortMode(value); }
float Camera_get_depth(Camera& self) { return self.GetDepth(); }
void Camera_set_depth(Camera& self, float value) { self.SetDepth(value); }
float Camera_get_aspect(Camera& self) { return self.GetAspect(); }
void Camera_set_aspect(Camera& self, float value) { self.SetAspect(value); }
void Camera_INTERNAL_CALL_ResetAspect(Camera& self) { self.ResetAspect(); }
int32_t Camera_get_cullingMask(Camera& self) { return static_cast<int32_t>(self.GetCullingMask()); }
void Camera_set_cullingMask(Camera& self, int32_t value) { self.SetCullingMask(static_cast<UInt32>(value)); }
int32_t Camera_get_eventMask(Camera& self) { return static_cast<int32_t>(self.GetEventMask()); }
void Camera_set_eventMask(Camera& self, int32_t value) { self.SetEventMask(static_cast<UInt32>(value)); }
void Camera_INTERNAL_get_backgroundColor(Camera& self, ColorRGBAf& value) { value = self.GetBackgroundColor(); }
void Camera_INTERNAL_set_backgroundColor(Camera& self, const ColorRGBAf& value) { self.SetBackgroundColor(value); }
void Camera_INTERNAL_get_rect(Camera& self, Rectf& value) { value = self.GetNormalizedViewportRect(); }
void Camera_INTERNAL_set_rect(Camera& self, const Rectf& value) { self.SetNormalizedViewportRect(value); }
void Camera_INTERNAL_get_pixelRect(Camera& self, Rectf& value) { value = self.GetScreenViewportRect(); }
void Camera_INTERNAL_set_pixelRect(Camera& self, const Rectf& value) { self.SetScreenViewportRect(value); }
float Camera_get_pixelWidth(Camera& self) { return self.GetScreenViewportRect().width; }
float Camera_get_pixelHeight(Camera& self) { return self.GetScreenViewportRect().height; }
int32_t Camera_get_clearFlags(Camera& self) { return static_cast<int32_t>(self.GetClearFlags()); }
void Camera_set_clearFlags(Camera& self, int32_t value) { self.SetClearFlags(static_cast<UInt32>(value)); }
void Camera_INTERNAL_get_velocity(Camera& self, Vector3f& value) { value = self.GetVelocity(); }
mono_byte Camera_get_useOcclusionCulling(Camera& self) { return self.GetUseOcclusionCulling(); }
void Camera_set_useOcclusionCulling(Camera& self, mono_byte value) { self.SetUseOcclusionCulling(value != 0); }
mono_byte Camera_get_layerCullSpherical(Camera& self) { return self.GetLayerCullSpherical(); }
void Camera_set_layerCullSpherical(Camera& self, mono_byte value) { self.SetLayerCullSpherical(value != 0); }
int32_t Camera_get_depthTextureMode(Camera& self) { return static_cast<int32_t>(self.GetDepthTextureMode()); }
void Camera_set_depthTextureMode(Camera& self, int32_t value) { self.SetDepthTextureMode(static_cast<UInt32>(value)); }

// A new array each time: changing it leaves the camera alone.
MonoArray* Camera_get_layerCullDistances(Camera& self)
{
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_single_class(), Camera::kNumLayers);
    if (array != nullptr)
        std::memcpy(GetScriptingArrayData<float>(array), self.GetLayerCullDistances(), sizeof(float) * Camera::kNumLayers);
    return array;
}

// The array is checked before self, also on a destroyed camera.
void Camera_set_layerCullDistances(MonoObject* self, MonoArray* value)
{
    if (value == nullptr)
        RaiseNullException("(null)");
    if (GetScriptingArrayLength(value) != Camera::kNumLayers)
        RaiseEngineException(" Array needs to contain exactly 32 floats for layerCullDistances.");
    GetNativeObjectOrThrow<Camera>(self).SetLayerCullDistances(GetScriptingArrayData<float>(value));
}

RenderTexture* Camera_get_targetTexture(Camera& self) { return self.GetTargetTexture(); }
void Camera_set_targetTexture(Camera& self, RenderTexture* value) { self.SetTargetTexture(value); }

namespace
{
// The render texture a buffer comes from; an ID of another class counts as the screen.
RenderTexture* BufferTexture(const ScriptingRenderBuffer& buffer)
{
    return buffer.m_RenderTextureInstanceID != 0 ? CheckedPPtrCast<RenderTexture>(buffer.m_RenderTextureInstanceID)
                                                 : nullptr;
}
}

// Sizes, then the mix of screen and texture, then self: every misuse is logged and changes nothing.
void Camera_SetTargetBuffersImpl(MonoObject* self, const ScriptingRenderBuffer& color, const ScriptingRenderBuffer& depth)
{
    // The screen's surfaces (null) and a device that knows no surface answer 0 x 0.
    int colorWidth = 0, colorHeight = 0, depthWidth = 0, depthHeight = 0;
    if (IsGfxDevice())
    {
        GetGfxDevice().GetRenderSurfaceSize(color.m_BufferPtr, &colorWidth, &colorHeight);
        GetGfxDevice().GetRenderSurfaceSize(depth.m_BufferPtr, &depthWidth, &depthHeight);
    }
    if (colorWidth != depthWidth || colorHeight != depthHeight)
    {
        ErrorString("Camera.SetTargetBuffers can only accept RenderBuffers with same ext.");
        return;
    }
    RenderTexture* colorTexture = BufferTexture(color);
    RenderTexture* depthTexture = BufferTexture(depth);
    if (colorTexture != nullptr && depthTexture == nullptr)
    {
        ErrorString("You're trying to set color buffer from the RenderTexture and depth buffer from the screen.");
        return;
    }
    if (colorTexture == nullptr && depthTexture != nullptr)
    {
        ErrorString("You're trying to set color buffer from the screen and depth buffer from the RenderTexture.");
        return;
    }
    GetNativeObjectOrThrow<Camera>(self).SetTargetBuffers(nullptr, color.m_BufferPtr, depth.m_BufferPtr, colorTexture);
}

void Camera_CopyFrom(MonoObject* self, Camera* other)
{
    if (other == nullptr)
    {
        ErrorString("Camera to copy from must not be null");
        return;
    }
    GetNativeObjectOrThrow<Camera>(self).CopyFrom(*other);
}

// ---- matrices and conversions

void Camera_INTERNAL_get_cameraToWorldMatrix(Camera& self, Matrix4x4f& value) { value = self.GetCameraToWorldMatrix(); }
void Camera_INTERNAL_get_worldToCameraMatrix(Camera& self, Matrix4x4f& value) { value = self.GetWorldToCameraMatrix(); }
void Camera_INTERNAL_set_worldToCameraMatrix(Camera& self, const Matrix4x4f& value) { self.SetWorldToCameraMatrix(value); }
void Camera_INTERNAL_CALL_ResetWorldToCameraMatrix(Camera& self) { self.ResetWorldToCameraMatrix(); }
void Camera_INTERNAL_get_projectionMatrix(Camera& self, Matrix4x4f& value) { value = self.GetProjectionMatrix(); }
void Camera_INTERNAL_set_projectionMatrix(Camera& self, const Matrix4x4f& value) { self.SetProjectionMatrix(value); }
void Camera_INTERNAL_CALL_ResetProjectionMatrix(Camera& self) { self.ResetProjectionMatrix(); }
void Camera_INTERNAL_CALL_WorldToScreenPoint(Camera& self, const Vector3f& position, Vector3f& value)
{
    value = self.WorldToScreenPoint(position);
}
void Camera_INTERNAL_CALL_WorldToViewportPoint(Camera& self, const Vector3f& position, Vector3f& value)
{
    value = self.WorldToViewportPoint(position);
}
void Camera_INTERNAL_CALL_ViewportToWorldPoint(Camera& self, const Vector3f& position, Vector3f& value)
{
    value = self.ViewportToWorldPoint(position);
}
void Camera_INTERNAL_CALL_ScreenToWorldPoint(Camera& self, const Vector3f& position, Vector3f& value)
{
    value = self.ScreenToWorldPoint(position);
}
void Camera_INTERNAL_CALL_ScreenToViewportPoint(Camera& self, const Vector3f& position, Vector3f& value)
{
    value = self.ScreenToViewportPoint(position);
}
void Camera_INTERNAL_CALL_ViewportToScreenPoint(Camera& self, const Vector3f& position, Vector3f& value)
{
    value = self.ViewportToScreenPoint(position);
}
// The rays take x and y only.
void Camera_INTERNAL_CALL_ViewportPointToRay(Camera& self, const Vector3f& position, CameraRay& value)
{
    value = self.ViewportPointToRay(Vector3f(position.x, position.y, 0.0f));
}
void Camera_INTERNAL_CALL_ScreenPointToRay(Camera& self, const Vector3f& position, CameraRay& value)
{
    self.ScreenPointToRay(Vector3f(position.x, position.y, 0.0f), value);
}

// ---- replacement shader and static members

void Camera_SetReplacementShader(Camera& self, Shader* shader, ICallString replacementTag)
{
    self.SetReplacementShader(shader, replacementTag.AsUTF8());
}
void Camera_INTERNAL_CALL_ResetReplacementShader(Camera& self) { self.SetReplacementShader(nullptr, EngineString()); }

// ---- rendering on demand

// A camera already rendering warns and draws nothing; near equal to far draws nothing silently.
void Camera_Render(Camera& self) { self.StandaloneRender(Camera::kRenderFlagSetRenderTarget, nullptr, EngineString()); }
void Camera_RenderWithShader(Camera& self, Shader* shader, ICallString replacementTag)
{
    self.StandaloneRender(Camera::kRenderFlagSetRenderTarget, shader, replacementTag.AsUTF8());
}
void Camera_RenderDontRestore(Camera& self)
{
    self.StandaloneRender(Camera::kRenderFlagSetRenderTarget | Camera::kRenderFlagDontRestoreRenderState, nullptr,
                          EngineString());
}
void Camera_DoClear(Camera& self) { self.Clear(); }

// The cube map is checked before the camera: a missing one logs and answers false.
mono_byte Camera_Internal_RenderToCubemapRT(MonoObject* self, RenderTexture* cubemap, int32_t faceMask)
{
    if (cubemap == nullptr)
    {
        ErrorString("Cubemap must not be null");
        return false;
    }
    return GetNativeObjectOrThrow<Camera>(self).RenderToCubemapRT(cubemap, faceMask);
}
mono_byte Camera_Internal_RenderToCubemapTexture(MonoObject* self, Cubemap* cubemap, int32_t faceMask)
{
    if (cubemap == nullptr)
    {
        ErrorString("Cubemap must not be null");
        return false;
    }
    return GetNativeObjectOrThrow<Camera>(self).RenderToCubemapTexture(cubemap, faceMask);
}

// No camera: none is current and the back buffer is bound.
void Camera_SetupCurrent(Camera* cur)
{
    if (cur != nullptr)
    {
        cur->SetupCurrent();
        return;
    }
    GetRenderManager().SetCurrentCamera(nullptr);
    RenderTexture::SetActive(nullptr, -1, 0);
}

Camera* Camera_get_main()
{
    Vorna::GameObject* go = FindMainCamera();
    return go != nullptr ? go->QueryComponent<Camera>() : nullptr;
}

Camera* Camera_get_current()
{
    RenderManager* manager = GetRenderManagerPtr();
    return manager != nullptr ? manager->GetCurrentCameraPtr() : nullptr;
}

// The on-screen cameras in list order, then the off-screen ones; a missing camera is a null element.
MonoArray* Camera_get_allCameras()
{
    dynamic_array<int> ids(kMemRenderer);
    if (RenderManager* manager = GetRenderManagerPtr())
    {
        for (int id : manager->GetOnscreenCameras())
            ids.push_back(id);
        for (int id : manager->GetOffscreenCameras())
            ids.push_back(id);
    }
    return PPtrArrayToScriptingObjectArray(ids, CLASS_Camera);
}

float Camera_GetScreenWidth()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? float(screen->GetWidth()) : 0.0f;
}
float Camera_GetScreenHeight()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? float(screen->GetHeight()) : 0.0f;
}
mono_byte Camera_IsFiltered() { return 1; }
