/*
 * Sets the shadow copy of OpenGL state to its starting values and, through Invalidate, to values
 * no real setting matches. The constructor first fills the fields Invalidate leaves alone, then
 * calls it for the rest.
 */
#include "Runtime/GfxDevice/opengl/DeviceStateGL.h"

void TextureUnitStateGL::Invalidate()
{
    texID = -1;
    texDim = -1;
    combColor = combAlpha = -1;
    color[0] = color[1] = color[2] = color[3] = -1.0f;
    texGen = -1;
    // A bias of -1 is a plausible real setting, so the marker lies far outside the useful range.
    bias = 1000000.0f;
}

DeviceStateGL::DeviceStateGL()
    : renderFramebuffer(0), resolveFramebuffer(0), appBackfaceMode(false), userBackfaceMode(false), wireframe(false),
      currentBlendState(nullptr),
      currentDepthState(nullptr), currentStencilState(nullptr), stencilRef(-1), currentRasterState(nullptr),
      viewport{0, 0, 0, 0}, scissorRect{0, 0, 0, 0}
{
    Invalidate();
}

// Framebuffer names, backface and wireframe flags, viewport, scissor rectangle, world matrix and
// the state object maps keep their values.
void DeviceStateGL::Invalidate()
{
    depthFunc = depthWrite = blending = -1;
    srcBlend = destBlend = srcBlendAlpha = destBlendAlpha = -1;
    blendOp = blendOpAlpha = -1;
    alphaFunc = -1;
    alphaValue = -1.0f;
    culling = normalization = scissor = lighting = -1;
    for (int i = 0; i < 4; ++i)
        matDiffuse[i] = matAmbient[i] = matSpecular[i] = matEmissive[i] = ambient[i] = -1.0f;
    matShininess = -1.0f;
    colorMaterial = -1;
    offsetFactor = offsetUnits = -1000.0f;
    for (Light& light : lights)
    {
        light.enabled = -1;
        light.attenQuad = -1.0f;
        light.spotAngle = -1000.0f;
    }
    for (int i = 0; i < kShaderTypeCount; ++i)
    {
        activeGpuProgram[i] = nullptr;
        activeGpuProgramKind[i] = -1;
        activeGpuProgramHandle[i] = -1;
    }
    separateSpecular = -1;
    colorWriteMask = -1;
    for (TextureUnitStateGL& unit : textures)
        unit.Invalidate();
    // Only the current selections are dropped; the objects stay in their maps and can be applied
    // again.
    currentBlendState = nullptr;
    currentDepthState = nullptr;
    currentStencilState = nullptr;
    stencilRef = -1;
    currentRasterState = nullptr;
}
