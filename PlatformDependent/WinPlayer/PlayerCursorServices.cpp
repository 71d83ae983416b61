/*
 * Connects the cursor manager to the window procedure, the software cursor and engine shutdown
 * through function pointers.
 */
#include "PlatformDependent/WinPlayer/PlayerCursorServices.h"
#include "PlatformDependent/Win/Cursor.h"
#include "PlatformDependent/WinPlayer/PlayerShellServices.h"
#include "Runtime/Graphics/SoftwareCursor.h"
#include "Runtime/Misc/EngineInitializationServices.h"
#include "Runtime/Misc/PlayerSettings.h"

namespace
{
bool HandlePlayerSetCursorMessage(HWND, UINT message, WPARAM, LPARAM)
{
    // The manager decides from the message number alone; its result goes back to the window
    // procedure unchanged.
    return CursorManager::Get().HandleSetCursorMessage(message);
}
Texture* PlayerSoftwareCursorTexture() { return CursorManager::Get().GetSoftwareCursorTexture(); }
Vector2f PlayerCursorHotspot() { return CursorManager::Get().GetCursorHotspot(); }
} // namespace

void InstallPlayerCursorServices()
{
    GetPlayerShellServices().handleSetCursorMessage = &HandlePlayerSetCursorMessage;
    // Both service structs are copied, changed and set back, so members filled in elsewhere, such
    // as the player connection's, are kept.
    SoftwareCursorServices cursor = GetSoftwareCursorServices();
    cursor.getSoftwareCursorTexture = &PlayerSoftwareCursorTexture;
    cursor.getCursorHotspot = &PlayerCursorHotspot;
    SetSoftwareCursorServices(cursor);
    EngineInitializationServices engine = GetEngineInitializationServices();
    engine.cleanupCursors = &CursorManager::CleanupCursors;
    SetEngineInitializationServices(engine);
}
