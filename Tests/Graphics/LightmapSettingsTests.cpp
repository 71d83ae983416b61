// Lightmap settings: the append limit, the dual-lightmaps rule, the texture-ID table with
// missing textures, the serialized form in both byte orders with its references, and the
// light-probe group.
#include <vector>
#include "Runtime/Graphics/LightProbeGroup.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Tests/Graphics/TextureTestSupport.h"
#include "Tests/Misc/ObjectTransferTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Fixture alias with nothing of its own: the textures these tests create through NewTexture rely
// on the setup in TextureTest.
typedef TextureTest LightmapSettingsTest;

// Builds an entry from bare instance IDs, so an entry can name objects that do not exist. An ID of
// 0 gives a null reference, which is also what the third slot gets unless the caller passes
// something.
LightmapData Entry(int lightmap, int indirect, int third = 0)
{
    LightmapData data;
    data.m_Lightmap.SetInstanceID(lightmap);
    data.m_IndirectLightmap.SetInstanceID(indirect);
    data.m_ThirdLightmap.SetInstanceID(third);
    return data;
}

// n entries whose direct references are base, base + 2, ... (unresolved IDs: the list is what counts).
std::vector<LightmapData> Entries(int n, int base)
{
    // Steps of 2 keep the IDs even and distinct: Entries(3, 1000) holds 1000, 1002 and 1004.
    std::vector<LightmapData> entries;
    for (int i = 0; i < n; ++i)
        entries.push_back(Entry(base + 2 * i, 0));
    return entries;
}

// Records the IDs a remap asks about, in the order asked. Handing back the same ID means the remap
// leaves the object's references as they were.
class RecordingIDs : public GenerateIDFunctor
{
public:
    std::vector<int> ids;
    int GenerateInstanceID(int oldInstanceID, int) override
    {
        ids.push_back(oldInstanceID);
        return oldInstanceID;
    }
};
}

TEST_F(LightmapSettingsTest, AppendingStopsAtTheLimitOf254)
{
    const char* const kLimit = "Can't append %i lightmaps, since that would exceed the %i lightmaps limit. Appending only "
                               "%i lightmaps. Objects that use lightmaps past that limit won't get proper lightmaps.";
    // allowed is the number the warning must report as still fitting; it is formatted in each case
    // but matters only where logs is true.
    struct Case { int have, append, expectedSize, allowed; bool logs; };
    const Case cases[] = {
        { 250, 10, 254, 4, true }, { 254, 3, 254, 0, true }, { 0, 5, 5, 0, false }, { 200, 54, 254, 0, false },
        { 253, 2, 254, 1, true },
    };
    for (const Case& c : cases)
    {
        // Each case gets a new object and its own log capture, so neither entries nor messages
        // carry over from the case before.
        LightmapSettings* settings = CreateObjectFromCode<LightmapSettings>();
        const std::vector<LightmapData> existing = Entries(c.have, 1000);
        settings->SetLightmaps(existing.data(), existing.size());
        const std::vector<LightmapData> added = Entries(c.append, 5000);
        LogCapture log;
        settings->AppendLightmaps(added.data(), added.size());
        char expected[300];
        // For 250 + 10 the message names 10 requested, the limit of 254 and 4 appended.
        std::snprintf(expected, sizeof(expected), kLimit, c.append, 254, c.allowed);
        EXPECT_EQ(c.logs, log.Contains(expected)) << c.have << " + " << c.append;
        // The exact text above contains the expected counts, so a warning with other counts would
        // slip past it. Cases that fit therefore also check that no form of the warning appears.
        if (!c.logs)
        {
            EXPECT_FALSE(log.Contains("Can't append")) << c.have;
        }
        const LightmapSettings::Lightmaps& list = settings->GetLightmaps();
        // Must stop the test on a mismatch, because the loop below indexes the list up to
        // expectedSize.
        ASSERT_EQ(size_t(c.expectedSize), list.size()) << c.have;
        EXPECT_EQ(c.expectedSize, settings->GetLightmapTextureCount()) << c.have;
        for (int i = 0; i < c.expectedSize; ++i)
        {
            // The old entries stay in front and the new ones are taken from their start. With 250
            // + 10, entry 249 is 1498, entry 250 is 5000 and the last, 253, is 5006. The old IDs
            // end at 1506 at most, so the two ranges cannot be confused.
            const int expectedID = i < c.have ? 1000 + 2 * i : 5000 + 2 * (i - c.have);
            ASSERT_EQ(expectedID, list[size_t(i)].m_Lightmap.GetInstanceID()) << c.have << " entry " << i;
        }
        DestroySingleObject(settings);
    }
}

TEST_F(LightmapSettingsTest, DualLightmapsInForwardOnlyInTheDualMode)
{
    LightmapSettings* settings = CreateObjectFromCode<LightmapSettings>();
    // A new object is already in mode 1, so the false on the next line shows that the flag itself
    // starts off.
    EXPECT_EQ(1, settings->GetLightmapsMode());
    EXPECT_FALSE(settings->UseDualLightmapsInForward());
    // Of the eight combinations only mode 1 with the flag set may answer true; modes 0, 2 and 3
    // mask the flag.
    for (int mode = 0; mode < 4; ++mode)
        for (bool flag : { false, true })
        {
            settings->SetLightmapsMode(mode);
            settings->SetUseDualLightmapsInForwardFlag(flag);
            EXPECT_EQ(mode == 1 && flag, settings->UseDualLightmapsInForward()) << mode << " " << flag;
        }
    DestroySingleObject(settings);
}

TEST_F(LightmapSettingsTest, TextureTableHoldsDeviceIDsAndZeroForWhatDoesNotResolve)
{
    Texture2D* a = NewTexture<Texture2D>();
    Texture2D* b = NewTexture<Texture2D>();
    Texture2D* c = NewTexture<Texture2D>();
    Texture2D* gone = NewTexture<Texture2D>();
    // Read while the texture is alive; after the destroy this ID refers to nothing.
    const int goneID = gone->GetInstanceID();
    DestroySingleObject(gone);
    // A live object of the wrong class: its ID finds an object, yet the table must treat it like a
    // missing texture.
    LightProbeGroup* notATexture = CreateObjectFromCode<LightProbeGroup>();
    // The table uses 0 for an unresolved slot, so the checks below mean something only if real
    // textures have other IDs. a and b must also differ, or a swap of two slots would go
    // unnoticed.
    ASSERT_NE(0u, a->GetTextureID());
    ASSERT_NE(a->GetTextureID(), b->GetTextureID());

    const LightmapData entries[] = {
        Entry(a->GetInstanceID(), b->GetInstanceID()),
        Entry(goneID, c->GetInstanceID(), a->GetInstanceID()),
        Entry(notATexture->GetInstanceID(), 0, b->GetInstanceID()),
    };
    LightmapSettings* settings = CreateObjectFromCode<LightmapSettings>();
    settings->SetLightmaps(entries, 3);
    ASSERT_EQ(3, settings->GetLightmapTextureCount());
    struct Row { GfxTextureId lightmap, indirect, third; };
    // One row per entry above. A slot that fails to resolve becomes 0 by itself: the destroyed
    // texture in row 1 and the wrong class in row 2 leave their neighbours intact.
    const Row expected[] = {
        { a->GetTextureID(), b->GetTextureID(), 0 },
        { 0, c->GetTextureID(), a->GetTextureID() },
        { 0, 0, b->GetTextureID() },
    };
    for (int i = 0; i < 3; ++i)
    {
        const LightmapSettings::TextureIDs ids = settings->GetLightmapTextures(i);
        EXPECT_EQ(expected[i].lightmap, ids.lightmap) << i;
        EXPECT_EQ(expected[i].indirect, ids.indirect) << i;
        EXPECT_EQ(expected[i].third, ids.third) << i;
    }
    // The indices just before and just after the three entries give a zero ID.
    for (int outside : { -1, 3 })
        EXPECT_EQ(0u, settings->GetLightmapTextures(outside).lightmap) << outside;

    // Awake rebuilds the table from the list: a texture destroyed since then leaves 0 behind.
    const GfxTextureId cID = c->GetTextureID();
    // b sits in the indirect slot of entry 0, so only that slot is expected to change among the
    // three checked after the rebuild.
    DestroySingleObject(b);
    settings->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(0u, settings->GetLightmapTextures(0).indirect);
    EXPECT_EQ(cID, settings->GetLightmapTextures(1).indirect);
    EXPECT_EQ(a->GetTextureID(), settings->GetLightmapTextures(0).lightmap);
    DestroySingleObject(settings);
    for (Object* object : std::vector<Object*>{ a, c, notATexture })
        DestroySingleObject(object);
}

TEST_F(LightmapSettingsTest, SerializedFormRoundTripsAndRemapsItsReferences)
{
    LightmapSettings* source = CreateObjectFromCode<LightmapSettings>();
    // The third references are set to 44 and 48 on purpose: they are not serialized, and only
    // non-null values here can show that they get lost on the way.
    const LightmapData entries[] = { Entry(40, 42, 44), Entry(46, 0, 48) };
    source->SetLightmaps(entries, 2);
    source->SetLightProbesReference(PPtr<LightProbesReference>(38));
    source->SetLightmapsMode(2);
    source->SetBakedColorSpace(1);
    source->SetUseDualLightmapsInForwardFlag(true);
    for (bool bigEndian : { false, true })
    {
        // The light-probe reference takes 8 bytes, the array a 4-byte count plus two 8-byte
        // references per entry. Two 4-byte integers and the one-byte flag bring the sum to 53,
        // which padding raises to 56. A third reference per entry would show up as 16 more.
        const ByteArray bytes = WriteObject(*source, bigEndian);
        // 8 + (4 + 2 x 16) + 4 + 4 + 1 padded to 4.
        EXPECT_EQ(56u, bytes.size()) << bigEndian;
        LightmapSettings* loaded = CreateObjectFromCode<LightmapSettings>();
        // The result must equal the size written, so reader and writer agree on the layout,
        // padding included.
        EXPECT_EQ(bytes.size(), ReadObject(*loaded, bytes, bigEndian));
        EXPECT_EQ(38, loaded->GetLightProbesReference().GetInstanceID());
        ASSERT_EQ(2u, loaded->GetLightmaps().size());
        const LightmapData& second = loaded->GetLightmaps()[1];
        EXPECT_EQ(46, second.m_Lightmap.GetInstanceID());
        EXPECT_EQ(0, second.m_IndirectLightmap.GetInstanceID());
        EXPECT_EQ(42, loaded->GetLightmaps()[0].m_IndirectLightmap.GetInstanceID());
        for (const LightmapData& data : loaded->GetLightmaps())
            EXPECT_TRUE(data.m_ThirdLightmap.IsNull()) << bigEndian;
        EXPECT_EQ(2, loaded->GetLightmapsMode());
        EXPECT_EQ(1, loaded->GetBakedColorSpace());
        // Mode 2 hides the flag, so a false here says nothing about whether it was loaded.
        // Switching to mode 1 makes the stored value visible.
        EXPECT_FALSE(loaded->UseDualLightmapsInForward()) << "mode 2";
        loaded->SetLightmapsMode(1);
        EXPECT_TRUE(loaded->UseDualLightmapsInForward()) << "the flag was read";
        DestroySingleObject(loaded);
    }

    TypeTree tree;
    BuildObjectTree(*source, tree);
    // The serialized type name is LightProbes, although the C++ reference is declared with
    // LightProbesReference.
    EXPECT_EQ("PPtr<LightProbes>", FindField(tree, "m_LightProbes").m_Type);
    EXPECT_EQ("vector", FindField(tree, "m_Lightmaps").m_Type);
    EXPECT_EQ("LightmapData", FindField(tree, "m_Lightmaps.Array.data").m_Type);
    // Two children, because the third lightmap is left out of the type tree as well as the data.
    EXPECT_EQ(2u, FindField(tree, "m_Lightmaps.Array.data").m_Children.size());
    EXPECT_EQ("PPtr<Texture2D>", FindField(tree, "m_Lightmaps.Array.data.m_IndirectLightmap").m_Type);
    EXPECT_EQ("bool", FindField(tree, "m_UseDualLightmapsInForward").m_Type);

    RecordingIDs functor;
    RemapPPtrTransfer remap(0, false);
    remap.SetGenerateIDFunctor(&functor);
    source->Transfer(remap);
    // The light probes come first, then the direct and indirect reference of each entry. The null
    // reference of the second entry is still passed on, as 0, while 44 and 48 never appear.
    EXPECT_EQ((std::vector<int>{ 38, 40, 42, 46, 0 }), functor.ids);
    DestroySingleObject(source);
}

TEST_F(LightmapSettingsTest, LightProbesResolveOnlyToTheProbeClass)
{
    LightmapSettings* settings = CreateObjectFromCode<LightmapSettings>();
    EXPECT_EQ(nullptr, settings->GetLightProbes());
    // Produced by class ID and then reset by hand, instead of through the CreateObjectFromCode
    // helper used for the other objects here.
    Object* probes = Object::Produce(CLASS_LightProbes);
    ASSERT_NE(nullptr, probes);
    probes->Reset();
    settings->SetLightProbesReference(PPtr<LightProbesReference>(probes->GetInstanceID()));
    EXPECT_EQ(probes, settings->GetLightProbes());
    LightProbeGroup* group = CreateObjectFromCode<LightProbeGroup>();
    // Any instance ID can be stored in the reference; the class is checked when it is resolved.
    // The group is alive, so the null result comes from its class and not from a missing object.
    settings->SetLightProbesReference(PPtr<LightProbesReference>(group->GetInstanceID()));
    EXPECT_EQ(nullptr, settings->GetLightProbes());
    DestroySingleObject(probes);
    // The group is kept past this point because the checks below still use it.
    DestroySingleObject(settings);

    // The group is a behaviour, enabled by default, that stores its enabled flag alone.
    EXPECT_EQ(220, group->GetClassID());
    EXPECT_TRUE(group->IsDerivedFrom(CLASS_Behaviour));
    EXPECT_TRUE(group->GetEnabled());
    TypeTree tree;
    BuildObjectTree(*group, tree);
    EXPECT_EQ("LightProbeGroup", tree.m_Type);
    // Looking at the last child shows that no field of the group follows the enabled flag.
    EXPECT_EQ("m_Enabled", tree.m_Children.back().m_Name);
    DestroySingleObject(group);
}
