#pragma once
// The Direct3D 9 device's render-state cache and its state objects. A cached value of -1
// (-1000.0 for depth biases, 1000000.0 for mip biases, the largest int for the Direct3D cull
// mode) is unset: no real request equals it, so the next one is sent.
#include <climits>
#include "Platform/D3D9/D3D9Types.h"
#include "Runtime/GfxDevice/GfxDeviceRecords.h"

class GpuProgram;

struct DeviceBlendStateD3D9 : GfxBlendStateObject
{
    UInt8 renderTargetWriteMask;  // D3DCOLORWRITEENABLE bits
    D3DCMPFUNC alphaFunc;
};

struct DeviceDepthStateD3D9 : GfxDepthStateObject
{
    D3DCMPFUNC depthFunc;
};

struct DeviceStencilStateD3D9 : GfxStencilStateObject
{
    D3DCMPFUNC stencilFuncFront;
    D3DSTENCILOP stencilFailOpFront, depthFailOpFront, stencilPassOpFront;
    D3DCMPFUNC stencilFuncBack;
    D3DSTENCILOP stencilFailOpBack, depthFailOpBack, stencilPassOpBack;
};

typedef GfxRasterStateObject DeviceRasterStateD3D9;

struct D3D9TextureUnitState
{
    GfxTextureId texID;
    float bias;
    void Invalidate()
    {
        texID = GfxTextureId(-1);
        bias = 1000000.0f;
    }
};

enum { kD3D9FragmentUnits = 16, kD3D9VertexUnits = 4 };

struct DeviceStateD3D9
{
    int viewport[4] = {};
    int scissorRect[4] = {};
    int depthFunc;
    int depthWrite;
    int blending;
    int srcBlend, destBlend;
    int srcBlendAlpha, destBlendAlpha;
    int blendOp, blendOpAlpha;
    int alphaFunc;
    float alphaValue;
    int culling;    // engine cull mode last applied; -1 none yet
    int d3dCulling; // D3DCULL last sent
    bool appBackfaceMode = false;   // mirroring by a negative scale
    bool userBackfaceMode = false;  // SetInvertCulling
    bool invertProjMatrix = false;
    bool wireframe = false;
    int scissor;
    float offsetFactor;  // slope-scaled depth bias
    float offsetUnits;   // constant depth bias, engine units
    GpuProgram* activeGpuProgram[6];
    void* activeShader[6];
    int colorWriteMask;
    int stencilRef;
    D3D9TextureUnitState texturesPS[kD3D9FragmentUnits];
    D3D9TextureUnitState texturesVS[kD3D9VertexUnits];
    int currentCombiner;
    bool softwareVertexProcessing;
    UInt32 softwareVertexProcessingReasons;
    // The Direct3D value of each engine cull mode (off, front, back) under the three flags.
    D3DCULL cullTable[3];

    DeviceStateD3D9() { Invalidate(); }
    // Every cache entry unset; viewport, scissor rectangle and the four flags kept.
    void Invalidate()
    {
        depthFunc = depthWrite = blending = -1;
        srcBlend = destBlend = srcBlendAlpha = destBlendAlpha = -1;
        blendOp = blendOpAlpha = -1;
        alphaFunc = -1;
        alphaValue = -1.0f;
        culling = -1;
        d3dCulling = INT_MAX;
        scissor = -1;
        offsetFactor = offsetUnits = -1000.0f;
        for (int i = 0; i < 6; ++i)
        {
            activeGpuProgram[i] = nullptr;
            activeShader[i] = nullptr;
        }
        colorWriteMask = -1;
        stencilRef = -1;
        for (D3D9TextureUnitState& unit : texturesPS)
            unit.Invalidate();
        for (D3D9TextureUnitState& unit : texturesVS)
            unit.Invalidate();
        currentCombiner = 0;
        softwareVertexProcessing = false;
        softwareVertexProcessingReasons = 0;
        UpdateCullTable();
    }
    // Front and back swap when an odd number of the three flags is set.
    void UpdateCullTable()
    {
        const bool flip = (int(appBackfaceMode) + int(userBackfaceMode) + int(invertProjMatrix)) % 2 == 1;
        cullTable[kCullOff] = D3DCULL_NONE;
        cullTable[kCullFront] = flip ? D3DCULL_CCW : D3DCULL_CW;
        cullTable[kCullBack] = flip ? D3DCULL_CW : D3DCULL_CCW;
    }
};
