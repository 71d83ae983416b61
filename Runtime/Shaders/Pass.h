#pragma once
// Prismel::Pass: one rendering pass of a subshader. Holds the fixed render state (blend, depth,
// raster, fog, lighting, material colours), up to six program slots, the fixed-function texture
// stages and channel bindings, and the pass's tags. ApplyPass sets all of it on the current
// device in a fixed order and returns the bindings the draw uses; a grab pass copies the screen
// into a texture instead. The parser fills a new pass through the accessors below. Passes are
// shared between subshaders by a plain (main-thread) reference count.
#include <map>
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/GfxDevice/GfxDeviceRecords.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/FloatProperty.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Runtime/Shaders/TexStage.h"
#include "Runtime/Shaders/VectorProperty.h"
#include "Runtime/Utilities/EngineString.h"

namespace Prismel
{
class ProgramVariants;
class ProgramVariant;
class PropertyValueSheet;

// Light modes of the "LIGHTMODE" tag (value: name, compared without regard to case).
enum LightMode
{
    kLightModeAlways = 0,      // "ALWAYS"
    kLightModeVertex,          // "VERTEX"
    kLightModeVertexLM,        // "VERTEXLM"
    kLightModeVertexLMRGBM,    // "VERTEXLMRGBM"
    kLightModeForwardBase,     // "FORWARDBASE"
    kLightModeForwardAdd,      // "FORWARDADD"
    kLightModePrePassBase,     // "PREPASSBASE"
    kLightModePrePassFinal,    // "PREPASSFINAL"
    kLightModeShadowCaster,    // "SHADOWCASTER"
    kLightModeShadowCollector, // "SHADOWCOLLECTOR"
    kLightModeCount
};
// The upper-case name of a light mode; "" outside 0-9.
const char* GetLightModeName(int mode);
// The light mode of a name (any case); -1 when it is none of the ten.
int FindLightMode(const char* name);

// Pass options in the low 16 bits of the light-mode word.
enum { kPassOptionSoftVegetation = 1 };

// The fog mode the render settings publish before rendering (0 off, else 1-3); passes with fog
// mode -1 follow it. 0 until published.
void SetCurrentFogMode(int mode);
int GetCurrentFogMode();

// tag-name id -> tag-value id (ids of the shader tag registry).
typedef std::map<int, int, std::less<int>, stl_allocator<std::pair<const int, int>, kMemShaderId> > ShaderTagMap;

class Pass
{
public:
    enum Kind { kKindNormal = 0, kKindPassReference = 1, kKindGrab = 2 };
    enum { kProgramSlotCount = 6 };

    // Reference count 1 and the defaults of a new pass: no state objects, colours (0, 0, 0, 1),
    // fog start 0, end 1, density 1, colour (0, 0, 0, 0), fog mode -1, no programs, no stages.
    explicit Pass(Kind kind = kKindNormal);

    void Retain() { ++m_RefCount; }
    // Destroys the pass (label kMemShader) at the last release.
    void Release();
    int GetRefCount() const { return m_RefCount; }

    // The ten steps of a normal pass; null for a pass reference; a grab pass grabs and returns null.
    const ShaderChannelBindings* ApplyPass(const PropertyValueSheet* sheet);
    // Whether the device can run the pass; may create the texture combiners.
    bool IsSupported(const PropertyValueSheet* sheet);
    // Extra channels OR the source mask of the fixed-function bindings (computed on first use).
    UInt32 GetRequiredChannels(const PropertyValueSheet* sheet);
    // Reads the "LIGHTMODE" and "REQUIREOPTIONS" tags; stores and returns the light mode.
    int ParseLightModeTags();
    int GetLightMode() const { return m_LightModeAndOptions >> 16; }
    int GetOptions() const { return m_LightModeAndOptions & 0xFFFF; }
    // Null does nothing; variants with an unsupported variant or none ever added mark the pass's
    // program as unsupported; otherwise the slot (1-5) takes a reference.
    void SetProgram(int stage, ProgramVariants* variants);
    ProgramVariants* GetProgram(int stage) const;
    bool IsProgramUnsupported() const { return m_ProgramUnsupported; }
    // Whether a program slot has variants compiled for a shadow keyword (forward-add shadows).
    bool HasShadowVariants() const;
    // Releases the six program references and deletes the texture combiners through the device.
    void ReleaseDeviceResources();

    // ---------------------------------------------------------------- state the parser fills
    Kind GetKind() const { return m_Kind; }
    void SetBlendState(GfxBlendStateObject* state) { m_BlendState = state; }
    void SetDepthState(GfxDepthStateObject* state) { m_DepthState = state; }
    void SetRasterState(GfxRasterStateObject* state) { m_RasterState = state; }
    GfxBlendStateObject* GetBlendState() const { return m_BlendState; }
    GfxDepthStateObject* GetDepthState() const { return m_DepthState; }
    GfxRasterStateObject* GetRasterState() const { return m_RasterState; }
    FloatProperty& GetAlphaRef() { return m_AlphaRef; }
    FloatProperty& GetShininess() { return m_Shininess; }
    void SetLighting(bool on) { m_Lighting = on; }
    bool GetLighting() const { return m_Lighting; }
    void SetAlphaToMask(bool on) { m_AlphaToMask = on; }
    VectorProperty& GetColor() { return m_Color; }
    VectorProperty& GetDiffuse() { return m_Diffuse; }
    VectorProperty& GetAmbient() { return m_Ambient; }
    VectorProperty& GetSpecular() { return m_Specular; }
    VectorProperty& GetEmission() { return m_Emission; }
    void SetSeparateSpecular(bool on) { m_SeparateSpecular = on; }
    FloatProperty& GetFogStart() { return m_FogStart; }
    FloatProperty& GetFogEnd() { return m_FogEnd; }
    FloatProperty& GetFogDensity() { return m_FogDensity; }
    VectorProperty& GetFogColor() { return m_FogColor; }
    // -1 follows the published fog mode, 0 off, 1 linear, 2 exponential, 3 exponential squared.
    void SetFogMode(int mode) { m_FogMode = mode; }
    int GetFogMode() const { return m_FogMode; }
    // 0 none, 1 emission, 2 ambient and diffuse.
    void SetColorMaterial(int mode) { m_ColorMaterial = mode; }
    ShaderChannelBindings& GetChannels() { return m_Channels; }
    void SetExtraChannels(UInt32 mask) { m_ExtraChannels = mask; }
    EngineString& GetName() { return m_Name; }
    // Adds a fixed-function stage (copied).
    void AddTexStage(const TexStage& stage) { m_TexStages.push_back(stage); }
    int GetTexStageCount() const { return int(m_TexStages.size()); }
    TexStage& GetTexStage(int index) { return m_TexStages[size_t(index)]; }
    TextureCombinersHandle GetTextureCombiners() const { return m_TextureCombiners; }
    ShaderTagMap& GetTags() { return m_Tags; }
    const ShaderTagMap& GetTags() const { return m_Tags; }
    // The tag-value id of a tag-name id, or -1.
    int GetTag(int tagNameID) const;
    // The texture property a grab pass fills; -1 = "_GrabTexture".
    void SetGrabTextureName(FastPropertyName name) { m_GrabTextureName = name; }
    FastPropertyName GetGrabTextureName() const { return m_GrabTextureName; }

    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

private:
    ~Pass();
    void ApplyGrabPass();
    bool IsBlendingSupported() const;
    void BindTexGenChannels(int stage, int texGen);
    void ComputeFixedFunctionChannels(const PropertyValueSheet* sheet);

    GfxBlendStateObject* m_BlendState;
    GfxDepthStateObject* m_DepthState;
    GfxRasterStateObject* m_RasterState;
    FloatProperty m_AlphaRef;
    FloatProperty m_Shininess;
    bool m_Lighting;
    bool m_AlphaToMask;
    VectorProperty m_Color;
    VectorProperty m_Diffuse, m_Ambient, m_Specular, m_Emission;
    bool m_SeparateSpecular;
    FloatProperty m_FogStart, m_FogEnd, m_FogDensity;
    VectorProperty m_FogColor;
    int m_FogMode;
    int m_ColorMaterial;
    ProgramVariants* m_Programs[kProgramSlotCount];
    bool m_ProgramUnsupported;
    ShaderChannelBindings m_Channels;
    UInt32 m_ExtraChannels;
    EngineString m_Name;
    Kind m_Kind;
    std::vector<TexStage, stl_allocator<TexStage, kMemShaderId> > m_TexStages;
    TextureCombinersHandle m_TextureCombiners;
    int m_RefCount;
    int m_LightModeAndOptions;
    ShaderTagMap m_Tags;
    FastPropertyName m_GrabTextureName;
};
}
