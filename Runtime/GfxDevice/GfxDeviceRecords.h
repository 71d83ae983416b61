#pragma once
// Records that cross the device interface: state descriptors and the state
// objects made from them, fog parameters and the fixed-function light. The
// descriptors are compared by their bytes, so every field is a full word (or
// explicitly padded) and the constructors zero everything first.
#include <cstring>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// Colour write mask bits of GfxBlendState::renderTargetWriteMask.
enum ColorWriteMask { kColorWriteA = 1, kColorWriteB = 2, kColorWriteG = 4, kColorWriteR = 8, kColorWriteAll = 15 };

struct GfxBlendState
{
    UInt32 srcBlend;            // BlendMode, colour
    UInt32 dstBlend;            // BlendMode, colour
    UInt32 srcBlendAlpha;       // BlendMode
    UInt32 dstBlendAlpha;       // BlendMode
    UInt32 blendOp;             // BlendOp, colour
    UInt32 blendOpAlpha;        // BlendOp
    UInt32 renderTargetWriteMask; // low byte: ColorWriteMask bits, other bytes 0
    UInt32 alphaTest;           // CompareFunction; 0 = no alpha test
    UInt32 alphaToMask;         // bool

    GfxBlendState()
    {
        std::memset(this, 0, sizeof(*this));
        srcBlend = srcBlendAlpha = kBlendOne;
        dstBlend = dstBlendAlpha = kBlendZero;
        renderTargetWriteMask = kColorWriteAll;
    }
    // Blending is off when the colour factors are one/zero and the alpha factors equal them.
    bool IsBlendingOff() const
    {
        return srcBlend == kBlendOne && dstBlend == kBlendZero && srcBlendAlpha == srcBlend && dstBlendAlpha == dstBlend;
    }
};
static_assert(sizeof(GfxBlendState) == 36, "nine 32-bit words");

struct GfxDepthState
{
    UInt32 depthWrite;  // bool
    UInt32 depthFunc;   // CompareFunction
    GfxDepthState() : depthWrite(1), depthFunc(kFuncLess) {}
};

struct GfxStencilState
{
    UInt8 stencilEnable;
    UInt8 readMask;
    UInt8 writeMask;
    UInt8 padding;      // always 0 so that equal descriptors are byte-equal
    UInt32 stencilFuncFront, stencilFailOpFront, depthFailOpFront, stencilPassOpFront;
    UInt32 stencilFuncBack, stencilFailOpBack, depthFailOpBack, stencilPassOpBack;
    GfxStencilState()
    {
        std::memset(this, 0, sizeof(*this));
        readMask = writeMask = 255;
        stencilFuncFront = stencilFuncBack = kFuncAlways;
    }
};
static_assert(sizeof(GfxStencilState) == 36, "no hidden padding");

struct GfxRasterState
{
    UInt32 cullMode;             // CullMode
    int depthBias;
    float slopeScaledDepthBias;
    GfxRasterState() : cullMode(kCullBack), depthBias(0), slopeScaledDepthBias(0.0f) {}
};

// State objects begin with a copy of their descriptor; backends append their translated values.
struct GfxBlendStateObject { GfxBlendState sourceState; };
struct GfxDepthStateObject { GfxDepthState sourceState; };
struct GfxStencilStateObject { GfxStencilState sourceState; };
struct GfxRasterStateObject { GfxRasterState sourceState; };

struct GfxFogParams
{
    int mode;       // FogMode, 0 = off
    float color[4];
    float start;
    float end;
    float density;
    GfxFogParams() : mode(kFogDisabled), color{0, 0, 0, 0}, start(0), end(0), density(0) {}
    // Unknown values force the next fog call through.
    void Invalidate()
    {
        color[0] = color[1] = color[2] = color[3] = -1.0f;
        start = end = density = -1.0f;
    }
};

// The argument of SetLight.
struct GfxVertexLight
{
    float position[4];      // spot and point: world position, w = 1; directional: forward, w = 0
    float spotDirection[4]; // spot: forward, w = 0; others (1, 0, 0, 0)
    float color[4];         // intensity applied
    float range;
    float quadAtten;        // 25 / range^2 for spot and point, 0 for directional
    float spotAngle;        // full cone angle in degrees for spot lights, -1 otherwise
    int type;               // LightType
    GfxVertexLight()
        : position{0, 0, 0, 1}, spotDirection{1, 0, 0, 0}, color{0, 0, 0, 0}, range(0), quadAtten(0), spotAngle(-1),
          type(kLightDirectional) {}
};

enum { kMaxSupportedVertexLights = 8 };

// Combiner words of a fixed-function texture stage (same layout for colour and alpha).
enum CombinerWordBits
{
    kCombinerSrcBMask = 0x3,            // 0 previous, 1 texture, 2 constant, 3 primary colour
    kCombinerOperandBAlpha = 1 << 2,
    kCombinerOperandBOneMinus = 1 << 3,
    kCombinerOpShift = 8,               // two-operand operation, bits 8-10
    kCombinerSrcCShift = 8,             // three-operand form: source C, bits 8-9
    kCombinerOperandCOneMinusAlpha = 1 << 11,
    kCombiner3OpShift = 13,             // three-operand operation, bits 13-14
    kCombinerThreeOperand = 1 << 15,
    kCombinerSrcAShift = 16,            // bits 16-17
    kCombinerOperandAAlpha = 1 << 18,
    kCombinerOperandAOneMinus = 1 << 19,
    kCombinerScaleShift = 24,           // bits 24-31: 1, 2 or 4
};
// The default stage: replace with the texture colour / texture alpha, scale 1.
const UInt32 kDefaultColorCombiner = 0x01010000;
const UInt32 kDefaultAlphaCombiner = 0x01050004;
