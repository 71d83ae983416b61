// The bodies of VornaEngine.GUILayoutUtility's internal calls: the windows' rectangles.
#include "GUILayoutUtilityBindings.gen.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIWindow.h"

void GUILayoutUtility_Internal_GetWindowRect(int32_t windowID, Rectf& value) { value = GetWindowRect(GetGUIState(), windowID); }
void GUILayoutUtility_INTERNAL_CALL_Internal_MoveWindow(int32_t windowID, const Rectf& r) { MoveWindow(GetGUIState(), windowID, r); }
void GUILayoutUtility_GetWindowsBounds(Rectf& value) { value = GetWindowsBounds(GetGUIState()); }
