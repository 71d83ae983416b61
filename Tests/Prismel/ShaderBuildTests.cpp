// The parse driver and runtime build on the recording and null devices: subprogram selection,
// channel-binding checks, "UsePass", fallbacks, program variants and GPU program limits.
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <cstring>
#include <string>
#include "External/prismel/Library/ShaderParser.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramFactory.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/NullGfxDevice.h"
#include "Runtime/Shaders/ProgramVariants.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"

using namespace Prismel;

namespace
{
// Builds runtime shaders from texts and checks which subprograms, passes and states survive on a
// given device. The map holds the shaders that "UsePass" may refer to; LookUp, a plain function
// without state of its own, reads it, so the map has to be global. The fixture installs that
// lookup, a device and changed graphics caps, and later undoes them. Build keeps a shader for
// TearDown, Register puts it in the map, and direct ParseShader calls leave the results to the
// test.
std::map<std::string, IntShader*>& Shaders()
{
    static std::map<std::string, IntShader*> s_Shaders;
    return s_Shaders;
}

// Uses find because operator[] would add a null entry for an unknown name. A null result is how a
// missing shader is reported.
IntShader* LookUp(const char* name)
{
    auto it = Shaders().find(name);
    return it == Shaders().end() ? nullptr : it->second;
}

// Applying it does nothing, as the tests look only at how programs are built and attached.
class SupportedProgram : public GpuProgram
{
public:
    void ApplyGpuProgram(const GpuProgramParamList&, const UInt8*) override {}
};

// Succeeds for whatever source it is given, so a program refused in these tests was refused for
// another reason.
GpuProgram* CreateSupported(GpuProgramSourceKind, GpuProgramType, const char*, ProgramVariant&, GpuProgramCreationOutput&)
{
    return new SupportedProgram();
}

class ShaderBuild : public testing::Test
{
protected:
    // The caps are copied in the initializer, before the body changes them.
    ShaderBuild() : m_SavedCaps(gGraphicsCaps)
    {
        SetReferencedShaderLookup(&LookUp);
        gGraphicsCaps.hasFixedFunction = true;
    }
    // Runs after TearDown, so the shaders and the device are gone before the hooks and caps are
    // put back. The creator is cleared even if the case never set one.
    ~ShaderBuild() override
    {
        SetReferencedShaderLookup(nullptr);
        SetGpuProgramCreator(kGfxDeviceKindOpenGL, nullptr);
        gGraphicsCaps = m_SavedCaps;
    }

    // A null result is passed on without a test failure, since several cases expect it. The errors
    // of the previous build are cleared, so HasMessage speaks only of the latest one.
    IntShader* Build(const std::string& text, GfxDeviceKind renderer)
    {
        errors.Clear();
        IntShader* shader = ParseShader(text.data(), text.size(), false, nullptr, errors, renderer);
        if (shader != nullptr)
            m_Built.push_back(shader);
        return shader;
    }
    // Returns void because ASSERT_NE needs it. The map keeps the shader until TearDown, so a name
    // is registered once in a case.
    void Register(const char* name, const std::string& text, GfxDeviceKind renderer)
    {
        errors.Clear();
        IntShader* shader = ParseShader(text.data(), text.size(), false, nullptr, errors, renderer);
        ASSERT_NE(shader, nullptr) << text;
        Shaders()[name] = shader;
    }
    bool HasMessage(const char* text) const { return errors.Find(text) != nullptr; }

    // The device the case runs on; it outlives every shader the case built.
    void UseDevice(GfxDevice* device)
    {
        // The fixture takes ownership first and then makes the device current.
        m_Device.reset(device);
        m_Scope.reset(new ScopedGfxDevice(device));
    }

    // The order matters: the built shaders go first because they can hold references to passes of
    // the registered ones. The device stays installed until both groups are deleted.
    void TearDown() override
    {
        for (IntShader* shader : m_Built)
            VORNA_DELETE(shader, kMemShader);
        m_Built.clear();
        for (auto& entry : Shaders())
            VORNA_DELETE(entry.second, kMemShader);
        Shaders().clear();
        // Ends the device's use before the device itself is destroyed.
        m_Scope.reset();
        m_Device.reset();
    }

    ShaderErrorList errors;

private:
    GraphicsCaps m_SavedCaps;
    std::vector<IntShader*> m_Built;
    std::unique_ptr<GfxDevice> m_Device;
    std::unique_ptr<ScopedGfxDevice> m_Scope;
};

TEST(SubProgramSelection, ByRendererAndFeatureLevel)
{
    // This test has no fixture to restore the caps, so it saves the one field it changes.
    const int savedLevel = gGraphicsCaps.d3d11.featureLevel;
    // The feature level decides only between the D3D11 tags: at level 2 "d3d11 " is skipped and
    // "d3d11_9x " is used, and from 3 the full one is accepted. The closing space is part of a
    // tag, so for GLES20 "gles " matches and "gles" does not. The null device takes a foreign tag,
    // and a tag may name several renderers.
    const struct { GfxDeviceKind renderer; int level; const char* tag; bool skipped; } cases[] = {
        { kGfxDeviceKindD3D11, 2, "d3d11 ", true },
        { kGfxDeviceKindD3D11, 2, "d3d11_9x ", false },
        { kGfxDeviceKindD3D11, 3, "d3d11 ", false },
        { kGfxDeviceKindD3D11, 5, "d3d11_9x ", false },
        { kGfxDeviceKindD3D11, 5, "d3d9 ", true },
        { kGfxDeviceKindNull, 0, "ps3 ", false },
        { kGfxDeviceKindOpenGL, 0, "opengl ", false },
        { kGfxDeviceKindOpenGL, 0, "d3d9 ", true },
        { kGfxDeviceKindOpenGL, 0, "", false },
        { kGfxDeviceKindD3D9, 0, "d3d9 opengl ", false },
        { kGfxDeviceKindGLES20, 0, "gles ", false },
        { kGfxDeviceKindGLES20, 0, "gles", true },
        { kGfxDeviceKindGLES11, 0, "d3d9 ", false },
        { GfxDeviceKind(5), 0, "d3d9 ", true },
        { GfxDeviceKind(10), 0, "glesdesktop ", false },
        { GfxDeviceKind(10), 0, "gles ", true },
    };
    for (const auto& c : cases)
    {
        gGraphicsCaps.d3d11.featureLevel = c.level;
        EXPECT_EQ(IsSubProgramSkipped(c.renderer, c.tag), c.skipped) << c.renderer << " '" << c.tag << "' " << c.level;
    }
    gGraphicsCaps.d3d11.featureLevel = savedLevel;
}

TEST(ChannelBindingCheck, ValidPairs)
{
    // Validity depends on the pair, not on the source or target alone: source 1 fits target 3 but
    // not 4. Target 28, which the scanner gives for "Attr15", is still accepted and 29 is not. A
    // source of -1 is refused.
    const struct { int source; int target; bool valid; } cases[] = {
        { 5, 6, true }, { 1, 4, false }, { 0, 1, true }, { 0, 2, false }, { 1, 3, true }, { 2, 2, true },
        { 3, 4, true }, { 4, 12, true }, { 3, 13, true }, { 2, 28, true }, { 3, 3, false },
        { -1, 1, false }, { -1, 13, false }, { 0, 29, false },
    };
    for (const auto& c : cases)
    {
        ShaderErrorList errors;
        EXPECT_EQ(CheckChannelBinding(c.source, c.target, errors), c.valid) << c.source << " to " << c.target;
        // A refusal must leave an error and an accepted pair must leave none, so the list is made
        // anew for each case.
        EXPECT_EQ(errors.HasErrors(), !c.valid);
    }
    ShaderErrorList errors;
    CheckChannelBinding(1, 4, errors);
    EXPECT_NE(errors.Find("Invalid channel binding (1 to 4)"), nullptr);
}

TEST_F(ShaderBuild, RecordingDeviceAtLevel93PicksThe9xSubProgram)
{
    UseDevice(new RecordingGfxDevice(kGfxDeviceKindD3D11));
    gGraphicsCaps.d3d11.featureLevel = 2;
    IntermediateShader* in = nullptr;
    const std::string text = "Shader \"T\" { SubShader { Pass { Program \"vp\" {"
                             " SubProgram \"d3d11 \" { \"vs_4_0 full\" } SubProgram \"d3d11_9x \" { \"vs_4_0_level_9_1 low\" } } } } }";
    // Calls the driver directly, because Build doesn't hand out the intermediate tree. Both
    // results then belong to this test and are deleted below.
    IntShader* shader = ParseShader(text.data(), text.size(), false, &in, errors, kGfxDeviceKindD3D11);
    ASSERT_NE(in, nullptr);
    // The skipped subprogram isn't stored at all, so the 9x one is at index 0.
    ASSERT_EQ(in->subShaders[0]->passes[0]->programs[1]->programs.size(), 1u);
    EXPECT_EQ(in->subShaders[0]->passes[0]->programs[1]->programs[0]->text, "vs_4_0_level_9_1 low");
    VORNA_DELETE(in, kMemShader);
    VORNA_DELETE(shader, kMemShader);
}

TEST_F(ShaderBuild, NullDeviceUsesEverySubProgramAndKeepsItsVariants)
{
    UseDevice(new NullGfxDevice());
    // Lower than the two vectors the first subprogram declares. The null device still keeps the
    // program, while the OpenGL case below refuses one over the limit.
    gGraphicsCaps.maxGpuProgramConstantVectors = 1;
    IntShader* shader = Build("Shader \"T\" { SubShader { Pass { Program \"vp\" {"
                              " SubProgram \"d3d9 \" { Vector 0 [_A] Vector 1 [_B] \"vs_2_0 a\" }"
                              " SubProgram \"opengl \" { Keywords { \"SPOT\" } \"!!ARBvp1.0 b\" } } } } }",
                              kGfxDeviceKindNull);
    ASSERT_NE(shader, nullptr);
    Pass* pass = shader->GetSubShader(0).GetPass(0);
    ASSERT_NE(pass->GetProgram(1), nullptr);
    // Two variants, although the subprograms are written for different renderers.
    EXPECT_EQ(pass->GetProgram(1)->GetVariantCount(), 2);
    EXPECT_FALSE(pass->IsProgramUnsupported());
}

TEST_F(ShaderBuild, TooManyValueParametersRefuseTheProgram)
{
    UseDevice(new RecordingGfxDevice(kGfxDeviceKindOpenGL));
    // With a creator that always succeeds, only the parameter limit can refuse the program.
    SetGpuProgramCreator(kGfxDeviceKindOpenGL, &CreateSupported);
    // The text has one vector and one matrix. The matrix counts as one parameter, not as four
    // vectors, so the total of 2 just fits.
    gGraphicsCaps.maxGpuProgramConstantVectors = 2;
    const char* within = "Shader \"T\" { SubShader { Pass { Program \"vp\" { SubProgram { Vector 0 [_A] Matrix 1 [_M] \"!!ARBvp1.0 x\" } } } } Fallback Off }";
    IntShader* ok = Build(within, kGfxDeviceKindOpenGL);
    ASSERT_NE(ok, nullptr);
    Pass* pass = ok->GetSubShader(0).GetPass(0);
    ASSERT_NE(pass->GetProgram(1), nullptr);
    EXPECT_EQ(pass->GetProgram(1)->GetVariantCount(), 1);
    EXPECT_FALSE(pass->IsProgramUnsupported());
    // The device's bindings were empty, so the program reads the vertex from source 0.
    EXPECT_EQ(pass->GetProgram(1)->GetVariant(0)->GetChannels().GetSourceChannel(1), 0);

    // The same text now has 2 parameters against a limit of 1.
    gGraphicsCaps.maxGpuProgramConstantVectors = 1;
    IntermediateShader* in = nullptr;
    IntShader* refused = ParseShader(within, std::strlen(within), false, &in, errors, kGfxDeviceKindOpenGL);
    // The pass cannot run, so validation drops the subshader and nothing is left.
    EXPECT_EQ(refused, nullptr);
    EXPECT_FALSE(HasMessage("No subshaders can run")); // the text turned its fallback off
    ASSERT_NE(in, nullptr);
    // Building straight from the same tree shows the step before: it returns a shader with no
    // subshaders, where ParseShader returns null.
    IntShader* direct = BuildRuntimeShader(*in, false, errors);
    EXPECT_EQ(direct->GetSubShaderCount(), 0);
    VORNA_DELETE(direct, kMemShader);
    VORNA_DELETE(in, kMemShader);
}

TEST_F(ShaderBuild, ShadowsNativeNeedsNativeShadowMaps)
{
    UseDevice(new NullGfxDevice());
    const char* text = "Shader \"T\" { SubShader { Pass { Program \"fp\" {"
                       " SubProgram { Keywords { \"SHADOWS_NATIVE\" } \"ps_2_0 a\" } SubProgram { \"ps_2_0 b\" } } } } }";
    // Read while the shader is built, so it has to be set before each Build. Without native shadow
    // maps the keyword's variant is left out, even on the null device, and only the plain one
    // remains.
    gGraphicsCaps.hasNativeShadowMap = false;
    IntShader* without = Build(text, kGfxDeviceKindNull);
    ASSERT_NE(without, nullptr);
    EXPECT_EQ(without->GetSubShader(0).GetPass(0)->GetProgram(2)->GetVariantCount(), 1);
    gGraphicsCaps.hasNativeShadowMap = true;
    IntShader* with = Build(text, kGfxDeviceKindNull);
    ASSERT_NE(with, nullptr);
    EXPECT_EQ(with->GetSubShader(0).GetPass(0)->GetProgram(2)->GetVariantCount(), 2);
}

TEST_F(ShaderBuild, UsePassFindsTheReferencedShadersPass)
{
    UseDevice(new RecordingGfxDevice(kGfxDeviceKindOpenGL));
    Register("Hidden/Foo", "Shader \"Hidden/Foo\" { SubShader { Pass { Name \"base\" ZWrite Off } Pass { Name \"other\" } } }",
             kGfxDeviceKindOpenGL);
    // The pass named "base" in the text is stored as "BASE", the spelling used in the references
    // below.
    Pass* base = Shaders()["Hidden/Foo"]->GetSubShader(0).GetPass(0);
    const int refs = base->GetRefCount();

    IntShader* user = Build("Shader \"U\" { SubShader { UsePass \"Hidden/Foo/BASE\" } }", kGfxDeviceKindOpenGL);
    ASSERT_NE(user, nullptr);
    ASSERT_EQ(user->GetSubShader(0).GetPassCount(), 1);
    // The pass is shared, not copied, and the new user adds one reference to it.
    EXPECT_EQ(user->GetSubShader(0).GetPass(0), base);
    EXPECT_EQ(base->GetRefCount(), refs + 1);

    // Letter case differs: no pass, so the only subshader is dropped.
    EXPECT_EQ(Build("Shader \"U\" { SubShader { UsePass \"Hidden/Foo/base\" } }", kGfxDeviceKindOpenGL), nullptr);
    EXPECT_TRUE(HasMessage("No subshaders can run on this graphics card"));
    // No shader "X" is registered, so the lookup gives null and the subshader is left without a
    // pass.
    EXPECT_EQ(Build("Shader \"U\" { SubShader { UsePass \"X/base\" } }", kGfxDeviceKindOpenGL), nullptr);
    EXPECT_EQ(Build("Shader \"U\" { SubShader { UsePass \"Missing/BASE\" } Fallback Off }", kGfxDeviceKindOpenGL), nullptr);
    // Turning the fallback off also silences this message, though the build still returns null.
    EXPECT_FALSE(HasMessage("No subshaders can run on this graphics card"));

    // The reference is split at its last slash: "Hidden/Foo/BASE" is shader "Hidden/Foo" and pass
    // "BASE". With no slash, or with nothing before it, there is no shader name to look up.
    EXPECT_EQ(Build("Shader \"U\" { SubShader { UsePass \"BASE\" } }", kGfxDeviceKindOpenGL), nullptr);
    EXPECT_TRUE(HasMessage("UsePass: unable to separate shader/passname part in 'BASE'"));
    EXPECT_EQ(Build("Shader \"U\" { SubShader { UsePass \"/BASE\" } }", kGfxDeviceKindOpenGL), nullptr);
    EXPECT_TRUE(HasMessage("UsePass: unable to separate shader/passname part in '/BASE'"));

    // A shader name far past 255 characters is looked up whole.
    const std::string longName = "Hidden/" + std::string(400, 'L');
    Register(longName.c_str(), "Shader \"" + longName + "\" { SubShader { Pass { Name \"P\" } } }", kGfxDeviceKindOpenGL);
    IntShader* longUser = Build("Shader \"V\" { SubShader { UsePass \"" + longName + "/P\" } }", kGfxDeviceKindOpenGL);
    ASSERT_NE(longUser, nullptr);
    EXPECT_EQ(longUser->GetSubShader(0).GetPass(0), Shaders()[longName]->GetSubShader(0).GetPass(0));
}

TEST_F(ShaderBuild, FallbackAndBindingErrors)
{
    UseDevice(new RecordingGfxDevice(kGfxDeviceKindOpenGL));
    // Naming itself as fallback is reported and the name is cleared, but the shader is still
    // built.
    IntShader* self = Build("Shader \"T\" { SubShader { Pass { } } Fallback \"T\" }", kGfxDeviceKindOpenGL);
    ASSERT_NE(self, nullptr);
    EXPECT_TRUE(HasMessage("can't fallback to the same shader name 'T'"));
    EXPECT_TRUE(self->GetFallbackName().empty());

    IntShader* tangent = Build("Shader \"T\" { SubShader { Pass { BindChannels { Bind \"tangent\", TexCoord2 } } } }",
                               kGfxDeviceKindOpenGL);
    ASSERT_NE(tangent, nullptr);
    // Target 7 is TexCoord2, counting back from the scanner's 12 for "TexCoord7", and 5 is the
    // tangent source.
    EXPECT_EQ(tangent->GetSubShader(0).GetPass(0)->GetChannels().GetSourceChannel(7), 5);

    // Normal is source 1 and plain "TexCoord" is target 4, a pair that ChannelBindingCheck
    // refuses. Unlike the self fallback, this error costs the whole shader.
    EXPECT_EQ(Build("Shader \"T\" { SubShader { Pass { BindChannels { Bind \"normal\", TexCoord } } } }", kGfxDeviceKindOpenGL),
              nullptr);
    EXPECT_TRUE(HasMessage("Invalid channel binding (1 to 4)"));

    // A warning is recorded without stopping the build.
    IntShader* warned = Build("Shader \"T\" {\n#warning mind this\nSubShader { Pass { } } }", kGfxDeviceKindOpenGL);
    EXPECT_NE(warned, nullptr);
    EXPECT_TRUE(HasMessage("mind this"));

    // The parser alone returns a tree for this kind of error; the full build gives no shader.
    EXPECT_EQ(Build("Shader \"T\" { SubShader { Pass { Program \"xp\" { } } } }", kGfxDeviceKindOpenGL), nullptr);
    EXPECT_TRUE(HasMessage("Shader program had errors"));
}

TEST_F(ShaderBuild, PassStateAndDefaultProperties)
{
    UseDevice(new RecordingGfxDevice(kGfxDeviceKindOpenGL));
    // Grab passes need render textures of any size.
    gGraphicsCaps.hasRenderToTexture = true;
    gGraphicsCaps.npotRT = 1;
    // One text sets many states at once, and the checks below follow them into the device's state
    // objects.
    IntShader* shader = Build(
        "Shader \"T\" { Properties { _C (\"C\", Color) = (1, 0, 0, 1) _F (\"F\", Range (0, 4)) = 3 _T (\"T\", 2D) = \"white\" { } }"
        " SubShader { Tags { \"Queue\" = \"Transparent\" } LOD 200 Pass { Blend SrcAlpha OneMinusSrcAlpha ZWrite Off ZTest Always"
        " Cull Front Offset 1.5, 2 ColorMask RGB AlphaTest Greater [_F] Color [_C]"
        " SetTexture [_T] { combine texture * primary } } GrabPass { \"_Grab\" } } }",
        kGfxDeviceKindOpenGL);
    ASSERT_NE(shader, nullptr);
    SubShader& sub = shader->GetSubShader(0);
    EXPECT_EQ(sub.GetLOD(), 200);
    ASSERT_EQ(sub.GetPassCount(), 2);
    Pass* pass = sub.GetPass(0);
    const GfxBlendState& blend = pass->GetBlendState()->sourceState;
    EXPECT_EQ(blend.srcBlend, UInt32(kBlendSrcAlpha));
    // One blend pair was written, so alpha uses the same factors.
    EXPECT_EQ(blend.dstBlendAlpha, UInt32(kBlendOneMinusSrcAlpha));
    EXPECT_EQ(blend.renderTargetWriteMask, 14u);
    EXPECT_EQ(blend.alphaTest, UInt32(kFuncGreater));
    EXPECT_EQ(pass->GetDepthState()->sourceState.depthWrite, 0u);
    EXPECT_EQ(pass->GetDepthState()->sourceState.depthFunc, UInt32(kFuncAlways));
    EXPECT_EQ(pass->GetRasterState()->sourceState.cullMode, UInt32(kCullFront));
    // "Offset 1.5, 2" puts its first number in the slope-scaled bias and its second in the
    // constant bias.
    EXPECT_EQ(pass->GetRasterState()->sourceState.depthBias, 2);
    EXPECT_EQ(pass->GetRasterState()->sourceState.slopeScaledDepthBias, 1.5f);
    ASSERT_EQ(pass->GetTexStageCount(), 1);
    EXPECT_EQ(pass->GetTexStage(0).colorCombiner, 0x01010103u);
    // A bracketed colour stays a reference to the property, to be resolved when the pass is used.
    EXPECT_EQ(pass->GetColor().GetNameID(), FastPropertyName("_C").index);
    EXPECT_EQ(sub.GetPass(1)->GetKind(), Pass::kKindGrab);
    EXPECT_EQ(sub.GetPass(1)->GetGrabTextureName(), FastPropertyName("_Grab"));
    // [_F] appears only as the alpha test's reference value, so finding it shows that such uses
    // are collected too.
    bool referencesF = false;
    for (size_t i = 0; i < sub.GetReferencedProperties().size(); ++i)
        referencesF = referencesF || sub.GetReferencedProperties()[i] == FastPropertyName("_F");
    EXPECT_TRUE(referencesF);

    const PropertyValueSheet* sheet = shader->GetDefaultProperties();
    ASSERT_NE(sheet, nullptr);
    // Fatal, because the next line reads through the pointer. A range is stored as a float holding
    // its default of 3, not its limits.
    ASSERT_NE(sheet->FindFloat(FastPropertyName("_F").index), nullptr);
    EXPECT_EQ(*sheet->FindFloat(FastPropertyName("_F").index), 3.0f);
    EXPECT_NE(sheet->FindVector(FastPropertyName("_C").index), nullptr);
    EXPECT_NE(sheet->FindTexEnv(FastPropertyName("_T").index), nullptr);
}
}

TEST_F(ShaderBuild, ConstantBuffersTakeTheSlotOfTheirLastBinding)
{
    UseDevice(new RecordingGfxDevice(kGfxDeviceKindOpenGL));
    // OpenGL needs a creator that gives a program, since the parameters are read from the built
    // variant.
    SetGpuProgramCreator(kGfxDeviceKindOpenGL, &CreateSupported);
    // "A" is bound twice (the last wins), "B" once, "C" never; a binding of another name is ignored.
    IntShader* shader = Build("Shader \"T\" { SubShader { Pass { Program \"vp\" { SubProgram {"
                              " ConstBuffer \"A\" 16 Vector 0 [_A] ConstBuffer \"B\" 32 Vector 16 [_B]"
                              " ConstBuffer \"C\" 16 Vector 0 [_C]"
                              " BindCB \"A\" 1 BindCB \"B\" 3 BindCB \"A\" 5 BindCB \"D\" 7 \"!!ARBvp1.0 x\" } } } } }",
                              kGfxDeviceKindOpenGL);
    ASSERT_NE(shader, nullptr);
    const GpuProgramParamList& params =
        *shader->GetSubShader(0).GetPass(0)->GetProgram(1)->GetVariant(0)->GetParamsForFogMode(0);
    // The list follows the order of declaration, and the binding of "D" adds no entry, so there
    // are three.
    ASSERT_EQ(3u, params.GetConstantBuffers().size());
    EXPECT_EQ(5, params.GetConstantBuffers()[0].bindSlot);
    EXPECT_EQ(3, params.GetConstantBuffers()[1].bindSlot);
    // -1 marks a buffer that no binding names.
    EXPECT_EQ(-1, params.GetConstantBuffers()[2].bindSlot);
}
