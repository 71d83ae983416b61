#pragma once
// The cursor manager: the default cursor (from the player settings, or the system arrow),
// the current one (set by scripts) and a cache of hardware cursors made from textures, one per
// texture. In the software mode no cursor is made; the frame loop draws the texture itself.
// One per process, created on first use; main thread only.
#include <map>
#include "Platform/Win32/Cursor.h"
#include "Platform/Win32/Win32Types.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/BaseTypes.h"

class Object;
class Texture;

class CursorManager
{
public:
    enum CursorMode
    {
        kCursorAuto = 0,     // a hardware cursor made from the texture
        kCursorSoftware = 1, // the engine draws the texture at the mouse position
    };

    struct CursorEntry
    {
        HCURSOR handle = nullptr;  // null in the software mode, and when no cursor could be made
        PPtr<Texture> texture;     // the software cursor's texture; empty for a hardware cursor
        float hotspotX = 0.0f, hotspotY = 0.0f;
    };

    static CursorManager& Get();

    // Installs the texture (null: the system arrow) as the default hardware cursor and makes it
    // the current one. The hotspot is in texture pixels from the top-left corner.
    static void InitializeCursor(Object* texture, const Vector2f& hotspot);
    // The cursor binding's entry: SetCursorTexture of the manager.
    static void SetCursor(Texture* texture, const Vector2f& hotspot, int mode);
    // Destroys the default cursor (unless it is the system arrow) and every cached cursor, then
    // the manager (the next call makes a new one).
    static void CleanupCursors();

    // Null texture: back to the default. Otherwise the texture's cached entry when it matches
    // the hotspot (within 1e-6) and mode, else a new one replacing it; then ApplyCursor.
    void SetCursorTexture(Texture* texture, float hotspotX, float hotspotY, int mode);
    // Sets the current cursor when the mouse is inside the player window.
    void ApplyCursor();
    // False while the mouse is outside the player window; otherwise applies the cursor on
    // WM_SETCURSOR and WM_MOUSEMOVE and answers true for WM_SETCURSOR only.
    bool HandleSetCursorMessage(UINT message);
    // The current cursor's texture in the software mode (null otherwise) and its hotspot.
    Texture* GetSoftwareCursorTexture() const;
    Vector2f GetCursorHotspot() const;

    // The software mode keeps the texture and hotspot; otherwise the texture's pixels are
    // scaled to the system cursor size and the hotspot with them (clamped into the cursor). A
    // texture without readable pixels gives an entry without handle.
    static CursorEntry MakeCursorEntry(Texture* texture, float hotspotX, float hotspotY, int mode);

private:
    CursorEntry m_Default;
    CursorEntry m_Current;
    bool m_DefaultIsSystemArrow = true;
    std::map<int, CursorEntry> m_Cache; // by texture instance ID
};

// A cursor of width x height RGBA pixels (rows in the order given, the first at the bottom),
// with the hotspot from the top-left corner; null when the system cannot make one.
HCURSOR CreateCursorFromRGBA(const UInt8* pixels, int width, int height, int hotspotX, int hotspotY);
