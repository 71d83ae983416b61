// The avatar constant records: the full default Human written for a null one, the Human's stream
// end, short hand streams, agreement of the readers in both byte orders on builder-made avatars,
// skeletons whose node and ID counts differ, and the check of stored indices.
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <string>
#include "Runtime/kinemo/AvatarConstant.h"
#include "Runtime/kinemo/BlockChainArena.h"
#include "Tests/kinemo/KinemoRecordTestSupport.h"
#include "Tools/KinemoBuilders/AvatarBuilder.h"

namespace AvatarConstantTests
{
// The record lives in the caller's allocator, so the arena must outlive its use. The helper
// returns a value, where gtest's ASSERT macros cannot be used; it therefore only notes a failed
// build, and callers check the pointer themselves.
AvatarConstant* BuildHumanoid(KinemoAllocator& allocator, bool hands)
{
    BuiltAvatar built;
    EXPECT_TRUE(BuildHumanoidAvatar(allocator, hands, built));
    return built.constant;
}

// Applied both to the Human that writing put in place and to the one read back, so the two must
// agree on the same defaults.
void ExpectDefaultHuman(const Human& h)
{
    for (int b = 0; b < Human::kBoneCount; ++b)
    {
        EXPECT_EQ(-1, h.m_HumanBoneIndex[b]);
        EXPECT_EQ(-1, h.m_ColliderIndex[b]);
    }
    // The masses are quotients, so they are compared with a tolerance of a few units in the last
    // place; the plain constants below must match exactly.
    EXPECT_FLOAT_EQ(12.0f / 82.5f, h.m_HumanBoneMass[0]);
    EXPECT_FLOAT_EQ(24.0f / 82.5f, h.m_HumanBoneMass[8]);
    EXPECT_EQ(0.0f, h.m_HumanBoneMass[23]);
    EXPECT_EQ(1.0f, h.m_Scale);
    EXPECT_EQ(0.5f, h.m_ForeArmTwist);
    EXPECT_EQ(0.05f, h.m_LegStretch);
    EXPECT_EQ(0.0f, h.m_FeetSpacing);
    EXPECT_FALSE(h.m_HasLeftHand || h.m_HasRightHand);
    EXPECT_EQ(1.0f, h.m_RootX.s.y);
}
}  // namespace AvatarConstantTests

using namespace AvatarConstantTests;

TEST(AvatarConstant, ANullHumanIsWrittenInFullAndCreated)
{
    KinemoBlockArenaAdapter arena(4096);
    AvatarConstant* constant = KinemoNewRecords<AvatarConstant>(&arena, 1);
    EXPECT_EQ(-1, constant->m_RootMotionBoneIndex);
    // Writing changes its source: the null Human is replaced in the constant by a full one taken
    // from the arena, which the next two assertions rely on.
    const ByteArray bytes = KinemoWriteRecord<false>(*constant, arena);
    ASSERT_FALSE(constant->m_Human.IsNull());
    ASSERT_FALSE(constant->m_Human->m_LeftHand.IsNull()) << "the written Human has no absent records";
    ExpectDefaultHuman(*constant->m_Human);

    // The record is read into an arena of its own, so it shares no storage with the one that was
    // written.
    KinemoBlockArenaAdapter other(4096);
    AvatarConstant* back = KinemoNewRecords<AvatarConstant>(&other, 1);
    ASSERT_TRUE(KinemoReadRecord<false>(*back, bytes, other));
    ASSERT_FALSE(back->m_Human.IsNull());
    ExpectDefaultHuman(*back->m_Human);
    // Entry 14 is the last of the hand's 15, so the default has to reach the end of the array.
    EXPECT_EQ(-1, back->m_Human->m_RightHand->m_HandBoneIndex[14]);
    const char* why = nullptr;
    EXPECT_TRUE(IsValidAvatarConstant(*back, &why)) << why;
}

TEST(AvatarConstant, TheHumanEndsWithTwoBoolsAndTwoPaddingBytes)
{
    KinemoBlockArenaAdapter arena(4096);
    AvatarConstant* constant = KinemoNewRecords<AvatarConstant>(&arena, 1);
    Human* human = KinemoNewRecords<Human>(&arena, 1);
    // Only the left flag is set, so that the two neighbouring bools can be told apart in the
    // stream.
    human->m_HasLeftHand = true;
    constant->m_Human.Set(human);
    // One entry with four different bytes makes the array easy to recognise and shows its byte
    // order.
    ASSERT_TRUE(OffsetPtrArray<SInt32>(constant->m_HumanSkeletonIndexCount, constant->m_HumanSkeletonIndexArray, &arena).Resize(1));
    constant->m_HumanSkeletonIndexArray[0] = 0x12345678;
    const ByteArray bytes = KinemoWriteRecord<false>(*constant, arena);
    // From the end: the root-motion xform (48), its index (4), the index array (count and one).
    const size_t arrayAt = bytes.size() - 48 - 4 - 8;
    // The array starts 60 bytes before the end: its count at -60, its entry at -56, the
    // root-motion index at -52 and the xform at -48. The Human comes directly before it, so its
    // last bytes are found by counting back from arrayAt.
    const ByteArray tail = KinemoWordBytes({1, 0x12345678});
    EXPECT_EQ(0, std::memcmp(&bytes[arrayAt], tail.data(), 8));
    EXPECT_EQ(1, bytes[arrayAt - 4]) << "m_HasLeftHand";
    EXPECT_EQ(0, bytes[arrayAt - 3]) << "m_HasRightHand";
    EXPECT_EQ(0, bytes[arrayAt - 2]);
    EXPECT_EQ(0, bytes[arrayAt - 1]);
    // Both are the Human's defaults. They sit in the two words before the bools, leg stretch
    // first, which fixes the order of the last fields.
    const float spacing = 0.0f, legStretch = 0.05f;
    EXPECT_EQ(0, std::memcmp(&bytes[arrayAt - 8], &spacing, 4));
    EXPECT_EQ(0, std::memcmp(&bytes[arrayAt - 12], &legStretch, 4));
}

TEST(AvatarConstant, AShortHandStreamLeavesTheRemainingBonesMissing)
{
    KinemoBlockArenaAdapter arena(4096);
    // This Hand only serves as the model from which the type tree for the safe reader is built.
    Hand running;
    TypeTree tree;
    KinemoBuildRecordTree(running, tree, arena);
    // A count of 3 and three values, where the record has room for 15.
    const ByteArray bytes = KinemoWordBytes({3, 5, 6, 7});
    for (bool safe : {false, true})
    {
        // A new record for each reader, so that the -1 entries come from its defaults and not from
        // the pass before. Entries 0 to 2 must become 5, 6 and 7, and entries 3 to 14 stay -1.
        Hand* hand = KinemoNewRecords<Hand>(&arena, 1);
        ASSERT_TRUE(safe ? KinemoSafeReadRecord(*hand, tree, bytes, arena) : KinemoReadRecord<false>(*hand, bytes, arena));
        for (int i = 0; i < Hand::kBoneCount; ++i)
            EXPECT_EQ(i < 3 ? 5 + i : -1, hand->m_HandBoneIndex[i]) << i << (safe ? " safe" : " streamed");
    }
    // A surplus beyond the 15 entries is read past and not stored.
    Hand* hand = KinemoNewRecords<Hand>(&arena, 1);
    // The count says 16 and the values run from 100 to 115. Entry 14 must hold 114, and 115 finds
    // no place.
    ByteArray surplus = KinemoWordBytes({16});
    for (int i = 0; i < 16; ++i)
        for (unsigned char b : KinemoWordBytes({UInt32(100 + i)}))
            surplus.push_back(b);
    ASSERT_TRUE(KinemoReadRecord<false>(*hand, surplus, arena));
    EXPECT_EQ(114, hand->m_HandBoneIndex[14]);
}

TEST(AvatarConstant, ReadersGiveTheSameRecordsInEitherByteOrder)
{
    // Kind 0 is the generic avatar, 1 the humanoid without hands and 2 the humanoid with hands.
    for (int kind = 0; kind < 3; ++kind)
    {
        SCOPED_TRACE(kind);
        KinemoBlockArenaAdapter source(4096);
        BuiltAvatar built;
        ASSERT_TRUE(kind == 0 ? BuildGenericAvatar(source, built) : BuildHumanoidAvatar(source, kind == 2, built));
        AvatarConstant& constant = *built.constant;
        const char* why = nullptr;
        ASSERT_TRUE(IsValidAvatarConstant(constant, &why)) << why;
        const ByteArray native = KinemoWriteRecord<false>(constant, source);
        const ByteArray swapped = KinemoWriteRecord<true>(constant, source);
        TypeTree tree;
        KinemoBuildRecordTree(constant, tree, source);
        // Reader 0 streams the native bytes, reader 1 the swapped ones, and reader 2 goes by the
        // type tree over the native bytes.
        for (int reader = 0; reader < 3; ++reader)
        {
            KinemoBlockArenaAdapter arena(4096);
            AvatarConstant* back = KinemoNewRecords<AvatarConstant>(&arena, 1);
            ASSERT_TRUE(reader == 0   ? KinemoReadRecord<false>(*back, native, arena)
                        : reader == 1 ? KinemoReadRecord<true>(*back, swapped, arena)
                                      : KinemoSafeReadRecord(*back, tree, native, arena));
            EXPECT_TRUE(IsValidAvatarConstant(*back, &why)) << why;
            // Writing the result again and comparing bytes covers each field the writer emits,
            // without naming them here. The sizes are asserted first because memcmp reads
            // native.size() bytes from both.
            const ByteArray again = KinemoWriteRecord<false>(*back, arena);
            ASSERT_EQ(native.size(), again.size()) << reader;
            EXPECT_EQ(0, std::memcmp(native.data(), again.data(), native.size())) << reader;
        }
    }
    // The humanoid's counts as its builder states them.
    KinemoBlockArenaAdapter arena(4096);
    const AvatarConstant* humanoid = BuildHumanoid(arena, true);
    ASSERT_NE(nullptr, humanoid);
    // The avatar's skeleton has one node more than the human's, 55 against 54. The damage cases in
    // the last test take their limits from these counts.
    EXPECT_EQ(55u, humanoid->m_Skeleton->m_Count);
    EXPECT_EQ(54u, humanoid->m_Human->m_Skeleton->m_Count);
    EXPECT_EQ(54u, humanoid->m_Human->m_Skeleton->m_AxesCount);
    EXPECT_EQ(38, humanoid->m_Human->m_LeftHand->m_HandBoneIndex[14]);
    EXPECT_EQ(17, humanoid->m_Human->m_Skeleton->m_Node[24].m_ParentId) << "left thumb below the left hand";
}

TEST(AvatarConstant, ASkeletonWithDifferentNodeAndIDCountsFailsItsRead)
{
    // The words are the node count 1, the node's parent and axes, both -1, the ID count 2, the IDs
    // 11 and 12, and the axes count 0.
    KinemoBlockArenaAdapter arena(4096);
    // One node, two IDs, no axes.
    const ByteArray bytes = KinemoWordBytes({1, 0xFFFFFFFFu, 0xFFFFFFFFu, 2, 11, 12, 0});
    Skeleton* skeleton = KinemoNewRecords<Skeleton>(&arena, 1);
    EXPECT_FALSE(KinemoReadRecord<false>(*skeleton, bytes, arena));
    // The control differs only in having one ID, so the refusal above comes from the counts and
    // not from the rest of the stream.
    const ByteArray equal = KinemoWordBytes({1, 0xFFFFFFFFu, 0xFFFFFFFFu, 1, 11, 0});
    Skeleton* fine = KinemoNewRecords<Skeleton>(&arena, 1);
    EXPECT_TRUE(KinemoReadRecord<false>(*fine, equal, arena));
    EXPECT_EQ(11u, fine->m_ID[0]);
}

TEST(AvatarConstant, TheCheckRefusesIndicesThePoseCodeCannotFollow)
{
    struct Case
    {
        // A part of the reason the check must give, not the whole message.
        const char* what;
        std::function<void(AvatarConstant&)> damage;
    };
    // Most limits are missed by exactly one: human nodes and axes run from 0 to 53, avatar nodes
    // from 0 to 54. A parent must have a lower index than its node, so node 3 may name neither
    // itself nor node 9, and -2 is no substitute for the -1 of a root.
    const Case cases[] = {
        {"after its parent", [](AvatarConstant& a) { a.m_Skeleton->m_Node[3].m_ParentId = 3; }},
        {"after its parent", [](AvatarConstant& a) { a.m_Skeleton->m_Node[3].m_ParentId = 9; }},
        {"after its parent", [](AvatarConstant& a) { a.m_Skeleton->m_Node[0].m_ParentId = 0; }},
        {"after its parent", [](AvatarConstant& a) { a.m_Human->m_Skeleton->m_Node[5].m_ParentId = -2; }},
        {"axes", [](AvatarConstant& a) { a.m_Human->m_Skeleton->m_Node[2].m_AxesId = 54; }},
        {"axes", [](AvatarConstant& a) { a.m_Skeleton->m_Node[1].m_AxesId = 0; }},
        {"default pose", [](AvatarConstant& a) { a.m_SkeletonPose->m_Count = 54; }},
        {"human bone", [](AvatarConstant& a) { a.m_Human->m_HumanBoneIndex[10] = 54; }},
        {"collider", [](AvatarConstant& a) { a.m_Human->m_ColliderIndex[0] = 0; }},
        {"finger", [](AvatarConstant& a) { a.m_Human->m_RightHand->m_HandBoneIndex[3] = 60; }},
        {"maps outside", [](AvatarConstant& a) { a.m_HumanSkeletonIndexArray[4] = 55; }},
        {"maps outside", [](AvatarConstant& a) { a.m_HumanSkeletonIndexArray[0] = -1; }},
        {"do not match", [](AvatarConstant& a) { a.m_HumanSkeletonIndexCount = 53; }},
        {"root-motion", [](AvatarConstant& a) { a.m_RootMotionBoneIndex = 55; }},
        {"lacks its nodes", [](AvatarConstant& a) { a.m_Skeleton->m_ID.Set(nullptr); }},
    };
    for (const Case& test : cases)
    {
        // Each case damages a newly built avatar, so no earlier damage can be the cause of the
        // refusal.
        KinemoBlockArenaAdapter arena(4096);
        AvatarConstant* a = BuildHumanoid(arena, true);
        ASSERT_NE(nullptr, a);
        test.damage(*a);
        const char* why = nullptr;
        EXPECT_FALSE(IsValidAvatarConstant(*a, &why)) << test.what;
        // Asserted because the next line builds a std::string from the pointer. Searching the
        // reason for the expected words shows that the intended check refused the avatar, not
        // another one that happened to fail first.
        ASSERT_NE(nullptr, why);
        EXPECT_NE(std::string::npos, std::string(why).find(test.what)) << why;
    }
}
