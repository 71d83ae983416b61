#pragma once
// The three built-in controls whose logic is native: button, toggle and label. Each asks the
// frame state for its control id, reacts to the current event as that control sees it and
// draws on Repaint. Main thread, inside a GUI pass.
#include "Runtime/Math/Rectf.h"

class GUIFrameState;
class GUIStyle;
struct GUIContent;

// True once, on the mouse-up of a click that went down and up inside the rectangle.
bool DoButton(GUIFrameState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style);
// The value, negated by such a click.
bool DoToggle(GUIFrameState& state, const Rectf& rect, int controlID, bool value, const GUIContent& content,
              const GUIStyle& style);
// Draws on Repaint; a tooltip under the mouse becomes the mouse tooltip.
void DoLabel(GUIFrameState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style);
