/*
 * Checks texture environments, from the scale, offset, rotation and pivot that build their matrix
 * to the record that is applied to a device stage. The cases set up an environment, let
 * PrepareData resolve its texture and matrix into a TexEnvData, and inspect that record or the
 * device calls it causes. Others follow the look-up from a property sheet to the global sheet to
 * the defaults, and the user lists that link textures to their environments. Cases that need a
 * device, the global sheet or default textures use the shared fixture, which restores the global
 * state.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Tests/Shaders/ShaderTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

using Prismel::TexEnv;
using Prismel::TexEnvData;

namespace
{
// A second suite name is needed because gtest does not allow TEST and TEST_F cases in one suite;
// the plain TexEnv cases need no device.
typedef ShaderPropertyTest TexEnvTest;

// Applies the column-major matrix to (u, v, 0, 1).
void Map(const float* m, float u, float v, float& outU, float& outV)
{
    // With z at 0 the third column drops out, and with w at 1 entries 12 and 13 are added as the
    // translation.
    outU = m[0] * u + m[4] * v + m[12];
    outV = m[1] * u + m[5] * v + m[13];
}
}

TEST(TexEnv, ScaleAndOffsetNearTheIdentityKeepTheFlag)
{
    TexEnv env;
    // A difference this small from 1 is snapped to exactly 1, in the stored number and in the
    // matrix, so that rounding noise does not cost the identity flag. The 1.1 further down is
    // kept.
    env.SetScale(1.0000005f, 1.0f);
    EXPECT_EQ(1.0f, env.GetTransform()[0]);
    EXPECT_EQ(1.0f, env.GetOwnMatrix()[0]);
    EXPECT_TRUE(env.IsIdentityMatrix());
    env.SetOffset(0.0000004f, -0.0000004f);
    EXPECT_EQ(0.0f, env.GetTransform()[2]);
    EXPECT_TRUE(env.IsIdentityMatrix());
    // A pivot alone moves nothing: without scale or rotation, shifting to it and back cancels out.
    env.SetPivot(0.5f, 0.5f);
    EXPECT_TRUE(env.IsIdentityMatrix());
    env.SetRotation(0.0000001f);
    EXPECT_TRUE(env.IsIdentityMatrix());
    env.SetScale(1.1f, 1.0f);
    EXPECT_FLOAT_EQ(1.1f, env.GetTransform()[0]);
    EXPECT_FALSE(env.IsIdentityMatrix());
    // The reset clears the stored numbers as well as the matrix, as entry 4 shows below.
    env.ResetMatrix();
    EXPECT_TRUE(env.IsIdentityMatrix());
    EXPECT_EQ(0.0f, env.GetTransform()[4]);
}

TEST(TexEnv, TransformMatrixRotatesAboutThePivot)
{
    TexEnv env;
    env.SetPivot(0.5f, 0.5f);
    env.SetRotation(90.0f);
    EXPECT_FALSE(env.IsIdentityMatrix());
    float u, v;
    // The point lies (0.5, 0) from the pivot. The turn by 90 degrees takes that to (0, -0.5), so
    // the point lands on (0.5, 0).
    Map(env.GetOwnMatrix(), 1.0f, 0.5f, u, v);
    EXPECT_NEAR(0.5f, u, 1e-6f);
    EXPECT_NEAR(0.0f, v, 1e-6f);

    // Scale 2 about pivot (0.5, 0.5) then offset (0.25, 0): (1, 1) -> (1.5 + 0.25, 1.5).
    TexEnv scaled;
    scaled.SetScale(2.0f, 2.0f);
    scaled.SetPivot(0.5f, 0.5f);
    scaled.SetOffset(0.25f, 0.0f);
    Map(scaled.GetOwnMatrix(), 1.0f, 1.0f, u, v);
    // The offset is added after scaling. If it were scaled too, u would come out as 2.0 and not
    // 1.75.
    EXPECT_FLOAT_EQ(1.75f, u);
    EXPECT_FLOAT_EQ(1.5f, v);
}

TEST(TexEnv, ScaleOrOffsetWritesTheEntriesDirectly)
{
    TexEnv env;
    env.SetScale(2.0f, 2.0f);
    // Index 2 is the u offset and ends up in matrix entry 12; index 0, used below, is the u scale.
    env.SetScaleOrOffset(2, 0.25f);
    const float* m = env.GetOwnMatrix();
    EXPECT_EQ(2.0f, m[0]);
    EXPECT_EQ(0.0f, m[4]);
    EXPECT_EQ(0.0f, m[8]);
    EXPECT_EQ(0.25f, m[12]);
    EXPECT_FALSE(env.IsIdentityMatrix());

    // With a rotation the whole matrix is rebuilt: rotation 180 negates the scaled axes.
    TexEnv rotated;
    rotated.SetRotation(180.0f);
    rotated.SetScaleOrOffset(0, 3.0f);
    // The cosine of 180 degrees is -1, so the u scale of 3 becomes -3 and the untouched v scale of
    // 1 becomes -1.
    EXPECT_NEAR(-3.0f, rotated.GetOwnMatrix()[0], 1e-5f);
    EXPECT_NEAR(-1.0f, rotated.GetOwnMatrix()[5], 1e-5f);
}

TEST_F(TexEnvTest, UVScaleHalvesTheAppliedRows)
{
    FakeTexEnvTexture texture(7, kTexDim2D);
    texture.uvScale[0] = texture.uvScale[1] = 0.5f;
    TexEnv env;
    env.SetTextureInfo(texture.id, kTexDim2D, &texture);
    TexEnvData data;
    env.PrepareData(0, nullptr, data);
    // The texture's uv scale of 0.5 is enough to clear the flag in the record, although the
    // environment's own matrix is still the identity.
    EXPECT_FALSE(data.IsIdentityMatrix());
    EXPECT_EQ(0.5f, data.matrix[0]);
    EXPECT_EQ(0.5f, data.matrix[5]);
    EXPECT_EQ(1.0f, data.matrix[10]);
    EXPECT_EQ(1.0f, data.matrix[15]);
    EXPECT_TRUE(env.IsIdentityMatrix());  // the own matrix is untouched

    env.SetOffset(1.0f, 2.0f);
    env.PrepareData(0, nullptr, data);
    // The uv scale multiplies the whole row, translation included: the offset (1, 2) is applied as
    // (0.5, 1).
    EXPECT_EQ(0.5f, data.matrix[12]);
    EXPECT_EQ(1.0f, data.matrix[13]);
}

TEST_F(TexEnvTest, MatrixPropertyReplacesTheOwnMatrix)
{
    const FastPropertyName texName("_EnvMatrixTex"), matrixName("_EnvMatrixProp");
    float stored[16] = { 2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 4, 5, 0, 1 };
    // The matrix is put in the global sheet and the texture in the local one, so the look-up must
    // go past the local sheet to find it.
    global.SetMatrix(matrixName, 16, stored);
    Prismel::PropertyValueSheet sheet;
    FakeTexEnvTexture texture(9, kTexDim2D);
    sheet.SetTexture(texName, &texture);

    const Prismel::TextureBinding binding = { texName.index, matrixName.index };
    TexEnv* env = Prismel::GetTexEnvForBinding(binding, &sheet);
    // The binding answers with the sheet's own environment and writes the matrix name into it. Any
    // later use of that environment through this sheet sees the name too.
    ASSERT_EQ(sheet.GetTexEnv(texName), env);
    EXPECT_EQ(matrixName.index, env->GetMatrixName());
    TexEnvData data;
    env->PrepareData(3, &sheet, data);
    EXPECT_FALSE(data.IsIdentityMatrix());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(stored[i], data.matrix[i]) << i;

    // A matrix property that is missing everywhere applies the identity, still not flagged as one.
    const Prismel::TextureBinding missing = { texName.index, FastPropertyName("_EnvMatrixMissing").index };
    // The same environment is bound again with another matrix name, which replaces the first; the
    // values stored before must no longer be applied.
    Prismel::GetTexEnvForBinding(missing, &sheet)->PrepareData(3, &sheet, data);
    EXPECT_FALSE(data.IsIdentityMatrix());
    EXPECT_EQ(1.0f, data.matrix[0]);
    EXPECT_EQ(0.0f, data.matrix[12]);
}

TEST_F(TexEnvTest, RecordsOfStagesReachTheDevice)
{
    FakeTexEnvTexture texture(11, kTexDim2D);
    texture.bias = -0.5f;
    TexEnv env;
    env.SetTextureInfo(texture.id, kTexDim2D, &texture);
    env.SetTexGen(kTexGenEyeLinear);
    env.SetScale(2.0f, 2.0f);
    TexEnvData data;
    env.PrepareData(8, nullptr, data);
    EXPECT_EQ(11u, data.textureID);
    EXPECT_EQ(8, data.textureStage);
    EXPECT_EQ(-0.5f, data.mipBias);
    EXPECT_EQ(0x32u, data.flags);

    // The call list is emptied before each apply so that the counts belong to that apply alone.
    device.ClearCalls();
    Prismel::ApplyTexEnvData(8, 8, data);
    EXPECT_EQ(1u, device.CallsNamed("SetTexture").size());
    EXPECT_TRUE(device.CallsNamed("SetTextureTransform").empty());
    device.ClearCalls();
    // The same record is applied one stage lower. Stage 7 gets a texture and a transform, stage 8
    // only the texture, so the limit lies between them.
    Prismel::ApplyTexEnvData(7, 7, data);
    EXPECT_EQ(1u, device.CallsNamed("SetTexture").size());
    EXPECT_EQ(1u, device.CallsNamed("SetTextureTransform").size());
}

TEST_F(TexEnvTest, UnboundPropertiesApplyTheDefaultTextureAs2D)
{
    // 2D and 3D get different ids so that a mix-up would show. The entry for any dimension shares
    // the 2D id, because such a property is applied as 2D.
    SetDefaultTextureIDForDimension(kTexDim2D, 501);
    SetDefaultTextureIDForDimension(kTexDimAny, 501);
    SetDefaultTextureIDForDimension(kTexDim3D, 503);
    const struct { int dimension; GfxTextureId id; int applied; } cases[] = {
        { kTexDim2D, 501, kTexDim2D }, { kTexDimAny, 501, kTexDim2D }, { kTexDim3D, 503, kTexDim3D },
    };
    for (const auto& c : cases)
    {
        TexEnv declared(c.dimension, nullptr, nullptr, kTexGenDisabled);
        TexEnvData data;
        // Without a default name and without a texture, the declared dimension alone decides which
        // default is used.
        declared.PrepareData(0, nullptr, data);
        EXPECT_EQ(c.id, data.textureID) << c.dimension;
        EXPECT_EQ(c.applied, data.GetDimension()) << c.dimension;
        EXPECT_TRUE(data.IsIdentityMatrix());

        // A name bound nowhere ends at the library's default environment of the dimension.
        TexEnv* fallback = Prismel::GetTexEnvProperty(nullptr, FastPropertyName("_EnvNowhere").index, c.dimension);
        fallback->PrepareData(0, nullptr, data);
        EXPECT_EQ(c.id, data.textureID) << c.dimension;
        EXPECT_EQ(c.applied, data.GetDimension()) << c.dimension;
    }
    // Defaults made again (a new device's built-in textures): environments without a texture
    // of their own show the new ones, not the destroyed ones they showed before.
    SetDefaultTextureIDForDimension(kTexDim2D, 601);
    SetDefaultTextureIDForDimension(kTexDimAny, 601);
    SetDefaultTextureIDForDimension(kTexDim3D, 603);
    TexEnvData data;
    Prismel::GetTexEnvProperty(nullptr, FastPropertyName("_EnvNowhere").index, kTexDim2D)->PrepareData(0, nullptr, data);
    EXPECT_EQ(601u, data.textureID);
    Prismel::GetTexEnvProperty(nullptr, FastPropertyName("_EnvNowhere").index, kTexDim3D)->PrepareData(0, nullptr, data);
    EXPECT_EQ(603u, data.textureID);
}

TEST_F(TexEnvTest, DefaultNameShowsTheGlobalOrBuiltInTexture)
{
    FakeTexEnvTexture globalTexture(21, kTexDim2D);
    global.SetTexture(FastPropertyName("_EnvGlobalDefault"), &globalTexture);
    // The name "black" leads to this slot of the device's built-in parameters, as the check for 22
    // below shows.
    device.GetBuiltinParamValues().GetWritableTexEnvParam(1).SetTextureInfo(22, kTexDim2D);

    TexEnv byUserName(kTexDim2D, "_EnvGlobalDefault", nullptr, kTexGenDisabled);
    // Id 0 means that no texture is set, which makes the environment fall back on its default
    // name.
    byUserName.SetTextureInfo(0, kTexDim2D);
    EXPECT_EQ(21u, byUserName.GetTextureID());
    // The id shown is that of the default, yet the environment does not count as having a texture.
    // A nonzero id is therefore no proof that one was assigned.
    EXPECT_FALSE(byUserName.HasTexture());
    TexEnv byBuiltinName(kTexDim2D, "black", nullptr, kTexGenDisabled);
    byBuiltinName.SetTextureInfo(0, kTexDim2D);
    EXPECT_EQ(22u, byBuiltinName.GetTextureID());
    TexEnv none(kTexDim2D, "_EnvNoSuchDefault", nullptr, kTexGenDisabled);
    // A default name that is found neither in the global sheet nor among the built-ins gives id 0.
    none.SetTextureInfo(0, kTexDim2D);
    EXPECT_EQ(0u, none.GetTextureID());
}

TEST_F(TexEnvTest, UserListsFollowBindingCopiesAndDestruction)
{
    Texture2D* first = NewTexture<Texture2D>();
    Texture2D* second = NewTexture<Texture2D>();
    ASSERT_TRUE(first->InitTexture(4, 4, kTexFormatRGBA32, 0, 1));
    ASSERT_TRUE(second->InitTexture(4, 4, kTexFormatRGBA32, 0, 1));
    {
        TexEnv env;
        env.SetTextureInfo(first->GetTextureID(), kTexDim2D, first);
        env.SetTextureInfo(first->GetTextureID(), kTexDim2D, first);  // same texture: listed once
        EXPECT_EQ(1, first->GetTexEnvUserCount());
        {
            // A copy enters itself in the texture's list as a user of its own and leaves it when
            // it is destroyed, so the count goes from 1 to 2 and back.
            TexEnv copy(env);
            EXPECT_EQ(2, first->GetTexEnvUserCount());
            EXPECT_EQ(first, copy.GetTexture());
        }
        EXPECT_EQ(1, first->GetTexEnvUserCount());
        // Binding another texture moves the entry: the old list has to lose it, or the old texture
        // would go on updating this environment.
        env.SetTextureInfo(second->GetTextureID(), kTexDim2D, second);
        EXPECT_EQ(0, first->GetTexEnvUserCount());
        EXPECT_EQ(1, second->GetTexEnvUserCount());
        // Unbinding leaves the list too, so the old texture no longer steers this environment.
        env.SetTextureInfo(0, kTexDimNone);
        EXPECT_EQ(0, second->GetTexEnvUserCount());
        second->SetMipMapBias(1.5f);
        EXPECT_EQ(0.0f, env.GetMipBias());

        env.SetTextureInfo(first->GetTextureID(), kTexDim2D, first);
        // A raw id comes with its u and v scales but without a texture object, so the link to the
        // earlier texture has to go.
        env.SetRawTexture(77, 0.5f, 0.25f);
        EXPECT_EQ(0, first->GetTexEnvUserCount());
        EXPECT_EQ(77u, env.GetTextureID());
        EXPECT_EQ(0.25f, env.GetUVScaleV());
        EXPECT_EQ(nullptr, env.GetScaleOffsetVector());

        // Bound once more so that the texture is destroyed while it still has a user; the
        // environment must not be left with a dangling pointer.
        env.SetTextureInfo(first->GetTextureID(), kTexDim2D, first);
        DestroySingleObject(first);  // the texture unlinks its remaining users
        EXPECT_EQ(nullptr, env.GetTexture());
    }
    DestroySingleObject(second);
}

TEST_F(TexEnvTest, DimensionMismatchIsLoggedAndKept)
{
    Cubemap* cube = NewTexture<Cubemap>();
    ASSERT_TRUE(cube->InitTexture(4, 4, kTexFormatRGBA32, 0, 6));
    TexEnv env(kTexDim2D, nullptr, nullptr, kTexGenDisabled);
    {
        LogCapture log;
        // A mismatch is only reported. The cubemap is bound all the same, and the environment then
        // shows the cube dimension instead of the declared 2D.
        env.SetTextureInfo(cube->GetTextureID(), kTexDimCUBE, cube);
        EXPECT_TRUE(log.Contains("Error assigning cubemap texture to 2D texture property: Dimensions must match"));
    }
    EXPECT_EQ(cube->GetTextureID(), env.GetTextureID());
    EXPECT_EQ(kTexDimCUBE, env.GetTextureDimension());
    // An environment made without a dimension takes any texture without a message.
    TexEnv any;
    LogCapture quiet;
    any.SetTextureInfo(cube->GetTextureID(), kTexDimCUBE, cube);
    EXPECT_TRUE(quiet.Lines().empty());
    DestroySingleObject(cube);
}

TEST_F(TexEnvTest, TextureFromObjectWritesTheBuiltInTexelSize)
{
    FakeTexEnvTexture texture(31, kTexDim2D);
    TexEnv& slot = device.GetBuiltinParamValues().GetWritableTexEnvParam(0);
    int row = -1;
    // The row is found by name, because SetTextureFromObject takes a row number and writes the
    // texel size there as well as to the array.
    ASSERT_TRUE(FindBuiltinVectorParam("white_TexelSize", &row));
    float texel[4];
    slot.SetTextureFromObject(&texture, texel, row);
    EXPECT_EQ(31u, slot.GetTextureID());
    const float* stored = device.GetBuiltinParamValues().GetVectorParam(row);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(texture.texelSize[i], texel[i]);
        EXPECT_EQ(texture.texelSize[i], stored[i]);
    }
    // The slot belongs to the device, which outlives the local texture, so it is emptied before
    // the texture goes out of scope.
    slot.SetTextureInfo(0, kTexDimNone);
}

TEST_F(TexEnvTest, DimensionSupportFollowsTheCapabilities)
{
    const struct { bool has3D, hasCube; int dimension; bool supported; } cases[] = {
        { false, true, kTexDim3D, false }, { true, false, kTexDim3D, true }, { true, false, kTexDimCUBE, false },
        { false, true, kTexDimCUBE, true }, { false, false, kTexDim2D, true }, { false, false, kTexDimAny, true },
    };
    for (const auto& c : cases)
    {
        // Each row sets both capabilities, so 3D and cube are seen to depend on their own flag; 2D
        // and any stay supported with both off.
        gGraphicsCaps.has3DTextures = c.has3D;
        gGraphicsCaps.hasCubeTextures = c.hasCube;
        EXPECT_EQ(c.supported, Prismel::IsTextureDimensionSupported(c.dimension)) << c.dimension;
    }
}

TEST_F(TexEnvTest, DimensionAndTexGenOfABinding)
{
    Prismel::PropertyValueSheet sheet;
    const FastPropertyName local("_EnvInfoLocal"), onlyGlobal("_EnvInfoGlobal");
    sheet.GetOrCreateTexEnv(local).SetTextureInfo(5, kTexDim3D);
    // Asking for the same name again returns the existing environment, so the dimension and the
    // texgen end up on one object.
    sheet.GetOrCreateTexEnv(local).SetTexGen(kTexGenCubeReflect);
    global.GetOrCreateTexEnv(onlyGlobal).SetTextureInfo(6, kTexDimCUBE);
    const struct { int name; int dimension, texGen; } cases[] = {
        { local.index, kTexDim3D, kTexGenCubeReflect }, { onlyGlobal.index, kTexDimCUBE, kTexGenDisabled },
        { FastPropertyName("_EnvInfoNone").index, -1, -1 }, { -1, -1, -1 },
    };
    for (const auto& c : cases)
    {
        // The outputs start at 0 so that the expected -1 must have been written by the call. It
        // stands for a name bound in neither sheet, or for no name at all.
        int dimension = 0, texGen = 0;
        Prismel::GetTexEnvDimensionAndTexGen(Prismel::TextureBinding{ c.name, -1 }, &sheet, dimension, texGen);
        EXPECT_EQ(c.dimension, dimension) << c.name;
        EXPECT_EQ(c.texGen, texGen) << c.name;
    }
}
