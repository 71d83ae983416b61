#pragma once
// What render textures, the temporary pool and grab passes need of the render pipeline (a later
// subsystem): the render manager's current camera (size, HDR flag, pixel rectangle, projection)
// and its window rectangle. The pipeline installs the queries at start-up; the null defaults
// answer as a player without cameras: no camera, no window rectangle (the back buffer's
// viewport is then left as it is).
struct RenderTextureServices
{
    // False when there is no current camera; else its pixel rectangle's size and HDR flag.
    bool (*getCurrentCamera)(float* outPixelWidth, float* outPixelHeight, bool* outHDR) = nullptr;
    // False when there is no current camera; else its pixel rectangle (x, y, width, height) and
    // its projection matrix (column-major). Grab passes read them.
    bool (*getCurrentCameraView)(float outPixelRect[4], float outProjection[16]) = nullptr;
    // False without a render manager; else its window rectangle adjusted for the device (x, y, w, h).
    bool (*getWindowViewport)(int outRect[4]) = nullptr;
};

RenderTextureServices& GetRenderTextureServices();
