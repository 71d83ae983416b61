#pragma once
// Screenshots of finished frames written as PNG files: the requests of a frame are taken
// by the player loop after the frame's cameras and GUI. A super-size factor n renders the
// frame n x n times with sub-pixel camera offsets and interleaves the renders into one image
// n times wider and higher. Main thread only.
#include "Runtime/Graphics/Image.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Utilities/EngineString.h"
#include "Runtime/Utilities/dynamic_array.h"

// What a super-size capture needs of the render manager and its cameras, installed by the
// camera subsystem. Cameras are named by instance ID and resolved on each call (loaded when
// needed); a call on a camera that no longer exists does nothing.
struct ScreenshotCameraServices
{
    // The render manager's window rectangle (null: the screen manager's size at 0, 0).
    Rectf (*getWindowRect)() = nullptr;
    // The on-screen cameras' instance IDs, in the render manager's list order (null: none).
    void (*getOnScreenCameras)(dynamic_array<int>& instanceIDs) = nullptr;
    bool (*exists)(int instanceID) = nullptr;
    Rectf (*getNormalizedViewportRect)(int instanceID) = nullptr;
    void (*setNormalizedViewportRect)(int instanceID, const Rectf& rect) = nullptr;
    // Implicit projection on, projection and culling matrices flagged dirty.
    void (*resetProjectionMatrix)(int instanceID) = nullptr;
    Rectf (*getScreenViewportRect)(int instanceID) = nullptr;
    bool (*isOrthographic)(int instanceID) = nullptr;
    Matrix4x4f (*getProjectionMatrix)(int instanceID) = nullptr;
    void (*setProjectionMatrix)(int instanceID, const Matrix4x4f& matrix) = nullptr;
};
void SetScreenshotCameraServices(const ScreenshotCameraServices& services);
const ScreenshotCameraServices& GetScreenshotCameraServices();

enum { kMaxScreenshotSuperSize = 16 };

// Installs UpdateCaptureScreenshot as the player loop's screenshot step (start-up).
void InstallCaptureScreenshotServices();

// Stores the path made absolute and the factor clamped to 0..16 for the next rendered frame;
// every request of a frame is taken (a second one for the same path replaces the first; beyond
// 16 in one frame a request is named and dropped).
void QueueScreenshot(const EngineString& path, int superSize);
// True while a request waits for the next rendered frame.
bool IsScreenshotPending();
// Takes the pending requests (once per rendered frame): writes each PNG, or logs "Failed to
// capture screen shot" / "Failed to store screen shot" (with the reason when the path is a
// link, not a regular file or a file of the data folder); the requests are gone afterwards.
void UpdateCaptureScreenshot();
// The window's contents into image as RGBA32 (n x the window's size for n of 2 and above);
// false, and image left empty, when a read or the allocation failed. Cameras and textures
// are restored in every case.
bool CaptureScreenshotImage(int superSize, Image& image);
// Interleaves the n tiles of one row of renders, stacked in one RGBA32 image of w x (h x n)
// (tile j in rows j x h ..), into the result of n times a tile's size: tile j's (px, py)
// becomes the result's (px x n + j, py x n + row). Writes whole result rows in order.
void InterleaveScreenshotRow(const ImageReference& rowTiles, ImageReference& result, int n, int row);
