#pragma once
// Enumerations, identifiers and handles that cross the graphics device interface
// unchanged on every backend. Values are the ones the devices receive.
#include "Runtime/Utilities/BaseTypes.h"

// Which backend a device is. No other value names a device.
enum GfxDeviceKind
{
    kGfxDeviceKindNone = -1,
    kGfxDeviceKindOpenGL = 0,
    kGfxDeviceKindD3D9 = 1,
    kGfxDeviceKindD3D11 = 2,
    kGfxDeviceKindNull = 4,
    kGfxDeviceKindGLES11 = 7,
    kGfxDeviceKindGLES20 = 8,
};

// 0 the real device is used directly, 1 threaded client with worker, 2 client on the same thread.
enum GfxThreadingMode
{
    kGfxThreadingModeDirect = 0,
    kGfxThreadingModeThreaded = 1,
    kGfxThreadingModeNonThreaded = 2,
};

enum CompareFunction { kFuncDisabled = 0, kFuncNever, kFuncLess, kFuncEqual, kFuncLEqual, kFuncGreater,
                       kFuncNotEqual, kFuncGEqual, kFuncAlways, kFuncCount };
enum BlendMode { kBlendZero = 0, kBlendOne, kBlendDstColor, kBlendSrcColor, kBlendOneMinusDstColor, kBlendSrcAlpha,
                 kBlendOneMinusSrcColor, kBlendDstAlpha, kBlendOneMinusDstAlpha, kBlendSrcAlphaSaturate,
                 kBlendOneMinusSrcAlpha, kBlendCount };
enum BlendOp { kBlendOpAdd = 0, kBlendOpSub, kBlendOpRevSub, kBlendOpMin, kBlendOpMax, kBlendOpCount };
enum StencilOp { kStencilOpKeep = 0, kStencilOpZero, kStencilOpReplace, kStencilOpIncrSat, kStencilOpDecrSat,
                 kStencilOpInvert, kStencilOpIncrWrap, kStencilOpDecrWrap, kStencilOpCount };
enum CullMode { kCullOff = 0, kCullFront, kCullBack };
enum FogMode { kFogDisabled = 0, kFogLinear, kFogExp, kFogExp2, kFogModeCount };
enum ColorMaterialMode { kColorMatDisabled = 0, kColorMatAmbientAndDiffuse = 2 };
enum LightType { kLightSpot = 0, kLightDirectional, kLightPoint, kLightArea };
enum TexGenMode { kTexGenDisabled = 0, kTexGenSphereMap, kTexGenObject, kTexGenEyeLinear, kTexGenCubeReflect,
                  kTexGenCubeNormal };
enum TextureDimension { kTexDimNone = 0, kTexDim1D, kTexDim2D, kTexDim3D, kTexDimCUBE, kTexDimAny };
enum GfxPrimitiveType { kPrimitiveTriangles = 0, kPrimitiveTriangleStripDeprecated, kPrimitiveQuads, kPrimitiveLines,
                        kPrimitiveLineStrip, kPrimitivePoints };
enum GfxClearFlags { kGfxClearColor = 1, kGfxClearDepth = 2, kGfxClearStencil = 4, kGfxClearAll = 7 };

// Shader stages of SetTexture, IsShaderActive and the six program slots.
enum ShaderType { kShaderNone = 0, kShaderVertex, kShaderFragment, kShaderGeometry, kShaderHull, kShaderDomain,
                  kShaderTypeCount };

// Depth formats of CreateRenderDepthSurface.
enum DepthBufferFormat { kDepthFormatNone = 0, kDepthFormat16, kDepthFormat24 };

// A requested depth-buffer size in bits as a depth format: <= 0 none, <= 16 16-bit, more 24-bit.
inline DepthBufferFormat DepthBitsToDepthFormat(int bits)
{
    return bits <= 0 ? kDepthFormatNone : bits <= 16 ? kDepthFormat16 : kDepthFormat24;
}

// A texture identifier issued by CreateTextureID; 0 is "no texture". Never reused within a process.
typedef UInt32 GfxTextureId;

// Opaque handle of a backend's surface record; null is "none".
struct RenderSurfaceBase;
typedef RenderSurfaceBase* RenderSurfaceRef;

// Opaque handle of a backend's texture-combiner object; null means "cannot run in fixed function".
struct TextureCombinersHandle
{
    void* object;
    TextureCombinersHandle() : object(nullptr) {}
    explicit TextureCombinersHandle(void* o) : object(o) {}
    bool IsValid() const { return object != nullptr; }
};
