// Shader warm-up over two shaders made from text on the recording device: the printed counts, the
// draws per keyword combination, a refused dummy triangle and the device matrices put back.
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include "External/prismel/Library/ShaderParser.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/DynamicVBO.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// A dynamic buffer that hands out one block, records what it was asked and counts the draws with
// the keywords set at each.
class WarmupVBO : public DynamicVBO
{
public:
    bool refuse = false;
    UInt32 askedChannels = 0, askedVertices = 0, askedIndices = 0, releasedVertices = 99, releasedIndices = 99;
    DynamicVBORenderMode askedMode = kDrawIndexedTriangles;
    std::vector<ShaderKeywordSet> drawnKeywords;
    UInt8 block[256];

    bool GetChunk(UInt32 channels, UInt32 vertices, UInt32 indices, DynamicVBORenderMode mode, void** outVB,
                  void** outIB) override
    {
        askedChannels = channels;
        askedVertices = vertices;
        askedIndices = indices;
        askedMode = mode;
        if (refuse)
            return false;
        std::memset(block, 0xAB, sizeof(block));
        *outVB = block;
        *outIB = nullptr;
        return true;
    }
    void ReleaseChunk(UInt32 vertices, UInt32 indices) override
    {
        releasedVertices = vertices;
        releasedIndices = indices;
    }
    void DrawChunk(const ShaderChannelBindings&) override { drawnKeywords.push_back(GetGlobalShaderKeywordSet()); }
};

// "WarmA": a pass with three vertex and one fragment variants (3), a pass without programs (1),
// a grab pass (0): 4.
const char kShaderA[] =
    "Shader \"WarmA\" { SubShader {"
    " Pass { Name \"SHARED\" Program \"vp\" { SubProgram { Keywords { \"WARM_K1\" } \"a\" }"
    " SubProgram { Keywords { \"WARM_K2\" } \"b\" } SubProgram { \"c\" } }"
    " Program \"fp\" { SubProgram { \"d\" } } }"
    " Pass { } GrabPass { } } }";
// "WarmB": the shared pass seen before (0), two fragment variants (2), and a second subshader's
// pass without programs (1): 3.
const char kShaderB[] =
    "Shader \"WarmB\" { SubShader { UsePass \"WarmA/SHARED\""
    " Pass { Program \"fp\" { SubProgram { Keywords { \"WARM_K3\" } \"e\" } SubProgram { \"f\" } } } }"
    " SubShader { Pass { } } }";

struct WarmupCounts
{
    int shaders = -1, combinations = -1;
};

// The counts of the warm-up line among the printed text, or -1s when there is none.
WarmupCounts ParseWarmupLine(const std::string& text)
{
    WarmupCounts counts;
    const size_t at = text.find("Shader warmup: ");
    if (at == std::string::npos)
        return counts;
    float seconds = 0;
    if (std::sscanf(text.c_str() + at, "Shader warmup: %d shaders %d combinations %fs", &counts.shaders,
                    &counts.combinations, &seconds) != 3)
        return WarmupCounts();
    return counts;
}

class ShaderWarmupTest : public testing::Test
{
protected:
    ShaderWarmupTest() : device(kGfxDeviceKindNull), scope(&device), savedCaps(gGraphicsCaps)
    {
        device.dynamicVBOOverride = &vbo;
        // Fixed function for the passes without programs, render textures for the grab pass.
        gGraphicsCaps.hasFixedFunction = true;
        gGraphicsCaps.hasRenderToTexture = true;
        gGraphicsCaps.npotRT = 2;
    }
    ~ShaderWarmupTest() override
    {
        for (Object* o : objects)
            DestroySingleObject(o);
        gGraphicsCaps = savedCaps;
    }
    Shader* MakeShader(const char* text)
    {
        Material* material = Material::CreateMaterialFromShaderText(text, 0);
        objects.push_back(material);
        objects.push_back(material->GetShader());
        return material->GetShader();
    }
    WarmupCounts Warmup()
    {
        LogCapture log;
        vbo.drawnKeywords.clear();
        WarmupAllShaders();
        return ParseWarmupLine(log.Text());
    }

    RecordingGfxDevice device;
    ScopedGfxDevice scope;
    GraphicsCaps savedCaps;
    WarmupVBO vbo;
    std::vector<Object*> objects;
};
}  // namespace

TEST_F(ShaderWarmupTest, CountsEachNewNormalPassOncePerCombination)
{
    // Shaders other tests left loaded (and the default one materials fall back to) count the same
    // on every call: the fixture adds to them.
    GetDefaultShader();
    const WarmupCounts before = Warmup();
    ASSERT_GE(before.shaders, 0);
    const size_t drawsBefore = vbo.drawnKeywords.size();
    EXPECT_EQ(size_t(before.combinations), drawsBefore);

    // "UsePass" finds "WarmA" through the script mapper.
    ScriptMapper* mapper = CreateObjectFromCode<ScriptMapper>();
    objects.push_back(mapper);
    SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
    InstallReferencedShaderLookup();
    Shader* a = MakeShader(kShaderA);
    mapper->AddShader(a, "WarmA");
    Shader* b = MakeShader(kShaderB);
    SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
    Prismel::SetReferencedShaderLookup(nullptr);
    ASSERT_EQ(3, a->GetShader()->GetSubShader(0).GetListedPassCount());  // the grab pass is listed
    ASSERT_EQ(2, b->GetShader()->GetSubShaderCount());
    ASSERT_EQ(a->GetShader()->GetSubShader(0).GetPass(0), b->GetShader()->GetSubShader(0).GetPass(0));

    GetGlobalShaderKeywordSet().Enable(ShaderKeywords::GetKeywordIndex("WARM_K3"));
    const ShaderKeywordSet keywordsBefore = GetGlobalShaderKeywordSet();
    const WarmupCounts after = Warmup();
    EXPECT_EQ(before.shaders + 2, after.shaders);
    EXPECT_EQ(before.combinations + 7, after.combinations);
    EXPECT_EQ(size_t(after.combinations), vbo.drawnKeywords.size());
    // The global keywords are the caller's again.
    EXPECT_TRUE(keywordsBefore == GetGlobalShaderKeywordSet());
    GetGlobalShaderKeywordSet().Disable(ShaderKeywords::GetKeywordIndex("WARM_K3"));

    // Each of the fixture's variants was drawn under its own keywords.
    int k1 = 0, k2 = 0;
    for (const ShaderKeywordSet& set : vbo.drawnKeywords)
    {
        k1 += set.IsEnabled(ShaderKeywords::GetKeywordIndex("WARM_K1"));
        k2 += set.IsEnabled(ShaderKeywords::GetKeywordIndex("WARM_K2"));
    }
    EXPECT_EQ(1, k1);
    EXPECT_EQ(1, k2);

    // One zeroed triangle of every channel, drawn as a strip.
    EXPECT_EQ(63u, vbo.askedChannels);
    EXPECT_EQ(3u, vbo.askedVertices);
    EXPECT_EQ(0u, vbo.askedIndices);
    EXPECT_EQ(kDrawTriangleStrip, vbo.askedMode);
    EXPECT_EQ(3u, vbo.releasedVertices);
    EXPECT_EQ(0u, vbo.releasedIndices);
    for (int i = 0; i < 180; ++i)
        ASSERT_EQ(0, vbo.block[i]) << "byte " << i;
    EXPECT_EQ(0xAB, vbo.block[180]);
}

TEST_F(ShaderWarmupTest, RefusedTriangleDoesNothingAndMatricesComeBack)
{
    MakeShader(kShaderA);
    Matrix4x4f view, world, projection;
    view.SetTranslate(Vector3f(1, 2, 3));
    world.SetScale(Vector3f(2, 2, 2));
    projection.SetPerspective(60.0f, 1.0f, 0.3f, 1000.0f);
    device.SetViewMatrix(view.GetPtr());
    device.SetWorldMatrix(world.GetPtr());
    device.SetProjectionMatrix(projection.GetPtr());

    vbo.refuse = true;
    device.ClearCalls();
    const WarmupCounts refused = Warmup();
    EXPECT_EQ(-1, refused.shaders);
    EXPECT_TRUE(vbo.drawnKeywords.empty());
    EXPECT_EQ(size_t(99), size_t(vbo.releasedVertices));
    EXPECT_TRUE(device.calls.empty());

    vbo.refuse = false;
    const WarmupCounts done = Warmup();
    EXPECT_GE(done.shaders, 1);
    EXPECT_FALSE(vbo.drawnKeywords.empty());
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(view.GetPtr()[i], device.GetViewMatrix()[i]) << i;
        EXPECT_EQ(world.GetPtr()[i], device.GetWorldMatrix()[i]) << i;
        EXPECT_EQ(projection.GetPtr()[i], device.GetProjectionMatrix()[i]) << i;
    }
}
