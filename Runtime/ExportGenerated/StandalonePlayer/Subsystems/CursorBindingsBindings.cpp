// The body of VornaEngine.Cursor's internal call: the texture (null, or a wrapper of another
// class, for the default cursor), the hotspot and the mode go to the cursor manager, which
// clamps the hotspot into the cursor.
#include "CursorBindingsBindings.gen.h"

void Cursor_INTERNAL_CALL_SetCursor(Texture2D* texture, const Vector2f& hotspot, int32_t cursorMode)
{
    CursorManager::SetCursor(texture, hotspot, cursorMode);
}
