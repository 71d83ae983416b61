// The bodies of VornaEngine.GUIUtility's and VornaEngine.GUIClip's internal calls: control ids,
// hot and keyboard control, the clipboard, the game skin, the GUI's flags and the clip stack.
#include "GUIUtilityBindings.gen.h"
#include "PlatformDependent/Win/Clipboard.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIWindow.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

namespace
{
// The game skin's slots by instance ID; only slot 0 is ever filled.
const int kGameSkinSlots = 3;
int s_GameSkin[kGameSkinSlots] = {0, 0, 0};

GUIClipStack& Clips() { return GetGUIState().m_ClipStack; }
GUIEventRecord& CurrentEvent() { return GetGUIState().GetCurrentEvent(); }
}  // namespace

int32_t GUIUtility_GetControlID(int32_t hint, int32_t focus)
{
    GUIFrameState* state = GetGUIStatePtr();
    return state != nullptr ? state->GetControlID(hint, focus) : GetSharedGUIControlState().nextPermanentID++;
}

int32_t GUIUtility_INTERNAL_CALL_Internal_GetNextControlID2(int32_t hint, int32_t focusType, const Rectf& rect)
{
    GUIFrameState* state = GetGUIStatePtr();
    return state != nullptr ? state->GetControlIDWithRect(hint, focusType, rect) : GetSharedGUIControlState().nextPermanentID++;
}

int32_t GUIUtility_GetPermanentControlID() { return GetSharedGUIControlState().nextPermanentID++; }
int32_t GUIUtility_Internal_GetHotControl() { return GetSharedGUIControlState().hotControl; }
void GUIUtility_Internal_SetHotControl(int32_t value) { GetSharedGUIControlState().hotControl = value; }
void GUIUtility_UpdateUndoName() {}
int32_t GUIUtility_get_keyboardControl() { return GetGUIState().m_KeyboardControl; }
void GUIUtility_set_keyboardControl(int32_t value) { GetGUIState().m_KeyboardControl = value; }
// Nothing in the player depends on whether the windows used the last event.
void GUIUtility_SetDidGUIWindowsEatLastEvent(mono_byte) {}
EngineString GUIUtility_get_systemCopyBuffer() { return GetClipboardText(); }
void GUIUtility_set_systemCopyBuffer(ICallString value) { SetClipboardText(value.AsUTF8()); }

MonoObject* GUIUtility_Internal_LoadSkin(int32_t skinNo)
{
    // Slots outside the table name no skin: nothing is read for them.
    if (skinNo < 0 || skinNo >= kGameSkinSlots)
        return nullptr;
    if (Object::IDToPointer(s_GameSkin[0]) == nullptr)
    {
        Object* skin = GetBuiltinResourceManager().GetResource(ClassID(MonoBehaviour), "GameSkin/GameSkin.guiskin");
        s_GameSkin[0] = skin != nullptr ? skin->GetInstanceID() : 0;
    }
    return ObjectToScriptingObjectImpl2(Object::IDToPointer(s_GameSkin[skinNo]));
}

void GUIUtility_Internal_ExitGUI() {}
int32_t GUIUtility_Internal_GetGUIDepth() { return GetGUIStatePtr() != nullptr ? GetGUIState().m_Nesting : 0; }
mono_byte GUIUtility_get_mouseUsed() { return GetGUIState().m_MouseUsed != 0; }
void GUIUtility_set_mouseUsed(mono_byte value) { GetGUIState().m_MouseUsed = value != 0; }

mono_byte GUIUtility_get_hasModalWindow()
{
    const GUIWindowState* windows = GetGUIState().m_Windows;
    return windows != nullptr && windows->modalWindow != nullptr;
}

mono_byte GUIUtility_get_textFieldInput()
{
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->GetTextFieldInput();
}

void GUIUtility_set_textFieldInput(mono_byte value)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetTextFieldInput(value != 0);
}

void GUIClip_INTERNAL_CALL_Push(const Rectf& screenRect, const Vector2f& scrollOffset, const Vector2f& renderOffset,
                                mono_byte resetOffset)
{
    Clips().Push(CurrentEvent(), screenRect, scrollOffset, renderOffset, resetOffset != 0);
}

void GUIClip_Pop() { Clips().Pop(CurrentEvent()); }
void GUIClip_GetTopRect(Rectf& value) { value = Clips().GetTopRect(); }
mono_byte GUIClip_get_enabled() { return Clips().GetMouseInClip(); }
void GUIClip_INTERNAL_CALL_Unclip_Vector2(Vector2f& pos) { pos = Clips().Unclip(pos); }
Rectf GUIClip_get_topmostRect() { return Clips().GetTopmostRect(); }
void GUIClip_INTERNAL_CALL_Unclip_Rect(Rectf& rect) { rect = Clips().Unclip(rect); }
void GUIClip_INTERNAL_CALL_Clip_Vector2(Vector2f& absolutePos) { absolutePos = Clips().Clip(absolutePos); }
void GUIClip_INTERNAL_CALL_Internal_Clip_Rect(Rectf& absoluteRect) { absoluteRect = Clips().Clip(absoluteRect); }
void GUIClip_Reapply() { Clips().Reapply(CurrentEvent()); }
void GUIClip_GetMatrix(Matrix4x4f& value) { value = Clips().GetMatrix(); }
void GUIClip_INTERNAL_CALL_SetMatrix(const Matrix4x4f& m) { Clips().SetMatrix(CurrentEvent(), m); }
Rectf GUIClip_get_visibleRect() { return Clips().GetVisibleRect(); }
void GUIClip_Internal_GetAbsoluteMousePosition(Vector2f& output) { output = Clips().GetAbsoluteMousePosition(); }
