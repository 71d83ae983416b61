// The bodies of VornaEngine.GUI's internal calls: the GUI frame state's colours and flags,
// tooltips, the native label, button and toggle, the clip materials, named controls and windows.
#include "GUIBindings.gen.h"
#include "Runtime/ExportGenerated/StandalonePlayer/Subsystems/GUIBindingRecords.h"
#include "Runtime/IMGUI/GUIClipTexture.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIWindow.h"
#include "Runtime/IMGUI/UTF16String.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

namespace
{
GUIOnGUIState& OnGUI() { return GetGUIState().m_OnGUIState; }

MonoString* TooltipString(const UTF16String* tooltip)
{
    return tooltip != nullptr ? tooltip->ToScriptingString() : nullptr;
}

bool IgnoreModalWindows()
{
    const GUIWindowState* windows = GetGUIState().m_Windows;
    return windows == nullptr || windows->modalWindow == nullptr;
}
}  // namespace

void GUI_INTERNAL_get_color(ColorRGBAf& value) { value = OnGUI().color; }
void GUI_INTERNAL_set_color(const ColorRGBAf& value) { OnGUI().color = value; }
void GUI_INTERNAL_get_backgroundColor(ColorRGBAf& value) { value = OnGUI().backgroundColor; }
void GUI_INTERNAL_set_backgroundColor(const ColorRGBAf& value) { OnGUI().backgroundColor = value; }
void GUI_INTERNAL_get_contentColor(ColorRGBAf& value) { value = OnGUI().contentColor; }
void GUI_INTERNAL_set_contentColor(const ColorRGBAf& value) { OnGUI().contentColor = value; }
mono_byte GUI_get_changed() { return OnGUI().changed != 0; }
void GUI_set_changed(mono_byte value) { OnGUI().changed = value != 0; }
mono_byte GUI_get_enabled() { return OnGUI().enabled != 0; }
void GUI_set_enabled(mono_byte value) { OnGUI().enabled = value != 0; }

MonoString* GUI_Internal_GetTooltip()
{
    const GUIOnGUIState& on = OnGUI();
    return TooltipString(on.mouseTooltip != nullptr ? on.mouseTooltip : on.keyboardTooltip);
}

void GUI_Internal_SetTooltip(ICallString value)
{
    const UTF16String tooltip(value.AsUTF8().c_str());
    GetGUIState().SetMouseTooltip(tooltip);
    GetGUIState().SetKeyboardTooltip(tooltip);
}

MonoString* GUI_Internal_GetMouseTooltip() { return TooltipString(OnGUI().mouseTooltip); }
int32_t GUI_get_depth() { return OnGUI().depth; }
void GUI_set_depth(int32_t value) { OnGUI().depth = value; }

void GUI_INTERNAL_CALL_DoLabel(const Rectf& position, MonoObject* content, void* style)
{
    const GUIStyle& native = GUIStyleAtAddress(style);
    DoLabel(GetGUIState(), position, MonoGUIContentToNative(content), native);
}

void GUI_InitializeGUIClipTexture() { InitializeGUIClipTexture(); }
Material* GUI_get_blendMaterial() { return GetGUIClipMaterial(); }
Material* GUI_get_blitMaterial() { return GetGUIBlitMaterial(); }

mono_byte GUI_INTERNAL_CALL_DoButton(const Rectf& position, MonoObject* content, void* style)
{
    const GUIStyle& native = GUIStyleAtAddress(style);
    return DoButton(GetGUIState(), position, MonoGUIContentToNative(content), native);
}

void GUI_SetNextControlName(ICallString name) { GetGUIState().SetNextControlName(name.AsUTF8()); }
EngineString GUI_GetNameOfFocusedControl() { return GetGUIState().GetNameOfFocusedControl(); }
void GUI_FocusControl(ICallString name) { GetGUIState().FocusControl(name.AsUTF8()); }

mono_byte GUI_INTERNAL_CALL_DoToggle(const Rectf& position, int32_t id, mono_byte value, MonoObject* content, void* style)
{
    const GUIStyle& native = GUIStyleAtAddress(style);
    return DoToggle(GetGUIState(), position, id, value != 0, MonoGUIContentToNative(content), native);
}

mono_byte GUI_get_usePageScrollbars() { return true; }
void GUI_InternalRepaintEditorWindow() {}

void GUI_INTERNAL_CALL_DoModalWindow(int32_t id, const Rectf& clientRect, MonoObject* func, MonoObject* content,
                                     MonoObject* style, MonoObject* skin, Rectf& value)
{
    value = DoWindow(GetGUIState(), id, clientRect, func, MonoGUIContentToNative(content), style, skin, true, true);
}

void GUI_INTERNAL_CALL_DoWindow(int32_t id, const Rectf& clientRect, MonoObject* func, MonoObject* title,
                                MonoObject* style, MonoObject* skin, mono_byte forceRectOnLayout, Rectf& value)
{
    value = DoWindow(GetGUIState(), id, clientRect, func, MonoGUIContentToNative(title), style, skin,
                     forceRectOnLayout != 0, false);
}

void GUI_INTERNAL_CALL_DragWindow(const Rectf& position) { DragWindow(GetGUIState(), position); }
void GUI_BringWindowToFront(int32_t windowID) { BringWindowToFront(GetGUIState(), windowID); }
void GUI_BringWindowToBack(int32_t windowID) { BringWindowToBack(GetGUIState(), windowID); }
void GUI_FocusWindow(int32_t windowID) { FocusWindow(GetGUIState(), windowID); }
void GUI_UnfocusWindow() { FocusWindow(GetGUIState(), -1); }
// Inside a script's pass: the pass's clip stands; modal windows count when one exists.
void GUI_Internal_BeginWindows() { BeginWindows(GetGUIState(), false, IgnoreModalWindows()); }
void GUI_Internal_EndWindows() { EndWindows(GetGUIState(), IgnoreModalWindows()); }
