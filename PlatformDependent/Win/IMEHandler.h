#pragma once
// Input-method composition for the main window: keeps the input manager's composition string,
// turns committed text into GUI character events and into the input string, hides the
// system's composition window (and its candidate window in full screen) and answers where
// the caret is. Main thread (window procedure).
#include "Platform/Win32/Win32Types.h"

// True when the message is handled here (the window procedure then returns result).
bool HandleIMEMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
// Appends one UTF-16 unit to the input string as UTF-8; nothing for a surrogate (half of a
// character: AppendInputCharacters joins a pair).
void AppendInputCharacter(char16_t character);
// Appends the units to the input string as UTF-8, a surrogate pair as its one character and
// a lone surrogate not at all.
void AppendInputCharacters(const char16_t* units, int count);
