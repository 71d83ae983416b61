#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"

namespace
{
const int kButtonHint = 2001146706;

// The shared press logic: 1 for a click (down and up inside), 0 otherwise; Repaint draws.
bool DoPressable(GUIFrameState& state, const Rectf& rect, int id, bool on, const GUIContent& content,
                 const GUIStyle& style)
{
    GUIEventRecord& e = state.GetCurrentEvent();
    int& hot = state.m_Shared->hotControl;
    switch (state.GetEventTypeForControl(e, id))
    {
    case GUIEventRecord::kMouseDown:
        if (GUIRectContains(rect, state.GetEventMousePosition()))
        {
            hot = id;
            e.type = GUIEventRecord::kUsed;
        }
        return false;
    case GUIEventRecord::kMouseUp:
        if (hot != id)
            return false;
        hot = 0;
        e.type = GUIEventRecord::kUsed;
        if (!GUIRectContains(rect, state.GetEventMousePosition()))
            return false;
        state.m_OnGUIState.changed = 1;
        return true;
    case GUIEventRecord::kMouseDrag:
        if (hot == id)
            e.type = GUIEventRecord::kUsed;
        return false;
    case GUIEventRecord::kRepaint:
        style.DrawWithControlID(state, rect, content, id, on);
        return false;
    default:
        return false;
    }
}
}  // namespace

bool DoButton(GUIFrameState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style)
{
    const int id = state.GetControlIDWithRect(kButtonHint, 0, rect);
    return DoPressable(state, rect, id, false, content, style);
}

bool DoToggle(GUIFrameState& state, const Rectf& rect, int id, bool value, const GUIContent& content,
              const GUIStyle& style)
{
    return DoPressable(state, rect, id, value, content, style) ? !value : value;
}

void DoLabel(GUIFrameState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style)
{
    if (state.GetCurrentEvent().type != GUIEventRecord::kRepaint)
        return;
    style.Draw(state, rect, content, false, false, false, false);
    if (content.tooltip.length <= 0)
        return;
    const Vector2f mouse = state.GetEventMousePosition();
    if (GUIRectContains(rect, mouse) && GUIRectContains(state.m_ClipStack.GetVisibleRect(), mouse))
        state.SetMouseTooltip(content.tooltip);
}
