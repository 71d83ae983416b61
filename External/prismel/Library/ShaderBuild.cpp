// The runtime build of a parsed shader: IntShader, SubShader and Pass objects with their
// device state objects, program variants and GPU programs; "UsePass", grab passes, fallback.
#include <cstring>
#include "External/prismel/Library/ShaderParser.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramFactory.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/ProgramVariants.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/SubShader.h"
#include "Runtime/Shaders/TexEnv.h"

namespace Prismel
{
namespace
{
IntShaderLookupFn s_Lookup = nullptr;

// Collects the property names a subshader's passes refer to. An index of -1 means a literal value
// and is ignored, and a name already listed is not added twice, so passes may share properties
// freely.
void AddReferenced(SubShader& sub, int nameID)
{
    if (nameID == -1)
        return;
    dynamic_array<FastPropertyName>& list = sub.GetReferencedProperties();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].index == nameID)
            return;
    FastPropertyName name;
    name.index = nameID;
    list.push_back(name);
}

// A vector can be one whole reference or four separate components, so all five indices are
// offered; the literal ones are dropped by the overload above.
void AddReferenced(SubShader& sub, const VectorProperty& v)
{
    AddReferenced(sub, v.GetNameID());
    for (int i = 0; i < 4; ++i)
        AddReferenced(sub, v.GetComponent(i).GetNameID());
}

// The two indices count different things: constantBuffer is the position in sp.constantBuffers
// that a parameter was parsed with, listIndex the one AddConstantBuffer returned. Both are -1 for
// parameters outside a buffer.
void AddValueParams(GpuProgramParamList& params, const SubProgram& sp, int constantBuffer, int listIndex)
{
    for (const SubProgram::ValueParam& p : sp.vectorParams)
        if (p.constantBuffer == constantBuffer)
            params.AddVectorParam(p.name.c_str(), p.index, p.count, listIndex);
    for (const SubProgram::ValueParam& p : sp.matrixParams)
        if (p.constantBuffer == constantBuffer)
            params.AddMatrixParam(p.name.c_str(), p.index, p.count, 4, listIndex);
}

void FillParams(GpuProgramParamList& params, const SubProgram& sp)
{
    // Parameters without a buffer go first, then each buffer followed by its own members. A
    // parameter whose constantBuffer is neither -1 nor a position in the list matches no call and
    // is left out.
    AddValueParams(params, sp, -1, -1);
    for (size_t i = 0; i < sp.constantBuffers.size(); ++i)
    {
        const SubProgram::ConstantBuffer& cb = sp.constantBuffers[i];
        // Rounds the size up to a multiple of 16: 20 gives 35 & ~15 = 32, while 32 stays 32.
        const int size = (cb.size + 15) & ~15;
        // The binding with the same name (the last wins) places the buffer.
        int bindSlot = -1;
        for (const SubProgram::ConstantBufferBinding& binding : sp.constantBufferBindings)
            if (binding.name == cb.name)
                bindSlot = binding.slot;
        GetGfxDevice().SetConstantBufferInfo(FastPropertyName(cb.name.c_str()).index, size);
        // bindSlot is still -1 here when no binding carries the buffer's name. The returned index
        // ties the members added next to this buffer.
        const int index = params.AddConstantBuffer(cb.name.c_str(), size, bindSlot);
        AddValueParams(params, sp, int(i), index);
    }
    params.PrepareNameIndex();
    for (const SubProgram::TextureParam& t : sp.textureParams)
        params.AddTextureParam(t.name.c_str(), t.index, t.samplerIndex, t.dimension);
    for (const SubProgram::BufferParam& b : sp.bufferParams)
        params.AddBufferParam(b.name.c_str(), b.index);
}

// Null when the device cannot use the text.
ProgramVariant* BuildGpuProgram(const SubProgram& sp, ShaderErrorList& errors)
{
    if (!IsGpuProgramTextUsable(sp.text.c_str()))
        return nullptr;
    GpuProgramCreationOutput output;
    ProgramVariant* variant = VORNA_NEW(ProgramVariant, kMemShader)(sp.text.c_str(), output);
    // Compile messages carry the renderer (plus one, so that 0 stays the parse's own).
    errors.AddProgramErrors(output, UInt8(int(GetGfxDevice().GetRenderer()) + 1));
    // Channels set by the program's creation take precedence. The parsed ones fill in only when
    // that mask is empty, and Bind(0, 1) only when both are empty.
    if (variant->GetChannels().GetTargetMask() == 0)
    {
        variant->GetChannels() = sp.channels;
        if (variant->GetChannels().GetTargetMask() == 0)
            variant->GetChannels().Bind(0, 1);
    }
    // A variant with fog variants has one parameter list per fog mode, and each must be filled;
    // the same parsed parameters go into all of them.
    const int lists = variant->HasFogVariants() ? kFogModeCount : 1;
    for (int fog = 0; fog < lists; ++fog)
        FillParams(*variant->GetParamsForFogMode(fog), sp);
    // A limit of 0 or less turns the check off. With a limit of 256, 256 value entries pass and
    // 257 mark the program as not supported; the variant is still returned and stays in the set.
    const int limit = gGraphicsCaps.maxGpuProgramConstantVectors;
    GpuProgram* program = variant->GetGpuProgram();
    if (program != nullptr && limit > 0 && variant->GetParamsForFogMode(0)->GetValueParams().size() > size_t(limit))
        program->SetNotSupported(true);
    return variant;
}

ProgramVariants* BuildProgramVariants(const SubProgramList& list, ShaderErrorList& errors)
{
    const int shadowsNative = ShaderKeywords::GetKeywordIndex("SHADOWS_NATIVE");
    // Turns the keyword index into its mask bit, so index 3 gives 8. A negative index or one of 64
    // and above gives 0, which avoids an invalid shift and makes the test in the loop match no
    // subprogram.
    const UInt64 shadowsNativeBit = shadowsNative >= 0 && shadowsNative < 64 ? UInt64(1) << shadowsNative : 0;
    ProgramVariants* variants = VORNA_NEW(ProgramVariants, kMemShader)(int(list.programs.size()));
    for (const SubProgram* sp : list.programs)
    {
        // Without native shadow maps these subprograms are dropped before their text reaches the
        // device, so they add no compile messages.
        if (!gGraphicsCaps.hasNativeShadowMap && (sp->keywordMask & shadowsNativeBit) != 0)
            continue;
        ProgramVariant* variant = BuildGpuProgram(*sp, errors);
        // An unusable text costs only its own variant; the rest of the list is still built, and
        // the resulting set may be empty.
        if (variant == nullptr)
            continue;
        ShaderKeywordSet keywords;
        keywords.SetMask(sp->keywordMask);
        variants->AddVariant(variant, keywords);
    }
    return variants;
}

// Copies the flattened state of a parsed pass into a runtime Pass and records on the subshader the
// properties that state refers to. The item is only read, so the intermediate tree stays intact
// for a caller that asked for it.
Pass* BuildPass(const PassItem& item, SubShader& sub, ShaderErrorList& errors)
{
    const StateBlock& st = item.state;
    Pass* pass = VORNA_NEW(Pass, kMemShader)(Pass::kKindNormal);
    pass->GetAlphaRef() = st.alphaRef;
    pass->GetShininess() = st.shininess;
    pass->SetLighting(st.lighting);
    pass->SetAlphaToMask(st.alphaToMask);
    pass->GetColor() = st.color;
    pass->GetDiffuse() = st.diffuse;
    pass->GetAmbient() = st.ambient;
    pass->GetSpecular() = st.specular;
    pass->GetEmission() = st.emission;
    pass->SetSeparateSpecular(st.separateSpecular);
    pass->GetFogStart() = st.fogStart;
    pass->GetFogEnd() = st.fogEnd;
    pass->GetFogDensity() = st.fogDensity;
    pass->GetFogColor() = st.fogColor;
    pass->SetFogMode(st.fogMode);
    pass->SetColorMaterial(st.colorMaterial);
    // Any field above that can hold a property reference needs its line here as well, or the
    // subshader's list will miss that name.
    AddReferenced(sub, st.alphaRef.GetNameID());
    AddReferenced(sub, st.shininess.GetNameID());
    AddReferenced(sub, st.color);
    AddReferenced(sub, st.diffuse);
    AddReferenced(sub, st.ambient);
    AddReferenced(sub, st.specular);
    AddReferenced(sub, st.emission);
    AddReferenced(sub, st.fogStart.GetNameID());
    AddReferenced(sub, st.fogEnd.GetNameID());
    AddReferenced(sub, st.fogDensity.GetNameID());
    AddReferenced(sub, st.fogColor);

    GfxDevice& device = GetGfxDevice();
    // Blend, depth and raster settings become device state objects. The parsed integers are passed
    // on unchanged, so the parser's numbering has to match what these descriptors expect.
    GfxBlendState blend;
    blend.srcBlend = UInt32(st.srcBlend);
    blend.dstBlend = UInt32(st.dstBlend);
    blend.srcBlendAlpha = UInt32(st.srcBlendAlpha);
    blend.dstBlendAlpha = UInt32(st.dstBlendAlpha);
    blend.blendOp = UInt32(st.blendOp);
    blend.blendOpAlpha = UInt32(st.blendOpAlpha);
    blend.renderTargetWriteMask = UInt32(st.colorMask);
    blend.alphaTest = UInt32(st.alphaTest);
    blend.alphaToMask = st.alphaToMask ? 1 : 0;
    pass->SetBlendState(device.CreateBlendState(blend));
    GfxDepthState depth;
    depth.depthWrite = st.zWrite ? 1 : 0;
    depth.depthFunc = UInt32(st.zTest);
    pass->SetDepthState(device.CreateDepthState(depth));
    GfxRasterState raster;
    raster.cullMode = UInt32(st.cull);
    // The conversion to int cuts off the fraction: -1.5 becomes -1 and 0.5 becomes 0. The slope
    // factor remains a float.
    raster.depthBias = int(st.offsetUnits);
    raster.slopeScaledDepthBias = st.offsetFactor;
    pass->SetRasterState(device.CreateRasterState(raster));

    pass->GetChannels() = st.channels;
    pass->GetTags() = st.tags;
    pass->GetName() = st.name;

    for (int slot = 0; slot < Pass::kProgramSlotCount; ++slot)
    {
        // A null slot means the pass declared no program of that kind, and SetProgram is not
        // called for it.
        if (item.programs[slot] == nullptr)
            continue;
        ProgramVariants* variants = BuildProgramVariants(*item.programs[slot], errors);
        // The pass takes its own reference when the set is usable, else marks its programs
        // unsupported; either way this one is given back.
        pass->SetProgram(slot, variants);
        variants->Release();
    }

    for (const IntTexStage& in : item.texStages)
    {
        // Works on a copy, because the constant colour may be replaced and the parsed stage must
        // not change.
        TexStage stage = in.stage;
        if (!in.hasConstantColor)
            stage.constantColor = VectorProperty();
        // matrixName is a property index here, so a stage without a matrix passes -1 and adds
        // nothing.
        AddReferenced(sub, stage.texture.matrixName);
        if (in.hasConstantColor)
            AddReferenced(sub, stage.constantColor);
        pass->AddTexStage(stage);
    }
    return pass;
}

// Builds the passes in their parsed order, with the passes taken by a pass reference landing at
// the place where it stood. Returns null when a reference cannot be resolved.
SubShader* BuildSubShader(const IntSubShader& in, ShaderErrorList& errors)
{
    SubShader* sub = VORNA_NEW(SubShader, kMemShader)();
    for (const PassItem* item : in.passes)
    {
        if (item->kind == PassItem::kNormal)
            sub->AddPass(BuildPass(*item, *sub, errors));
        else if (item->kind == PassItem::kGrab)
        {
            // A grab pass carries just a name, tags and an optional texture name; the item's state
            // block and program slots are not read for it.
            Pass* pass = VORNA_NEW(Pass, kMemShader)(Pass::kKindGrab);
            pass->GetName() = item->grabName;
            pass->GetTags() = item->grabTags;
            if (!item->grabTextureName.empty())
                pass->SetGrabTextureName(FastPropertyName(item->grabTextureName.c_str()));
            sub->AddPass(pass);
        }
        else if (!ResolveUsePass(*sub, item->usePassName.c_str(), errors))
        {
            // One unresolved reference discards the whole subshader, including passes already
            // built, and BuildRuntimeShader then carries on with the next one.
            VORNA_DELETE(sub, kMemShader);
            return nullptr;
        }
    }
    sub->GetTags() = in.tags;
    sub->SetLOD(in.lod);
    return sub;
}
}

// Install the lookup before building: pass references, fallback and dependencies all resolve
// through it, and until it is set every search returns null.
void SetReferencedShaderLookup(IntShaderLookupFn lookup)
{
    s_Lookup = lookup;
}

IntShader* FindReferencedShader(const char* shaderName)
{
    return s_Lookup != nullptr && shaderName != nullptr ? s_Lookup(shaderName) : nullptr;
}

bool ResolveUsePass(SubShader& subShader, const char* name, ShaderErrorList& errors)
{
    // Splits at the last slash, since shader names may contain slashes themselves: "A/B/C" means
    // pass "C" of shader "A/B". A name with no slash, or with its only slash in front, is an
    // error.
    const char* slash = std::strrchr(name, '/');
    if (slash == nullptr || slash == name)
    {
        errors.AddShaderError(EngineString("UsePass: unable to separate shader/passname part in '") + name + "'", -1, false);
        return false;
    }
    // Any length: the shader name is held in a string, never in a fixed buffer.
    const EngineString shaderName(name, size_t(slash - name));
    const char* passName = slash + 1;
    IntShader* shader = FindReferencedShader(shaderName.c_str());
    if (shader == nullptr || shader->GetSubShaderCount() == 0)
        return false;
    bool added = false;
    SubShader& first = shader->GetSubShader(0);
    // Searches the first subshader only, and takes every pass whose name matches exactly rather
    // than stopping at the first.
    for (int i = 0; i < first.GetListedPassCount(); ++i)
    {
        Pass* pass = first.GetPass(i);
        if (pass->GetName() == passName)
        {
            // The pass is shared with the shader it came from, not copied. AddPass gets new passes
            // elsewhere without a Retain and so takes over a reference; this one needs an extra
            // reference to give away.
            pass->Retain();
            subShader.AddPass(pass);
            added = true;
        }
    }
    return added;
}

// Returns a shader even when none of its subshaders could be built, so the caller has to check the
// subshader count.
IntShader* BuildRuntimeShader(IntermediateShader& in, bool isBaked, ShaderErrorList& errors)
{
    (void)isBaked; // the dependency vector that baking keeps belongs to the name registry's lookup
    IntShader* shader = VORNA_NEW(IntShader, kMemShader)();
    if (!in.fallbackName.empty())
    {
        // A shader naming itself as fallback gets a warning, not an error, and its fallback name
        // stays empty; the build goes on.
        if (in.fallbackName == in.name)
            errors.AddShaderError(EngineString("can't fallback to the same shader name '") + in.name + "'", 0, true);
        else
            shader->GetFallbackName() = in.fallbackName;
    }
    shader->GetCustomEditorName() = in.customEditorName;
    for (const auto& dependency : in.dependencies)
        shader->AddDependency(dependency.first.c_str(), dependency.second.c_str());

    PropertyValueSheet* sheet = VORNA_NEW(PropertyValueSheet, kMemShader)();
    for (const PropertyDecl& decl : in.properties)
    {
        const FastPropertyName name(decl.name.c_str());
        switch (decl.type)
        {
        case PropertyDecl::kColor:
            // This declaration is what sets a colour apart from a plain vector in the sheet; the
            // four values are stored the same way.
            sheet->DeclareColorProperty(name);
            sheet->SetVector(name, decl.values);
            break;
        case PropertyDecl::kVector:
            sheet->SetVector(name, decl.values);
            break;
        case PropertyDecl::kFloat:
        case PropertyDecl::kRange:
            // A range keeps only its first value here, exactly like a float.
            sheet->SetFloat(name, decl.values[0]);
            break;
        default:
        {
            PropertyValueSheet::TexEnvRecord& record = sheet->GetOrCreateTexEnvRecord(name);
            // The record may already exist if the same name was declared before, so its old TexEnv
            // is deleted first and the last declaration wins.
            VORNA_DELETE(record.texEnv, kMemShader);
            record.texEnv = VORNA_NEW(TexEnv, kMemShader)(decl.dimension,
                decl.defaultTexture.empty() ? nullptr : decl.defaultTexture.c_str(),
                decl.matrixName.empty() ? nullptr : decl.matrixName.c_str(), decl.texGenMode);
            break;
        }
        }
    }
    shader->SetDefaultProperties(sheet);

    // Subshaders that came back null are skipped, and the others keep their parsed order.
    for (const IntSubShader* in_sub : in.subShaders)
        if (SubShader* sub = BuildSubShader(*in_sub, errors))
            shader->AddSubShader(sub);
    // Runs after the shader's own subshaders have been added. Both calls receive
    // FindReferencedShader, so they use the same installed lookup as pass references.
    shader->AddFallbackSubShaders(in.name.c_str(), &FindReferencedShader);
    shader->ResolveDependencies(in.name.c_str(), &FindReferencedShader);
    return shader;
}

// Parses the text and builds the runtime shader from it. Null means that the parse gave nothing,
// that errors were listed, or that no subshader remained.
IntShader* ParseShader(const char* text, size_t length, bool isBaked, IntermediateShader** outIntermediate,
                       ShaderErrorList& errors, GfxDeviceKind renderer)
{
    errors.ClearParseMessages();
    IntermediateShader* in = ParseShaderText(text, length, renderer, errors);
    // Written before the null check, so the caller's pointer is set on failure too. A caller that
    // passes it owns the tree, even when the result is null.
    if (outIntermediate != nullptr)
        *outIntermediate = in;
    if (in == nullptr)
        return nullptr;
    IntShader* result = nullptr;
    // Warnings do not stop the build. Errors added during the build, such as compile messages, do
    // not discard the result either; only an empty subshader list does.
    if (!errors.HasErrors())
    {
        result = BuildRuntimeShader(*in, isBaked, errors);
        if (result->GetSubShaderCount() == 0)
        {
            // A shader that switched its fallback off may end up with no subshaders without a
            // warning.
            if (!in->fallbackOff)
                errors.AddShaderError("No subshaders can run on this graphics card", -1, true);
            VORNA_DELETE(result, kMemShader);
            result = nullptr;
        }
    }
    if (outIntermediate == nullptr)
        VORNA_DELETE(in, kMemShader);
    return result;
}
}
