#pragma once
// DeviceStateGL: the desktop OpenGL device's shadow of the OpenGL state it sets. Each setter
// compares with these values and calls OpenGL only on a change; an invalid value (-1, -1.0 or
// the marked ones) forces the next call through.
#include "Runtime/GfxDevice/GfxDeviceRecords.h"
#include "Runtime/GfxDevice/GfxStateObjectMap.h"
#include "Runtime/GfxDevice/ImmediateModeBatch.h"
#include "Runtime/GfxDevice/opengl/GLFunctions.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/dynamic_array.h"

class GpuProgram;

enum { kMaxSupportedTextureUnitsGL = 16 };

struct TextureUnitStateGL
{
    int texID;               // bound texture name; -1 invalid
    int texDim;              // enabled TextureDimension; -1 invalid, 0 none
    int combColor, combAlpha;// combiner words; -1 invalid
    float color[4];          // constant colour; -1 invalid
    int texGen;              // texture-coordinate generation; -1 invalid
    float bias;              // mip-level bias; 1000000 invalid

    void Invalidate();
};

// Blend object: the descriptor and the OpenGL compare function of its alpha test.
struct DeviceBlendStateGL : GfxBlendStateObject
{
    GLenum alphaFunc = GL_ALWAYS;
};
struct DeviceDepthStateGL : GfxDepthStateObject
{
    GLenum depthFunc = GL_LESS;
};
struct DeviceStencilStateGL : GfxStencilStateObject
{
    bool stencilEnable = false;
    GLuint readMask = 255, writeMask = 255;
    GLenum stencilFuncFront = GL_ALWAYS, stencilFailOpFront = GL_KEEP, depthFailOpFront = GL_KEEP,
           depthPassOpFront = GL_KEEP;
    GLenum stencilFuncBack = GL_ALWAYS, stencilFailOpBack = GL_KEEP, depthFailOpBack = GL_KEEP,
           depthPassOpBack = GL_KEEP;
};
struct DeviceRasterStateGL : GfxRasterStateObject {};

struct DeviceStateGL
{
    DeviceStateGL();
    // Every cache to its invalid value (the texture units included).
    void Invalidate();

    GLuint renderFramebuffer;   // 0 = not created
    GLuint resolveFramebuffer;
    int depthFunc;              // compare index; 0 = test off
    int depthWrite;
    int blending;               // 1 on, 0 off
    int srcBlend, destBlend, srcBlendAlpha, destBlendAlpha; // GL enums
    int blendOp, blendOpAlpha;
    int alphaFunc;              // compare index; 0 = alpha test off
    float alphaValue;
    int culling;                // 0 off, 1 front, 2 back
    bool appBackfaceMode;       // invert culling
    bool userBackfaceMode;      // negative-scale backface
    bool wireframe;
    int normalization;          // 0 none, 1 rescale, 2 normalize
    int scissor;
    int lighting;
    float matDiffuse[4], matAmbient[4], matSpecular[4], matEmissive[4];
    float ambient[4];
    float matShininess;         // as given to SetMaterial (before clamping)
    int colorMaterial;          // 0 none, 1 emission, 2 ambient and diffuse
    float offsetFactor, offsetUnits;
    struct Light
    {
        int enabled;
        float attenQuad;
        float spotAngle;
    } lights[kMaxSupportedVertexLights];
    const GpuProgram* activeGpuProgram[kShaderTypeCount];
    int activeGpuProgramKind[kShaderTypeCount];
    int activeGpuProgramHandle[kShaderTypeCount];
    int separateSpecular;
    int colorWriteMask;         // 8 red, 4 green, 2 blue, 1 alpha
    TextureUnitStateGL textures[kMaxSupportedTextureUnitsGL];

    ImmediateModeBatch immediate;

    GfxStateObjectMap<GfxBlendState, DeviceBlendStateGL> blendStates;
    GfxStateObjectMap<GfxDepthState, DeviceDepthStateGL> depthStates;
    GfxStateObjectMap<GfxStencilState, DeviceStencilStateGL> stencilStates;
    GfxStateObjectMap<GfxRasterState, DeviceRasterStateGL> rasterStates;
    const DeviceBlendStateGL* currentBlendState;
    const DeviceDepthStateGL* currentDepthState;
    const DeviceStencilStateGL* currentStencilState;
    int stencilRef;
    const DeviceRasterStateGL* currentRasterState;

    int viewport[4];
    int scissorRect[4];
    Matrix4x4f worldMatrix;
};
