/*
 * Exercises a sheet of shader property values: floats, vectors, matrices, buffers and texture
 * environments keyed by property name. Cases write through the sheet's setters, then read either
 * from the sheet itself or through the free Prismel lookups, which can go on to the fixture's
 * global sheet, the current device's built-in rows or a constant. Binding a texture also feeds
 * companion vectors named with _TexelSize and _ST, so many checks look at those rather than at the
 * texture. The global sheet and the current device are shared state, and the case that swaps
 * devices finishes with the fixture's own device current again.
 */
#include <gtest/gtest.h>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Tests/Shaders/ShaderTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

using Prismel::PropertyValueSheet;

namespace
{
typedef ShaderPropertyTest PropertyValueSheetTest;

void ExpectVector(const float* actual, float x, float y, float z, float w, const char* what)
{
    EXPECT_EQ(x, actual[0]) << what;
    EXPECT_EQ(y, actual[1]) << what;
    EXPECT_EQ(z, actual[2]) << what;
    EXPECT_EQ(w, actual[3]) << what;
}
// Uses the free lookup instead of the sheet's own FindVector, so it also finds values held outside
// the sheet and accepts a null sheet.
const float* Lookup(const PropertyValueSheet* sheet, const char* name)
{
    return Prismel::GetVectorProperty(sheet, FastPropertyName(name).index);
}

// Stands in for whatever owns a sheet and counts how often it is told that properties changed.
class DirtyCounter : public Prismel::PropertySheetOwner
{
public:
    void SetPropertiesDirty() override { ++count; }
    int count = 0;
};
}

TEST_F(PropertyValueSheetTest, TextureCompanionsFollowTheBinding)
{
    PropertyValueSheet sheet;
    const FastPropertyName tex("_SheetCompanion");
    // With null bound the companions still read as neutral values: a texel size of all ones, and
    // scale 1,1 with offset 0,0.
    sheet.SetTexture(tex, nullptr);
    ExpectVector(Lookup(&sheet, "_SheetCompanion_TexelSize"), 1, 1, 1, 1, "unbound texel size");
    ExpectVector(Lookup(&sheet, "_SheetCompanion_ST"), 1, 1, 0, 0, "unbound scale-offset");

    FakeTexEnvTexture texture(40, kTexDim2D);
    texture.uvScale[0] = 0.5f;
    // Scale and offset are set before the bind and must survive it. _ST holds the property's scale
    // times the texture's uv scale, then the plain offset: x is 2 * 0.5 = 1, y is 3 * 1 = 3.
    sheet.SetTextureScale(tex, 2.0f, 3.0f);
    sheet.SetTextureOffset(tex, 0.25f, 0.75f);
    sheet.SetTexture(tex, &texture);
    ExpectVector(Lookup(&sheet, "_SheetCompanion_TexelSize"), 0.25f, 0.5f, 4, 2, "bound texel size");
    ExpectVector(Lookup(&sheet, "_SheetCompanion_ST"), 1.0f, 3.0f, 0.25f, 0.75f, "scale times uv scale");
    // Index 0 is scale u, so x becomes 4 * 0.5 = 2 and the other three components stay. Rotation
    // shows up only in the environment's transform, not in _ST.
    sheet.SetTextureScaleOrOffset(tex, 0, 4.0f);
    sheet.SetTextureRotation(tex, 45.0f);
    ExpectVector(Lookup(&sheet, "_SheetCompanion_ST"), 2.0f, 3.0f, 0.25f, 0.75f, "after scale u and rotation");
    EXPECT_EQ(45.0f, sheet.GetTexEnv(tex)->GetTransform()[6]);

    // The texture's uv-scale change rewrites the companion through the environment.
    sheet.GetTexEnv(tex)->SetUVScale(1.0f, 0.5f);
    // The property's scale is still 4, 3, so the new products are 4 * 1 = 4 and 3 * 0.5 = 1.5; the
    // offset is not scaled.
    ExpectVector(Lookup(&sheet, "_SheetCompanion_ST"), 4.0f, 1.5f, 0.25f, 0.75f, "new uv scale");

    // Binds by texture ID and explicit sizes, with no texture object. The arguments give width and
    // height before their inverses, while the companion stores the inverses first.
    sheet.SetTextureWithSize(tex, 41, 64, 32, 1.0f / 64, 1.0f / 32, 1, 1);
    EXPECT_EQ(41u, sheet.GetTexEnv(tex)->GetTextureID());
    EXPECT_EQ(kTexDim2D, sheet.GetTexEnv(tex)->GetTextureDimension());
    ExpectVector(Lookup(&sheet, "_SheetCompanion_TexelSize"), 1.0f / 64, 1.0f / 32, 64, 32, "raw texel size");
    // ID 0 means no texture: the sizes passed along are ignored and the texel size returns to all
    // ones.
    sheet.SetTextureWithSize(tex, 0, 64, 32, 1, 1, 1, 1);
    EXPECT_FALSE(sheet.GetTexEnv(tex)->HasTexture());
    ExpectVector(Lookup(&sheet, "_SheetCompanion_TexelSize"), 1, 1, 1, 1, "raw unbound");
}

TEST_F(PropertyValueSheetTest, BuiltInCompanionsAreTheDeviceRows)
{
    PropertyValueSheet sheet;
    FakeTexEnvTexture texture(42, kTexDim2D);
    // The companion name white_TexelSize is a built-in vector, so the bind writes the device's row
    // and leaves no vector entry in the sheet, which is why FindVector gives null below.
    sheet.SetTexture(FastPropertyName("white"), &texture);
    int row = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("white_TexelSize", &row));
    ExpectVector(device.GetBuiltinParamValues().GetVectorParam(row), 0.25f, 0.5f, 4, 2, "built-in row");
    EXPECT_EQ(nullptr, sheet.FindVector(FastPropertyName("white_TexelSize").index));
    // A float lookup of a built-in vector name reads its x.
    EXPECT_EQ(0.25f, Prismel::GetFloatProperty(&sheet, FastPropertyName("white_TexelSize").index));
    int source = -1;
    // Writing the row directly shows that the lookup reads the live device value and not a copy
    // made at bind time. No sheet is passed, and the reported source names the built-in row.
    device.GetBuiltinParamValues().SetVectorParam(row, 7, 8, 9, 10);
    EXPECT_EQ(7.0f, Prismel::GetFloatProperty(nullptr, FastPropertyName("white_TexelSize").index, &source));
    EXPECT_EQ(Prismel::kPropSourceBuiltin, source);
}

TEST_F(PropertyValueSheetTest, GlobalSheetsBuiltInCompanionsFollowTheDeviceThroughReplacementsAndDestruction)
{
    // The global sheet binds a built-in name: its texel size is a row of the current device's.
    const FastPropertyName white("white");
    global.SetTextureWithSize(white, 42, 4, 2, 0.25f, 0.5f, 1, 1);
    int row = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("white_TexelSize", &row));
    ExpectVector(device.GetBuiltinParamValues().GetVectorParam(row), 0.25f, 0.5f, 4, 2, "first device");

    // Replaced twice, each previous device deleted at once: the sheet writes only to the current
    // one (the freed ones are never touched), and a new device's row takes the sheet's texture.
    for (int replacement = 1; replacement <= 2; ++replacement)
    {
        // Taken before the switch, because afterwards GetGfxDevice returns the new device. The old
        // one is deleted only once it is no longer current.
        GfxDevice* const previous = &GetGfxDevice();
        UploadCapturingDevice* next = new UploadCapturingDevice();
        SetGfxDevice(next);
        // The first round replaces the fixture's own device, which this case must not delete. The
        // second round deletes the device made in the first.
        if (previous != &device)
            delete previous;
        // Gives widths 8 and 16, so the expected row differs in each round and a value left from
        // the round before would fail.
        const float size = float(8 * replacement);
        global.SetTextureWithSize(white, 42, int(size), 2, 1.0f / size, 0.5f, 1, 1);
        ExpectVector(next->GetBuiltinParamValues().GetVectorParam(row), 1.0f / size, 0.5f, size, 2, "replacement");
        ExpectVector(Lookup(nullptr, "white_TexelSize"), 1.0f / size, 0.5f, size, 2, "replacement lookup");
    }

    // Destroyed through the registry: the value moves into the sheet, which keeps it without a device.
    GfxDevice* const last = &GetGfxDevice();
    // Allocated with VORNA_NEW under the device label, unlike the plain new above, because
    // DestroyGfxDevice ends its life and not a delete in this case.
    GfxDevice* const owned = VORNA_NEW(UploadCapturingDevice, kMemGfxDevice)();
    SetGfxDevice(owned);
    delete last;
    global.SetTextureWithSize(white, 42, 32, 2, 1.0f / 32, 0.5f, 1, 1);
    DestroyGfxDevice();
    EXPECT_FALSE(IsGfxDevice());
    const int whiteTexelSize = FastPropertyName("white_TexelSize").index;
    // With no device there is no row to hold the value, so the sheet itself must have the entry.
    // The assert also guards the unchecked read that follows.
    ASSERT_NE(nullptr, global.FindVector(whiteTexelSize));
    ExpectVector(global.FindVector(whiteTexelSize), 1.0f / 32, 0.5f, 32, 2, "kept without a device");
    global.SetTextureWithSize(white, 42, 64, 2, 1.0f / 64, 0.5f, 1, 1);
    ExpectVector(global.FindVector(whiteTexelSize), 1.0f / 64, 0.5f, 64, 2, "written without a device");

    // The next device takes the sheet's value, and the sheet writes to it again.
    SetGfxDevice(&device);
    ExpectVector(device.GetBuiltinParamValues().GetVectorParam(row), 1.0f / 64, 0.5f, 64, 2, "back on a device");
    // Once a device holds the value again, the sheet's own entry is gone, so the value has one
    // home at a time.
    EXPECT_EQ(nullptr, global.FindVector(whiteTexelSize));
}

TEST_F(PropertyValueSheetTest, CubeTextureOnA2DPropertyLogsBothMessagesAndStaysBound)
{
    Cubemap* cube = NewTexture<Cubemap>();
    ASSERT_TRUE(cube->InitTexture(4, 4, kTexFormatRGBA32, 0, 6));
    PropertyValueSheet sheet;
    const FastPropertyName tex("_SheetCubeOn2D");
    // The dimension is declared before the bind, so that the cubemap has a 2D property to clash
    // with.
    sheet.GetOrCreateTexEnv(tex).SetPropertyDimension(kTexDim2D);
    {
        LogCapture log;
        sheet.SetTexture(tex, cube);
        EXPECT_TRUE(log.Contains(
            "Error assigning cubemap texture to 2D texture property '_SheetCubeOn2D': Dimensions must match"));
        // Here a colon follows "property" directly, where the first text has the quoted name, so
        // one message cannot satisfy both checks.
        EXPECT_TRUE(log.Contains("Error assigning cubemap texture to 2D texture property: Dimensions must match"));
    }
    EXPECT_EQ(cube->GetTextureID(), sheet.GetTexEnv(tex)->GetTextureID());
    EXPECT_EQ(cube, sheet.GetTexEnv(tex)->GetTexture());
    // Lookups for 2D skip it; any dimension finds it.
    EXPECT_NE(sheet.GetTexEnv(tex), Prismel::GetTexEnvProperty(&sheet, tex.index, kTexDim2D));
    EXPECT_EQ(sheet.GetTexEnv(tex), Prismel::GetTexEnvProperty(&sheet, tex.index, kTexDimAny));
    DestroySingleObject(cube);
}

TEST_F(PropertyValueSheetTest, CopiesOwnTheirEnvironments)
{
    Texture2D* texture = NewTexture<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1));
    const FastPropertyName tex("_SheetCopyTex"), f("_SheetCopyFloat"), c("_SheetCopyColor"), m("_SheetCopyMatrix");
    // Made on the heap because its life is governed by the reference count: it starts at 1, AddRef
    // makes it 2, and the second Release below frees it.
    PropertyValueSheet* source = VORNA_NEW(PropertyValueSheet, kMemShader)();
    DirtyCounter owner;
    source->SetOwner(&owner);
    source->SetTexture(tex, texture);
    source->SetTextureOffset(tex, 0.5f, 0.0f);
    source->SetFloat(f, 3.0f);
    source->DeclareColorProperty(c);
    const float values[4] = { 1, 2, 3, 4 };
    source->SetMatrix(m, 4, values);
    source->SetBuffer(FastPropertyName("_SheetCopyBuffer"), 9);
    source->AddRef();
    EXPECT_EQ(2, source->GetRefCount());
    {
        // Copies the values but not the identity: the copy starts with its own count of 1 and no
        // owner, whatever the source had.
        PropertyValueSheet copy(*source);
        EXPECT_EQ(1, copy.GetRefCount());
        EXPECT_EQ(nullptr, copy.GetOwner());
        EXPECT_EQ(3.0f, copy.GetFloat(f));
        EXPECT_TRUE(copy.IsColorProperty(c));
        EXPECT_EQ(9u, copy.GetBuffer(FastPropertyName("_SheetCopyBuffer")));
        int count = 0;
        EXPECT_EQ(3.0f, copy.GetMatrix(m, &count)[2]);
        EXPECT_EQ(4, count);
        // Each sheet's environment registers itself with the texture, so source and copy make two
        // users.
        EXPECT_EQ(2, texture->GetTexEnvUserCount());
        Prismel::TexEnv* env = copy.GetTexEnv(tex);
        ASSERT_NE(nullptr, env);
        EXPECT_NE(source->GetTexEnv(tex), env);
        EXPECT_EQ(texture, env->GetTexture());
        EXPECT_EQ(&copy, env->GetOwnerSheet());
        // The copied environment must point at the copy's own _ST vector. If it still pointed into
        // the source, it would dangle once the source is freed below.
        EXPECT_EQ(copy.FindVector(FastPropertyName("_SheetCopyTex_ST").index), env->GetScaleOffsetVector());
        ExpectVector(copy.FindVector(FastPropertyName("_SheetCopyTex_ST").index), 1, 1, 0.5f, 0, "copied companion");

        // Only the source's owner hears about the texture's bias change.
        texture->SetMipMapBias(0.25f);
        // One call in total, although the owner was set before all the setters ran: those writes
        // did not notify it.
        EXPECT_EQ(1, owner.count);
        EXPECT_EQ(0.25f, env->GetMipBias());
        source->Release();
        source->Release();  // the last holder frees it; its environment leaves the list
        EXPECT_EQ(1, texture->GetTexEnvUserCount());
        EXPECT_EQ(env, texture->GetTexEnvUser(0));
    }
    // The copy's destructor at the end of the scope removed the last user, so the texture is
    // destroyed with no environment attached.
    EXPECT_EQ(0, texture->GetTexEnvUserCount());
    DestroySingleObject(texture);
}

TEST_F(PropertyValueSheetTest, LerpBlendsFloatsAndVectorsOfTheFirstSheet)
{
    PropertyValueSheet from, to, result;
    const FastPropertyName shared("_LerpShared"), onlyFrom("_LerpOnlyFrom"), onlyTo("_LerpOnlyTo"), v("_LerpVector");
    from.SetFloat(onlyFrom, 2.0f);
    from.SetFloat(shared, 1.0f);
    to.SetFloat(shared, 3.0f);
    to.SetFloat(onlyTo, 5.0f);
    from.SetVectorFromFloats(v, 0, 2, 4, 8);
    to.SetVectorFromFloats(v, 4, 2, 0, 0);
    result.Lerp(from, to, 0.5f);
    // A float missing from the second sheet blends towards 0: 2 at weight 0.5 gives 1. The shared
    // one goes halfway from 1 to 3. A name found only in the second sheet is not added to the
    // result.
    EXPECT_EQ(1.0f, result.GetFloat(onlyFrom));
    EXPECT_EQ(2.0f, result.GetFloat(shared));
    EXPECT_FALSE(result.HasProperty(onlyTo));
    ExpectVector(result.GetVector(v), 2, 2, 2, 4, "vector");
}

TEST_F(PropertyValueSheetTest, EntriesAndDefaults)
{
    PropertyValueSheet sheet;
    const FastPropertyName v("_EntriesVector"), missing("_EntriesMissing");
    // Setting one component of an absent vector creates it with the others at zero; setting
    // another later keeps what is there.
    sheet.SetVectorComponent(v, 2, 5.0f);
    ExpectVector(sheet.GetVector(v), 0, 0, 5, 0, "component");
    sheet.SetVectorComponent(v, 0, 1.0f);
    ExpectVector(sheet.GetVector(v), 1, 0, 5, 0, "second component");
    ExpectVector(sheet.GetVector(missing), 0, 0, 0, 0, "missing");
    EXPECT_EQ(0.0f, sheet.GetFloat(missing));
    EXPECT_EQ(0u, sheet.GetBuffer(missing));
    // Starts at a nonzero value to show that a failed GetMatrix also writes the count, as 0.
    int count = 5;
    EXPECT_EQ(nullptr, sheet.GetMatrix(missing, &count));
    EXPECT_EQ(0, count);
    EXPECT_EQ(nullptr, sheet.GetTexEnv(missing));
    const struct { const char* name; int kind; } kinds[] = {
        { "_HasFloat", 0 }, { "_HasVector", 1 }, { "_HasMatrix", 2 }, { "_HasTexture", 3 }, { "_HasBuffer", 4 },
    };
    const float values[16] = {};
    for (const auto& k : kinds)
    {
        const FastPropertyName name(k.name);
        EXPECT_FALSE(sheet.HasProperty(name)) << k.name;
        switch (k.kind)
        {
        case 0: sheet.SetFloat(name, 1); break;
        // The values are all zero on purpose: HasProperty reports that an entry exists, not what
        // it holds. Likewise an environment without a texture is enough in the next but one case.
        case 1: sheet.SetVector(name, values); break;
        case 2: sheet.SetMatrix(name, 16, values); break;
        case 3: sheet.GetOrCreateTexEnv(name); break;
        default: sheet.SetBuffer(name, 3); break;
        }
        EXPECT_TRUE(sheet.HasProperty(name)) << k.name;
    }
    EXPECT_FALSE(sheet.IsColorProperty(v));
    sheet.DeclareColorProperty(v);
    EXPECT_TRUE(sheet.IsColorProperty(v));
}

TEST_F(PropertyValueSheetTest, LargerMatrixMovesToTheEnd)
{
    PropertyValueSheet sheet;
    const FastPropertyName first("_MatrixFirst"), second("_MatrixSecond");
    const float four[4] = { 1, 2, 3, 4 };
    float sixteen[16];
    for (int i = 0; i < 16; ++i)
        sixteen[i] = 10.0f + i;
    // Two neighbouring entries of four floats, so the first cannot grow to sixteen where it stands
    // without running over the second.
    sheet.SetMatrix(first, 4, four);
    sheet.SetMatrix(second, 4, four);
    int count = 0;
    sheet.SetMatrix(first, 16, sixteen);
    // Both entries are fetched after the growing write, with no write in between, so the pointers
    // belong to the same storage and can be subtracted.
    const float* firstValues = sheet.GetMatrix(first, &count);
    ASSERT_EQ(16, count);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(10.0f + i, firstValues[i]) << i;
    // Moved from start 0 to the end (8), behind the second entry at 4, which keeps its values.
    const float* secondValues = sheet.GetMatrix(second, &count);
    EXPECT_EQ(4, firstValues - secondValues);
    EXPECT_EQ(4, count);
    EXPECT_EQ(3.0f, secondValues[2]);
    // A smaller count overwrites in place.
    sheet.SetMatrix(first, 4, four);
    EXPECT_EQ(4.0f, sheet.GetMatrix(first, &count)[3]);
    // The entry keeps its sixteen slots: the first four now hold 1 to 4, and index 4 still holds
    // the earlier 10 + 4 = 14.
    EXPECT_EQ(16, count);
    EXPECT_EQ(14.0f, sheet.GetMatrix(first, &count)[4]);
}

TEST_F(PropertyValueSheetTest, MatrixLookupNeedsTheWantedCount)
{
    PropertyValueSheet sheet;
    const FastPropertyName m("_MatrixNine");
    float nine[9], sixteen[16];
    for (int i = 0; i < 9; ++i)
        nine[i] = 100.0f + i;
    for (int i = 0; i < 16; ++i)
        sixteen[i] = 200.0f + i;
    sheet.SetMatrix(m, 9, nine);
    int count = 0, source = -1;
    // The sheet has the name, but with nine values, so a request for sixteen passes over it.
    // Nothing else matches yet, and the result is an identity matrix with its count set to 16.
    const float* got = Prismel::GetMatrixProperty(&sheet, m.index, 16, &count, &source);
    EXPECT_EQ(Prismel::kPropSourceNotFound, source);
    EXPECT_EQ(16, count);
    EXPECT_EQ(1.0f, got[0]);
    EXPECT_EQ(0.0f, got[1]);
    EXPECT_EQ(1.0f, got[15]);
    global.SetMatrix(m, 16, sixteen);
    // The global entry has the wanted count and wins, even though the sheet has an entry of the
    // same name.
    got = Prismel::GetMatrixProperty(&sheet, m.index, 16, &count, &source);
    EXPECT_EQ(Prismel::kPropSourceGlobal, source);
    EXPECT_EQ(200.0f, got[0]);
    got = Prismel::GetMatrixProperty(&sheet, m.index, 9, &count, &source);
    EXPECT_EQ(Prismel::kPropSourceSheet, source);
    EXPECT_EQ(9, count);
    EXPECT_EQ(100.0f, got[0]);
    got = Prismel::GetMatrixProperty(&sheet, m.index, 20, &count, &source);
    EXPECT_EQ(Prismel::kPropSourceSheet, source);  // above 16 any entry is taken
    // The count is that of the entry found, not the 20 asked for, so a caller must read no further
    // than this.
    EXPECT_EQ(9, count);
}

TEST_F(PropertyValueSheetTest, BufferLookupSkipsZeroHandles)
{
    PropertyValueSheet sheet;
    const FastPropertyName b("_SheetBufferLookup");
    sheet.SetBuffer(b, 0);
    global.SetBuffer(b, 12);
    int source = -1;
    // A zero handle in the sheet counts as no buffer, so the search goes on to the global sheet. A
    // nonzero one, set below, takes precedence over the global 12.
    EXPECT_EQ(12u, Prismel::GetBufferProperty(&sheet, b.index, &source));
    EXPECT_EQ(Prismel::kPropSourceGlobal, source);
    sheet.SetBuffer(b, 4);
    EXPECT_EQ(4u, Prismel::GetBufferProperty(&sheet, b.index, &source));
    EXPECT_EQ(Prismel::kPropSourceSheet, source);
    // A name index of -1 matches nothing, even with both sheets filled, and yields handle 0 from
    // the constant source.
    EXPECT_EQ(0u, Prismel::GetBufferProperty(&sheet, -1, &source));
    EXPECT_EQ(Prismel::kPropSourceConstant, source);
}
