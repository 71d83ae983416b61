#pragma once
// The desktop OpenGL backend's creator (installed for device kind 0).
class GfxDevice;

// Creates the master context, loads the entry points, probes the capabilities and makes the
// device; null (with the reason logged) when OpenGL cannot be used.
GfxDevice* CreateGLGfxDevice();
