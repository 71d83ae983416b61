/*
 * Builds the null device and supplies those of its answers that need storage or a call.
 * CreateNullGfxDevice fills the global capabilities first and then allocates the device. State
 * creation returns shared static objects, the matrix pointers lead to one zero array, and texture
 * combiner handles are made from the device's own address. Vertex buffers are real allocations:
 * one object per CreateVBO call, and a single dynamic one made on first use.
 */
#include "Runtime/GfxDevice/null/NullGfxDevice.h"
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/NullDynamicVBO.h"
#include "Runtime/GfxDevice/null/NullVBO.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const float kZeroMatrix[16] = {};

struct NullStateObjects
{
    GfxBlendStateObject blend;
    GfxDepthStateObject depth;
    GfxStencilStateObject stencil;
    GfxRasterStateObject raster;
    // The descriptor defaults are the fixed states: one/zero add, write mask 15; depth write
    // less; stencil off with masks 255 and always/keep; cull back faces, no bias.
    NullStateObjects() {}
};
NullStateObjects& GetNullStates()
{
    // One set serves the whole process: it is built on the first call and belongs to no device, so
    // callers get borrowed pointers that they must not delete.
    static NullStateObjects s_States;
    return s_States;
}

void FillNullCaps(GraphicsCaps& caps)
{
    caps.rendererString = "Null Device";
    caps.vendorString = "Vorna Technologies";
    caps.driverVersionString = "1.0";
    caps.fixedVersionString = "NULL 1.0 [1.0]";
    caps.driverLibraryString = "(null)";
    caps.videoMemoryMB = 64.0f;
    caps.vendorID = 0;
    caps.rendererID = 0;
    // Two units agree with hasMultiTexture below, just as the zero render texture size agrees with
    // the loop that refuses each format.
    caps.maxTexImageUnits = caps.maxTexCoords = caps.maxTexUnits = 2;
    caps.maxAnisoLevel = 0;
    caps.shaderCaps = 5;
    caps.maxLights = 8;
    caps.maxTextureSize = 1024;
    caps.maxCubeMapSize = 0;
    caps.maxRenderTextureSize = 0;
    caps.hasAnisoFilter = caps.hasMipLevelBias = false;
    caps.hasVertexPrograms = caps.hasFragmentPrograms = caps.hasMultiSample = false;
    caps.hasBlendSquare = caps.hasSeparateAlphaBlend = caps.hasBlendSub = caps.hasBlendMinMax = false;
    caps.hasTextureEdgeClamp = caps.hasS3TCCompression = false;
    caps.hasMultiTexture = true;
    for (int i = 0; i < kRTFormatCount; ++i)
        caps.supportsRenderTextureFormat[i] = false;
    caps.hasCubeTextures = caps.has3DTextures = false;
    caps.npot = caps.npotRT = 0;
    caps.hasRenderToTexture = caps.hasRenderToCubemap = caps.hasRenderTargetStencil = false;
    caps.hasNativeDepthTexture = caps.hasStencilInDepthTexture = caps.hasNativeShadowMap = false;
    caps.hasTwoSidedStencil = caps.threeUnitRenderPath = caps.needsToSwizzleVertexColors = false;
    caps.disableSoftShadows = caps.hasShaderLevelFallback = false;

    LogPrintf("NullGfxDevice:\n");
    LogPrintf("    Version:  %s\n", caps.fixedVersionString.c_str());
    LogPrintf("    Renderer: %s\n", caps.rendererString.c_str());
    LogPrintf("    Vendor:   %s\n", caps.vendorString.c_str());
}
}

NullGfxDevice::NullGfxDevice() : m_DynamicVBO(nullptr)
{
    m_Renderer = kGfxDeviceKindNull;
    m_UsesOpenGLTextureCoords = false;
    m_UsesHalfTexelOffset = false;
    m_MaxBufferedFrames = -1;
}

NullGfxDevice::~NullGfxDevice()
{
    VORNA_DELETE(m_DynamicVBO, kMemGfxDevice);
}

// The descriptor is ignored, so two different blend descriptions yield the same pointer, and
// comparing state pointers tells nothing about what was asked for.
GfxBlendStateObject* NullGfxDevice::CreateBlendState(const GfxBlendState&) { return &GetNullStates().blend; }
GfxDepthStateObject* NullGfxDevice::CreateDepthState(const GfxDepthState&) { return &GetNullStates().depth; }
GfxStencilStateObject* NullGfxDevice::CreateStencilState(const GfxStencilState&) { return &GetNullStates().stencil; }
GfxRasterStateObject* NullGfxDevice::CreateRasterState(const GfxRasterState&) { return &GetNullStates().raster; }

// All zeros, not identity: matrices passed to the setters are not kept, so none can be read back.
void NullGfxDevice::GetWorldViewMatrix(float outMatrix[16]) const { std::memset(outMatrix, 0, sizeof(float) * 16); }
const float* NullGfxDevice::GetWorldMatrix() const { return kZeroMatrix; }
const float* NullGfxDevice::GetViewMatrix() const { return kZeroMatrix; }
const float* NullGfxDevice::GetProjectionMatrix() const { return kZeroMatrix; }

void NullGfxDevice::GetViewport(int outValues[4]) const
{
    // A 1 x 1 rectangle at the origin, so width and height are not zero; the scissor rectangle
    // below gives the same four values.
    outValues[0] = outValues[1] = 0;
    outValues[2] = outValues[3] = 1;
}

void NullGfxDevice::GetScissorRect(int outValues[4]) const { GetViewport(outValues); }

TextureCombinersHandle NullGfxDevice::CreateTextureCombiners(int, const Prismel::TexStage*,
                                                             const Prismel::PropertyValueSheet*, bool, bool)
{
    // The handle wraps the device's own address and nothing is allocated for it, so deletion just
    // overwrites the caller's handle with a default one.
    return TextureCombinersHandle(this);
}

void NullGfxDevice::DeleteTextureCombiners(TextureCombinersHandle& textureCombiners)
{
    textureCombiners = TextureCombinersHandle();
}

VBO* NullGfxDevice::CreateVBO()
{
    VBO* vbo = VORNA_NEW(NullVBO, kMemVertexData)();
    RegisterVBO(vbo);
    return vbo;
}

DynamicVBO& NullGfxDevice::GetDynamicVBO()
{
    // Created on demand and kept until the destructor, which frees it under the same kMemGfxDevice
    // label. The test takes no lock, so the first use must not come from two threads at once.
    if (m_DynamicVBO == nullptr)
        m_DynamicVBO = VORNA_NEW(NullDynamicVBO, kMemGfxDevice)();
    return *m_DynamicVBO;
}

GfxDevice* CreateNullGfxDevice()
{
    FillNullCaps(gGraphicsCaps);
    return VORNA_NEW(NullGfxDevice, kMemGfxDevice)();
}
