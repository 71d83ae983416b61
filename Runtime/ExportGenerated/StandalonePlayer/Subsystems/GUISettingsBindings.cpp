// The body of VornaEngine.GUISettings' internal call: the text cursor's flashes per second.
#include "GUISettingsBindings.gen.h"
#include "Platform/Win32/SystemQueries.h"

float GUISettings_Internal_GetCursorFlashSpeed()
{
    const UINT blinkMs = GetCaretBlinkTime();
    return blinkMs != 0 ? 1000.0f / float(blinkMs) : 0.0f;
}
