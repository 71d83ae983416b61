// Prismel::IntShader and Prismel::SubShader: LOD limits, render paths and active subshaders,
// queue tags, validation with and without fixed function, fallbacks, dependencies and tags.
#include <climits>
#include <map>
#include <string>
#include "Runtime/Shaders/IntShader.h"
#include "Tests/Shaders/PassTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Subshaders here are built from passes that carry little more than a LightMode tag, and the
// shader is then asked which one it would draw with. The helpers build on each other: NewSubShader
// calls NewPassWithLightMode for each mode, and NewUnsupportedPass adds a broken fragment program
// to such a pass. Selection results are read after UpdateActiveSubShaders, ResolveDependencies or
// a change of the LOD limit, because tags and passes edited later count from the next update. This
// map plays the shader registry: tests put addresses of their own local shaders in it and
// FindShader reads them back. The map and the global LOD limit are static, so the fixture's
// destructor resets both.
std::map<std::string, Prismel::IntShader*> s_Shaders;

// Handed to AddFallbackSubShaders and ResolveDependencies as their lookup callback. A name that
// was not registered gives null, which is what leads to the "not found" messages. The comparison
// is exact, case included.
Prismel::IntShader* FindShader(const char* name)
{
    auto it = s_Shaders.find(name);
    return it != s_Shaders.end() ? it->second : nullptr;
}

class IntShaderTest : public PassTest
{
protected:
    // The map may still hold addresses of shaders local to the test body, which are gone by the
    // time a fixture is destroyed, so the entries are dropped without being followed. INT_MAX
    // lifts the global limit again for the next test.
    ~IntShaderTest() override
    {
        s_Shaders.clear();
        Prismel::IntShader::SetGlobalMaximumLOD(INT_MAX);
    }
    // A subshader whose passes carry the given light modes (null: no tag); the subshader owns them.
    Prismel::SubShader* NewSubShader(std::vector<const char*> lightModes, int lod = 0)
    {
        // Ownership passes to the shader at AddSubShader. A test that validates a subshader
        // without adding it has to free it with VORNA_DELETE and the same memory label.
        Prismel::SubShader* sub = VORNA_NEW(Prismel::SubShader, kMemShader)();
        sub->SetLOD(lod);
        // Passes are added in list order, so GetPass(i) is the pass made from lightModes[i]; tests
        // below rely on that index.
        for (const char* mode : lightModes)
            sub->AddPass(Adopt(NewPassWithLightMode(mode)));
        return sub;
    }
    Prismel::Pass* NewPassWithLightMode(const char* mode)
    {
        Prismel::Pass* pass = NewPass();
        // Null leaves the pass without a LightMode tag at all, a case the render path table checks
        // separately from "Always".
        if (mode)
            SetTag(*pass, "LightMode", mode);
        return pass;
    }
    // Name and value are both stored as tag ids. Setting a name again replaces its value, as the
    // queue test does with "Queue".
    static void SetSubShaderTag(Prismel::SubShader& sub, const char* name, const char* value)
    {
        sub.GetTags()[Prismel::TagNameToID(name)] = Prismel::TagNameToID(value);
    }
    // A pass whose fragment program could not be compiled for the device.
    Prismel::Pass* NewUnsupportedPass(const char* mode)
    {
        Prismel::Pass* pass = NewPassWithLightMode(mode);
        // One variant with an empty keyword list; the false is what makes it unsupported.
        Prismel::ProgramVariants* variants = MakeVariants({ {} }, false);
        pass->SetProgram(kShaderFragment, variants);
        // Drops the reference held by this function, leaving the pass's own to keep the variants
        // alive.
        variants->Release();
        return pass;
    }
    Prismel::IntShader shader;
};
}

TEST_F(IntShaderTest, LODLimitPicksTheFirstSubShaderWithinIt)
{
    shader.AddSubShader(NewSubShader({ "Always" }, 600));
    shader.AddSubShader(NewSubShader({ "Always" }, 300));
    shader.AddSubShader(NewSubShader({ "Always" }, 100));
    // 600 and 300 exceed 250, so the first subshader that fits is the third, index 2. No explicit
    // update is needed after a limit changes.
    shader.SetMaximumLOD(250);
    EXPECT_EQ(2, shader.GetFirstSupportedSubShaderIndex());
    EXPECT_EQ(2, shader.GetActiveSubShaderIndex(0));
    // The global limit serves shaders whose own is -1.
    Prismel::IntShader::SetGlobalMaximumLOD(400);
    // With -1 the global 400 applies: 600 is still out, 300 fits, so the answer moves to index 1.
    shader.SetMaximumLOD(-1);
    EXPECT_EQ(1, shader.GetFirstSupportedSubShaderIndex());
    // Nothing within the limit: the first supported index falls back to 0, nothing is active.
    shader.SetMaximumLOD(50);
    EXPECT_EQ(0, shader.GetFirstSupportedSubShaderIndex());
    EXPECT_EQ(-1, shader.GetActiveSubShaderIndex(0));
}

TEST_F(IntShaderTest, RenderPathsAndActiveSubShaders)
{
    struct Case
    {
        // One inner list per subshader, holding the light modes of its passes.
        std::vector<std::vector<const char*> > subShaders;
        // Bit mask of the render paths that subshader 0 serves, bit n for path n: 5 is 1 + 4, so
        // paths 0 and 2, and 8 is path 3 alone.
        UInt32 firstPaths;
        // Expected subshader index for paths 0 to 3, or -1 where none serves the path.
        int active[4];
    } cases[] = {
        // An "ALWAYS"-only shader serves vertex-lit and forward.
        { { { "Always" } }, 5, { 0, -1, 0, -1 } },
        // No tag and no lighting is "ALWAYS" too.
        { { { nullptr } }, 5, { 0, -1, 0, -1 } },
        // Vertex-lit in 0, forward in 1: forward would be worse than what path 0 uses.
        { { { "Vertex" }, { "ForwardBase", "ForwardAdd" } }, 1, { 0, -1, -1, -1 } },
        // Forward in 0, vertex-lit in 1: path 0 takes 1, path 2 keeps 0.
        { { { "ForwardBase" }, { "Vertex" } }, 4, { 1, -1, 0, -1 } },
        // Lightmapped vertex-lit (path 1) is exempt from the rule.
        { { { "Vertex" }, { "VertexLM" } }, 1, { 0, 1, -1, -1 } },
        { { { "PrePassBase", "PrePassFinal", "ShadowCaster" } }, 8, { -1, -1, -1, 0 } },
    };
    for (const Case& c : cases)
    {
        // A fresh shader for each row, since subshaders added to the fixture's one would pile up
        // and shift the indices.
        Prismel::IntShader local;
        for (const std::vector<const char*>& modes : c.subShaders)
            local.AddSubShader(NewSubShader(modes));
        local.UpdateActiveSubShaders();
        EXPECT_EQ(c.firstPaths, local.GetSubShader(0).GetRenderPaths());
        for (int path = 0; path < 4; ++path)
            EXPECT_EQ(c.active[path], local.GetActiveSubShaderIndex(path)) << "path " << path;
    }
}

TEST_F(IntShaderTest, ForwardAddAndShadowPassesAreFound)
{
    Prismel::SubShader* sub = NewSubShader({ "ForwardBase", "ShadowCaster", "ShadowCollector" });
    Prismel::Pass* add = NewPassWithLightMode("ForwardAdd");
    AttachVariants(*add, kShaderVertex, { { "SHADOWS_DEPTH" } });
    // The list above filled indices 0 to 2, so this pass becomes index 3, the one
    // FindPassWithLightMode has to return.
    sub->AddPass(Adopt(add));
    // The tag overrules the passes: a shadow caster is present and found, yet CastsShadows answers
    // false.
    SetSubShaderTag(*sub, "ForceNoShadowCasting", "True");
    shader.AddSubShader(sub);
    shader.UpdateActiveSubShaders();
    EXPECT_TRUE(sub->HasForwardAddPass());
    EXPECT_TRUE(sub->HasForwardAddShadows());
    EXPECT_EQ(sub->GetPass(1), sub->GetShadowCasterPass());
    EXPECT_EQ(sub->GetPass(2), sub->GetShadowCollectorPass());
    EXPECT_EQ(sub->GetPass(3), sub->FindPassWithLightMode(Prismel::kLightModeForwardAdd));
    EXPECT_FALSE(sub->CastsShadows());
}

TEST_F(IntShaderTest, QueueNamesWithOffsets)
{
    // The result is the queue's base plus the offset: "Geometry-10" is 2000 - 10 = 1990. Case is
    // ignored, a space may stand before the sign but not after it, and text behind the digits is
    // skipped, so "Transparent+2abc" is 3002. A name that merely starts like a known one, as
    // "Overlayish" does, is refused.
    struct Case { const char* text; bool parsed; int queue; } cases[] = {
        { "Overlay+5", true, 4005 }, { "Transparent+1", true, 3001 }, { "Geometry-10", true, 1990 },
        { "geometry", true, 2000 }, { "ALPHATEST", true, 2450 }, { "Background +7", true, 1007 }, { "Background+ 7", false, 0 },
        { "Transparent+2abc", true, 3002 }, { "Late", false, 0 }, { "Overlayish", false, 0 }, { "", false, 0 },
    };
    for (const Case& c : cases)
    {
        // Starts at -1 to show that a refused text leaves the output untouched instead of writing
        // 0.
        int queue = -1;
        EXPECT_EQ(c.parsed, Prismel::ParseRenderQueue(c.text, queue)) << c.text;
        EXPECT_EQ(c.parsed ? c.queue : -1, queue) << c.text;
    }

    Prismel::SubShader* sub = NewSubShader({ "Always" });
    // An unknown queue name is reported during the update, and the shader then uses 2000, the same
    // value as "Geometry".
    SetSubShaderTag(*sub, "Queue", "Late");
    SetSubShaderTag(*sub, "IgnoreProjector", "true");
    shader.AddSubShader(sub);
    LogCapture log;
    shader.UpdateActiveSubShaders();
    EXPECT_TRUE(log.Contains("Undefined Queue: 'Late'")) << log.Text();
    EXPECT_EQ(2000, shader.GetRenderQueue());
    EXPECT_TRUE(shader.GetIgnoreProjector());
    SetSubShaderTag(*sub, "Queue", "Transparent+1");
    // The queue is worked out during the update, so the rewritten tag shows up as 3000 + 1 after
    // this call.
    shader.UpdateActiveSubShaders();
    EXPECT_EQ(3001, shader.GetRenderQueue());
}

TEST_F(IntShaderTest, UnsupportedShadowCasterStaysListedButIsNotCounted)
{
    Prismel::SubShader* sub = NewSubShader({ "Always" });
    sub->AddPass(Adopt(NewUnsupportedPass("ShadowCaster")));
    // The subshader stays valid because its "Always" pass works. The broken caster remains in the
    // list of 2 but is left out of the count of 1.
    EXPECT_TRUE(sub->Validate(nullptr));
    EXPECT_EQ(2, sub->GetListedPassCount());
    EXPECT_EQ(1, sub->GetPassCount());
    EXPECT_FALSE(sub->IsShadowPassesOnly());
    VORNA_DELETE(sub, kMemShader);
}

TEST_F(IntShaderTest, ValidationWithFixedFunction)
{
    // Any other unsupported pass makes the subshader invalid, except a "VertexLMRGBM" one,
    // which is removed.
    Prismel::SubShader* rgbm = NewSubShader({ "Vertex" });
    rgbm->AddPass(Adopt(NewUnsupportedPass("VertexLMRGBM")));
    // Unlike the broken shadow caster, this pass leaves the list as well, so both counts are 1.
    EXPECT_TRUE(rgbm->Validate(nullptr));
    EXPECT_EQ(1, rgbm->GetListedPassCount());
    EXPECT_EQ(1, rgbm->GetPassCount());
    VORNA_DELETE(rgbm, kMemShader);

    Prismel::SubShader* broken = NewSubShader({ "Vertex" });
    broken->AddPass(Adopt(NewUnsupportedPass("ForwardBase")));
    // The working "Vertex" pass does not save the subshader: one broken "ForwardBase" pass is
    // enough to fail it.
    EXPECT_FALSE(broken->Validate(nullptr));
    VORNA_DELETE(broken, kMemShader);
}

TEST_F(IntShaderTest, ValidationWithoutFixedFunction)
{
    // From here on a pass without programs is unsupported, which covers those NewSubShader makes.
    gGraphicsCaps.hasFixedFunction = false;
    // Only pass unsupported (and not a shadow pass): invalid, dropped by the shader.
    shader.AddSubShader(NewSubShader({ "Always" }));
    // Unsupported "ALWAYS" and a programmed caster: only the caster is left, shadow passes only.
    Prismel::SubShader* casterOnly = NewSubShader({ "Always" });
    Prismel::Pass* caster = NewPassWithLightMode("ShadowCaster");
    // Both stages get a program, so the caster does not depend on fixed function and survives.
    AttachVariants(*caster, kShaderVertex, { {} });
    AttachVariants(*caster, kShaderFragment, { {} });
    casterOnly->AddPass(Adopt(caster));
    shader.AddSubShader(casterOnly);
    // Validation happens in this call. The first subshader is dropped, so casterOnly moves from
    // index 1 to 0, still the same object, and its caster likewise moves from pass 1 to pass 0.
    shader.ResolveDependencies("PT/Shader", FindShader);
    ASSERT_EQ(1, shader.GetSubShaderCount());
    Prismel::SubShader& kept = shader.GetSubShader(0);
    EXPECT_EQ(&kept, casterOnly);
    EXPECT_EQ(1, kept.GetListedPassCount());
    EXPECT_EQ(caster, kept.GetPass(0));
    EXPECT_TRUE(kept.IsShadowPassesOnly());
}

TEST_F(IntShaderTest, RequiredChannelsAreComputedAfterValidation)
{
    Prismel::SubShader* sub = NewSubShader({ "Vertex" });
    sub->GetPass(0)->SetLighting(true);
    shader.AddSubShader(sub);
    shader.ResolveDependencies("PT/Shader", FindShader);
    // The mask for this lit pass is 1 | 2 = 3, read once ResolveDependencies has validated the
    // subshader.
    EXPECT_EQ((1u << 0) | (1u << 1), sub->GetRequiredChannels());
}

TEST_F(IntShaderTest, FallbackSubShadersShareThePasses)
{
    // Destroyed at the end of the test body, before the fixture's shader. The passes they share
    // survive that because they are reference counted.
    Prismel::IntShader fallback;
    fallback.AddSubShader(NewSubShader({ "Vertex" }, 100));
    SetSubShaderTag(fallback.GetSubShader(0), "RenderType", "Opaque");
    s_Shaders["PT/Fallback"] = &fallback;

    shader.AddSubShader(NewSubShader({ "ForwardBase" }, 300));
    shader.GetFallbackName() = "PT/Fallback";
    LogCapture log;
    shader.AddFallbackSubShaders("PT/Shader", FindShader);
    EXPECT_EQ("", log.Text());
    ASSERT_EQ(2, shader.GetSubShaderCount());
    Prismel::SubShader& copy = shader.GetSubShader(1);
    EXPECT_EQ(fallback.GetSubShader(0).GetPass(0), copy.GetPass(0));
    // One reference from each of the two subshaders.
    EXPECT_EQ(2, copy.GetPass(0)->GetRefCount());
    EXPECT_EQ(100, copy.GetLOD());
    EXPECT_EQ(0u, copy.GetRenderPaths());  // recomputed on the next update
    shader.UpdateActiveSubShaders();
    EXPECT_EQ(1u, copy.GetRenderPaths());
    // Subshader 0 has just a forward pass and cannot serve path 0, so the vertex-lit copy at index
    // 1 takes it.
    EXPECT_EQ(1, shader.GetActiveSubShaderIndex(0));

    // Tags: the first subshader that has one, or the first supported one only.
    const int renderType = Prismel::TagNameToID("RenderType");
    // The search passes over subshader 0, which lacks the tag, and finds it on the copy. "opaque"
    // matches the stored "Opaque" because tag ids ignore case.
    EXPECT_EQ(Prismel::TagNameToID("opaque"), shader.GetTag(renderType, false));
    EXPECT_EQ(-1, shader.GetTag(renderType, true));
}

TEST_F(IntShaderTest, MissingFallbackAndDependenciesArePrinted)
{
    Prismel::IntShader present;
    // An empty shader will do, since a dependency just has to be found by name.
    s_Shaders["PT/Present"] = &present;
    shader.AddSubShader(NewSubShader({ "Always" }));
    shader.GetFallbackName() = "PT/Gone";
    shader.AddDependency("BaseMapShader", "PT/Present");
    shader.AddDependency("DetailShader", "PT/Missing");
    LogCapture log;
    // The fallback is looked up before the dependencies, which fixes the order of the two expected
    // messages.
    shader.AddFallbackSubShaders("PT/Shader", FindShader);
    shader.ResolveDependencies("PT/Shader", FindShader);
    EXPECT_EQ("Shader 'PT/Shader': fallback shader 'PT/Gone' not found\n"
              "Shader 'PT/Shader': dependency 'DetailShader' shader 'PT/Missing' not found\n",
              log.Text());
    EXPECT_EQ(1, shader.GetSubShaderCount());
    EXPECT_STREQ("PT/Present", shader.GetDependencyShaderName("BaseMapShader"));
    // Dependency names, unlike tag names, are matched with their case.
    EXPECT_EQ(nullptr, shader.GetDependencyShaderName("basemapshader"));
}
