#pragma once
// The player's creator of the OpenGL ES 1.1 device: its entry points come from the table the
// shell loaded ("libGLES_CM.dll"), its context from the main window.
class GfxDevice;
GfxDevice* CreateOpenGLES11Device(bool useRef);
