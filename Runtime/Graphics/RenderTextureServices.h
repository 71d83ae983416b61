#pragma once
// What render textures and the temporary pool need of the render pipeline (a later subsystem):
// the render manager's current camera and window rectangle. The pipeline installs the queries
// at start-up; the null defaults answer as a player without cameras: no camera, no window
// rectangle (the back buffer's viewport is then left as it is).
struct RenderTextureServices
{
    // False when there is no current camera; else its pixel rectangle's size and HDR flag.
    bool (*getCurrentCamera)(float* outPixelWidth, float* outPixelHeight, bool* outHDR) = nullptr;
    // False without a render manager; else its window rectangle adjusted for the device (x, y, w, h).
    bool (*getWindowViewport)(int outRect[4]) = nullptr;
};

RenderTextureServices& GetRenderTextureServices();
