#pragma once
// The software cursor: the cursor texture drawn over the finished frame with its hot spot at
// the mouse position. What it reads and calls of other subsystems goes through a service
// table whose null entries do what the player does without them.
#include "Runtime/Math/PackedColor32.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector2.h"

class Texture;
class Material;

struct SoftwareCursorServices
{
    // The cursor state's texture for the software mode; null: no software cursor.
    Texture* (*getSoftwareCursorTexture)() = nullptr;
    // The current cursor's hot spot in texture pixels from the top-left corner; null: (0, 0).
    Vector2f (*getCursorHotspot)() = nullptr;
    // The input manager's mouse position, window pixels from the bottom left, y up; null: (0, 0).
    Vector2f (*getMousePosition)() = nullptr;
    // The screen manager's cursor visibility; null: shown.
    bool (*getShowCursor)() = nullptr;
    // Viewport on the render manager's window, pixel orthographic projection, identity view;
    // null: the matrices are left as they are.
    void (*loadWindowPixelMatrix)() = nullptr;
    // Draws the texture into the rectangle with the colour and material (null: the GUI
    // texture's default one); null: nothing is drawn.
    void (*drawGUITexture)(const Rectf& screenRect, Texture* texture, const PackedColor32& color,
                           Material* material) = nullptr;
};

// Installers (start-up, main thread); a default-constructed table removes every service.
void SetSoftwareCursorServices(const SoftwareCursorServices& services);
const SoftwareCursorServices& GetSoftwareCursorServices();

// Draws the software cursor, if there is one and the cursor is shown, leaving the device's
// view, world and projection matrices as they were. Main thread, inside a rendered frame.
void DrawSoftwareCursor();

// Makes DrawSoftwareCursor the frame loop's cursor step.
void InstallSoftwareCursorPlayerLoopServices();
