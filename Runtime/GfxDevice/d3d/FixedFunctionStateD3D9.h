#pragma once
// The Direct3D 9 device's fixed-function state: the 64-bit key that selects a generated vertex
// shader (or what the fixed pipeline is told), the engine-side lights, material and ambient, and
// the record of what the set-up last applied.
#include "Platform/D3D9/D3D9Types.h"
#include "Runtime/GfxDevice/GfxDeviceRecords.h"

class IDirect3DVertexShader9;

// Key layout: bits 0-15 texture-matrix mode of units 0-7 (0 none, 1 2D, 2 three-component,
// 3 projected); bits 16-39 coordinate source of units 0-7 (0 first UV set, 1 second UV set, 2-6
// generation modes 1-5); 40-42 colour-material mode; 43-46 texture units in use; 47 vertex
// colours; 48 lighting; 49 separate specular; 50-52 spot, directional and point lights present
// (filled just before a generated-shader lookup); 53 normals fully normalized.
struct FixedFunctionStateD3D9
{
    enum
    {
        kVertexColorBit = 47,
        kLightingBit = 48,
        kSpecularBit = 49,
        kFirstLightKindBit = 50,  // + LightType (spot, directional, point)
        kNormalizeBit = 53,
    };
    enum TexSource { kSourceUV0 = 0, kSourceUV1, kSourceSphereMap, kSourceObject, kSourceEye, kSourceReflection,
                     kSourceNormal };
    UInt64 bits = 0;

    bool GetBit(int bit) const { return ((bits >> bit) & 1u) != 0; }
    void SetBit(int bit, bool on) { bits = on ? (bits | (UInt64(1) << bit)) : (bits & ~(UInt64(1) << bit)); }
    int GetTexMatrixMode(int unit) const { return int((bits >> (2 * unit)) & 3u); }
    void SetTexMatrixMode(int unit, int mode) { SetField(2 * unit, 3, UInt32(mode)); }
    int GetTexSource(int unit) const { return int((bits >> (16 + 3 * unit)) & 7u); }
    void SetTexSource(int unit, int source) { SetField(16 + 3 * unit, 7, UInt32(source)); }
    int GetColorMaterial() const { return int((bits >> 40) & 7u); }
    void SetColorMaterial(int mode) { SetField(40, 7, UInt32(mode)); }
    int GetTexUnitCount() const { return int((bits >> 43) & 15u); }
    void SetTexUnitCount(int count) { SetField(43, 15, UInt32(count)); }
    bool operator==(const FixedFunctionStateD3D9& other) const { return bits == other.bits; }
    bool operator!=(const FixedFunctionStateD3D9& other) const { return bits != other.bits; }
    bool operator<(const FixedFunctionStateD3D9& other) const { return bits < other.bits; }

private:
    void SetField(int shift, UInt32 mask, UInt32 value)
    {
        bits = (bits & ~(UInt64(mask) << shift)) | (UInt64(value & mask) << shift);
    }
};

// What the engine told the device (lights in eye space, as SetLight stores them).
struct FixedFunctionDataD3D9
{
    GfxVertexLight lights[kMaxSupportedVertexLights];
    int lightCount = 0;  // lights 0 .. lightCount - 1 are enabled
    D3DMATERIAL9 material = {};
    float ambient[4] = {};         // as set
    float ambientClamped[4] = {};  // each channel clamped to 0..1
    UInt32 projectedUnits = 0;     // bit u: the texture matrix of unit u is projective
    int normalizationMode = -1;    // 0 none, 1 uniform scale, 2 full; -1 unknown
    bool needsDefaultState = true; // the fixed pipeline's defaults are applied before the next draw
};

// What the fixed-function set-up last applied. The per-draw cache reset forgets the key, the
// ambient and the bound generated shader; the enabled-light mask stays (it tells which hardware
// lights are on).
struct FixedFunctionAppliedD3D9
{
    FixedFunctionStateD3D9 key;
    IDirect3DVertexShader9* vertexShader = nullptr;
    float ambient[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    UInt32 enabledLights = 0;  // bit i: hardware light i is enabled
    void Reset()
    {
        key.bits = 0;
        vertexShader = nullptr;
        ambient[0] = ambient[1] = ambient[2] = ambient[3] = -1.0f;
    }
};
