#pragma once
// Internal: the few Xlib calls of the stand-in, kept apart so that Xlib's macros stay in one file.
// Opens a connection to the display named by DISPLAY; null when there is none.
void* OpenX11Connection();
// The visual ID of a window, 0 when it cannot be read.
unsigned long GetX11WindowVisual(void* connection, unsigned long window);
