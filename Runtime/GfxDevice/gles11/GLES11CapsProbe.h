#pragma once
// The capability probe of the OpenGL ES 1.1 device, the driver-string start it shares with the
// OpenGL ES 2.0 device, and the framebuffer state shared by the device's state and render
// textures (default framebuffer name, active surfaces).
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/gles11/GLES11Functions.h"

struct RenderColorSurfaceGLES11;
struct RenderDepthSurfaceGLES11;

struct GLES11FramebufferState
{
    int defaultFramebuffer = -1; // -1: not read yet
    RenderColorSurfaceGLES11* activeColor = nullptr;
    RenderDepthSurfaceGLES11* activeDepth = nullptr;
    int activeCubeFace = -1;
};
GLES11FramebufferState& GetGLES11FramebufferState();

// Renderer, vendor and version strings, the driver library behind the version ("n/a" unless the
// version reads "OpenGL ES<...> <digit...> <library...>"), the log lines and the extension list.
// Returns the extension list (null when the driver gave none).
const char* QueryGLESDriverStrings(GraphicsCaps& caps);
// The same through another device's string query (the OpenGL ES 2.0 table); a null query reads
// no string.
typedef const GLubyte* (*GLESGetStringFn)(GLenum name);
const char* QueryGLESDriverStrings(GraphicsCaps& caps, GLESGetStringFn getString);
// The text behind the third word of an "OpenGL ES... <digit>..." version string, else "n/a".
EngineString ExtractDriverLibraryString(const char* version);
void ProbeGLES11Capabilities(GraphicsCaps& caps);
// Render-texture format of the default framebuffer from its channel bits (5 for 4-4-4-4, 6 for
// 5-5-5-1, 4 for 5-6-5-0, else 0).
int GetFramebufferColorFormat();
// The same rule for given channel bit counts (shared by both OpenGL ES devices).
int RenderTextureFormatFromChannelBits(int red, int green, int blue, int alpha);
// The active colour surface's format, or the default framebuffer's.
int GetCurrentColorFormat();
// GetCurrentColorFormat when render textures of it are supported, else ARGB32 (0).
int GetGLES11DefaultRTFormat();
// Reads and caches the framebuffer bound at start-up (0 without framebuffer objects).
GLuint GetDefaultFramebuffer();
