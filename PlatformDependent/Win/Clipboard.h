#pragma once
// The clipboard text of the platform layer (UTF-8 on the engine's side, wide on the platform's).
#include "Runtime/Utilities/EngineString.h"

// Replaces the clipboard with the text; gives up silently when the clipboard cannot be opened.
void SetClipboardText(const EngineString& text);
// The clipboard's text; empty when there is none or the clipboard cannot be opened.
EngineString GetClipboardText();
