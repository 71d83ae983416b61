/*
 * Draws the cursor texture through a table of service callbacks whose entries default to null.
 * DrawSoftwareCursor reads the table at every call, so services set later apply from the next draw
 * on. InstallSoftwareCursorPlayerLoopServices hooks that function into the player loop's input
 * services.
 */
#include "Runtime/Graphics/SoftwareCursor.h"
#include <cmath>
#include "Runtime/GfxDevice/SavedMatrixState.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Misc/PlayerLoopServices.h"

namespace
{
SoftwareCursorServices s_SoftwareCursorServices;
}

void SetSoftwareCursorServices(const SoftwareCursorServices& services) { s_SoftwareCursorServices = services; }
const SoftwareCursorServices& GetSoftwareCursorServices() { return s_SoftwareCursorServices; }

void DrawSoftwareCursor()
{
    const SoftwareCursorServices& s = s_SoftwareCursorServices;
    Texture* texture = s.getSoftwareCursorTexture != nullptr ? s.getSoftwareCursorTexture() : nullptr;
    if (texture == nullptr)
        return;
    if (s.getShowCursor != nullptr && !s.getShowCursor())
        return;

    // The saved state puts the matrices back when it leaves scope, after the draw call; the early
    // returns above leave before anything is changed.
    SavedMatrixState savedMatrices;
    if (s.loadWindowPixelMatrix != nullptr)
        s.loadWindowPixelMatrix();
    const Vector2f mouse = s.getMousePosition != nullptr ? s.getMousePosition() : Vector2f(0.0f, 0.0f);
    const Vector2f hotspot = s.getCursorHotspot != nullptr ? s.getCursorHotspot() : Vector2f(0.0f, 0.0f);
    // Whole pixels, truncated towards zero; the hot spot counts downwards from the image's top
    // edge, which hangs from y (negative height) in the y-up pixel matrix.
    const float x = std::trunc(mouse.x - hotspot.x);
    // With the mouse at y 100.6 and a hot spot y of 4, the top edge lands on 104.
    const float y = std::trunc(mouse.y + hotspot.y);
    const Rectf rect(x, y, float(texture->GetGLWidth()), -float(texture->GetGLHeight()));
    const PackedColor32 color(NormalizedToByte(0.5f), NormalizedToByte(0.5f), NormalizedToByte(0.5f),
                              NormalizedToByte(0.5f));
    if (s.drawGUITexture != nullptr)
        s.drawGUITexture(rect, texture, color, nullptr);
}

void InstallSoftwareCursorPlayerLoopServices()
{
    // Starts from the current table so that its other entries survive.
    PlayerLoopInputServices services = GetPlayerLoopServices().input;
    services.drawSoftwareCursor = &DrawSoftwareCursor;
    SetPlayerLoopServices(services);
}
