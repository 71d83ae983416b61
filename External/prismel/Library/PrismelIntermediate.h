#pragma once
// The intermediate objects the Prismel parser builds from a shader text: the shader with its
// property declarations, subshaders and pass items, the state block of each scope, texture
// stages and subprograms. The runtime build (ShaderParser) turns them into IntShader,
// SubShader and Pass objects. All allocations are charged to kMemShader.
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Shaders/FloatProperty.h"
#include "Runtime/Shaders/Pass.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Runtime/Shaders/ShaderKeywordSet.h"
#include "Runtime/Shaders/TexStage.h"
#include "Runtime/Shaders/VectorProperty.h"
#include "Runtime/Utilities/EngineString.h"

namespace Prismel
{
template<class T>
using ShaderVector = std::vector<T, stl_allocator<T, kMemShaderId> >;

// The render state of one scope ("Category", "SubShader", "Pass", "Fog", "Material").
struct StateBlock
{
    EngineString name;
    int zTest = 4;
    int alphaTest = 0;
    FloatProperty alphaRef;
    FloatProperty shininess;
    int cull = 2;
    bool zWrite = true;
    bool lighting = false;
    bool alphaToMask = false;
    bool separateSpecular = false;
    int srcBlend = 1, dstBlend = 0, srcBlendAlpha = 1, dstBlendAlpha = 0;
    int blendOp = 0, blendOpAlpha = 0;
    int colorMask = 15;
    VectorProperty color{ 0, 0, 0, 1 };
    VectorProperty diffuse{ 0, 0, 0, 1 };
    VectorProperty ambient{ 0, 0, 0, 1 };
    VectorProperty specular{ 0, 0, 0, 1 };
    VectorProperty emission{ 0, 0, 0, 1 };
    FloatProperty fogStart;
    FloatProperty fogEnd;
    FloatProperty fogDensity;
    VectorProperty fogColor;
    int fogMode = -1;
    float offsetFactor = 0.0f;
    float offsetUnits = 0.0f;
    int colorMaterial = 0;
    ShaderChannelBindings channels;
    ShaderTagMap tags;
    int lod = 0;

    // The defaults of the bottom scope; fog values refer to the global fog properties.
    static StateBlock MakeDefault();
};

// One declaration of the "Properties" block.
struct PropertyDecl
{
    enum Type { kColor = 0, kVector = 1, kFloat = 2, kRange = 3, kTexture = 4 };
    EngineString name;
    EngineString description;
    int type = kColor;
    int flags = 0; // bit 0: hidden in the inspector
    float values[4] = { 0, 0, 0, 0 };
    EngineString defaultTexture;
    int dimension = 0;
    int texGenMode = 0;
    EngineString matrixName;
};

// A texture stage as parsed; the constant colour counts only with the flag set.
struct IntTexStage
{
    TexStage stage;
    bool hasConstantColor = false;
};

struct SubProgram
{
    struct ValueParam { EngineString name; int index; int count; int constantBuffer; };
    struct TextureParam { EngineString name; int index; int dimension; int samplerIndex; };
    struct ConstantBuffer { EngineString name; int size; };
    struct ConstantBufferBinding { EngineString name; int slot; };
    struct BufferParam { EngineString name; int index; };

    EngineString text;
    ShaderVector<EngineString> keywords;
    UInt64 keywordMask = 0;
    ShaderChannelBindings channels;
    ShaderVector<ValueParam> vectorParams;
    ShaderVector<ValueParam> matrixParams;   // count = rows (4 columns)
    ShaderVector<TextureParam> textureParams;
    ShaderVector<ConstantBuffer> constantBuffers;
    ShaderVector<ConstantBufferBinding> constantBufferBindings;
    ShaderVector<BufferParam> bufferParams;
};

// The subprograms of one "Program" block (owned).
struct SubProgramList
{
    ShaderVector<SubProgram*> programs;
    SubProgramList() = default;
    SubProgramList(const SubProgramList&) = delete;
    SubProgramList& operator=(const SubProgramList&) = delete;
    ~SubProgramList();
};

struct PassItem
{
    enum Kind { kNormal = 0, kPassReference = 1, kGrab = 2 };
    int kind = kNormal;
    StateBlock state;                       // normal
    ShaderVector<IntTexStage> texStages;    // normal
    SubProgramList* programs[Pass::kProgramSlotCount] = {}; // normal; slots 1-5 are filled
    EngineString usePassName;               // pass reference
    EngineString grabName;                  // grab: name (upper case)
    EngineString grabTextureName;           // grab: texture name, empty = none
    ShaderTagMap grabTags;                  // grab
    PassItem() = default;
    PassItem(const PassItem&) = delete;
    PassItem& operator=(const PassItem&) = delete;
    ~PassItem();
};

struct IntSubShader
{
    ShaderVector<PassItem*> passes;
    ShaderTagMap tags;
    int lod = 0;
    IntSubShader() = default;
    IntSubShader(const IntSubShader&) = delete;
    IntSubShader& operator=(const IntSubShader&) = delete;
    ~IntSubShader();
};

// What one parse gives the runtime build; the caller of ParseShaderText deletes it
// (VORNA_DELETE under kMemShader).
struct IntermediateShader
{
    ShaderVector<PropertyDecl> properties;
    ShaderVector<IntSubShader*> subShaders;
    EngineString name;
    EngineString customEditorName;
    EngineString fallbackName;
    ShaderVector<std::pair<EngineString, EngineString> > dependencies;
    bool fallbackOff = false;
    IntermediateShader() = default;
    IntermediateShader(const IntermediateShader&) = delete;
    IntermediateShader& operator=(const IntermediateShader&) = delete;
    ~IntermediateShader();
};
}
