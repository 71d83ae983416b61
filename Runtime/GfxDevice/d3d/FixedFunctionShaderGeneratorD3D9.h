#pragma once
// Generated "vs_2_0" programs for the fixed-function key: a fixed library of assembly fragments,
// chosen per key with their dependencies, linked into text by a small register allocator,
// assembled and cached for the device's life (failures too, as null shaders).
#include <map>
#include <string>
#include "Runtime/GfxDevice/d3d/FixedFunctionStateD3D9.h"

class IDirect3DDevice9;
class IDirect3DVertexShader9;

// Constant-use bits of the generated programs and their first registers.
enum FixedFunctionConstantD3D9
{
    kFFConstMVP = 1 << 0,            // c0-c3
    kFFConstModelView = 1 << 1,      // c4-c7
    kFFConstNormalMatrix = 1 << 2,   // c8-c11
    kFFConstTexMatrices = 1 << 3,    // c12 + 4 x unit
    kFFConstAmbient = 1 << 4,        // c44
    kFFConstColorAmbient = 1 << 5,   // c57
    kFFConstNumbers = 1 << 6,        // c45 = (0, 4, 1, 0.5)
    kFFConstDiffuse = 1 << 7,        // c46
    kFFConstSpecular = 1 << 8,       // c47
    kFFConstLightOffsets = 1 << 9,   // c48
};

// One library record: inputs (bit 0 position, 1 normal, 2 first UV set, 3 second UV set, 4 colour),
// constants used, the values it needs defined first (bit 0 eye position, 1 eye normal, 2 view
// vector, 3 reflection, 4 normal), whether it reads a unit's texture matrix, its temporaries, the
// value names it reads and writes, and its text.
struct FixedFunctionFragment
{
    UInt32 inputs, constants, dependencies;
    bool textureParameter;
    int temporaries;
    const char* reads;
    const char* writes;
    const char* text;
};

enum FixedFunctionFragmentId
{
    kFFPosition, kFFNormal, kFFNormalize, kFFObjectPosition, kFFEyePosition, kFFEyeNormal, kFFViewVector,
    kFFReflection, kFFSphereMap, kFFFirstUV, kFFSecondUV, kFFTextureCopy, kFFTextureMatrix2D, kFFTextureMatrix3D,
    kFFVertexColor, kFFWhite, kFFLightingStart, kFFDirectionalLights, kFFPointLights, kFFSpotLights,
    kFFLightingStartSpecular, kFFDirectionalLightsSpecular, kFFPointLightsSpecular, kFFSpotLightsSpecular,
    kFFDiffuseOut, kFFSpecularOut, kFFDiffuseOutColorAmbientDiffuse, kFFDiffuseOutColorEmission,
    kFFFragmentCount
};
extern const FixedFunctionFragment kFixedFunctionFragments[kFFFragmentCount];

// The instances of one program, in the order added.
struct FixedFunctionFragmentList
{
    enum { kMaxInstances = 32 };
    struct Instance
    {
        int fragment;
        const char* parameter;  // null: none
        int index;              // -1: none
    };
    Instance instances[kMaxInstances];
    int count = 0;
    bool overflow = false;  // more than kMaxInstances were asked for
};

// Appends an instance after its dependencies; an equal instance already listed is not repeated.
void AddFragment(FixedFunctionFragmentList& list, int fragment, const char* parameter = nullptr, int index = -1);
// The fragments of a key (bits 50-52 as the constants set-up filled them).
void BuildFixedFunctionFragments(const FixedFunctionStateD3D9& key, FixedFunctionFragmentList& list);
// The program text and the OR of the constant-use masks; false (text empty) when the list
// overflowed, more than 12 values live at once or a temporary finds no free register.
bool LinkFragments(const FixedFunctionFragmentList& list, std::string& outText, UInt32& outConstants);

// The device's cache of generated programs, one per key.
class FixedFunctionVertexShadersD3D9
{
public:
    struct Entry
    {
        IDirect3DVertexShader9* shader = nullptr;  // null when building failed
        UInt32 constants = 0;
        std::string text;
    };
    // The cached or newly built shader for the key (may be null) and its constant-use mask.
    IDirect3DVertexShader9* Get(const FixedFunctionStateD3D9& key, IDirect3DDevice9& device, UInt32& outConstants);
    const Entry* Find(const FixedFunctionStateD3D9& key) const;
    size_t GetCount() const { return m_Entries.size(); }
    // Releases every shader and empties the cache.
    void Release();
    ~FixedFunctionVertexShadersD3D9() { Release(); }

private:
    std::map<UInt64, Entry> m_Entries;
};
