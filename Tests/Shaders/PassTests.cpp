// Prismel::Pass: the ten steps of applying a pass, fog modes, the bindings it returns, light-mode
// tags, support checks (blending, programs, fixed function) and the fixed-function channels.
#include <string>
#include "Runtime/GfxDevice/GpuProgramFactory.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Tests/Shaders/PassTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// The function names of the recorded calls, in order.
std::vector<std::string> CallNames(const std::vector<std::string>& calls)
{
    // Recorded calls read like "EnableFog(2, ...)", so the part before the first bracket is the
    // name. An entry without a bracket is kept whole, because substr accepts npos as its length.
    std::vector<std::string> names;
    for (const std::string& call : calls)
        names.push_back(call.substr(0, call.find('(')));
    return names;
}

// Fixture with one pass that has all three device states set, plus a sheet for its named values.
// The tests switch on only the feature they look at.
class ApplyPassTest : public PassTest
{
protected:
    ApplyPassTest()
    {
        // NewPass records the pass in the base fixture, whose destructor releases it, so the
        // pointer kept here owns nothing.
        pass = NewPass();
        pass->SetBlendState(Blend(kBlendOne, kBlendZero));
        pass->SetDepthState(device.CreateDepthState(GfxDepthState()));
        pass->SetRasterState(device.CreateRasterState(GfxRasterState()));
        pass->GetFogColor() = Prismel::VectorProperty(0.25f, 0.5f, 0.75f, 1.0f);
        // Fog start is given by property name while the fog colour is a constant. The 3 in the
        // expected EnableFog calls can therefore only come from a lookup in the sheet passed to
        // ApplyPass.
        pass->GetFogStart() = Prismel::FloatProperty(FastPropertyName("_PassFogStart"));
        sheet.SetFloat(FastPropertyName("_PassFogStart"), 3.0f);
        pass->GetAlphaRef() = Prismel::FloatProperty(0.5f);
    }
    Prismel::Pass* pass;
    Prismel::PropertyValueSheet sheet;
};
}

TEST_F(ApplyPassTest, TenStepsInOrderWithTheFixedFunctionPath)
{
    // Each value set here differs from its neighbours in the recorded text, so it can be traced:
    // lighting, separate specular and colour material become (true, true, 2), and the shininess
    // ends the SetMaterial call.
    pass->SetLighting(true);
    pass->SetSeparateSpecular(true);
    pass->SetColorMaterial(2);
    pass->GetShininess() = Prismel::FloatProperty(0.25f);
    // The mode is global state and would reach other tests; PassTest's destructor sets it back to
    // 0.
    Prismel::SetCurrentFogMode(kFogExp);
    // Discards what setting up the pass may have recorded, so that index 0 below is the first call
    // made by ApplyPass itself.
    device.ClearCalls();
    const ShaderChannelBindings* bindings = pass->ApplyPass(&sheet);

    // The whole list is compared, so an extra, missing or reordered device call fails. The
    // arguments are checked further down by position in this list, so a new step shifts those
    // indices too.
    const std::vector<std::string> expected = {
        "EnableFog", "SetShaders", "SetShadersThreadable", "SetFixedFunctionLighting", "SetMaterial", "SetColor",
        "SetBlendState", "SetDepthState", "SetRasterState", "SetTextureCombiners",
    };
    EXPECT_EQ(expected, CallNames(device.calls));
    // Fog -1 follows the published mode with the pass's values evaluated against the sheet.
    EXPECT_EQ("EnableFog(2, [0.25 0.5 0.75 1], 3, 1, 1)", device.calls[0]);
    EXPECT_EQ("SetFixedFunctionLighting(true, true, 2)", device.calls[3]);
    EXPECT_EQ("SetMaterial([0 0 0 1], [0 0 0 1], [0 0 0 1], [0 0 0 1], 0.25)", device.calls[4]);
    // The 0.5 is the fixture's alpha reference, which travels with the blend state rather than in
    // a call of its own. The state object's address varies and is recorded as "ptr".
    EXPECT_EQ("SetBlendState(ptr, 0.5)", device.calls[6]);
    // Compares addresses: with no vertex program the caller gets the pass's own bindings, not a
    // copy.
    EXPECT_EQ(&pass->GetChannels(), bindings);
}

TEST_F(ApplyPassTest, FogModeZeroDisablesFogEvenWhenGlobalFogIsOn)
{
    // Fog is on globally here, so only the pass's own mode 0 can account for the DisableFog call.
    Prismel::SetCurrentFogMode(kFogLinear);
    pass->SetFogMode(0);
    device.ClearCalls();
    pass->ApplyPass(&sheet);
    // Stops the test before calls[0] is read from an empty list.
    ASSERT_FALSE(device.calls.empty());
    EXPECT_EQ("DisableFog()", device.calls[0]);

    // -1 with fog off globally disables it too; an explicit mode wins over the global one.
    Prismel::SetCurrentFogMode(0);
    // Back to following the published mode, which has just become 0.
    pass->SetFogMode(-1);
    device.ClearCalls();
    pass->ApplyPass(&sheet);
    EXPECT_EQ("DisableFog()", device.calls[0]);
    // The reverse of the first case: nothing is published, yet the pass's mode enables fog. The
    // first argument becomes 3, where kFogExp gave 2 in the preceding test.
    pass->SetFogMode(kFogExp2);
    device.ClearCalls();
    pass->ApplyPass(&sheet);
    EXPECT_EQ("EnableFog(3, [0.25 0.5 0.75 1], 3, 1, 1)", device.calls[0]);
}

TEST_F(ApplyPassTest, VertexProgramBringsItsBindingsAndTheMaterialStep)
{
    // The list { {} } means one variant with no keywords, not zero variants. AttachVariants has
    // already dropped its own reference, so the returned pointer stays usable only because the
    // pass holds the set.
    Prismel::ProgramVariants* vertex = AttachVariants(*pass, kShaderVertex, { {} });
    Prismel::ProgramVariants* fragment = AttachVariants(*pass, kShaderFragment, { {} });
    device.ClearCalls();
    const ShaderChannelBindings* bindings = pass->ApplyPass(&sheet);
    // With a vertex program the bindings come from the selected variant, and the pass's own
    // channels are not returned.
    EXPECT_EQ(&vertex->GetVariant(0)->GetChannels(), bindings);
    const std::vector<std::string> names = CallNames(device.calls);
    // Lighting is off, but a vertex program still gets the material; an active fragment
    // program skips the texture combiners.
    EXPECT_NE(names.end(), std::find(names.begin(), names.end(), "SetMaterial"));
    EXPECT_EQ(names.end(), std::find(names.begin(), names.end(), "SetTextureCombiners"));
    // Index 0 is the slot's only variant, so the fragment set went through selection as well; a
    // set with nothing to select reports -1.
    EXPECT_EQ(0, fragment->GetCachedIndex());

    // Without programs and without lighting there is no material step.
    Prismel::Pass* plain = NewPass();
    device.ClearCalls();
    plain->ApplyPass(&sheet);
    const std::vector<std::string> plainNames = CallNames(device.calls);
    EXPECT_EQ(plainNames.end(), std::find(plainNames.begin(), plainNames.end(), "SetMaterial"));
}

TEST_F(ApplyPassTest, PassReferenceChangesNothing)
{
    // A pass of this kind yields null bindings and touches no device state, so callers of
    // ApplyPass have to expect null.
    Prismel::Pass* reference = NewPass(Prismel::Pass::kKindPassReference);
    device.ClearCalls();
    EXPECT_EQ(nullptr, reference->ApplyPass(&sheet));
    EXPECT_TRUE(device.calls.empty());
    EXPECT_FALSE(reference->IsSupported(&sheet));
}

// ---------------------------------------------------------------- variant selection

TEST_F(PassTest, VariantSelectionScoresAndTies)
{
    // A variant gains 1 for each of its keywords that is enabled and loses 16 for each that is
    // not; the highest score wins. In the last row A and B are both enabled, so the variants score
    // 1, 1 and 2, and index 2 is chosen.
    struct Case
    {
        std::vector<const char*> global;
        std::vector<std::vector<const char*> > variants;
        int chosen;
    } cases[] = {
        // {A, B} scores 1 - 16 = -15 against {A}'s 1: the later {A} wins.
        { { "PT_A" }, { { "PT_A", "PT_B" }, { "PT_A" } }, 1 },
        // {A} scores -16 against {}'s 0.
        { {}, { { "PT_A" }, {} }, 1 },
        // Equal scores: the first.
        { { "PT_A" }, { { "PT_A" }, { "PT_A" } }, 0 },
        { { "PT_A", "PT_B" }, { { "PT_A" }, { "PT_B" }, { "PT_A", "PT_B" } }, 2 },
    };
    for (const Case& c : cases)
    {
        // The variants are made as supported ones on purpose: unsupported variants are dropped
        // when added, and the indices would no longer match the table.
        Prismel::ProgramVariants* variants = MakeVariants(c.variants);
        // Assigns the whole set instead of enabling single keywords, so nothing carries over from
        // the case before. The fixture restores the saved set at the end.
        GetGlobalShaderKeywordSet() = Keywords(c.global);
        EXPECT_EQ(variants->GetVariant(c.chosen), variants->Select());
        // Select also remembers its choice, and the index has to agree with the variant it
        // returned.
        EXPECT_EQ(c.chosen, variants->GetCachedIndex());
        // No pass took this set, so the reference from MakeVariants is the test's to release.
        variants->Release();
    }
    Prismel::ProgramVariants* empty = VORNA_NEW(Prismel::ProgramVariants, kMemShader)(0);
    // With no variant to choose from, selection yields null and index -1 instead of reading a
    // first element.
    EXPECT_EQ(nullptr, empty->Select());
    EXPECT_EQ(-1, empty->GetCachedIndex());
    empty->Release();
}

TEST_F(PassTest, UnsupportedVariantsAreDroppedAndMarkThePass)
{
    // The device's program is not supported: the variant is destroyed through the device.
    Prismel::ProgramVariants* variants = MakeVariants({ { "PT_A" } }, false);
    // The count alone cannot tell a set whose variants were all rejected from one that was never
    // filled. The two flags checked next keep that difference.
    EXPECT_EQ(0, variants->GetVariantCount());
    EXPECT_TRUE(variants->HasUnsupportedVariant());
    EXPECT_TRUE(variants->WasVariantAdded());
    EXPECT_EQ(1u, device.CallsNamed("DestroyGpuProgram").size());

    Prismel::Pass* pass = NewPass();
    pass->SetProgram(kShaderFragment, variants);
    variants->Release();
    EXPECT_TRUE(pass->IsProgramUnsupported());
    // Since no variant survived, the slot reads as empty. Without the flag checked above, the pass
    // would look like one that never had a program.
    EXPECT_EQ(nullptr, pass->GetProgram(kShaderFragment));
    LogCapture log;
    EXPECT_FALSE(pass->IsSupported(nullptr));
    EXPECT_EQ("", log.Text());  // no message for an unsupported program

    // A slot given variants to which nothing was ever added is unsupported as well.
    Prismel::Pass* empty = NewPass();
    Prismel::ProgramVariants* none = VORNA_NEW(Prismel::ProgramVariants, kMemShader)(0);
    empty->SetProgram(kShaderVertex, none);
    none->Release();
    EXPECT_TRUE(empty->IsProgramUnsupported());
}

TEST_F(PassTest, ShadowKeywordVariantsAreFlaggedWhenAttached)
{
    Prismel::Pass* pass = NewPass();
    // The shadow keyword sits on the second variant, so looking at the first one alone would miss
    // it.
    AttachVariants(*pass, kShaderVertex, { { "PT_A" }, { "SHADOWS_SCREEN" } });
    EXPECT_TRUE(pass->HasShadowVariants());
    Prismel::Pass* plain = NewPass();
    AttachVariants(*plain, kShaderVertex, { { "PT_A" } });
    EXPECT_FALSE(plain->HasShadowVariants());
}

// ---------------------------------------------------------------- light modes

TEST_F(PassTest, LightModeTags)
{
    // The rows also fix the fallbacks. Without a LightMode tag the mode is 1 when lighting is on
    // and 0 when it is off. An unknown tag value logs an error and gives 0 even with lighting on,
    // so it does not fall back to 1.
    struct Case
    {
        const char* lightMode;  // null: no tag
        const char* options;    // null: no tag
        bool lighting;
        int mode;
        int passOptions;
        const char* error;
    } cases[] = {
        { "forwardadd", nullptr, false, 5, 0, nullptr },
        { "ShadowCaster", nullptr, false, 8, 0, nullptr },
        { "VertexLMRGBM", "softVegetation", false, 3, 1, nullptr },
        { nullptr, nullptr, true, 1, 0, nullptr },
        { nullptr, "NONE", false, 0, 0, nullptr },
        { "Sideways", nullptr, true, 0, 0, "Invalid lightMode: Sideways" },
    };
    for (const Case& c : cases)
    {
        Prismel::Pass* pass = NewPass();
        pass->SetLighting(c.lighting);
        // A null entry adds no tag at all, which is a different case from a tag with an unknown
        // value.
        if (c.lightMode)
            SetTag(*pass, "LightMode", c.lightMode);
        if (c.options)
            SetTag(*pass, "RequireOptions", c.options);
        // Created per row and after the tags are set, so the text holds only what parsing logged
        // for this row.
        LogCapture log;
        EXPECT_EQ(c.mode, pass->ParseLightModeTags()) << (c.lightMode ? c.lightMode : "none");
        // Parsing stores the mode in the pass as well as returning it, and later readers use the
        // stored value.
        EXPECT_EQ(c.mode, pass->GetLightMode());
        EXPECT_EQ(c.passOptions, pass->GetOptions());
        if (c.error)
            EXPECT_TRUE(log.Contains(c.error)) << log.Text();
        else
            EXPECT_EQ("", log.Text());
    }
}

// ---------------------------------------------------------------- support

TEST_F(PassTest, BlendingCapabilities)
{
    // Without blend squaring, a source factor from the source colour or a destination factor from
    // the destination colour is refused. The third row uses the destination colour as source
    // factor, which squares nothing, and passes with the same flag off.
    struct Case
    {
        UInt32 src, dst, op;
        bool basic, separate, sub, minMax;
        const char* message;  // null: supported
    } cases[] = {
        { kBlendSrcColor, kBlendZero, kBlendOpAdd, false, true, true, true, "GPU do not have basic blending capabilities" },
        { kBlendOne, kBlendOneMinusDstColor, kBlendOpAdd, false, true, true, true, "GPU do not have basic blending capabilities" },
        { kBlendDstColor, kBlendZero, kBlendOpAdd, false, true, true, true, nullptr },
        { kBlendOne, kBlendOne, kBlendOpRevSub, true, true, false, true, "GPU do not support subtract blending" },
        { kBlendOne, kBlendOne, kBlendOpMax, true, true, true, false, "GPU do not support min/max blending" },
        { kBlendOne, kBlendOne, kBlendOpMin, true, true, true, true, nullptr },
    };
    for (const Case& c : cases)
    {
        // The flag called basic in the table is the blend-square capability; the log message words
        // it as basic blending.
        gGraphicsCaps.hasBlendSquare = c.basic;
        gGraphicsCaps.hasSeparateAlphaBlend = c.separate;
        gGraphicsCaps.hasBlendSub = c.sub;
        gGraphicsCaps.hasBlendMinMax = c.minMax;
        Prismel::Pass* pass = NewPass();
        // Blend copies the colour factors and operation to alpha, so no row here can fail for
        // separate alpha blending.
        pass->SetBlendState(Blend(c.src, c.dst, c.op));
        LogCapture log;
        EXPECT_EQ(c.message == nullptr, pass->IsSupported(nullptr)) << c.src << " " << c.dst << " " << c.op;
        if (c.message)
            EXPECT_EQ(std::string("Shader is not supported: ") + c.message + "\n", log.Text());
        else
            EXPECT_EQ("", log.Text());
    }

    // Alpha factors that differ from the colour ones need separate alpha blending.
    gGraphicsCaps.hasSeparateAlphaBlend = false;
    // The last row of the table left the other three capabilities on, so the separate-alpha check
    // is the only one of the four that can fail here.
    GfxBlendState state;
    state.srcBlend = kBlendSrcAlpha;
    state.dstBlend = kBlendOneMinusSrcAlpha;
    // Only the source factors differ between colour and alpha; the destination factors are equal.
    // One difference is enough to need the capability.
    state.srcBlendAlpha = kBlendOne;
    state.dstBlendAlpha = kBlendOneMinusSrcAlpha;
    Prismel::Pass* pass = NewPass();
    pass->SetBlendState(device.CreateBlendState(state));
    LogCapture log;
    EXPECT_FALSE(pass->IsSupported(nullptr));
    EXPECT_EQ("Shader is not supported: GPU do not support separate alpha blending\n", log.Text());
}

TEST_F(PassTest, SupportCreatesTheCombinersOnceAndNeedsProgramsWithoutFixedFunction)
{
    Prismel::Pass* pass = NewPass();
    pass->AddTexStage(Prismel::TexStage());
    // Colour material is what turns the vertex-colour argument of the combiner call to true.
    pass->SetColorMaterial(1);
    device.ClearCalls();
    EXPECT_TRUE(pass->IsSupported(nullptr));
    // The second check must reuse the combiners kept by the first; creating them each time would
    // leave earlier ones without an owner.
    EXPECT_TRUE(pass->IsSupported(nullptr));
    const std::vector<std::string> created = device.CallsNamed("CreateTextureCombiners");
    ASSERT_EQ(1u, created.size());
    // Read in order: one stage, the stage array, the null sheet given to IsSupported, vertex
    // colour on, separate specular off.
    EXPECT_EQ("CreateTextureCombiners(1, ptr, null, true, false)", created[0]);
    EXPECT_TRUE(pass->GetTextureCombiners().IsValid());
    pass->ReleaseDeviceResources();
    EXPECT_EQ(1u, device.CallsNamed("DeleteTextureCombiners").size());
    EXPECT_FALSE(pass->GetTextureCombiners().IsValid());

    // PassTest's constructor turns this on for each test, so switching it off affects only the
    // checks below.
    gGraphicsCaps.hasFixedFunction = false;
    Prismel::Pass* vertexOnly = NewPass();
    // A vertex program alone still leaves the fragment side to fixed function, which is now
    // absent; the pass becomes usable only once both slots are filled.
    AttachVariants(*vertexOnly, kShaderVertex, { {} });
    EXPECT_FALSE(vertexOnly->IsSupported(nullptr));
    AttachVariants(*vertexOnly, kShaderFragment, { {} });
    EXPECT_TRUE(vertexOnly->IsSupported(nullptr));
}

TEST_F(PassTest, GrabPassNeedsRenderTexturesWithNonPowerOfTwoSizes)
{
    Prismel::Pass* grab = NewPass(Prismel::Pass::kKindGrab);
    gGraphicsCaps.hasRenderToTexture = true;
    // Render textures are available at this point, so the missing non-power-of-two sizes alone
    // refuse the pass.
    gGraphicsCaps.npotRT = 0;
    EXPECT_FALSE(grab->IsSupported(nullptr));
    gGraphicsCaps.npotRT = 1;
    EXPECT_TRUE(grab->IsSupported(nullptr));
    // The size capability is still 1 here, which shows that neither capability replaces the other.
    gGraphicsCaps.hasRenderToTexture = false;
    EXPECT_FALSE(grab->IsSupported(nullptr));
}

// ---------------------------------------------------------------- channel bindings

TEST_F(PassTest, FixedFunctionChannelsFollowLightingColourAndTexGen)
{
    FastPropertyName objectLinear("_PT_Object"), sphere("_PT_Sphere"), plain("_PT_Plain");
    Prismel::PropertyValueSheet sheet;
    sheet.GetOrCreateTexEnv(objectLinear).SetTexGen(kTexGenObject);
    sheet.GetOrCreateTexEnv(sphere).SetTexGen(kTexGenSphereMap);
    sheet.GetOrCreateTexEnv(plain).SetTexGen(kTexGenDisabled);
    Prismel::Pass* pass = NewPass();
    pass->SetLighting(true);
    pass->SetColorMaterial(2);
    // The position in this array is the stage number, and stage n uses binding slot 5 + n: object
    // linear is slot 5, sphere map 6, plain 7 and the missing one 8.
    const FastPropertyName stages[] = { objectLinear, sphere, plain, FastPropertyName("_PT_Missing") };
    for (const FastPropertyName& name : stages)
    {
        Prismel::TexStage stage;
        // The stage carries only the property name; how its coordinates are generated is looked up
        // in the sheet when the channels are worked out.
        stage.texture.texName = name.index;
        pass->AddTexStage(stage);
    }
    pass->SetExtraChannels(1u << 5);
    // Position, normal, colour and texture coordinate 0, plus the tangent asked for on top.
    EXPECT_EQ(0x2Fu, pass->GetRequiredChannels(&sheet));
    const ShaderChannelBindings& b = pass->GetChannels();
    // The argument is a target slot and the result a source channel, -1 if unbound. The two are
    // numbered differently: the normal is source 1 but slot 3, and colour is 2 in both.
    EXPECT_EQ(0, b.GetSourceChannel(1));
    EXPECT_EQ(1, b.GetSourceChannel(3));
    EXPECT_EQ(2, b.GetSourceChannel(2));
    EXPECT_EQ(-1, b.GetSourceChannel(5));  // object linear binds nothing
    EXPECT_EQ(-1, b.GetSourceChannel(6));  // sphere map binds the normal instead
    EXPECT_EQ(3, b.GetSourceChannel(7));   // stage 2
    EXPECT_EQ(3, b.GetSourceChannel(8));   // stage 3, no environment at all
    // The extra tangent is missing here because it is only added to the required source mask. Bit
    // 5 of this mask would mean the slot of stage 0, not the tangent.
    EXPECT_EQ((1u << 1) | (1u << 2) | (1u << 3) | (1u << 7) | (1u << 8), b.GetTargetMask());
}

TEST_F(PassTest, AllTexCoordSlotIsExpandedOnLaterCalls)
{
    FastPropertyName first("_PT_First"), second("_PT_Second");
    Prismel::PropertyValueSheet sheet;
    // Only the first name gets an environment; the second stays unknown to the sheet so that both
    // outcomes of the expansion show.
    sheet.GetOrCreateTexEnv(first).SetTexGen(kTexGenDisabled);
    Prismel::Pass* pass = NewPass();
    for (const FastPropertyName& name : { first, second })
    {
        Prismel::TexStage stage;
        stage.texture.texName = name.index;
        pass->AddTexStage(stage);
    }
    // The shader text bound texture coordinate 1 to every stage.
    pass->GetChannels().Bind(4, 4);
    // Source 4, the bound coordinate, stays required, and position is added although nothing bound
    // it.
    EXPECT_EQ((1u << 0) | (1u << 4), pass->GetRequiredChannels(&sheet));
    const ShaderChannelBindings& b = pass->GetChannels();
    EXPECT_EQ(-1, b.GetSourceChannel(4));
    EXPECT_EQ(4, b.GetSourceChannel(5));   // stage 0 has an environment with no texgen
    // In the preceding test a stage without an environment still got texture coordinate 0. When
    // slot 4 is expanded, such a stage gets nothing.
    EXPECT_EQ(-1, b.GetSourceChannel(6));  // stage 1 has no environment
    EXPECT_EQ(0, b.GetSourceChannel(1));
    EXPECT_EQ((1u << 1) | (1u << 5), b.GetTargetMask());

    // With a vertex program the slot is only removed.
    Prismel::Pass* programmed = NewPass();
    AttachVariants(*programmed, kShaderVertex, { {} });
    programmed->GetChannels().Bind(4, 4);
    programmed->GetRequiredChannels(&sheet);
    // Not even position is added, since a pass with a vertex program takes its bindings from the
    // variant.
    EXPECT_EQ(0u, programmed->GetChannels().GetTargetMask());
}

TEST_F(PassTest, StagesBeyondTheLastSlotBindNothing)
{
    // Shader text may give more stages than there are texture-coordinate slots (5-28).
    Prismel::Pass* pass = NewPass();
    // Slots 5 to 28 serve stages 0 to 23, so stages 24 to 39 have no slot.
    for (int i = 0; i < 40; ++i)
        pass->AddTexStage(Prismel::TexStage());
    // With no sheet at all, each stage counts as having no environment and is given texture
    // coordinate 0.
    pass->GetRequiredChannels(nullptr);
    UInt32 stageSlots = 0;
    for (int slot = 5; slot <= 28; ++slot)
        stageSlots |= 1u << slot;
    // An exact comparison, so a stage that spilled past slot 28 into bits 29 to 31 would fail it.
    EXPECT_EQ((1u << 1) | stageSlots, pass->GetChannels().GetTargetMask());
    EXPECT_EQ(3, pass->GetChannels().GetSourceChannel(28));
}

TEST_F(PassTest, VectorComponentsAreEvaluatedOneByOne)
{
    Prismel::PropertyValueSheet sheet;
    sheet.SetFloat(FastPropertyName("_PT_Red"), 0.75f);
    sheet.SetVectorFromFloats(FastPropertyName("_PT_Tint"), 1, 2, 3, 4);
    // Four constants, of which the next line replaces the first by a named property. Evaluation
    // then gives 0.75 from the sheet followed by the remaining constants.
    Prismel::VectorProperty mixed(0, 0.5f, 0, 1);
    mixed.SetComponent(0, Prismel::FloatProperty(FastPropertyName("_PT_Red")));
    float out[4];
    mixed.Evaluate(&sheet, out);
    EXPECT_EQ(0.75f, out[0]);
    EXPECT_EQ(0.5f, out[1]);
    EXPECT_EQ(1.0f, out[3]);
    // A vector property wins over the components.
    Prismel::VectorProperty whole(FastPropertyName("_PT_Tint"));
    // The 9 is there to be ignored: the result must start with 1, the first component of _PT_Tint.
    whole.SetComponent(0, Prismel::FloatProperty(9.0f));
    whole.Evaluate(&sheet, out);
    EXPECT_EQ(1.0f, out[0]);
    EXPECT_EQ(4.0f, out[3]);
}

namespace
{
// A program that remembers the list it was applied with.
class ApplyRecordingProgram : public GpuProgram
{
public:
    // Keeps the address and not a copy, because the test asks which list was passed, not what it
    // holds. The pointer is good only while the variant keeps that list.
    void ApplyGpuProgram(const GpuProgramParamList& params, const UInt8*) override { lastParams = &params; }
    const GpuProgramParamList* lastParams = nullptr;
};
GpuProgram* CreateApplyRecordingProgram(GpuProgramSourceKind, GpuProgramType, const char*, Prismel::ProgramVariant& variant,
                                        GpuProgramCreationOutput&)
{
    // Devices set the fog variants and the input bindings while creating the program.
    variant.SetupFogVariants(true);
    // Binds source 0 to target slot 1; the test reads this back from the variant to show that the
    // creator worked on the variant being built.
    variant.GetChannels().Bind(0, 1);
    return new ApplyRecordingProgram();
}
}

TEST_F(PassTest, VariantFromTextIsCreatedByTheDeviceAndAppliedPerFogMode)
{
    // The variant's constructor creates its program through this hook, so it has to be in place
    // before the variant is made.
    SetGpuProgramCreator(kGfxDeviceKindOpenGL, CreateApplyRecordingProgram);
    GpuProgramCreationOutput output;
    Prismel::ProgramVariant* variant = VORNA_NEW(Prismel::ProgramVariant, kMemShader)("!!ARBvp1.0\nEND", output);
    // Removed before the first assertion, so that a failing test cannot leave the hook installed
    // for later ones. It is also gone when the second text is tried.
    SetGpuProgramCreator(kGfxDeviceKindOpenGL, nullptr);
    ASSERT_NE(nullptr, variant->GetGpuProgram());
    EXPECT_TRUE(variant->HasFogVariants());
    EXPECT_EQ(0, variant->GetChannels().GetSourceChannel(1));
    // The cast holds because the creator registered above makes no other type.
    ApplyRecordingProgram* program = static_cast<ApplyRecordingProgram*>(variant->GetGpuProgram());
    variant->ApplyForFogMode(kFogExp, nullptr);
    EXPECT_EQ(variant->GetParamsForFogMode(kFogExp), program->lastParams);
    // A mode of -1 has no list of its own and uses the one for mode 0.
    variant->ApplyForFogMode(-1, nullptr);
    EXPECT_EQ(variant->GetParamsForFogMode(0), program->lastParams);
    // If both modes shared one list, the two address checks above would prove nothing.
    EXPECT_NE(variant->GetParamsForFogMode(0), variant->GetParamsForFogMode(kFogExp));
    variant->ReleaseGpuProgram();
    EXPECT_EQ(nullptr, variant->GetGpuProgram());
    EXPECT_EQ(1u, device.CallsNamed("DestroyGpuProgram").size());

    // Text the device cannot use leaves the variant without a program.
    Prismel::ProgramVariant* unusable = VORNA_NEW(Prismel::ProgramVariant, kMemShader)("vs_2_0\n", output);
    EXPECT_EQ(nullptr, unusable->GetGpuProgram());
    // These variants were never handed to a ProgramVariants set, so the test deletes them itself,
    // with the memory label they were allocated with.
    VORNA_DELETE(unusable, kMemShader);
    VORNA_DELETE(variant, kMemShader);
}

TEST_F(PassTest, PassWithoutCombinersIsNotSupported)
{
    // A device that can make no combiners for the stages (more than it has units, say).
    class NoCombinerDevice : public RecordingGfxDevice
    {
    public:
        TextureCombinersHandle CreateTextureCombiners(int count, const Prismel::TexStage* stages,
                                                      const Prismel::PropertyValueSheet* props, bool vertexColor,
                                                      bool separateSpecular) override
        {
            // The base version still runs so that the attempt is recorded; only its handle is
            // thrown away, which is how this device fails.
            RecordingGfxDevice::CreateTextureCombiners(count, stages, props, vertexColor, separateSpecular);
            return TextureCombinersHandle();
        }
    } local;
    // Declared after the device it installs, so it is destroyed first and the device is not
    // removed while still current.
    ScopedGfxDevice scope(&local);
    Prismel::Pass* pass = NewPass();
    pass->AddTexStage(Prismel::TexStage());
    LogCapture log;
    EXPECT_FALSE(pass->IsSupported(nullptr));
    EXPECT_FALSE(pass->IsSupported(nullptr));  // asked again, since none was kept
    // Counted on the local device, which replaced the fixture's one for this scope. Two attempts
    // show that a failure is not remembered.
    EXPECT_EQ(2u, local.CallsNamed("CreateTextureCombiners").size());
    EXPECT_EQ("", log.Text());
}
