// Damaged stored avatar constants: the builder's humanoid (with hands) and generic rig, damaged,
// are read through the streamed and the safe reader; every constant that passes the check has its
// default poses converted to global and back and its human pose copied into the avatar pose, so
// AddressSanitizer runs catch a parent, axes or mapping index that leads off the data.
#include <gtest/gtest.h>
#include <random>
#include <vector>
#include "Runtime/kinemo/AvatarConstant.h"
#include "Runtime/kinemo/BlockChainArena.h"
#include "Tests/Serialize/StoredBytesMutator.h"
#include "Tests/kinemo/KinemoRecordTestSupport.h"
#include "Tools/KinemoBuilders/AvatarBuilder.h"

namespace StoredAvatarConstantFuzzTests
{
// Runs the pose operations over a checked constant; returns whether it had a human skeleton.
bool ExerciseAvatar(const AvatarConstant& constant)
{
    const Skeleton* skeleton = constant.m_Skeleton.Get();
    const SkeletonPose* pose = constant.m_SkeletonPose.Get();
    if (skeleton == nullptr || pose == nullptr)
        return false;
    std::vector<xform> global(skeleton->m_Count), local(skeleton->m_Count);
    SkeletonPose globalPose, localPose;
    globalPose.m_Count = localPose.m_Count = skeleton->m_Count;
    globalPose.m_X.Set(global.data());
    localPose.m_X.Set(local.data());
    SkeletonPoseComputeGlobal(*skeleton, *pose, globalPose);
    SkeletonPoseComputeLocal(*skeleton, globalPose, localPose);
    if (skeleton->m_Count != 0)
    {
        SkeletonPoseComputeGlobalChain(*skeleton, localPose, localPose, int(skeleton->m_Count - 1), 0);
        std::vector<UInt32> flags(skeleton->m_Count, kSkeletonWrittenFlags);
        SkeletonAveragePosition(*skeleton, globalPose, flags.data(), 3);
    }
    const Human* human = constant.m_Human.Get();
    if (human == nullptr || human->m_SkeletonPose.IsNull())
        return false;
    SkeletonPoseCopyMapped(*human->m_SkeletonPose, globalPose, constant.m_HumanSkeletonIndexCount,
                           constant.m_HumanSkeletonIndexArray.Get());
    return human->m_Skeleton->m_Count != 0;
}
}  // namespace StoredAvatarConstantFuzzTests

using namespace StoredAvatarConstantFuzzTests;

TEST(StoredAvatarConstantFuzz, DamagedAvatarsThatPassTheCheckStayInsideTheirData)
{
    std::mt19937 random(1170);
    int kept = 0, rejected = 0, human = 0;
    for (int kind = 0; kind < 2; ++kind)
    {
        KinemoBlockArenaAdapter source(4096);
        BuiltAvatar built;
        ASSERT_TRUE(kind == 0 ? BuildHumanoidAvatar(source, true, built) : BuildGenericAvatar(source, built));
        const ByteArray stored = KinemoWriteRecord<false>(*built.constant, source);
        TypeTree tree;
        KinemoBuildRecordTree(*built.constant, tree, source);
        for (bool safe : {false, true})
            for (int round = 0; round < 200; ++round)
            {
                const ByteArray damaged = round == 0 ? stored : DamageStoredForm(stored, random);
                KinemoBlockArenaAdapter arena(4096);
                AvatarConstant* constant = KinemoNewRecords<AvatarConstant>(&arena, 1);
                const bool read = safe ? KinemoSafeReadRecord(*constant, tree, damaged, arena)
                                       : KinemoReadRecord<false>(*constant, damaged, arena);
                const char* why = nullptr;
                if (!read || !IsValidAvatarConstant(*constant, &why))
                {
                    ++rejected;
                    continue;
                }
                ++kept;
                human += ExerciseAvatar(*constant);
            }
    }
    EXPECT_GT(kept, 0);
    EXPECT_GT(rejected, 0);
    EXPECT_GT(human, 0);
}
