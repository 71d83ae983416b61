// The Animator's binding: an animator on a rig built from its avatar's node paths, with a small
// controller whose leaf slots hold clips with linear muscle constants; the records it makes, the
// clip warnings, the curve and mask bindings, the messages that unbind it, the allocations it
// gives back when one is refused, and damaged stored animators bound.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorBinding.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/kinemo/AvatarRuntime.h"
#include "Runtime/kinemo/NameHashing.h"
#include "Tests/BaseClasses/SceneTestSupport.h"
#include "Tests/Misc/ObjectTransferTestSupport.h"
#include "Tests/Serialize/StoredBytesMutator.h"
#include "Tests/Utilities/LogCapture.h"
#include "Tools/DataFolderBuilder/AnimatorControllerFiller.h"
#include "Tools/DataFolderBuilder/AvatarFiller.h"
#include "Tools/KinemoBuilders/BoundAnimator.h"

#include "Tests/Animation/AnimatorRigFixture.h"

namespace AnimatorPrepareTests
{
using namespace AnimatorRigTests;
using AnimatorPrepareTest = AnimatorRigTest;

// No explicit Prepare is called here: the animator stays unbound with an avatar alone and is bound
// as soon as SetRuntimeAnimatorController supplies the second asset.
TEST_F(AnimatorPrepareTest, AGenericRigBindsItsRecordsSlotsCurvesAndMaskAndPacksTheMemory)
{
    MakeAvatar(false);
    // NodeID searches the path table of m_Avatar, so the avatar has to exist before any mask or
    // clip is described. It returns the hash that identifies the node, not its index in the
    // skeleton.
    const UInt32 spine = NodeID("Hips/Spine");
    // Layer 1's mask names a node the skeleton lacks (dropped) and one at half weight.
    MakeController(TwoLayerDesc({{spine, 0.5f}, {12345u, 1.0f}}),
                   {{"Idle", MakeClip("Idle", {{"PositionX", "Hips"}, {"m_Enabled", "Hips"}, {"ScaleZ", "Hips/Spine"}})},
                    {"Move", MakeClip("Move", {{"QuaternionW", ""}})},
                    {"Wave", nullptr},
                    {"Nod", MakeClip("Nod", {{"PositionY", "Hips/Spine"}})}});
    Animator& animator = MakeRig("Rig");
    LogCapture log;
    animator.SetAvatar(m_Avatar);
    EXPECT_FALSE(animator.IsBound()) << "no controller yet";
    animator.SetRuntimeAnimatorController(m_Controller);
    ASSERT_TRUE(animator.IsBound()) << log.Text();
    EXPECT_EQ("", log.Text());
    EXPECT_FALSE(animator.IsHuman());
    EXPECT_EQ(1.0f, animator.GetHumanScale());
    EXPECT_TRUE(animator.IsLinkedToAvatar() && animator.IsLinkedToController());
    // One transform per skeleton node: the root is 0, Hips is 1 and Hips/Spine is 2. The curve and
    // mask checks below use the same indices.
    EXPECT_EQ(3u, animator.GetBoundTransforms().size());

    // Two layers of two slots each; the null entry's slot stays empty, the next clip keeps its slot.
    ASSERT_EQ(2, animator.GetLayerCount());
    EXPECT_EQ(2, animator.GetLeafSlotsPerLayer()[0]);
    EXPECT_EQ(2, animator.GetLeafSlotsPerLayer()[1]);
    EXPECT_EQ(0, animator.GetLayerLeafSlotOffset(0));
    EXPECT_EQ(2, animator.GetLayerLeafSlotOffset(1));
    // The offset one past the last layer is the total: 2 slots on layer 0 plus 2 on layer 1 gives
    // 4.
    EXPECT_EQ(4, animator.GetLayerLeafSlotOffset(2));
    const LayerClipTable& table = *animator.GetClipTable();
    const LayerClipBindingTable& bindings = *animator.GetClipBindingTable();
    // m_Clips is in creation order and a null entry creates nothing, so Idle is 0, Move is 1 and
    // Nod is 2, although Nod fills the fourth slot.
    EXPECT_EQ(m_Clips[0]->GetMuscleClip(), table.m_Layers[0][0].m_Clip);
    EXPECT_EQ(m_Clips[1]->GetMuscleClip(), table.m_Layers[0][1].m_Clip);
    EXPECT_EQ(nullptr, table.m_Layers[1][0].m_Clip);
    EXPECT_EQ(nullptr, bindings.m_Layers[1][0]);
    // An empty slot has to be null in three parallel tables: the clip, its binding and its clip
    // memory. A maintainer who fills one of them for a slot must fill the others too.
    EXPECT_EQ(nullptr, animator.GetAvatarWorkspace()->m_ControllerWorkspace->m_LayerClipMemory[1][0]);
    EXPECT_EQ(m_Clips[2]->GetMuscleClip(), table.m_Layers[1][1].m_Clip);
    EXPECT_NE(nullptr, animator.GetAvatarWorkspace()->m_ControllerWorkspace->m_LayerClipMemory[1][1]);

    // Transform curves: (node, component); an attribute outside the ten stays (-1, -1).
    const CurveTargetBinding* idle = bindings.m_Layers[0][0]->m_CurveBinding->m_Targets;
    // The binding turns the curve's node hash into a skeleton index and its attribute hash into a
    // component. PositionX on Hips becomes (1, 0), while ScaleZ on Hips/Spine becomes (2, 10),
    // components being laid out in rows of four.
    EXPECT_EQ(1, idle[0].m_NodeIndex);
    EXPECT_EQ(0, idle[0].m_Component);
    // m_Enabled sits between two valid curves on purpose: it keeps its place in m_Targets, so the
    // curve after it is still found at index 2.
    EXPECT_EQ(-1, idle[1].m_NodeIndex);
    EXPECT_EQ(-1, idle[1].m_Component);
    EXPECT_EQ(2, idle[2].m_NodeIndex);
    EXPECT_EQ(10, idle[2].m_Component);
    const CurveTargetBinding& move = bindings.m_Layers[0][1]->m_CurveBinding->m_Targets[0];
    EXPECT_EQ(0, move.m_NodeIndex) << "value ID 0 is the root";
    EXPECT_EQ(7, move.m_Component);
    EXPECT_NE(nullptr, bindings.m_Layers[1][1]->m_AdditiveSkeletonPose) << "an additive layer's leaf has its reference";
    EXPECT_EQ(nullptr, bindings.m_Layers[0][0]->m_AdditiveSkeletonPose);

    // Layer masks: none on layer 0; layer 1 keeps the one node found, at its weight.
    const ControllerMemory& controller = *animator.GetControllerMemory();
    // TwoLayerDesc gives its base layer no skeleton mask, and a null mask is how that shows in the
    // controller memory.
    EXPECT_TRUE(controller.m_LayerSkeletonMask[0].IsNull());
    ASSERT_FALSE(controller.m_LayerSkeletonMask[1].IsNull());
    ASSERT_EQ(1u, controller.m_LayerSkeletonMask[1]->m_Count);
    // The description named the node by hash, while the bound mask stores its skeleton index, 2.
    // Node 12345 matches nothing, so the count is 1 rather than 2.
    EXPECT_EQ(2u, controller.m_LayerSkeletonMask[1]->m_Data[0].m_Index);
    EXPECT_EQ(0.5f, controller.m_LayerSkeletonMask[1]->m_Data[0].m_Weight);

    // The memory is one block holding the controller memory: the packed copy, not the original.
    const AvatarMemory& memory = *animator.GetAvatarMemory();
    EXPECT_GT(animator.GetMemorySize(), UInt32(sizeof(AvatarMemory)));
    const char* begin = reinterpret_cast<const char*>(&memory);
    const char* packed = reinterpret_cast<const char*>(memory.m_ControllerMemory.Get());
    // The controller memory must start strictly inside the block that begins at the avatar memory
    // and spans GetMemorySize bytes. A pointer to a separate allocation would fail this.
    EXPECT_TRUE(packed > begin && packed < begin + animator.GetMemorySize());
    EXPECT_NE(memory.m_ControllerMemory.Get(), animator.GetControllerMemory());
    // No update has run since the bind, so the first evaluation is still to come.
    EXPECT_TRUE(memory.m_FirstEval);
}

// The cases pair a clip that provokes a message with the same clip and warnings switched off. In
// all of them the animator must still bind, because an unsuitable clip is reported without failing
// the bind.
TEST_F(AnimatorPrepareTest, ClipWarningsNameTheAnimatorAndTheClipOnlyWhileWarningsAreLogged)
{
    struct Case
    {
        const char* name;
        bool humanoid;
        bool logWarnings;
        const char* expected;  // null: nothing logged
    } cases[] = {
        {"no muscle data", false, true, "Animatorcontroller failed to load AnimationClip Empty"},
        {"no muscle data, quiet", false, false, nullptr},
        {"generic clip on human bones", true, true,
         "Human Animator [Rig], has a generic AnimationClip [OnBones],  with animation on human transforms, animation on those transforms will be discarded"},
        {"generic clip on human bones, quiet", true, false, nullptr},
        {"human clip on a generic rig", false, true, "Generic Animator [Rig] has a human AnimationClip [Human] that cannot be applied on non-human Animator"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The fixture tracks one avatar and one controller, so the previous round's objects have
        // to be destroyed before MakeAvatar and MakeController overwrite the pointers. TearDown
        // handles the last round.
        DestroyAll();
        MakeAvatar(c.humanoid);
        std::map<std::string, AnimationClip*> clips;
        // The case's flags and expected text choose the clip. The null test has to come before
        // strstr, which may not be given a null pointer, and it sends the quiet non-human case to
        // the empty clip, just like its logging counterpart.
        if (c.humanoid)
        {
            // A node of the human skeleton, by its path.
            const AvatarConstant& a = AvatarData();
            // Human skeleton node 2 is mapped to its index in the full skeleton, and the ID there
            // is the key of its path. MakeClip turns that path back into the same ID through
            // NodeID.
            const UInt32 id = a.m_Skeleton->m_ID[a.m_HumanSkeletonIndexArray[2]];
            clips["Idle"] = MakeClip("OnBones", {{"PositionX", m_Avatar->GetTOS().at(id).c_str()}});
        }
        else if (c.expected != nullptr && std::strstr(c.expected, "human AnimationClip") != nullptr)
            clips["Idle"] = MakeClip("Human", {{"PositionX", ""}}, true);
        else
            clips["Idle"] = MakeEmptyClip("Empty");
        clips["Move"] = MakeClip("Move", {{"PositionX", ""}});
        MakeController(TwoLayerDesc({}), clips);
        Animator& animator = MakeRig("Rig");
        // Warnings are logged while binding, so the switch has to be set before the controller
        // completes the pair of assets.
        animator.SetLogWarnings(c.logWarnings);
        animator.SetAvatar(m_Avatar);
        // Capture starts after SetAvatar, so the log holds just what setting the controller
        // produces, and the quiet cases can demand an empty text.
        LogCapture log;
        animator.SetRuntimeAnimatorController(m_Controller);
        EXPECT_TRUE(animator.IsBound());
        EXPECT_EQ(c.humanoid, animator.IsHuman());
        if (c.expected != nullptr)
            EXPECT_TRUE(log.Contains(c.expected)) << log.Text();
        else
            EXPECT_EQ("", log.Text());
        // Move is created last in each round, so m_Clips.back() is the clip expected in slot 1,
        // whatever happened to the clip in slot 0.
        EXPECT_EQ(m_Clips.back()->GetMuscleClip(), animator.GetClipTable()->m_Layers[0][1].m_Clip) << "the other slot is bound";
    }
}
TEST_F(AnimatorPrepareTest, AssetMessagesUnbindAndTheNextPrepareBindsAfreshWhileTransformMovesFollowTheRoot)
{
    MakeAvatar(true);
    AnimationClip* idle = MakeClip("Idle", {{"PositionX", ""}});
    MakeController(TwoLayerDesc({}), {{"Idle", idle}, {"Move", MakeClip("Move", {{"PositionZ", ""}})}});
    Animator& animator = MakeRig("Rig");
    Transform& own = *animator.GetGameObject().QueryComponentExactType<Transform>();
    // The position is set before binding to show that a bind copies the current transform into the
    // avatar memory, not only later moves.
    own.SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    animator.SetAvatar(m_Avatar);
    animator.SetRuntimeAnimatorController(m_Controller);
    ASSERT_TRUE(animator.IsBound());
    EXPECT_TRUE(animator.IsHuman());
    EXPECT_EQ(AvatarData().m_Human->m_Scale, animator.GetHumanScale());
    // This reference points into memory that belongs to the present binding. Unbinding drops that
    // memory, so the checks further down fetch it again.
    const xform& root = animator.GetAvatarMemory()->m_AvatarX;
    EXPECT_EQ(1.0f, root.t.x);
    EXPECT_EQ(3.0f, root.t.z);
    EXPECT_EQ(0.0f, root.t.w);

    // kTransformChanged: position and rotation follow.
    own.SetPosition(Vector3f(-4.0f, 0.5f, 6.0f));
    EXPECT_EQ(-4.0f, animator.GetAvatarMemory()->m_AvatarX.t.x);
    EXPECT_EQ(6.0f, animator.GetAvatarMemory()->m_AvatarX.t.z);
    own.SetRotation(Quaternionf(0.0f, 1.0f, 0.0f, 0.0f));
    // A half turn about Y can be stored as y = 1 or y = -1, since a quaternion and its negation
    // are the same rotation; hence the absolute value.
    EXPECT_NEAR(1.0f, std::fabs(animator.GetAvatarMemory()->m_AvatarX.q.y), 1e-6f);

    struct Case
    {
        const char* name;
        std::function<void()> send;
    } cases[] = {
        {"kDidModifyAvatar", [&] { m_Avatar->NotifyObjectUsers(); }},
        {"kDidModifyAnimatorController", [&] { m_Controller->NotifyObjectUsers(); }},
        {"kDidModifyMotion relayed by the controller", [&] { idle->NotifyModified(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.send();
        // A message only tears the binding down. Nothing is bound again until Prepare is called,
        // which also restores the links that let the next case's message arrive.
        ExpectUnbound(animator);
        animator.Prepare();
        EXPECT_TRUE(animator.IsBound());
        EXPECT_TRUE(animator.IsLinkedToAvatar() && animator.IsLinkedToController());
    }
    // A rebind frees the previous records first: binding twice leaves the allocation count
    // where one binding puts it.
    RefusingAllocator counted;
    // The bindings are cleared before the allocator is swapped, so that blocks go back to the
    // allocator they came from and counted.outstanding starts from zero.
    animator.ClearBindings();
    animator.SetKinemoAllocator(&counted);
    animator.Prepare();
    // With refuse left at -1 the allocator refuses nothing and merely counts. If the second
    // Prepare kept the old records, outstanding would grow beyond this value.
    const int once = counted.outstanding;
    animator.Prepare();
    EXPECT_EQ(once, counted.outstanding);
    animator.ClearBindings();
    EXPECT_EQ(0, counted.outstanding);
    // The counting allocator is a local that dies before TearDown destroys the rig, so the
    // animator must not keep a pointer to it.
    animator.SetKinemoAllocator(nullptr);

    // Destroying the controller unbinds its animators before it goes.
    animator.Prepare();
    DestroySingleObject(m_Controller);
    // DestroyAll destroys m_Controller whenever it is not null, so leaving the pointer set would
    // destroy the controller twice.
    m_Controller = nullptr;
    ExpectUnbound(animator);
}

// A complete bind is counted first, then repeated once per allocation with just that one refused,
// so each failure path of the bind is walked in turn.
TEST_F(AnimatorPrepareTest, EachRefusedAllocationOfABindLeavesTheAnimatorUnboundWithNothingKept)
{
    MakeAvatar(true);
    // All four slots get a clip and the mask names a node the skeleton has, so clip bindings and
    // the layer mask both take part in the allocations that are counted.
    MakeController(TwoLayerDesc({{NodeID("Hips"), 0.5f}}),
                   {{"Idle", MakeClip("Idle", {{"PositionX", ""}})}, {"Move", MakeClip("Move", {{"PositionZ", ""}})},
                    {"Wave", MakeClip("Wave", {{"PositionY", ""}})}, {"Nod", MakeClip("Nod", {{"ScaleX", ""}})}});
    Animator& animator = MakeRig("Rig");
    RefusingAllocator allocator;
    animator.SetKinemoAllocator(&allocator);
    animator.SetAvatar(m_Avatar);
    animator.SetRuntimeAnimatorController(m_Controller);
    ASSERT_TRUE(animator.IsBound());
    // The count restarts so that it covers a single Prepare, the same call the loop makes. The
    // allocations made while the assets were being set are left out.
    allocator.count = 0;
    animator.Prepare();
    ASSERT_TRUE(animator.IsBound());
    const int allocations = allocator.count;
    animator.ClearBindings();
    ASSERT_EQ(0, allocator.outstanding);
    // Guards the loop below against passing with little or nothing to refuse.
    ASSERT_GT(allocations, 20);
    int unbound = 0;
    for (int refuse = 0; refuse < allocations; ++refuse)
    {
        SCOPED_TRACE(refuse);
        allocator.refuse = refuse;
        // Allocate compares the running count with refuse, so the count has to restart each round.
        // With refuse at 3, the calls numbered 0 to 2 succeed, the fourth fails and later ones
        // succeed again.
        allocator.count = 0;
        allocator.refusedAt = "untracked";
        animator.Prepare();
        if (animator.IsBound())
        {
            // Only a layer mask may be refused without failing the bind: that layer is unmasked.
            EXPECT_TRUE(animator.GetControllerMemory()->m_LayerSkeletonMask[1].IsNull()) << allocator.refusedAt;
            animator.ClearBindings();
        }
        else
        {
            ++unbound;
            ExpectUnbound(animator);
            EXPECT_TRUE(animator.GetBoundTransforms().empty());
        }
        // Checked on both paths: a bound animator has just been cleared, and a failed bind must
        // have returned whatever it had obtained before the refusal.
        EXPECT_EQ(0, allocator.outstanding);
    }
    // With 30 allocations, for example, at least 28 refusals would have to leave the animator
    // unbound.
    EXPECT_GE(unbound, allocations - 2) << "only the layer mask's two allocations may be refused without failing";
    animator.SetKinemoAllocator(nullptr);
}

TEST_F(AnimatorPrepareTest, MissingAssetsConstantsAndPathsLeaveTheAnimatorUnbound)
{
    MakeAvatar(false);
    MakeController(TwoLayerDesc({}), {{"Idle", MakeClip("Idle", {{"PositionX", ""}})}});
    Animator& animator = MakeRig("Rig");
    LogCapture log;
    // The reverse order of the other tests: the controller comes first and the avatar completes
    // the bind.
    animator.SetRuntimeAnimatorController(m_Controller);
    ExpectUnbound(animator);
    animator.SetAvatar(m_Avatar);
    EXPECT_TRUE(animator.IsBound());

    // A controller without a constant.
    m_Controller->ClearConstant();
    animator.Prepare();
    ExpectUnbound(animator);
    // ExpectUnbound does not look at the transform list, so it is checked separately.
    EXPECT_TRUE(animator.GetBoundTransforms().empty());
    std::string error;
    ASSERT_TRUE(BuildControllerInto(*m_Controller, TwoLayerDesc({}), error)) << error;
    animator.Prepare();
    EXPECT_TRUE(animator.IsBound());

    // An unnamed node.
    m_Avatar->GetTOS().erase(NodeID("Hips/Spine"));
    animator.Prepare();
    ExpectUnbound(animator);
    EXPECT_TRUE(log.Contains("Binding Skeleton to Avatar failed"));

    // A skeleton of the root alone binds the own Transform alone.
    ASSERT_TRUE(BuildAvatarInto(*m_Avatar, false, error)) << error;
    m_Avatar->GetConstant()->m_Skeleton->m_Count = 1;
    animator.Prepare();
    EXPECT_TRUE(animator.IsBound());
    ASSERT_EQ(1u, animator.GetBoundTransforms().size());
    // Bound transforms are kept as instance IDs, not pointers, so the comparison is between IDs.
    EXPECT_EQ(animator.GetGameObject().QueryComponentExactType<Transform>()->GetInstanceID(), animator.GetBoundTransforms()[0]);
}

TEST_F(AnimatorPrepareTest, AnAwokenAnimatorOnAnActiveObjectBindsAndDamagedStoredAnimatorsBindOrStayUnbound)
{
    MakeAvatar(false);
    MakeController(TwoLayerDesc({}), {{"Idle", MakeClip("Idle", {{"PositionX", "Hips"}})}});
    Animator& animator = MakeRig("Rig");
    // MakeRig hands out a disabled animator, and this test needs an enabled one for AwakeFromLoad
    // to bind it and put it in the manager list.
    animator.SetEnabled(true);
    animator.SetAvatar(m_Avatar);
    animator.SetRuntimeAnimatorController(m_Controller);
    ASSERT_TRUE(animator.IsBound());
    // Clearing first makes the next check meaningful: the binding found after AwakeFromLoad can
    // only have been made by it.
    animator.ClearBindings();
    animator.AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_TRUE(animator.IsBound());
    EXPECT_TRUE(animator.IsInManagerList());

    LogCapture quiet;  // damaged inputs log by design
    Vorna::GameObject& rig = animator.GetGameObject();
    animator.SetEnabled(false);
    int bound = 0;
    ProbeStoredObject(animator, [&](Object& o) {
        Animator& copy = static_cast<Animator&>(o);
        // The undamaged copy names the rig, whose consistency check has added it already.
        if (copy.GetGameObjectPtr() != &rig)
        {
            // A damaged copy may name no game object or a different one. It is detached from any
            // other owner and attached to the rig, so that Prepare searches the node hierarchy the
            // avatar expects.
            if (copy.GetGameObjectPtr() != nullptr)
                Vorna::GameObject::RemoveComponentFromGameObjectInternal(copy);
            Vorna::GameObject::AddComponentInternal(rig, copy);
        }
        copy.Prepare();
        bound += copy.IsBound();
        // Damage may break the stored asset references. A copy that binds in spite of it must have
        // resolved both to the fixture's own avatar and controller.
        if (copy.IsBound())
        {
            EXPECT_EQ(copy.GetAvatar(), m_Avatar);
            EXPECT_EQ(copy.GetRuntimeAnimatorController(), m_Controller);
            EXPECT_EQ(3u, copy.GetBoundTransforms().size());
        }
        // Detached in every round, so copies do not pile up in the rig's component list or stay
        // there after the probe is done with them.
        Vorna::GameObject::RemoveComponentFromGameObjectInternal(copy);
    }, 150, 951);
    EXPECT_GT(bound, 2) << "the undamaged copies bind";
}
TEST_F(AnimatorPrepareTest, DamagedStoredAvatarsBindAnAnimatorOnlyWhenTheyAreValid)
{
    for (bool humanoid : {false, true})
    {
        SCOPED_TRACE(humanoid ? "humanoid" : "generic");
        DestroyAll();
        MakeAvatar(humanoid);
        MakeController(TwoLayerDesc({}), {{"Idle", MakeClip("Idle", {{"PositionX", "Hips"}})}});
        Animator& animator = MakeRig("Rig");
        animator.SetEnabled(true);
        // The controller is set once up front, so SetAvatar inside the probe is the call that
        // completes each bind.
        animator.SetRuntimeAnimatorController(m_Controller);
        LogCapture quiet;  // damaged inputs log by design
        const int rounds = 100;
        int call = 0, bound = 0;
        ProbeStoredObject(*m_Avatar, [&](Object& o) {
            Avatar& copy = static_cast<Avatar&>(o);
            // The probe's calls come in batches of rounds, each opening with an undamaged copy:
            // calls 0, 100 and so on.
            const bool undamaged = call++ % rounds == 0;
            // A refused constant leaves an avatar that is neither valid nor human and that
            // gives no constant; the undamaged copies are what was stored.
            if (!copy.IsValid())
            {
                EXPECT_EQ(copy.GetAvatarConstant(), nullptr);
                EXPECT_FALSE(copy.IsHuman());
            }
            if (undamaged)
            {
                EXPECT_TRUE(copy.IsValid());
                EXPECT_EQ(copy.IsHuman(), humanoid);
            }
            // Every human bone names a node of the human skeleton, or none.
            const UInt32 nodes = copy.IsHuman() ? copy.GetAvatarConstant()->m_Human->m_Skeleton->m_Count : 0;
            for (int bone = 0; bone < 54; ++bone)
            {
                const int node = copy.GetHumanSkeletonNodeIndex(bone);
                EXPECT_TRUE(node == -1 || (node >= 0 && UInt32(node) < nodes)) << bone << " " << node;
            }
            // These setters run on refused avatars as well. Their results are not checked; the
            // point is that they return even when there is no constant to change.
            copy.SetParameter(0, 0.5f);
            copy.SetMuscleMinMax(21, -30.0f, 120.0f);
            animator.SetAvatar(&copy);
            if (!copy.IsValid())
            {
                EXPECT_FALSE(animator.IsBound()) << "an animator bound to an avatar that is not valid";
            }
            if (undamaged)
            {
                EXPECT_TRUE(animator.IsBound());
            }
            bound += animator.IsBound();
            if (animator.IsBound())
            {
                Animator* animators[1] = {&animator};
                // One update step makes the evaluation read the data of a damaged avatar that was
                // accepted, which the bind alone might not touch.
                Animator::UpdateAvatars(animators, 1, 0.1f, true, true);
            }
            else
                ExpectUnbound(animator);
            // The copy belongs to the probe, so the animator lets go of it before the callback
            // returns.
            animator.SetAvatar(nullptr);
        }, rounds, humanoid ? 452u : 451u);
        // Damaged copies that are still valid may add to this count, so it is a lower bound.
        EXPECT_GE(bound, 2) << "the undamaged copies bind";
    }
}
}  // namespace AnimatorPrepareTests
