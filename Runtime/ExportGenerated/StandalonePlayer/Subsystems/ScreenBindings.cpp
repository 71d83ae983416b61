// The bodies of VornaEngine.Screen and VornaEngine.Display: the screen manager, fetched on every
// call. Resolution and full-screen changes are recorded as requests for the next frame.
#include "GraphicsBindings.gen.h"
#include "VornaEngineDisplayBindings.gen.h"

#include <cstring>
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingArrays.h"

MonoArray* Screen_get_resolutions()
{
    const ScreenManager::Resolutions resolutions = GetScreenManager().GetResolutions();
    MonoArray* array = NewScriptingArrayForFill(GetCommonScriptingClasses().resolution, resolutions.size(),
                                                sizeof(ScreenManager::Resolution));
    if (array != nullptr && !resolutions.empty())
        std::memcpy(GetScriptingArrayData<ScreenManager::Resolution>(array), resolutions.data(),
                    resolutions.size() * sizeof(ScreenManager::Resolution));
    return array;
}
ScreenManager::Resolution Screen_get_currentResolution() { return GetScreenManager().GetCurrentResolution(); }
void Screen_SetResolution(int32_t width, int32_t height, mono_byte fullscreen, int32_t preferredRefreshRate)
{
    GetScreenManager().RequestResolution(width, height, fullscreen != 0, preferredRefreshRate);
}
mono_byte Screen_get_showCursor() { return GetScreenManager().GetShowCursor(); }
void Screen_set_showCursor(mono_byte value) { GetScreenManager().SetShowCursor(value != 0); }
mono_byte Screen_get_lockCursor() { return GetScreenManager().GetLockCursor(); }
void Screen_set_lockCursor(mono_byte value) { GetScreenManager().SetLockCursor(value != 0); }
// Callable from any thread (a loading thread reads the size); 0 while there is no screen manager,
// before start-up has made it or after clean-up has released it.
int32_t Screen_get_width() { const ScreenManager* screen = GetScreenManagerPtr(); return screen != nullptr ? screen->GetWidth() : 0; }
int32_t Screen_get_height() { const ScreenManager* screen = GetScreenManagerPtr(); return screen != nullptr ? screen->GetHeight() : 0; }
float Screen_get_dpi() { return GetScreenManager().GetDPI(); }
mono_byte Screen_get_fullScreen() { return GetScreenManager().IsFullscreen(); }
void Screen_set_fullScreen(mono_byte value)
{
    ScreenManager& screen = GetScreenManager();
    if (screen.IsFullscreen() != (value != 0))
        screen.RequestSetFullscreen(value != 0);
}
mono_byte Screen_get_autorotateToPortrait() { return GetScreenManager().GetAutorotationFlag(ScreenManager::kAutorotateToPortrait); }
void Screen_set_autorotateToPortrait(mono_byte value)
{
    GetScreenManager().SetAutorotationFlag(ScreenManager::kAutorotateToPortrait, value != 0);
}
mono_byte Screen_get_autorotateToPortraitUpsideDown()
{
    return GetScreenManager().GetAutorotationFlag(ScreenManager::kAutorotateToPortraitUpsideDown);
}
void Screen_set_autorotateToPortraitUpsideDown(mono_byte value)
{
    GetScreenManager().SetAutorotationFlag(ScreenManager::kAutorotateToPortraitUpsideDown, value != 0);
}
mono_byte Screen_get_autorotateToLandscapeLeft()
{
    return GetScreenManager().GetAutorotationFlag(ScreenManager::kAutorotateToLandscapeLeft);
}
void Screen_set_autorotateToLandscapeLeft(mono_byte value)
{
    GetScreenManager().SetAutorotationFlag(ScreenManager::kAutorotateToLandscapeLeft, value != 0);
}
mono_byte Screen_get_autorotateToLandscapeRight()
{
    return GetScreenManager().GetAutorotationFlag(ScreenManager::kAutorotateToLandscapeRight);
}
void Screen_set_autorotateToLandscapeRight(mono_byte value)
{
    GetScreenManager().SetAutorotationFlag(ScreenManager::kAutorotateToLandscapeRight, value != 0);
}
int32_t Screen_get_orientation() { return GetScreenManager().GetScreenOrientation(); }
void Screen_set_orientation(int32_t value) { GetScreenManager().RequestOrientation(value); }
int32_t Screen_get_sleepTimeout() { return GetScreenManager().GetSleepTimeout(); }
void Screen_set_sleepTimeout(int32_t value) { GetScreenManager().SetSleepTimeout(value); }

void Display_GetSystemExtImpl(void*, int32_t& w, int32_t& h)
{
    w = Screen_get_width();
    h = Screen_get_height();
}
void Display_GetRenderingExtImpl(void* nativeDisplay, int32_t& w, int32_t& h) { Display_GetSystemExtImpl(nativeDisplay, w, h); }
// The display's buffers are the screen's: a null surface handle, the first word left as it is.
void Display_GetRenderingBuffersImpl(void*, ScriptingRenderBuffer& color, ScriptingRenderBuffer& depth)
{
    color.m_BufferPtr = nullptr;
    depth.m_BufferPtr = nullptr;
}
void Display_SetRenderingResolutionImpl(void*, int32_t w, int32_t h) { GetScreenManager().RequestResolution(w, h, true, -1); }
