/*
 * Gives the screenshot code access to cameras through plain functions that take instance IDs. Each
 * call looks its camera up again, so a camera destroyed between two calls is noticed instead of
 * being reached through an old pointer. Getters then return a default value and setters do
 * nothing. The install function fills a table with these functions and hands it over in one call.
 */
#include "Runtime/Camera/ScreenshotCameraServices.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Misc/CaptureScreenshot.h"
#include "Runtime/Misc/ScreenManager.h"

namespace
{
// The camera of the instance ID, loaded when needed; null when it is gone or not a camera.
Camera* FindCamera(int instanceID)
{
    return dynamic_cast<Camera*>(PPtrToObject(instanceID));
}

// Before the render manager is loaded: the screen's size at 0, 0.
Rectf WindowRect()
{
    // The render manager's rectangle wins when there is one. With neither manager the result is a
    // default rectangle.
    if (const RenderManager* manager = GetRenderManagerPtr())
        return manager->GetWindowRect();
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? Rectf(0.0f, 0.0f, float(screen->GetWidth()), float(screen->GetHeight())) : Rectf();
}

// Appends to the caller's array without clearing it, and adds nothing while there is no render
// manager.
void OnScreenCameras(dynamic_array<int>& instanceIDs)
{
    if (const RenderManager* manager = GetRenderManagerPtr())
        for (int id : manager->GetOnscreenCameras())
            instanceIDs.push_back(id);
}

// Lets a caller tell a missing camera from a real value, which the getters' defaults cannot show.
bool CameraExists(int instanceID) { return FindCamera(instanceID) != nullptr; }

Rectf NormalizedViewportRect(int instanceID)
{
    const Camera* camera = FindCamera(instanceID);
    return camera != nullptr ? camera->GetNormalizedViewportRect() : Rectf();
}

void SetNormalizedViewportRect(int instanceID, const Rectf& rect)
{
    if (Camera* camera = FindCamera(instanceID))
        camera->SetNormalizedViewportRect(rect);
}

void ResetProjectionMatrix(int instanceID)
{
    if (Camera* camera = FindCamera(instanceID))
        camera->ResetProjectionMatrix();
}

Rectf ScreenViewportRect(int instanceID)
{
    const Camera* camera = FindCamera(instanceID);
    return camera != nullptr ? camera->GetScreenViewportRect() : Rectf();
}

bool IsOrthographic(int instanceID)
{
    const Camera* camera = FindCamera(instanceID);
    // False means either a perspective camera or no camera at all.
    return camera != nullptr && camera->GetOrthographic();
}

Matrix4x4f ProjectionMatrix(int instanceID)
{
    const Camera* camera = FindCamera(instanceID);
    return camera != nullptr ? camera->GetProjectionMatrix() : Matrix4x4f();
}

void SetProjectionMatrix(int instanceID, const Matrix4x4f& matrix)
{
    // A matrix set here stays on the camera after the call; ResetProjectionMatrix is the entry
    // that undoes it.
    if (Camera* camera = FindCamera(instanceID))
        camera->SetProjectionMatrix(matrix);
}
}

void InstallScreenshotCameraServices()
{
    ScreenshotCameraServices services;
    services.getWindowRect = &WindowRect;
    services.getOnScreenCameras = &OnScreenCameras;
    services.exists = &CameraExists;
    services.getNormalizedViewportRect = &NormalizedViewportRect;
    services.setNormalizedViewportRect = &SetNormalizedViewportRect;
    services.resetProjectionMatrix = &ResetProjectionMatrix;
    services.getScreenViewportRect = &ScreenViewportRect;
    services.isOrthographic = &IsOrthographic;
    services.getProjectionMatrix = &ProjectionMatrix;
    services.setProjectionMatrix = &SetProjectionMatrix;
    SetScreenshotCameraServices(services);
}
