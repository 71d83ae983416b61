#pragma once
// The capability probe of the desktop OpenGL device and its driver workarounds. The probe
// reads the driver through the GL function table (with the master context current) and
// fills the capabilities record; driver strings are outside input: a null string reads as
// empty and nothing reads past a string's end.
struct GraphicsCaps;

// Major, minor and ver (major * 10 + minor mod 10) of a GL_VERSION text: digits up to the
// first '.' make the major number, the digit after it the minor; anything else stops.
void ParseGLVersion(const char* text, int& major, int& minor, int& ver);

void ProbeGLCapabilities(GraphicsCaps& caps);

// Both passes log "GL: disabling graphics workarounds\n" and change nothing when
// "VORNA_DISABLE_GRAPHICS_DRIVER_WORKAROUNDS" is "yes" (any case).
void ApplyGLVersionWorkaround(const GraphicsCaps& caps, int& ver, int& major, int& minor);
void ApplyGLDriverWorkarounds(GraphicsCaps& caps, int ver);
