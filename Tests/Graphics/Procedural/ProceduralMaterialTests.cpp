// ProceduralMaterial: the serialized form, input access and clamping, animation and clones.
#include <cmath>
#include <cstring>
#include <string>
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Graphics/Procedural/ProceduralTestSupport.h"
#include "Tests/Misc/ObjectTransferTestSupport.h"

namespace
{
// Checks ProceduralMaterial by building materials with MakeMaterial, changing them through setters
// or their input list, and comparing the state that results. The serialization tests write a
// source to bytes and read them into an object from NewReadTarget, either directly or through a
// TypeTree whose fields were renamed. The generation tests watch state shared through System(),
// the request queue and the pending materials, so they clear the queue before a check that must
// not see an earlier request. Tests about the linked handle call Link first. The preset tests work
// on unlinked materials, where a set value reaches its input at once.
class ProceduralMaterialTest : public ProceduralTest
{
protected:
    // Nothing of the source is copied here, so source settings that a test finds in the target
    // came through the read. The object gets its instance ID and its Reset state before any test
    // reads into it.
    ProceduralMaterial* NewReadTarget()
    {
        ProceduralMaterial* target = static_cast<ProceduralMaterial*>(ProceduralMaterial::PRODUCE(kMemBaseObject, kCreateObjectDefault));
        Object::AllocateAndAssignInstanceID(target);
        target->Reset();
        m_Objects.push_back(target);
        return target;
    }
    // The item values 3, 7 and 9 all differ from their indices 0, 1 and 2, so code that confuses
    // an item's value with its position gives a visibly wrong answer. The current value 7 is the
    // item at index 1.
    static SubstanceInput EnumInput()
    {
        SubstanceInput input;
        input.name = "mode";
        input.type = SubstanceInput::kTypeEnum;
        input.internalType = 4;
        for (int value : {3, 7, 9})
        {
            SubstanceEnumItem item;
            item.value = value;
            input.enumValues.push_back(item);
        }
        input.value.scalar[0] = 7;
        return input;
    }
};

TEST_F(ProceduralMaterialTest, RoundTripsInBothByteOrders)
{
    ProceduralMaterial* source = MakeMaterial(2);
    source->SetSize(256, 128);
    source->SetFlags(0x1004);
    source->SetLoadingBehavior(2);
    source->SetAnimationUpdateRate(17);
    // The first and last of the sixteen bytes are set, so a hash that is cut short or shifted does
    // not compare equal at both ends.
    source->GetHash().bytes[0] = 0xAB;
    source->GetHash().bytes[15] = 0x01;
    SubstanceInput& tint = source->GetInputs()[2];
    tint.value.scalar[3] = 0.25f;
    tint.minimum = -1.5f;
    // The flags do not survive unchanged: 0x10 is kept, 0x4 is dropped and 0x8 is added by the
    // read, which is why the copy is compared with 0x10 | 0x8 and not with the source's flags.
    tint.flags = 0x10 | 0x4;
    tint.alteredTexturesUID.insert(100);
    tint.alteredTexturesUID.insert(7);
    // Adding an input can move the list's storage, so all edits through the tint reference come
    // before this line and none may follow it. The enum becomes input 3, after the three that
    // MakeMaterial supplies.
    source->GetInputs().push_back(EnumInput());
    for (bool bigEndian : {false, true})
    {
        ProceduralMaterial* copy = NewReadTarget();
        const ByteArray bytes = WriteObject(*source, bigEndian);
        // Reading must consume exactly as many bytes as were written. This catches a field that
        // only one side handles, even if no check below looks at that field.
        EXPECT_EQ(bytes.size(), ReadObject(*copy, bytes, bigEndian));
        EXPECT_EQ(256, copy->GetWidth());
        EXPECT_EQ(128, copy->GetHeight());
        EXPECT_EQ(0x1004u, copy->GetFlags());
        EXPECT_EQ(2, copy->GetLoadingBehavior());
        EXPECT_EQ(17, copy->GetAnimationUpdateRate());
        EXPECT_EQ(0xAB, copy->GetHash().bytes[0]);
        EXPECT_EQ(0x01, copy->GetHash().bytes[15]);
        EXPECT_EQ(m_Package->GetInstanceID(), copy->GetPackagePPtr().GetInstanceID());
        // ASSERT leaves the test on a wrong count, so the indexing that follows cannot run past
        // the end of the list.
        ASSERT_EQ(2u, copy->GetTextureRefs().size());
        EXPECT_EQ(source->GetTextureRefs()[1].GetInstanceID(), copy->GetTextureRefs()[1].GetInstanceID());
        ASSERT_EQ(4u, copy->GetInputs().size());
        const SubstanceInput& t = copy->GetInputs()[2];
        EXPECT_EQ("tint", t.name);
        EXPECT_EQ(0.25f, t.value.scalar[3]);
        EXPECT_EQ(-1.5f, t.minimum);
        EXPECT_EQ(0x10u | 0x8u, t.flags); // a read input loses "cached" and is sent next time
        EXPECT_EQ(2u, t.alteredTexturesUID.size());
        EXPECT_EQ(12u, t.internalIdentifier);
        const SubstanceInput& e = copy->GetInputs()[3];
        ASSERT_EQ(3u, e.enumValues.size());
        EXPECT_EQ(9, e.enumValues[2].value);
    }
}

// A stored m_LoadingBehavior wins over the flags: 0x1005 with the field gives the field's 2.
// Without it the flags decide, 0x1005 giving 1 and 0x0004 giving 0 although the source was set to
// 2. Bit 0x1 is gone from the flags after the read in both 0x1005 cases.
TEST_F(ProceduralMaterialTest, StoredFlagsGiveTheLoadingBehavior)
{
    struct Case { UInt32 stored; bool withBehaviorField; int storedBehavior; UInt32 flags; int behavior; } cases[] = {
        {0x1005, true, 2, 0x1004, 2},
        {0x1005, false, 2, 0x1004, 1},
        {0x0004, false, 2, 0x0004, 0},
    };
    for (const Case& c : cases)
    {
        ProceduralMaterial* source = MakeMaterial();
        source->SetLoadingBehavior(c.storedBehavior);
        TypeTree tree;
        BuildObjectTree(*source, tree);
        source->SetFlags(c.stored); // the writer stores the field as it is
        // Renaming the field in the tree leaves its bytes and their position alone, so the tree
        // still describes what WriteObject produces. The reader matches by name, finds no
        // m_LoadingBehavior and has to fall back on the flags.
        if (!c.withBehaviorField)
            FindField(tree, "m_LoadingBehavior").m_Name = "m_Unknown";
        const ByteArray bytes = WriteObject(*source);
        ProceduralMaterial* copy = NewReadTarget();
        SafeReadObject(*copy, tree, bytes);
        EXPECT_EQ(c.flags, copy->GetFlags()) << c.stored;
        EXPECT_EQ(c.behavior, copy->GetLoadingBehavior()) << c.stored << " " << c.withBehaviorField;
    }
}

// With tree version 2 a single m_MaximumSize supplies both dimensions. The bytes hold 10 and 77;
// the slot of 10 now carries the old name and the slot of 77 a name that is not read, so width and
// height both become 10. Had the height still come from its own slot, it would be 77.
TEST_F(ProceduralMaterialTest, VersionTwoReadsTheMaximumSize)
{
    ProceduralMaterial* source = MakeMaterial();
    source->SetSize(10, 77);
    TypeTree tree;
    BuildObjectTree(*source, tree);
    // The version has to be set as well as the names, since it is part of what the reader is given
    // to recognise the layout.
    tree.m_Version = 2;
    FindField(tree, "m_Width").m_Name = "m_MaximumSize";
    FindField(tree, "m_Height").m_Name = "m_Unused";
    ProceduralMaterial* copy = NewReadTarget();
    SafeReadObject(*copy, tree, WriteObject(*source));
    EXPECT_EQ(10, copy->GetWidth());
    EXPECT_EQ(10, copy->GetHeight());
}

// The enum accessors work with item indices while the input stores the item's value. Index 2
// therefore selects the item with value 9, and the stored 7 is reported as index 1. An index
// outside 0 to 2 leaves the input alone, and an unknown name reads as -1.
TEST_F(ProceduralMaterialTest, EnumAccess)
{
    ProceduralMaterial* material = MakeMaterial();
    material->GetInputs().push_back(EnumInput());
    EXPECT_EQ(1, material->GetProceduralEnum("mode"));
    material->SetProceduralEnum("mode", 2); // the last item
    EXPECT_EQ(2, material->GetProceduralEnum("mode"));
    material->SetProceduralEnum("mode", 3); // the item count: nothing
    material->SetProceduralEnum("mode", -1);
    EXPECT_EQ(2, material->GetProceduralEnum("mode"));
    EXPECT_EQ(-1, material->GetProceduralEnum("absent"));
    // A value matching no item becomes the first item's.
    SubstanceInputValue stray;
    // 5 lies between the items 3 and 7 and equals neither, so the result is the first item by rule
    // and not a match.
    stray.scalar[0] = 5.0f;
    material->SetInputValue("mode", stray);
    // The float getter returns the stored item value, 3, where the enum getter below returns that
    // item's index, 0.
    EXPECT_EQ(3.0f, material->GetProceduralFloat("mode"));
    EXPECT_EQ(0, material->GetProceduralEnum("mode"));
}

TEST_F(ProceduralMaterialTest, ClampingOfInputValues)
{
    // Integer types add 0.5 and truncate toward zero, and only then apply the limits. For -3.0
    // that is -2.5, then -2, then the minimum -1; clamping first would turn -1 into -0.5 and end
    // at 0. In the 1e30 row the limits are both 0 but unused, as clamping is off. Its expected
    // 2147483647.0f is rounded by the compiler to 2147483648, the same float that the largest int
    // converts to, so the comparison is exact.
    struct Case { int internalType; bool clamp; float minimum, maximum, given, expected; } cases[] = {
        {4, true, -1.0f, 2.0f, 2.5f, 2.0f},
        {4, true, -1.0f, 2.0f, -0.7f, 0.0f},   // -0.2 truncates to 0
        {4, true, -1.0f, 2.0f, -3.0f, -1.0f},
        {4, false, -1.0f, 2.0f, 2.5f, 3.0f},   // rounding only
        {4, true, -3.40282347e38f, 3.40282347e38f, 5.2f, 5.0f}, // the float extremes saturate
        {4, false, 0, 0, 1e30f, 2147483647.0f},
        {0, true, -1.0f, 2.0f, 2.5f, 2.0f},
        {0, true, -1.0f, 2.0f, -0.7f, -0.7f},
        {0, false, -1.0f, 2.0f, 9.5f, 9.5f},
    };
    for (const Case& c : cases)
    {
        SubstanceInput input;
        input.internalType = c.internalType;
        // Without kClamp the minimum and maximum are ignored, yet integer types are still rounded.
        input.flags = c.clamp ? SubstanceInput::kClamp : 0;
        input.minimum = c.minimum;
        input.maximum = c.maximum;
        float scalars[4] = {c.given, 0, 0, 0};
        // The function changes the caller's array in place and needs only the input's type, flags
        // and limits, so no material is created.
        ProceduralMaterial::ClampInputValue(input, scalars);
        EXPECT_EQ(c.expected, scalars[0]) << c.internalType << " " << c.given;
    }
}

// The input's type decides how many components are taken: the 9.0 given as second component of
// "$time" is ignored and the stored 0 stays. The input is also marked kChanged.
TEST_F(ProceduralMaterialTest, SetInputValueMarksTheInputAndKeepsItsComponents)
{
    ProceduralMaterial* material = MakeMaterial();
    SubstanceInputValue value;
    value.scalar[0] = 1.5f;
    value.scalar[1] = 9.0f;
    material->SetInputValue("$time", value);
    SubstanceInput* input = material->FindInput("$time");
    EXPECT_EQ(1.5f, input->value.scalar[0]);
    EXPECT_EQ(0.0f, input->value.scalar[1]); // a float has one component
    EXPECT_NE(0u, input->flags & SubstanceInput::kChanged);
    // Names must match in full; a prefix of an existing name finds nothing and gives null.
    EXPECT_EQ(nullptr, material->FindInput("$tim"));
}

TEST_F(ProceduralMaterialTest, AnimationUpdatesTimeAtItsRate)
{
    ProceduralMaterial* material = MakeMaterial();
    Link(material);
    int updates = 0;
    float last = -1.0f;
    for (int frame = 0; frame <= 1000; ++frame) // one second at 1 ms frames
    {
        material->UpdateAnimation(frame / 1000.0f);
        // A queued request is the sign that this frame triggered an update, as UpdateAnimation
        // itself reports nothing here.
        if (System().FindQueuedRequest(material) != nullptr)
        {
            SubstanceRequest* request = System().FindQueuedRequest(material);
            // The entry is checked before it is read, because operator[] on a map would create a
            // missing one and hide its absence behind a default value.
            ASSERT_EQ(1u, request->inputs.count("$time"));
            last = request->inputs["$time"].scalar[0];
            ++updates;
            // Without emptying the queue, the same request would be found again on the next frame
            // and counted as another update.
            System().ClearGenerationQueue();
        }
    }
    // At 24 updates a second one falls due every 41.67 ms, but frames come only at whole
    // milliseconds, so each update can be slightly late and the total may end one short.
    EXPECT_LE(updates, 24);
    EXPECT_GE(updates, 23);
    material->UpdateAnimation(0.5f); // time went back (a new level): at once
    ASSERT_NE(nullptr, System().FindQueuedRequest(material));
    EXPECT_EQ(0.5f, System().FindQueuedRequest(material)->inputs["$time"].scalar[0]);
    // The last time sent lies near the end of the second, so the updates were spread over the
    // whole run and did not stop early.
    EXPECT_GT(last, 0.9f);
    material->SetAnimationUpdateRate(0);
    // The request from the step back to 0.5 is still queued. It must go before the check that a
    // rate of 0 queues nothing, even after a jump to 5 seconds.
    System().ClearGenerationQueue();
    material->UpdateAnimation(5.0f);
    EXPECT_EQ(nullptr, System().FindQueuedRequest(material));
}

// Of the source's flags the clone keeps 0x1000 and 0x4, loses 0x20 and gains 0x80 and 0x8. Right
// after cloning it still refers to the source's textures; only RebuildTextures gives it separate
// ones.
TEST_F(ProceduralMaterialTest, CloneCopiesTheMaterialAndMarksIt)
{
    ProceduralMaterial* source = MakeMaterial(2);
    source->SetFlags(0x20 | 0x1000 | 0x4);
    source->SetSize(64, 32);
    source->SetLoadingBehavior(0);
    ProceduralMaterial* clone = source->Clone();
    m_Objects.push_back(clone);
    EXPECT_EQ(UInt32(0x1000 | 0x4 | 0x80 | 0x8), clone->GetFlags());
    EXPECT_EQ(64, clone->GetWidth());
    EXPECT_EQ(32, clone->GetHeight());
    EXPECT_EQ(0, clone->GetLoadingBehavior());
    EXPECT_EQ(3u, clone->GetInputs().size());
    EXPECT_EQ(source->GetTextureRefs()[0].GetInstanceID(), clone->GetTextureRefs()[0].GetInstanceID()); // shared until rebuilt
    EXPECT_EQ(source->GetPackagePPtr().GetInstanceID(), clone->GetPackagePPtr().GetInstanceID());
    // Rebuilding gives the clone its own textures and sends it to be linked.
    clone->RebuildTextures();
    EXPECT_EQ(0u, clone->GetFlags() & ProceduralMaterial::kFlagMustClone);
    ASSERT_EQ(2u, clone->GetTexturePtrs().size());
    ProceduralTexture* own = clone->GetTexturePtrs()[0];
    // The textures made by the rebuild are new objects, so they are registered in m_Objects as the
    // clone was.
    m_Objects.push_back(own);
    m_Objects.push_back(clone->GetTexturePtrs()[1]);
    EXPECT_NE(source->GetTexturePtrs()[0], own);
    EXPECT_EQ(clone, own->GetOwner());
    // The clone's texture is a different object with a different owner, but it keeps the source
    // texture's UID and so still stands for the same output.
    EXPECT_EQ(source->GetTexturePtrs()[0]->GetSubstanceTextureUID(), own->GetSubstanceTextureUID());
    EXPECT_NE(0u, clone->GetFlags() & ProceduralMaterial::kFlagRequestedWhilePlaying);
    EXPECT_TRUE(System().IsMaterialPending(clone));
}

// The value read back is not the value set. 0, 1 and 2 read as 1, 2 and 3, while 3 also reads as
// 3, and the values outside that range, 4 and -1, read as 0. Without a linked handle the getter
// gives 4.
TEST_F(ProceduralMaterialTest, CacheSizeSetsTheBudgetLevel)
{
    ProceduralMaterial* material = MakeMaterial();
    EXPECT_EQ(4, material->GetCacheSize()); // no handle
    material->SetCacheSize(1);
    Link(material);
    // Each pair is the size to set, then the size the getter reports.
    const int levels[][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 3}, {4, 0}, {-1, 0}};
    for (const auto& c : levels)
    {
        material->SetCacheSize(c[0]);
        EXPECT_EQ(c[1], material->GetCacheSize()) << c[0];
        // The handle keeps the number exactly as given, even -1; only the getter's answer is
        // translated.
        EXPECT_EQ(c[0], material->GetLinkedHandle()->cacheSize);
    }
}

// A name that matches no input counts as not cached and is no error. ClearCache removes the mark
// from "count" and leaves a request queued for the material.
TEST_F(ProceduralMaterialTest, CachedPropertiesAndClearCache)
{
    ProceduralMaterial* material = MakeMaterial();
    Link(material);
    material->CacheProceduralProperty("count", true);
    EXPECT_TRUE(material->IsProceduralPropertyCached("count"));
    EXPECT_FALSE(material->IsProceduralPropertyCached("tint"));
    EXPECT_FALSE(material->IsProceduralPropertyCached("absent"));
    material->ClearCache();
    EXPECT_FALSE(material->IsProceduralPropertyCached("count"));
    EXPECT_NE(nullptr, System().FindQueuedRequest(material));
}

TEST_F(ProceduralMaterialTest, ReferencesThatFailMakeTheMaterialUnusable)
{
    ProceduralMaterial* noTextures = MakeMaterial(0);
    EXPECT_NE(0u, noTextures->GetFlags() & ProceduralMaterial::kFlagBroken);
    ProceduralMaterial* noPackage = MakeMaterial(1);
    noPackage->SetPackagePPtr(PPtr<SubstanceArchive>(0));
    // MakeMaterial(1) had a package, so the references must be resolved again after it is replaced
    // by the null ID 0 for the flag to reflect the change.
    noPackage->ResolveReferences(false);
    EXPECT_NE(0u, noPackage->GetFlags() & ProceduralMaterial::kFlagBroken);
    ProceduralMaterial* baked = MakeMaterial(1);
    // Loading behavior 3 works without a package, so the same null reference that breaks the
    // previous material does not break this one, and it still takes ownership of its texture. The
    // behavior must be set before ResolveReferences runs.
    baked->SetLoadingBehavior(3);
    baked->SetPackagePPtr(PPtr<SubstanceArchive>(0));
    baked->ResolveReferences(false);
    EXPECT_EQ(0u, baked->GetFlags() & ProceduralMaterial::kFlagBroken);
    EXPECT_EQ(baked, baked->GetTexturePtrs()[0]->GetOwner());
}

TEST_F(ProceduralMaterialTest, ReleasingASharedHandle)
{
    ProceduralMaterial* a = MakeMaterial(1, "A");
    ProceduralMaterial* b = MakeMaterial(1, "B");
    Link(a, b);
    // The pointer is kept separately because releasing clears the one in the material. It may be
    // read only while b still holds its share; after b's release it points to freed memory.
    SubstanceLinkedHandle* linked = a->GetLinkedHandle();
    // Starting from no flags shows that the kSendNext found later was set by the release, which
    // makes the input's value go out again with the next request.
    a->FindInput("count")->flags = 0;
    a->ReleaseLinkedHandle();
    EXPECT_EQ(nullptr, a->GetLinkedHandle());
    EXPECT_EQ(1, linked->referenceCount);
    EXPECT_NE(0u, a->FindInput("count")->flags & SubstanceInput::kSendNext);
    b->ReleaseLinkedHandle(); // the last share frees the handle and its data (leak checks show it)
    EXPECT_EQ(nullptr, b->GetLinkedHandle());
}
}

TEST_F(ProceduralMaterialTest, PresetTextListsEveryInputAndRestoresIt)
{
    ProceduralMaterial* material = MakeMaterial();
    // Inputs are appended with only their first component set; inputs with more components get the
    // rest filled in below.
    auto add = [&](const char* name, int type, UInt32 uid, float value) {
        SubstanceInput input;
        input.name = name;
        input.internalType = type;
        input.internalIdentifier = uid;
        input.value.scalar[0] = value;
        material->GetInputs().push_back(input);
    };
    // "Size" has the same uid, 12, as "tint". Both are written, and both get their own value back,
    // because SetPreset finds inputs by identifier and not by uid.
    add("Size", 0, 12, 0.5f);
    add("$randomseed", 4, 20, 4);
    add("$outputsize", 8, 21, 9);
    add("$normalformat", 4, 22, 1);
    add("pattern", 5, 40, 0);
    material->FindInput("count")->value.scalar[0] = 2.9f; // integers are written truncated
    // All four numbers are exact in binary and fit in six decimals, so writing them as text and
    // reading them back gives identical bits, which the memcmp at the end relies on.
    const float tint[4] = {0.25f, 1, 0, 0.75f};
    std::memcpy(material->FindInput("tint")->value.scalar, tint, sizeof(tint));
    material->FindInput("$outputsize")->value.scalar[1] = 9;

    const std::string preset = material->GetPreset().c_str();
    // Inputs appear in list order, and the type written is the internal type, which also decides
    // the form of the value: 0 gives six decimals, 4 a truncated integer, 3 four floats, 8 two
    // integers and 5 an empty value.
    EXPECT_EQ("<sbspresets formatversion=\"1.0\" count=\"1\">\n"
              " <sbspreset pkgurl=\"\" description=\"\" label=\"\">\n"
              " <presetinput identifier=\"$time\" uid=\"10\" type=\"0\" value=\"0.000000\"/>\n"
              " <presetinput identifier=\"count\" uid=\"11\" type=\"4\" value=\"2\"/>\n"
              " <presetinput identifier=\"tint\" uid=\"12\" type=\"3\" value=\"0.250000,1.000000,0.000000,0.750000\"/>\n"
              " <presetinput identifier=\"Size\" uid=\"12\" type=\"0\" value=\"0.500000\"/>\n"
              " <presetinput identifier=\"$randomseed\" uid=\"20\" type=\"4\" value=\"4\"/>\n"
              " <presetinput identifier=\"$outputsize\" uid=\"21\" type=\"8\" value=\"9,9\"/>\n"
              " <presetinput identifier=\"$normalformat\" uid=\"22\" type=\"4\" value=\"1\"/>\n"
              " <presetinput identifier=\"pattern\" uid=\"40\" type=\"5\" value=\"\"/>\n"
              " </sbspreset>\n"
              "</sbspresets>\n",
              preset);

    // Not linked: the queued values reach the inputs at once.
    material->SetProceduralFloat("$time", 3);
    // Each value set here differs from the exported one, so an input that SetPreset fails to
    // restore, or leaves alone on purpose, can be told apart. "$outputsize" stays at 7 and
    // "$normalformat" at 0, while "$randomseed" does return to 4.
    material->SetProceduralFloat("Size", 0.9f);
    material->SetProceduralFloat("count", 5);
    material->SetProceduralFloat("$randomseed", 8);
    material->SetProceduralFloat("$normalformat", 0);
    const float other[4] = {7, 7, 0, 0};
    material->SetProceduralVector("$outputsize", other);
    const float zero[4] = {0, 0, 0, 0};
    material->SetProceduralVector("tint", zero);
    EXPECT_TRUE(material->SetPreset(preset.c_str()));
    EXPECT_EQ(0.0f, material->GetProceduralFloat("$time"));
    EXPECT_EQ(0.5f, material->GetProceduralFloat("Size"));
    EXPECT_EQ(2.0f, material->GetProceduralFloat("count"));
    EXPECT_EQ(4.0f, material->GetProceduralFloat("$randomseed"));
    EXPECT_EQ(0.0f, material->GetProceduralFloat("$normalformat")); // never read back
    float restored[4];
    material->GetProceduralVector("tint", restored);
    EXPECT_EQ(0, std::memcmp(tint, restored, sizeof(tint)));
    material->GetProceduralVector("$outputsize", restored);
    EXPECT_EQ(7.0f, restored[0]); // never read back
}

// A trailing comma adds no token, but a leading or doubled comma gives an empty one. The name must
// be followed directly by the equals sign, and only its first occurrence in the line is tried: in
// the last case that is the end of "xtype", so the real type attribute is not reached.
TEST_F(ProceduralMaterialTest, PresetAttributesAreCommaSeparatedTokens)
{
    struct Case { const char* line; const char* name; std::vector<std::string> tokens; } cases[] = {
        {" <presetinput value=\"1,2,\"/>", "value", {"1", "2"}},
        {" <presetinput value=\",1,2\"/>", "value", {"", "1", "2"}},
        {" <presetinput value=\"1,,2\"/>", "value", {"1", "", "2"}},
        {" <presetinput value=\"\"/>", "value", {}},
        {" <presetinput value=\"3", "value", {"3"}}, // no closing quote: to the end of the line
        {" <presetinput value =\"3\"/>", "value", {}},
        {" <presetinput value=", "value", {}},
        {" <presetinput identifier=\"xtype\" type=\"0\"/>", "type", {}}, // the first "type" is in the name
    };
    // The vector is shared by all cases, so those expecting no tokens also show that the parser
    // clears what the previous call left.
    std::vector<std::string> tokens;
    for (const Case& c : cases)
    {
        EXPECT_EQ(int(c.tokens.size()), ParsePresetAttribute(c.line, c.name, tokens)) << c.line;
        EXPECT_EQ(c.tokens, tokens) << c.line;
    }
    const std::string text = "a\n\nb";
    size_t cursor = 0;
    // The second and fourth results are both empty, one for a blank line and one for the end of
    // the text. Only the cursor, which ends at size(), tells them apart.
    for (const char* expected : {"a", "", "b", ""})
        EXPECT_EQ(expected, ReadPresetLine(text, cursor));
    EXPECT_EQ(text.size(), cursor);
}

// A line must name a known input, repeat its internal type and supply exactly its number of
// components. For the two-component "offset", "6,2," splits into two tokens and is applied, while
// ",6,2" splits into three and is skipped.
TEST_F(ProceduralMaterialTest, PresetLinesThatDoNotFitAreSkipped)
{
    struct Case { const char* what; const char* text; float size; float count; float offset; };
    const char* kHead = "<sbspresets formatversion=\"1.0\" count=\"1\">\n <sbspreset>\n";
    // The numbers are the expected Size, count and offset. The starting values are 1, 3 and 1, so
    // a row ending in those means that its line changed nothing.
    const Case cases[] = {
        { "fits", " <presetinput identifier=\"Size\" uid=\"1\" type=\"0\" value=\"0.25\"/>\n", 0.25f, 3, 1 },
        { "type differs from the input's", " <presetinput identifier=\"Size\" type=\"4\" value=\"2\"/>\n", 1, 3, 1 },
        { "too many components", " <presetinput identifier=\"Size\" type=\"0\" value=\"0.25,1\"/>\n", 1, 3, 1 },
        { "read as atof reads", " <presetinput identifier=\"Size\" type=\"0\" value=\"0.75x\"/>\n", 0.75f, 3, 1 },
        { "empty value", " <presetinput identifier=\"Size\" type=\"0\" value=\"\"/>\n", 1, 3, 1 },
        { "unknown input", " <presetinput identifier=\"Other\" type=\"0\" value=\"0.25\"/>\n", 1, 3, 1 },
        { "no value attribute", " <presetinput identifier=\"Size\" type=\"0\"/>\n", 1, 3, 1 },
        { "after the preset's end", " </sbspreset>\n <presetinput identifier=\"Size\" type=\"0\" value=\"0.25\"/>\n", 1, 3, 1 },
        { "an output-size input is never set", " <presetinput identifier=\"$outputsize\" type=\"0\" value=\"5\"/>\n", 1, 3, 1 },
        { "integers read as numbers", " <presetinput identifier=\"count\" type=\"4\" value=\"9\"/>\n", 1, 9, 1 },
        { "a trailing comma still gives two", " <presetinput identifier=\"offset\" type=\"1\" value=\"6,2,\"/>\n", 1, 3, 6 },
        { "a leading comma gives three", " <presetinput identifier=\"offset\" type=\"1\" value=\",6,2\"/>\n", 1, 3, 1 },
        { "type found inside the name", " <presetinput identifier=\"xtype\" type=\"0\" value=\"6\"/>\n", 1, 3, 1 },
        { "an image input is never set", " <presetinput identifier=\"pattern\" type=\"5\" value=\"\"/>\n", 1, 3, 1 },
    };
    for (const Case& c : cases)
    {
        ProceduralMaterial* material = MakeMaterial();
        // "$outputsize" gets type 0 here, the same as in its preset line, so the type check cannot
        // be what rejects it; its name is.
        for (const char* name : {"Size", "$outputsize", "offset", "xtype"})
        {
            SubstanceInput input;
            input.name = name;
            input.internalType = std::strcmp(name, "offset") == 0 ? 1 : 0;
            input.value.scalar[0] = 1;
            material->GetInputs().push_back(input);
        }
        SubstanceInput image;
        image.name = "pattern";
        image.type = SubstanceInput::kTypeTexture;
        image.internalType = 5;
        // The ID 77 serves as a marker: the preset line matches the input's name and type, yet the
        // texture reference must stay as it was.
        image.value.texture = PPtr<Texture2D>(77);
        material->GetInputs().push_back(image);
        material->FindInput("count")->value.scalar[0] = 3;
        // The answer is true even when the input line is skipped, since a line that does not fit
        // is not a failure of the preset.
        EXPECT_TRUE(material->SetPreset((std::string(kHead) + c.text + " </sbspreset>\n</sbspresets>\n").c_str())) << c.what;
        EXPECT_EQ(c.size, material->GetProceduralFloat("Size")) << c.what;
        EXPECT_EQ(c.count, material->GetProceduralFloat("count")) << c.what;
        EXPECT_EQ(c.offset, material->GetProceduralFloat("offset")) << c.what;
        EXPECT_EQ(1.0f, material->GetProceduralFloat("$outputsize")) << c.what;
        EXPECT_EQ(1.0f, material->GetProceduralFloat("xtype")) << c.what;
        EXPECT_EQ(77, material->FindInput("pattern")->value.texture.GetInstanceID()) << c.what;
    }
}

// A text that is one line is accepted and regenerates; one without the version changes nothing.
TEST_F(ProceduralMaterialTest, PresetFirstLineDecidesTheAnswer)
{
    // In the accepted one-line text the input shares the first line with the version and is
    // therefore not applied. The third text has the right version only on its second line, which
    // is too late.
    const struct { const char* text; bool answer; } cases[] = {
        {"<sbspresets formatversion=\"1.0\"> <presetinput identifier=\"count\" type=\"4\" value=\"9\"/>", true},
        {"<sbspresets formatversion=\"2.0\">\n <presetinput identifier=\"count\" type=\"4\" value=\"9\"/>\n", false},
        {"<sbspresets>\n<sbspresets formatversion=\"1.0\">\n <presetinput identifier=\"count\" type=\"4\" value=\"9\"/>\n", false},
        {"", false},
    };
    for (const auto& c : cases)
    {
        ProceduralMaterial* material = MakeMaterial();
        EXPECT_EQ(c.answer, material->SetPreset(c.text)) << c.text;
        // count keeps its initial 0 in every case, including the accepted one, so the return value
        // says nothing about whether an input was set.
        EXPECT_EQ(0.0f, material->GetProceduralFloat("count")) << c.text;
        EXPECT_EQ(c.answer, System().IsMaterialPending(material)) << c.text; // regeneration asked for
        // The accepted case leaves its material pending in the shared system, so it is taken out
        // before the next one.
        System().RemoveMaterial(material);
    }
}
