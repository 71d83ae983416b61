// Avatars: a fresh or skeleton-less avatar is not valid, stored avatars read back (streamed and
// safe) into an arena reserved from the capped stored size, the node path table keeps a key's
// first path, damaged constants are dropped, users hear of loads and destruction, and the
// humanoid queries and script-side tuning follow the bone and muscle tables.
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/Animation/Avatar.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Tests/Animation/ControllerTestSupport.h"
#include "Tests/Utilities/LogCapture.h"
#include "Tools/DataFolderBuilder/AvatarFiller.h"

namespace AvatarTests
{
// Fills a code-made avatar through the builder and names it after its kind; the name later shows
// up in the error text one test looks for. A failed build only records an expectation, so the
// avatar is returned even then, and the caller must destroy it.
Avatar* MakeAvatar(bool humanoid)
{
    Avatar* avatar = CreateObjectFromCode<Avatar>();
    avatar->SetName(humanoid ? "Humanoid" : "Generic");
    std::string error;
    EXPECT_TRUE(BuildAvatarInto(*avatar, humanoid, error)) << error;
    return avatar;
}

// Reads the bytes into a fresh avatar and then awakes it, the order a load from disk follows. With
// safe set, tree must not be null because it is dereferenced. The caller destroys the result.
Avatar* ReadAvatar(const ByteArray& bytes, bool safe = false, const TypeTree* tree = nullptr)
{
    Avatar* avatar = static_cast<Avatar*>(Object::Produce(CLASS_Avatar));
    if (safe)
        SafeReadObject(*avatar, *tree, bytes);
    else
        ReadObject(*avatar, bytes);
    avatar->AwakeFromLoad(kDidLoadFromDisk);
    return avatar;
}

// Replaces the first occurrence of a 32-bit word in the bytes.
void ReplaceWord(ByteArray& bytes, UInt32 from, UInt32 to)
{
    // Steps byte by byte, so a word is found at any alignment. Writing the bound as i + 4 <= size
    // keeps a buffer shorter than four bytes from wrapping the unsigned subtraction.
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (std::memcmp(&bytes[i], &from, 4) == 0)
        {
            std::memcpy(&bytes[i], &to, 4);
            return;
        }
    ADD_FAILURE() << "word not found";
}

// Needs a valid avatar and a node with axes, since an axes index of -1 is not checked. The result
// refers to the live record, so callers copy a limit when they need its earlier value.
const Axes& AxesOfNode(const Avatar& avatar, int node)
{
    const Skeleton& skeleton = *avatar.GetAvatarConstant()->m_Human->m_Skeleton;
    return skeleton.m_AxesArray[skeleton.m_Node[node].m_AxesId];
}
}  // namespace AvatarTests

using namespace AvatarTests;

TEST(Avatar, AFreshAvatarIsNeitherValidNorHumanAndItsSettersDoNothing)
{
    Avatar* avatar = static_cast<Avatar*>(Object::Produce(CLASS_Avatar));
    EXPECT_EQ(avatar->GetClassID(), 90);
    EXPECT_FALSE(avatar->IsValid());
    EXPECT_FALSE(avatar->IsHuman());
    EXPECT_EQ(avatar->GetAvatarConstant(), nullptr);
    EXPECT_EQ(avatar->GetHumanSkeletonNodeIndex(0), -1);
    avatar->SetParameter(6, 1.0f);
    avatar->SetMuscleMinMax(0, -10.0f, 10.0f);
    // Still null after both setters, so neither one creates a constant on demand.
    EXPECT_EQ(avatar->GetConstant(), nullptr);
    EXPECT_EQ(FindTOSPath(avatar->GetTOS(), 1), "");

    // A constant whose skeleton has no node is not valid, nor is one without a skeleton.
    AvatarConstant* constant = avatar->GetOrCreateConstant();
    ASSERT_NE(constant, nullptr);
    EXPECT_FALSE(avatar->IsValid());
    // The record comes from the avatar's own arena, so the test has nothing to free separately.
    Skeleton* empty = KinemoNewRecords<Skeleton>(&avatar->GetArena(), 1);
    constant->m_Skeleton.Set(empty);
    EXPECT_FALSE(avatar->IsValid());
    // The constant exists by now, yet this getter hides it until the avatar is valid; GetConstant
    // is the one that returns it unchecked.
    EXPECT_EQ(avatar->GetAvatarConstant(), nullptr);
    DestroySingleObject(avatar);
}

TEST(Avatar, AStoredHumanoidReadsBackIntoOneReservedBlockWithItsPathsAndTellsItsUsers)
{
    Avatar* source = MakeAvatar(true);
    const ByteArray stored = WriteObject(*source);
    // The same bytes go through both read paths, and each must give the same avatar.
    for (bool safe : {false, true})
    {
        TypeTree tree;
        BuildObjectTree(*source, tree);
        Avatar* back = static_cast<Avatar*>(Object::Produce(CLASS_Avatar));
        // Linked before the read, because the load message goes out during AwakeFromLoad and a
        // later user would miss it.
        ControllerTestUser user(back->GetUserList());
        if (safe)
            SafeReadObject(*back, tree, stored);
        else
            ReadObject(*back, stored);
        back->AwakeFromLoad(kDidLoadFromDisk);
        EXPECT_EQ(user.messages, 1) << "loaded";
        ASSERT_TRUE(back->IsValid()) << safe;
        EXPECT_TRUE(back->IsHuman());
        EXPECT_EQ(back->GetAvatarSize(), source->GetAvatarSize());
        EXPECT_EQ(back->GetArena().GetBlockCount(), 1u) << "the exact stored size holds the whole constant";
        EXPECT_EQ(back->GetArena().GetBlockCapacity(0), size_t(source->GetAvatarSize()));
        EXPECT_EQ(back->GetTOS().size(), source->GetTOS().size());
        const UInt32 hipsID = back->GetAvatarConstant()->m_Skeleton->m_ID[1];
        EXPECT_EQ(FindTOSPath(back->GetTOS(), hipsID), "Hips");
        EXPECT_EQ(FindTOSPath(back->GetTOS(), 12345u), "");
        // Human bone 24 is the first left-hand bone, so it resolves to entry 24 - 24 = 0 of the
        // hand table.
        EXPECT_EQ(back->GetHumanSkeletonNodeIndex(24), back->GetAvatarConstant()->m_Human->m_LeftHand->m_HandBoneIndex[0]);
        DestroySingleObject(back);
        EXPECT_EQ(user.messages, 2) << "destroyed";
        // Both messages found the user linked, so destruction must notify users before it takes
        // their links apart.
        EXPECT_EQ(user.messagesWhileLinked, 2);
    }
    DestroySingleObject(source);
}

TEST(Avatar, AStoredSizeBeyondTheDataReservesNoMoreThanTheDataCouldDescribe)
{
    Avatar* source = MakeAvatar(false);
    // Claims 2147483647 bytes for a small constant. Trusting that number would reserve about 2 GB,
    // while the read has to stay within eight times the stored length.
    source->SetAvatarSize(0x7FFFFFFFu);
    const ByteArray stored = WriteObject(*source);
    Avatar* back = ReadAvatar(stored);
    ASSERT_TRUE(back->IsValid());
    EXPECT_LE(back->GetArena().GetBlockCapacity(0), stored.size() * 8);
    DestroySingleObject(back);
    DestroySingleObject(source);
}

TEST(Avatar, TwoStoredPathsUnderOneKeyKeepTheFirst)
{
    Avatar* source = MakeAvatar(false);
    source->GetTOS().clear();
    source->GetTOS().emplace(0x51A70001u, EngineString("First"));
    source->GetTOS().emplace(0x51A70002u, EngineString("Second"));
    ByteArray stored = WriteObject(*source);
    // The clash is made in the bytes, after writing. Both words are four bytes long, so the layout
    // of the stream is unchanged, and the key has to be the first place where its value occurs.
    ReplaceWord(stored, 0x51A70002u, 0x51A70001u);
    Avatar* back = ReadAvatar(stored);
    EXPECT_EQ(back->GetTOS().size(), 1u);
    EXPECT_EQ(FindTOSPath(back->GetTOS(), 0x51A70001u), "First");
    DestroySingleObject(back);
    DestroySingleObject(source);
}

TEST(Avatar, AConstantThatFailsItsChecksIsDroppedWithAnErrorAndTheAvatarIsNotValid)
{
    Avatar* source = MakeAvatar(true);
    // 0x5EED is 24301, far beyond the nodes of this skeleton, so the bone index cannot be resolved
    // and the whole constant is rejected.
    source->GetConstant()->m_Human->m_HumanBoneIndex[5] = 0x5EED;
    const ByteArray stored = WriteObject(*source);
    // Must exist before the read, which is when the error is logged.
    LogCapture log;
    Avatar* back = ReadAvatar(stored);
    EXPECT_FALSE(back->IsValid());
    EXPECT_EQ(back->GetConstant(), nullptr);
    EXPECT_TRUE(log.Contains("Avatar Humanoid has a damaged avatar constant")) << log.Text();
    DestroySingleObject(back);
    DestroySingleObject(source);
}

TEST(Avatar, HumanBoneIDsMapThroughBodyAndHandTablesAndAGenericRigIsNotHuman)
{
    Avatar* generic = MakeAvatar(false);
    EXPECT_TRUE(generic->IsValid());
    EXPECT_FALSE(generic->IsHuman()) << "its human has an empty skeleton";
    EXPECT_EQ(generic->GetHumanSkeletonNodeIndex(0), -1);
    DestroySingleObject(generic);

    Avatar* humanoid = MakeAvatar(true);
    Human& human = *humanoid->GetConstant()->m_Human;
    // With the left hand gone, its bones 24 to 38 must give -1 while the right hand still
    // resolves.
    human.m_LeftHand.Set(nullptr);
    // Pairs sit at the edges of each range: body 0 to 23, left hand 24 to 38, right hand 39 to 53.
    // Bone 53 reads right-hand entry 53 - 39 = 14, the last of fifteen; 54 and -1 fall outside.
    const struct { int bone, node; } cases[] = {
        {0, 1}, {23, 24}, {24, -1}, {38, -1}, {39, human.m_RightHand->m_HandBoneIndex[0]}, {53, human.m_RightHand->m_HandBoneIndex[14]},
        {54, -1}, {-1, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(humanoid->GetHumanSkeletonNodeIndex(c.bone), c.node) << "bone " << c.bone;
    human.m_HumanBoneIndex[9] = -1;
    EXPECT_EQ(humanoid->GetHumanSkeletonNodeIndex(9), -1) << "an unmapped bone";
    DestroySingleObject(humanoid);
}

TEST(Avatar, SetParameterWritesTheSevenTuningValuesAndNothingElse)
{
    Avatar* avatar = MakeAvatar(true);
    const Human& human = *avatar->GetConstant()->m_Human;
    // A copy by value to compare against, whereas human refers to the live record and shows each
    // later write.
    const Human before = human;
    avatar->SetParameter(7, 9.0f);
    avatar->SetParameter(-1, 9.0f);
    // Compares seven floats in one run, which relies on the tuning fields lying next to each other
    // from m_ArmTwist to m_FeetSpacing.
    EXPECT_EQ(std::memcmp(&before.m_ArmTwist, &human.m_ArmTwist, 7 * sizeof(float)), 0);
    // Listed in parameter order, so the array index is the number passed to SetParameter.
    const float* fields[] = {&human.m_ArmTwist,   &human.m_ForeArmTwist, &human.m_UpperLegTwist, &human.m_LegTwist,
                             &human.m_ArmStretch, &human.m_LegStretch,   &human.m_FeetSpacing};
    for (int p = 0; p < 7; ++p)
    {
        // Each parameter gets its own value, 3 for parameter 0 up to 9 for parameter 6, so a write
        // to the wrong field cannot pass unnoticed.
        avatar->SetParameter(p, 3.0f + float(p));
        EXPECT_EQ(*fields[p], 3.0f + float(p)) << "parameter " << p;
    }
    avatar->SetParameter(6, -40.0f);
    EXPECT_EQ(human.m_FeetSpacing, -40.0f) << "stored unclamped";
    DestroySingleObject(avatar);
}

TEST(Avatar, SetMuscleMinMaxRewritesTheOneAxisTheMuscleDrivesInRadians)
{
    Avatar* avatar = MakeAvatar(true);
    const int kneeNode = 4;
    const Limit before = AxesOfNode(*avatar, kneeNode).m_Limit;
    // Muscle 21 is the left knee's z axis (bone 3, node 4 below the human root); 22 its twist, x.
    avatar->SetMuscleMinMax(21, -30.0f, 120.0f);
    const Limit& knee = AxesOfNode(*avatar, kneeNode).m_Limit;
    // Degrees are scaled in double and narrowed to float once; -30 becomes about -0.5236. The
    // comparison is exact, so the setter has to round the same way.
    EXPECT_EQ(knee.m_Min.z, float(-30.0 * 0.01745329238474369));
    EXPECT_EQ(knee.m_Max.z, float(120.0 * 0.01745329238474369));
    // The x and y limits stand for the axes this muscle must leave alone.
    EXPECT_EQ(knee.m_Min.x, before.m_Min.x);
    EXPECT_EQ(knee.m_Max.y, before.m_Max.y);
    avatar->SetMuscleMinMax(22, -5.0f, 5.0f);
    EXPECT_EQ(knee.m_Max.x, float(5.0 * 0.01745329238474369));
    // Muscle 52 (left thumb proximal z) on the first left phalanx.
    const int thumb = avatar->GetHumanSkeletonNodeIndex(24);
    avatar->SetMuscleMinMax(52, -20.0f, 20.0f);
    EXPECT_EQ(AxesOfNode(*avatar, thumb).m_Limit.m_Max.z, float(20.0 * 0.01745329238474369));

    // A muscle whose bone maps to node -1, or whose node has no axes, or outside 0..91: nothing.
    Human& human = *avatar->GetConstant()->m_Human;
    const Limit chest = AxesOfNode(*avatar, 8).m_Limit;
    // Unmapped only for the call below, which must then find no node to write to.
    human.m_HumanBoneIndex[8] = -1;
    avatar->SetMuscleMinMax(3, -1.0f, 1.0f);
    human.m_HumanBoneIndex[8] = 8;
    EXPECT_EQ(std::memcmp(&chest, &AxesOfNode(*avatar, 8).m_Limit, sizeof(Limit)), 0);
    Skeleton& skeleton = *human.m_Skeleton;
    // The axes index is saved first because the node loses it two lines down, after which
    // AxesOfNode could no longer reach this limit.
    const SInt32 axesOfHead = skeleton.m_Node[10].m_AxesId;
    const Limit head = skeleton.m_AxesArray[axesOfHead].m_Limit;
    skeleton.m_Node[10].m_AxesId = -1;
    avatar->SetMuscleMinMax(9, -1.0f, 1.0f);
    // 92 and -1 lie just outside the muscle range on either side.
    avatar->SetMuscleMinMax(92, -1.0f, 1.0f);
    avatar->SetMuscleMinMax(-1, -1.0f, 1.0f);
    EXPECT_EQ(std::memcmp(&head, &skeleton.m_AxesArray[axesOfHead].m_Limit, sizeof(Limit)), 0);
    DestroySingleObject(avatar);
}
