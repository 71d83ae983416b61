#pragma once
// The player's creators of the OpenGL ES devices: their entry points come from the table the
// shell loaded ("libGLES_CM.dll" for 1.1, "libGLESv2.dll" and "libEGL.dll" for 2.0), their
// context from the main window.
class GfxDevice;
GfxDevice* CreateOpenGLES11Device(bool useRef);
GfxDevice* CreateOpenGLES20Device(bool useRef);
