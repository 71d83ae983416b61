#pragma once
// The FreeType load flags of a dynamic font's rendering mode. Mode 3 follows the desktop's
// "FontSmoothing" setting ("Control Panel\Desktop"; absent: smoothing on), read once per process.

int GetFreeTypeLoadFlags(int size, int mode);
// Makes the next mode-3 call read the setting again (for tests that change it).
void ForgetDesktopFontSmoothing();
