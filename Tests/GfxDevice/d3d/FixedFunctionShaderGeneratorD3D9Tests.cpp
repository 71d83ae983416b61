// Generated fixed-function vertex programs: the fragments chosen per key, the linked text, the
// register allocator's limits, and every key of a sweep assembled and accepted by the layer.
#include <gtest/gtest.h>
#include <string>
#include "Platform/D3D9/D3DX9Shader.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/FixedFunctionShaderGeneratorD3D9.h"
#include "Tests/GfxDevice/d3d/D3D9TestEnvironment.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Turns fixed-function state keys into vs_2_0 vertex program text and checks what comes out. A key
// goes through BuildFixedFunctionFragments, which fills a fragment list, and LinkFragments then
// turns the list into text and a mask of the constant groups it reads. The helpers run that path
// for the text tests, while the limit test fills its lists by hand to reach sizes and register
// loads of its own choosing. Only the sweep needs a device: it sends keys through the shader
// cache, which has to be released while the device still exists.
FixedFunctionStateD3D9 MakeGeneratorKey(bool lighting, bool vertexColor, int units)
{
    FixedFunctionStateD3D9 key;
    key.SetBit(FixedFunctionStateD3D9::kLightingBit, lighting);
    key.SetBit(FixedFunctionStateD3D9::kVertexColorBit, vertexColor);
    key.SetTexUnitCount(units);
    return key;
}

// A failed link is recorded by EXPECT_TRUE but does not stop the test, so the caller still gets
// whatever text LinkFragments left. The mask is handed out only when the caller passes a pointer.
std::string LinkKey(const FixedFunctionStateD3D9& key, UInt32* constants = nullptr)
{
    FixedFunctionFragmentList list;
    BuildFixedFunctionFragments(key, list);
    std::string text;
    UInt32 mask = 0;
    EXPECT_TRUE(LinkFragments(list, text, mask));
    if (constants != nullptr)
        *constants = mask;
    return text;
}

// The search resumes one character after the last match, not after its end, so overlapping matches
// count too: "aa" is found twice in "aaa".
int CountOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Compares the fragment id alone, so instances of one fragment made for different units or values
// are added together.
int CountFragment(const FixedFunctionFragmentList& list, int fragment)
{
    int count = 0;
    for (int i = 0; i < list.count; ++i)
        count += list.instances[i].fragment == fragment ? 1 : 0;
    return count;
}
}  // namespace

TEST(D3D9FixedFunctionShaders, AnUnlitVertexColourUnitGivesThePartsProgram)
{
    const std::string text = LinkKey(MakeGeneratorKey(false, true, 1));
    // The whole text is compared, so declaration order, register numbers and the blank line
    // between fragments are all fixed here. The texture coordinate takes two steps: the first-UV
    // fragment loads v2 into r0, and the unit's copy fragment reads r0.
    EXPECT_EQ("vs_2_0\n"
              "dcl_position v0\n"
              "dcl_color v1\n"
              "dcl_texcoord0 v2\n"
              "\n"
              "dp4 oPos.x, v0, c0\n"
              "dp4 oPos.y, v0, c1\n"
              "dp4 oPos.z, v0, c2\n"
              "dp4 oPos.w, v0, c3\n"
              "\n"
              "mov oD0, v1\n"
              "\n"
              "mov r0, v2\n"
              "\n"
              "mov oT0, r0\n",
              text);
}

TEST(D3D9FixedFunctionShaders, FragmentsAreSharedAndPulledInOnceWithTheirDependencies)
{
    // Two units on the first UV set: one first-UV instance, two copies.
    {
        FixedFunctionFragmentList list;
        BuildFixedFunctionFragments(MakeGeneratorKey(false, false, 2), list);
        EXPECT_EQ(1, CountFragment(list, kFFFirstUV));
        EXPECT_EQ(2, CountFragment(list, kFFTextureCopy));
        const std::string text = LinkKey(MakeGeneratorKey(false, false, 2));
        // Both outputs read r0, which shows that the second unit reuses the loaded coordinate
        // instead of loading it again.
        EXPECT_NE(std::string::npos, text.find("mov oT0, r0\n"));
        EXPECT_NE(std::string::npos, text.find("mov oT1, r0\n"));
        EXPECT_NE(std::string::npos, text.find("mov oD0, c45.z\n"));  // white without colours
    }
    // A reflection source: eye normal, normal, view vector and eye position once each, before it.
    {
        FixedFunctionStateD3D9 key = MakeGeneratorKey(false, false, 2);
        key.SetTexSource(0, FixedFunctionStateD3D9::kSourceReflection);
        key.SetTexSource(1, FixedFunctionStateD3D9::kSourceReflection);
        // Only unit 1 gets a matrix; unit 0 keeps mode 0, so the two units share the reflection
        // vector but differ in how they write it out.
        key.SetTexMatrixMode(1, 2);
        FixedFunctionFragmentList list;
        BuildFixedFunctionFragments(key, list);
        int position[kFFFragmentCount];
        for (int f = 0; f < kFFFragmentCount; ++f)
            position[f] = -1;
        // A repeated fragment would leave only its last index here, so the order checks below mean
        // something only together with the count of one.
        for (int i = 0; i < list.count; ++i)
            position[list.instances[i].fragment] = i;
        for (int f : {kFFEyeNormal, kFFNormal, kFFViewVector, kFFEyePosition, kFFReflection})
        {
            // The count also catches a missing fragment, whose position of -1 would pass the order
            // check. That check is "less or equal" because the reflection fragment is in the list
            // itself.
            EXPECT_EQ(1, CountFragment(list, f)) << f;
            EXPECT_LE(position[f], position[kFFReflection]) << f;
        }
        // Dependencies have to precede their users: the eye normal is made from the normal, and
        // the view vector from the eye position.
        EXPECT_LT(position[kFFNormal], position[kFFEyeNormal]);
        EXPECT_LT(position[kFFEyePosition], position[kFFViewVector]);
        UInt32 constants = 0;
        const std::string text = LinkKey(key, &constants);
        // The second unit's 3D matrix reads c16-c19.
        EXPECT_NE(std::string::npos, text.find("c16"));
        EXPECT_NE(std::string::npos, text.find("add oT1, c19, r"));
        // Compared for equality, so a lighting or specular group that crept into the mask would
        // fail as well.
        EXPECT_EQ(UInt32(kFFConstMVP | kFFConstModelView | kFFConstNormalMatrix | kFFConstTexMatrices | kFFConstNumbers),
                  constants);  // c45 for the white colour
    }
}

TEST(D3D9FixedFunctionShaders, LightKindsChooseTheirLoopsAndSpecularItsOutput)
{
    FixedFunctionStateD3D9 key = MakeGeneratorKey(true, false, 0);
    key.SetBit(FixedFunctionStateD3D9::kFirstLightKindBit + kLightPoint, true);
    UInt32 constants = 0;
    std::string text = LinkKey(key, &constants);
    EXPECT_NE(std::string::npos, text.find("c48.z\nrep i2\n"));
    // The trailing space keeps the closing "endrep" lines out of the count.
    EXPECT_EQ(1, CountOf(text, "rep "));
    // Without the specular bit, the second colour output, c47 and the specular constant group must
    // all be absent together.
    EXPECT_EQ(0, CountOf(text, "oD1"));
    EXPECT_EQ(0, CountOf(text, "c47"));
    EXPECT_EQ(0u, constants & kFFConstSpecular);
    EXPECT_NE(0u, constants & kFFConstLightOffsets);

    key.SetBit(FixedFunctionStateD3D9::kSpecularBit, true);
    key.SetBit(FixedFunctionStateD3D9::kFirstLightKindBit + kLightSpot, true);
    key.SetBit(FixedFunctionStateD3D9::kFirstLightKindBit + kLightDirectional, true);
    text = LinkKey(key, &constants);
    // One loop for each light kind set in the key: point from before, plus spot and directional.
    EXPECT_EQ(3, CountOf(text, "rep "));
    EXPECT_NE(std::string::npos, text.find("rep i0\n"));
    EXPECT_NE(std::string::npos, text.find("rep i1\n"));
    EXPECT_NE(std::string::npos, text.find("min oD1, "));
    EXPECT_NE(0u, constants & kFFConstSpecular);

    // Colour material picks the diffuse output that reads the vertex colour.
    key.SetBit(FixedFunctionStateD3D9::kVertexColorBit, true);
    key.SetColorMaterial(2);
    // Mode 2 brings c57 in as a middle operand; mode 1 has to add instead and leave c57 out of the
    // program.
    EXPECT_NE(std::string::npos, LinkKey(key).find(", c57, "));
    key.SetColorMaterial(1);
    EXPECT_NE(std::string::npos, LinkKey(key).find("add r"));
    EXPECT_EQ(std::string::npos, LinkKey(key).find("c57"));
}

TEST(D3D9FixedFunctionShaders, AListBeyondTheLibrarysLimitsFailsToLink)
{
    LogCapture log;
    // Both outputs start with non-empty values, so the checks below prove that a failed link
    // clears them and does not merely leave them alone.
    std::string text = "unchanged";
    UInt32 constants = 1;
    // More than 32 instances.
    FixedFunctionFragmentList tooMany;
    AddFragment(tooMany, kFFPosition);
    // One position fragment and 40 copies make 41 requests. Each copy names another unit, so they
    // cannot collapse into one shared instance.
    for (int i = 0; i < 40; ++i)
        AddFragment(tooMany, kFFTextureCopy, "UV0", i);
    EXPECT_TRUE(tooMany.overflow);
    EXPECT_FALSE(LinkFragments(tooMany, text, constants));
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(0u, constants);
    EXPECT_TRUE(log.Contains("more than 32 fragments"));

    // All eleven values of the library kept alive to the end: the sphere map's one temporary
    // still fits twelve registers, the point-light loop's three do not.
    static const char* const kValues[] = {"NORM", "OPOS", "CPOS", "UV0", "UV1", "DIFF", "SPCL", "CNOR", "VIEW", "REFL",
                                          "SPHR"};
    for (bool withLoop : {false, true})
    {
        FixedFunctionFragmentList list;
        // Ten fragments supply the eleven values, the specular lighting start giving both the
        // diffuse and the specular one.
        for (int f : {kFFNormal, kFFObjectPosition, kFFEyePosition, kFFFirstUV, kFFSecondUV, kFFLightingStartSpecular,
                      kFFEyeNormal, kFFViewVector, kFFReflection, kFFSphereMap})
            AddFragment(list, f);
        if (withLoop)
            AddFragment(list, kFFPointLightsSpecular);
        // The copies come last and read every value, so none of the registers can be freed before
        // the loop fragment asks for its own. That makes 11 + 1 = 12 registers without the loop,
        // and 11 + 3 = 14 with it.
        for (int i = 0; i < 11; ++i)
            AddFragment(list, kFFTextureCopy, kValues[i], i);
        // Each pass is judged by its own messages only.
        log.Clear();
        EXPECT_EQ(!withLoop, LinkFragments(list, text, constants)) << withLoop;
        EXPECT_EQ(withLoop, log.Contains("no free register for a temporary")) << withLoop;
        if (!withLoop)
        {
            // r11 is the last of the twelve registers r0 to r11, so its use shows that the passing
            // list fills the file completely.
            EXPECT_NE(std::string::npos, text.find("r11"));
        }
    }
}

TEST(D3D9FixedFunctionShaders, EveryKeyOfTheSweepLinksAssemblesAndIsAccepted)
{
    D3D9TestEnvironment env;
    ASSERT_NE(nullptr, env.CreateDevice());
    IDirect3DDevice9& device = *GetD3D9Device();
    FixedFunctionVertexShadersD3D9 shaders;
    // Counts the keys and also drives the unit count, sources and matrix modes below, so these
    // vary without loops of their own.
    int keys = 0;
    const int sources[] = {0, 1, 2, 3, 4, 5, 6};
    // Light kinds and colour material vary only with lighting on: 1 x 1 x 8 unlit keys and 8 x 3 x
    // 8 lit ones, 200 in all.
    for (int lighting = 0; lighting < 2; ++lighting)
        for (int kinds = 0; kinds < (lighting ? 8 : 1); ++kinds)
            for (int colorMaterial = 0; colorMaterial < (lighting ? 3 : 1); ++colorMaterial)
                for (int flags = 0; flags < 8; ++flags)
                {
                    FixedFunctionStateD3D9 key;
                    key.SetBit(FixedFunctionStateD3D9::kLightingBit, lighting != 0);
                    // Each bit of kinds switches one light type on; 5 (binary 101) sets types 0
                    // and 2.
                    for (int type = 0; type < 3; ++type)
                        key.SetBit(FixedFunctionStateD3D9::kFirstLightKindBit + type, (kinds >> type) & 1);
                    key.SetColorMaterial(colorMaterial);
                    key.SetBit(FixedFunctionStateD3D9::kSpecularBit, (flags & 1) != 0);
                    key.SetBit(FixedFunctionStateD3D9::kNormalizeBit, (flags & 2) != 0);
                    key.SetBit(FixedFunctionStateD3D9::kVertexColorBit, (flags & 4) != 0);
                    // Units 0-8 with every source and matrix mode across them.
                    const int units = (keys % 9);
                    key.SetTexUnitCount(units > 8 ? 8 : units);
                    for (int unit = 0; unit < 8; ++unit)
                    {
                        // All eight units are filled in, even those above the unit count. With
                        // keys at 10, unit 3 gets source 13 % 7 = 6 and matrix mode (1 + 3) % 4 =
                        // 0.
                        key.SetTexSource(unit, sources[(keys + unit) % 7]);
                        key.SetTexMatrixMode(unit, (keys / 7 + unit) % 4);
                    }
                    ++keys;
                    UInt32 constants = 0;
                    SCOPED_TRACE(testing::Message() << "key " << std::hex << key.bits);
                    IDirect3DVertexShader9* shader = shaders.Get(key, device, constants);
                    // Stops at the first rejected key and prints its program text, which the cache
                    // still holds after the failure.
                    ASSERT_NE(nullptr, shader) << shaders.Find(key)->text;
                    EXPECT_NE(0u, constants & kFFConstMVP);
                }
    // One program per key, each built once.
    EXPECT_EQ(size_t(keys), shaders.GetCount());
    // Drops the calls made by the sweep, so the count below covers the next two lookups only.
    env.layer.calls.clear();
    UInt32 constants = 0;
    // This key is not one of the sweep's, which give unit 1 a non-zero source even when no units
    // are counted. The first call therefore has to create a shader, and the second has to find it.
    shaders.Get(MakeGeneratorKey(false, false, 0), device, constants);
    shaders.Get(MakeGeneratorKey(false, false, 0), device, constants);
    EXPECT_EQ(1, env.layer.CountCalls("CreateVertexShader"));
    shaders.Release();
    EXPECT_EQ(0u, shaders.GetCount());
}
