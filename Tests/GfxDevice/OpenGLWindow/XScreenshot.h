#pragma once
// Reads a pixel of a native X window from the X server (what the display shows), apart from
// every other file so that Xlib's macros stay here.
// False when there is no display or the window cannot be read.
bool ReadXWindowPixel(unsigned long window, int x, int y, unsigned char rgb[3]);
