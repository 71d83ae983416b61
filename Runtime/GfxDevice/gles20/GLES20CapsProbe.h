#pragma once
// The capability probe of the OpenGL ES 2.0 device: the shared driver strings, then the general
// fields and the ES 2.0 section of GraphicsCaps from the extension list, the driver's limits and
// the renderer string.
#include "Runtime/GfxDevice/GLESCapsProbe.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/gles20/GLES20Functions.h"

void ProbeGLES20Capabilities(GraphicsCaps& caps);

// The framebuffer-format probe over the core ES 2.0 entry points.
class ProbeGLES20FramebufferFormat : public FramebufferFormatProbeGLES
{
public:
    ProbeGLES20FramebufferFormat();
};
