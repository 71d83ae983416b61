/*
 * Checks how shader parameter names map to built-in slots, how that mapping shows up in property
 * ids, and which values and places the slots start with. Several names may lead to one slot, and
 * the reverse lookup gives a single name for it. Property ids carry the kind of built-in in their
 * top two bits, with the slot index below; other names get plain ids in order of first use. The
 * name lists are process-wide and are built on first lookup, which the last test forces by
 * cleaning them up first.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/GfxDevice/BuiltinShaderParamIndices.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Shaders/FastPropertyName.h"

TEST(BuiltinShaderParams, LookupsAndAliases)
{
    // Each row carries the lookup function for its kind, so one loop covers the five tables. The
    // shadow name without a number is an alias of number 0 at slot 5, and number 3 follows at 5 +
    // 3 = 8.
    struct Case { const char* name; bool (*find)(const char*, int*); int index; } cases[] = {
        { "vorna_World2Shadow0", FindBuiltinMatrixParam, 5 },
        { "_World2Shadow", FindBuiltinMatrixParam, 5 },
        { "vorna_World2Shadow", FindBuiltinMatrixParam, 5 },
        { "vorna_World2Shadow3", FindBuiltinMatrixParam, 8 },
        { "_LightMatrix0", FindBuiltinMatrixParam, 14 },
        { "glstate_light2_position", FindBuiltinVectorParam, 10 },
        { "vorna_LightPosition2", FindBuiltinVectorParam, 10 },
        { "glstate_light3_attenuation", FindBuiltinVectorParam, 27 },
        { "_glesFogParams", FindBuiltinVectorParam, 117 },
        { "white_TexelSize", FindBuiltinVectorParam, 85 },
        { "vorna_RandomRotation16", FindBuiltinTextureParam, 13 },
        { "glstate_matrix_mvp", FindBuiltinInstanceMatrixParam, 0 },
        { "_glesNormalMatrix", FindBuiltinInstanceMatrixParam, 14 },
        { "vorna_Scale", FindBuiltinInstanceVectorParam, 0 },
    };
    for (const Case& c : cases)
    {
        // Starts at -1 so that a lookup which reports success without writing the index is
        // noticed.
        int index = -1;
        EXPECT_TRUE(c.find(c.name, &index)) << c.name;
        EXPECT_EQ(c.index, index) << c.name;
    }
    // A matrix name is unknown to the vector lookup, and the lookup is case-sensitive, as the next
    // line shows.
    EXPECT_FALSE(FindBuiltinVectorParam("_World2Shadow"));
    EXPECT_FALSE(FindBuiltinMatrixParam("_world2shadow"));
    EXPECT_FALSE(FindBuiltinVectorParam("glstate_light4_position")); // aliases stop at light 3
    EXPECT_STREQ("_glesFogParams", GetBuiltinVectorParamName(117));
    EXPECT_EQ(nullptr, GetBuiltinVectorParamName(118));
    EXPECT_STREQ("_LightMatrix0", GetBuiltinMatrixParamName(14));
    EXPECT_STREQ("white", GetBuiltinTextureParamName(0));
    EXPECT_STREQ("glstate_matrix_texture7", GetBuiltinInstanceMatrixParamName(13));
}

TEST(BuiltinShaderParams, EveryNameFindsItsOwnIndex)
{
    // The round trip also catches a name entered twice in a table: both slots would find the same
    // index, and one of them would fail.
    for (int i = 0; i < kShaderVecCount; ++i)
    {
        int index = -1;
        EXPECT_TRUE(FindBuiltinVectorParam(GetBuiltinVectorParamName(i), &index));
        EXPECT_EQ(i, index);
    }
    for (int i = 0; i < kShaderMatCount; ++i)
    {
        int index = -1;
        EXPECT_TRUE(FindBuiltinMatrixParam(GetBuiltinMatrixParamName(i), &index));
        EXPECT_EQ(i, index);
    }
    for (int i = 0; i < kShaderTexEnvCount; ++i)
    {
        int index = -1;
        EXPECT_TRUE(FindBuiltinTextureParam(GetBuiltinTextureParamName(i), &index));
        EXPECT_EQ(i, index);
    }
}

TEST(FastPropertyName, IdsCarryTheBuiltinTag)
{
    EXPECT_STREQ("<noninit>", FastPropertyName().GetName());
    FastPropertyName shadow("vorna_World2Shadow0"), shadow2("_World2Shadow");
    // The top two bits give the kind: 0x80000000 for a matrix, 0x40000000 for a vector and
    // 0xC0000000 for a texture. Slot 5 with the matrix tag gives 0x80000005, which is negative as
    // an int.
    EXPECT_EQ(int(0x80000000u | 5), shadow.index);
    EXPECT_EQ(shadow, shadow2);
    FastPropertyName light("glstate_light2_position");
    EXPECT_EQ(0x40000000 | 10, light.index);
    // The id stores only the slot, so the alias used to create it is lost and the slot's main name
    // comes back.
    EXPECT_STREQ("vorna_LightPosition2", light.GetName());
    FastPropertyName tex("bump");
    EXPECT_EQ(int(0xC0000000u | 7), tex.index);
    EXPECT_STREQ("bump", tex.GetName());

    FastPropertyName a("_TestNameA_unique"), again("_TestNameA_unique"), b("_TestNameB_unique"), lower("_testnamea_unique");
    EXPECT_EQ(a, again);
    EXPECT_GE(a.index, 0);
    EXPECT_LT(a.index, 0x40000000);
    // Ids are handed out in order of first use, so this needs names that nothing else in the
    // process has interned. The repeated name takes no new id, and the lower-case one counts as a
    // different name.
    EXPECT_EQ(a.index + 1, b.index);
    EXPECT_EQ(b.index + 1, lower.index);
    EXPECT_STREQ("_TestNameB_unique", b.GetName());
}

TEST(BuiltinShaderParamValues, InitialValues)
{
    BuiltinShaderParamValues values;
    for (int i = 0; i < 4; ++i)
    {
        const float* p = values.GetVectorParam(kShaderVecLightPosition0 + i);
        EXPECT_EQ(1.0f, p[0]);
        EXPECT_EQ(0.0f, p[1]);
        EXPECT_EQ(0.0f, p[2]);
        EXPECT_EQ(0.0f, p[3]);
    }
    const float zero[4] = {};
    // The slot right after the four light positions must be zero, which shows that the (1, 0, 0,
    // 0) default stops at light 3.
    EXPECT_EQ(0, std::memcmp(zero, values.GetVectorParam(kShaderVecLightPosition0 + 4), sizeof(zero)));
    EXPECT_EQ(0, std::memcmp(zero, values.GetVectorParam(kShaderVecLightColor0), sizeof(zero)));
    EXPECT_EQ(0.0f, values.GetMatrixParam(kShaderMatView)[0]);
    EXPECT_EQ(0u, values.GetTexEnvParam(0).GetTextureID());
}

TEST(BuiltinShaderParamIndices, RecordsPerObjectPlaces)
{
    BuiltinShaderParamIndices indices;
    EXPECT_EQ(-1, indices.mat[kShaderInstanceMatMVP].gpuIndex);
    EXPECT_EQ(0, indices.mat[kShaderInstanceMatMVP].rows);
    EXPECT_EQ(-1, indices.vec[kShaderInstanceVecScale].cbIndex);
    // The place is recorded under the per-object slot: gpuIndex 4, 3 columns, constant buffer 1. A
    // buffer index of -1, as in the calls below, means none.
    EXPECT_TRUE(indices.CheckMatrixParam("glstate_matrix_modelview0", 4, 4, 3, 1));
    EXPECT_EQ(4, indices.mat[kShaderInstanceMatMV].gpuIndex);
    EXPECT_EQ(3, indices.mat[kShaderInstanceMatMV].cols);
    EXPECT_EQ(1, indices.mat[kShaderInstanceMatMV].cbIndex);
    // A built-in name that is not per-object is refused, although FindBuiltinMatrixParam and its
    // vector counterpart serve such names.
    EXPECT_FALSE(indices.CheckMatrixParam("vorna_MatrixV", 0, 4, 4, -1));
    EXPECT_TRUE(indices.CheckVectorParam("vorna_Scale", 9, 4, -1));
    EXPECT_EQ(9, indices.vec[0].gpuIndex);
    EXPECT_FALSE(indices.CheckVectorParam("vorna_Ambient", 0, 4, -1));
}

// A GLSL program's uniforms can be enumerated before any property name was interned: the
// first lookup builds the lists, so "_Object2World" is still recorded as the world matrix.
TEST(BuiltinShaderParamIndices, FirstLookupBeforeAnyPropertyNameFindsTheBuiltins)
{
    CleanupBuiltinShaderParamNames();
    BuiltinShaderParamIndices indices;
    EXPECT_TRUE(indices.CheckMatrixParam("_Object2World", 0, 4, 4, -1));
    EXPECT_EQ(0, indices.mat[kShaderInstanceMatM].gpuIndex);
    int index = -1;
    EXPECT_TRUE(FindBuiltinVectorParam("_glesFogParams", &index));
    EXPECT_EQ(117, index);
    // Names interned after the clean-up must still receive their built-in tag, not a plain id.
    EXPECT_EQ(int(0xC0000000u | 7), FastPropertyName("bump").index);
}
