#pragma once
// The one desktop OpenGL device of the OpenGL benchmark programs (Mesa llvmpipe, surfaceless
// EGL), made on first use and registered as the device; null when there is no context.
class GLGfxDevice;
GLGfxDevice* GetBenchmarkGLDevice();
