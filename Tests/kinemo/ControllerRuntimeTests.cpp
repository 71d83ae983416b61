// The per-animator records of the humanoid with the 3-layer locomotion controller: initial values,
// leaf capacities, every block given back (also when any one allocation fails), and the value
// array creation, copy and blends.
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>
#include "Runtime/kinemo/AvatarRuntime.h"
#include "Runtime/kinemo/BlockChainArena.h"
#include "Runtime/kinemo/GraphConstantNames.h"
#include "Runtime/kinemo/ValueArrayOperations.h"
#include "Tools/KinemoBuilders/AvatarBuilder.h"
#include "Tools/KinemoBuilders/BoundAnimator.h"
#include "Tools/KinemoBuilders/ControllerBuilder.h"

namespace ControllerRuntimeTests
{
// Hands out heap blocks, remembers the live ones and refuses allocation number failAt.
class RecordingAllocator : public KinemoAllocator
{
public:
    // The check in the destructor covers tests that merely let the allocator go out of scope: a
    // block still held at that point fails them. Records must therefore be destroyed before their
    // allocator.
    virtual ~RecordingAllocator() { EXPECT_TRUE(m_Live.empty()); }
    void* Allocate(size_t size, size_t alignment) override
    {
        // Requests are numbered from 0 and a refused one is counted as well, so m_Count is the
        // number of calls, not of blocks. Exactly one request is refused; those after it succeed
        // again.
        if (m_Count++ == m_FailAt)
            return nullptr;
        void* block = m_Memory.Allocate(size, alignment);
        m_Live.insert(block);
        return block;
    }
    void Deallocate(void* pointer) override
    {
        // Giving back null is allowed and does nothing, as with free, so it is not reported as a
        // foreign block.
        if (pointer == nullptr)
            return;
        // erase returns 1 for a live block and 0 for one already freed or never handed out here,
        // so the number tells a good call from a bad one.
        EXPECT_EQ(m_Live.erase(pointer), 1u) << "a block freed twice or not ours";
        m_Memory.Deallocate(pointer);
    }
    void Track(size_t, size_t, size_t, const char* typeName, const char*, int line) override
    {
        EXPECT_STREQ(typeName, "unknow");
        EXPECT_EQ(line, 0);
        ++m_Tracked;
    }

    // No request has the number -1, so by default nothing is refused.
    long m_FailAt = -1;
    long m_Count = 0;
    long m_Tracked = 0;
    std::set<void*> m_Live;

private:
    KinemoMemoryAdapter m_Memory{kMemAnimation};
};

// One animator's records, created in binding order, each null when its creation failed.
struct AnimatorRecords
{
    // The pointers start as null so that Destroy can be called after a Create that got only part
    // of the way.
    AvatarMemory* memory = nullptr;
    AvatarInput* input = nullptr;
    AvatarWorkspace* workspace = nullptr;
    AvatarOutput* output = nullptr;
    ControllerWorkspace* controllerWorkspace = nullptr;
    LayerClipTable* clips = nullptr;
    LayerClipBindingTable* bindings = nullptr;
    ControllerMemory* controllerMemory = nullptr;

    // A failed creation does not end the sequence: the other records are still created, so one
    // refused request leaves a mixture of null and complete records, which is what Destroy has to
    // cope with.
    void Create(const ControllerConstant& controller, const AvatarConstant& avatar, const ClipMuscleConstant& clip,
                KinemoAllocator& allocator)
    {
        memory = CreateAvatarMemory(avatar, allocator);
        input = CreateAvatarInput(avatar, allocator);
        workspace = CreateAvatarWorkspace(avatar, allocator);
        output = CreateAvatarOutput(avatar, allocator);
        controllerWorkspace = CreateControllerWorkspace(controller, avatar, allocator);
        clips = CreateLayerClipTable(controller, allocator);
        bindings = CreateLayerClipBindingTable(controller, allocator);
        controllerMemory = CreateControllerMemory(controller, avatar, allocator);
        // The mask is hung into the controller memory of layer 1 and has no pointer of its own in
        // this struct, so it is up to DestroyControllerMemory to give it back. If its creation
        // fails, the entry is set to null.
        if (controllerMemory != nullptr)
        {
            const SkeletonMaskElement elements[2] = {{1, 1.0f}, {2, 0.5f}};
            controllerMemory->m_LayerSkeletonMask[1].Set(CreateSkeletonMask(2, elements, allocator));
        }
        // The leaf records are stored in these two tables. Without either of them a new leaf
        // record would have nowhere to go and could not be given back, so none is created.
        if (controllerWorkspace == nullptr || bindings == nullptr)
            return;
        for (UInt32 l = 0; l < controller.m_LayerCount; ++l)
            for (UInt32 s = 0; s < LayerLeafSlotCount(controller, l); ++s)
            {
                // The slot is filled with whatever the creation returns, null included; the loops
                // in Destroy pass over the same slots.
                controllerWorkspace->m_LayerClipMemory[l][s] = CreateClipMemory(clip, allocator);
                // Layer 1 is passed as additive whatever its blending mode says, so that both
                // kinds of bindings occur in one set of records.
                bindings->m_Layers[l][s] = CreateClipBindings(clip, l == 1, avatar, allocator);
            }
    }

    // Needs the controller that Create was given: the number of slots of each layer is not kept
    // here but is worked out from it again.
    void Destroy(const ControllerConstant& controller, KinemoAllocator& allocator)
    {
        // The same condition as in Create: if one of the tables is null, no leaf records exist.
        // The leaves go first, because the pointers to them are lost once the tables are freed.
        if (controllerWorkspace != nullptr && bindings != nullptr)
            for (UInt32 l = 0; l < controller.m_LayerCount; ++l)
                for (UInt32 s = 0; s < LayerLeafSlotCount(controller, l); ++s)
                {
                    DestroyClipMemory(controllerWorkspace->m_LayerClipMemory[l][s], allocator);
                    DestroyClipBindings(bindings->m_Layers[l][s], allocator);
                }
        DestroyLayerClipTable(clips, allocator);
        DestroyLayerClipBindingTable(bindings, allocator);
        DestroyControllerMemory(controllerMemory, allocator);
        DestroyControllerWorkspace(controllerWorkspace, allocator);
        DestroyAvatarOutput(output, allocator);
        DestroyAvatarWorkspace(workspace, allocator);
        // The input and the memory are given back as one block each, unlike the output and the
        // workspaces, which have destroy functions of their own for what hangs below them.
        FreeKinemoBlock(input, allocator);
        FreeKinemoBlock(memory, allocator);
    }
};

class ControllerRuntimeTest : public ::testing::Test
{
protected:
    // All of this is built in the fixture's arena and not in a RecordingAllocator, so the counts
    // in the tests cover the runtime records alone. A failed ASSERT here keeps the test body from
    // running.
    void SetUp() override
    {
        ASSERT_TRUE(BuildHumanoidAvatar(arena, true, avatar));
        std::string error;
        ASSERT_TRUE(BuildControllerConstant(MakeLocomotionControllerDesc(), arena, controller, error)) << error;
        // A clip with two bound float values and one streamed and one dense curve.
        clip = KinemoNewRecords<ClipMuscleConstant>(&arena, 1);
        Clip* data = KinemoNewRecords<Clip>(&arena, 1);
        ValueArrayConstant* binding = KinemoNewRecords<ValueArrayConstant>(&arena, 1);
        ASSERT_TRUE(clip != nullptr && data != nullptr && binding != nullptr);
        // The resize goes through a wrapper that refers to both the count and the pointer, so the
        // two change together.
        ASSERT_TRUE(OffsetPtrArray<ValueConstant>(binding->m_Count, binding->m_ValueArray, &arena).Resize(2));
        for (UInt32 i = 0; i < 2; ++i)
        {
            // The index is the place among the floats, so two float values with the indices 0 and
            // 1 give a value array of two floats.
            binding->m_ValueArray[i].m_Type = kKinemoFloatType;
            binding->m_ValueArray[i].m_Index = i;
        }
        // One streamed and one dense curve make two curves, as many as the binding has values; the
        // curve binding made from this clip is expected to have two targets.
        data->m_StreamedClip.curveCount = 1;
        data->m_DenseClip.m_CurveCount = 1;
        data->m_Binding.Set(binding);
        clip->m_Clip.Set(data);
    }

    // Declared before the records that lie in it, so it is destroyed after them.
    KinemoBlockArenaAdapter arena{4096};
    BuiltAvatar avatar;
    BuiltController controller;
    ClipMuscleConstant* clip = nullptr;
};

TEST_F(ControllerRuntimeTest, TheHumanoidsRecordsStartAsSpecifiedAndGiveBackEveryBlock)
{
    RecordingAllocator allocator;
    AnimatorRecords records;
    records.Create(*controller.constant, *avatar.constant, *clip, allocator);
    // These two are dereferenced below, hence ASSERT. If it fails the test ends without Destroy,
    // and the allocator then reports the live blocks too.
    ASSERT_NE(records.controllerMemory, nullptr);
    ASSERT_NE(records.controllerWorkspace, nullptr);
    // The equal totals show one Track call for each Allocate call; a creation that allocates
    // without tracking would make them differ.
    EXPECT_EQ(allocator.m_Tracked, allocator.m_Count) << "every allocation is tracked first";

    EXPECT_EQ(records.input->m_TargetIndex, -1);
    EXPECT_EQ(records.input->m_TargetNormalizedTime, 1.0f);
    EXPECT_EQ(records.memory->m_PivotWeight, 0.5f);
    EXPECT_TRUE(records.memory->m_FirstEval);
    // A quaternion with w = 1 is the identity rotation, so the avatar starts unturned; all zeros
    // would not be a rotation.
    EXPECT_EQ(records.memory->m_AvatarX.q.w, 1.0f);
    ASSERT_NE(records.workspace->m_HumanSkeletonPose[2], nullptr) << "the humanoid's poses";
    EXPECT_EQ(records.workspace->m_HumanSkeletonPose[2]->m_Count, avatar.constant->m_Human->m_Skeleton->m_Count);
    EXPECT_EQ(records.output->m_GenericPose->m_Count, avatar.constant->m_Skeleton->m_Count);

    const ControllerMemory& memory = *records.controllerMemory;
    EXPECT_EQ(memory.m_HumanLayerCount, 3u);
    // The current state starts at the machine's own default and not at state 0.
    EXPECT_EQ(memory.m_StateMachineMemory[1]->m_CurrentStateIndex, 3u) << "the second machine's default state";
    EXPECT_EQ(memory.m_Values->m_FloatValues[2], 1.0f) << "\"Forward\" starts at its default";
    EXPECT_EQ(memory.m_Values->m_IntValues[0], 2);
    EXPECT_TRUE(memory.m_Values->m_BoolValues[1]);
    EXPECT_EQ(memory.m_InteruptedTransitionsBlendingStateArray[2].m_SkeletonPoseMaskCount, avatar.constant->m_Skeleton->m_Count);
    EXPECT_EQ(memory.m_InteruptedTransitionsBlendingStateArray[2].m_AdditionalValueCount, 7u);

    const ControllerWorkspace& workspace = *records.controllerWorkspace;
    // The leaf blending arrays have one length for the whole controller. Reading the entry at
    // capacity - 1 shows that the pose pointers are cleared to the very end.
    const UInt32 capacity = ControllerLeafCapacity(*controller.constant);
    EXPECT_GE(capacity, 2u);
    EXPECT_EQ(workspace.m_LeafBlending->m_Count, capacity);
    EXPECT_EQ(workspace.m_LeafBlending->m_HumanPoses[capacity - 1], nullptr);
    EXPECT_EQ(workspace.m_StateMachineOutput[0]->m_Current.m_MotionSetLeaves[1].m_LeafCount, 0u);
    UInt32 slots = 0;
    // The slots are counted layer by layer, so a machine that serves two layers is counted once
    // for each of them.
    for (UInt32 l = 0; l < 3; ++l)
        slots += LayerLeafSlotCount(*controller.constant, l);
    EXPECT_EQ(slots, UInt32(controller.clips.size())) << "one slot per leaf, in the builder's leaf order";
    EXPECT_EQ(records.bindings->m_Layers[0][0]->m_CurveBinding->m_Count, 2u);
    // A node index of -1 marks a curve that drives no node. Creating the bindings only sizes the
    // targets; BindClipTransformCurves fills them later.
    EXPECT_EQ(records.bindings->m_Layers[0][0]->m_CurveBinding->m_Targets[1].m_NodeIndex, -1);
    EXPECT_EQ(records.bindings->m_Layers[0][0]->m_AdditiveSkeletonPose, nullptr);
    EXPECT_NE(records.bindings->m_Layers[1][0]->m_AdditiveHumanPose, nullptr) << "layer 1 is treated as additive here";
    // The leaf's value array takes its shape from the clip's binding, hence the two floats, and
    // not from the controller's parameters.
    EXPECT_EQ(records.controllerWorkspace->m_LayerClipMemory[0][0]->m_Values->m_Values->m_FloatCount, 2u);

    // The explicit check after this call names the number of blocks left, while the allocator's
    // destructor would only say that there are some.
    records.Destroy(*controller.constant, allocator);
    EXPECT_TRUE(allocator.m_Live.empty()) << allocator.m_Live.size() << " blocks left";
}

TEST_F(ControllerRuntimeTest, AFailedAllocationAnywhereGivesNullRecordsAndLeavesNothingBehind)
{
    // A first run without failures counts the requests, and each of them is then refused once in a
    // run of its own. The sequence has to be the same in each run, or some of the numbers would
    // not be reached.
    long total = 0;
    {
        RecordingAllocator counting;
        AnimatorRecords records;
        records.Create(*controller.constant, *avatar.constant, *clip, counting);
        total = counting.m_Count;
        records.Destroy(*controller.constant, counting);
    }
    // Guards against a Create that stops early: the loop below would then pass after trying only a
    // few places.
    ASSERT_GT(total, 100);
    for (long failAt = 0; failAt < total; ++failAt)
    {
        RecordingAllocator allocator;
        allocator.m_FailAt = failAt;
        AnimatorRecords records;
        records.Create(*controller.constant, *avatar.constant, *clip, allocator);
        // The mask is looked at last, because the || has by then made sure that the controller
        // memory exists.
        const bool anyNull = records.memory == nullptr || records.input == nullptr || records.workspace == nullptr ||
                             records.output == nullptr || records.controllerWorkspace == nullptr || records.clips == nullptr ||
                             records.bindings == nullptr || records.controllerMemory == nullptr ||
                             records.controllerMemory->m_LayerSkeletonMask[1].IsNull();
        // The slots are searched only when the tables are there. A failure inside a leaf record
        // must show as a null slot, not as a record with a part lacking.
        bool leafNull = false;
        if (!anyNull)
            for (UInt32 l = 0; l < 3; ++l)
                for (UInt32 s = 0; s < LayerLeafSlotCount(*controller.constant, l); ++s)
                    leafNull = leafNull || records.controllerWorkspace->m_LayerClipMemory[l][s] == nullptr ||
                               records.bindings->m_Layers[l][s] == nullptr;
        EXPECT_TRUE(anyNull || leafNull) << "allocation " << failAt << " failed without a null record";
        // Destroys the half-made set, with null records and null slots in it; this is the path on
        // which a forgotten block would show.
        records.Destroy(*controller.constant, allocator);
        ASSERT_TRUE(allocator.m_Live.empty()) << "allocation " << failAt << " failed and left " << allocator.m_Live.size();
    }
}

TEST_F(ControllerRuntimeTest, AControllerWithoutStateMachinesHasNoLeafSlotsAndCapacityTwo)
{
    // This controller has one layer and an empty machine array, so the layer's machine index
    // points at nothing and has to be checked against the count before use.
    ControllerConstant* empty = KinemoNewRecords<ControllerConstant>(&arena, 1);
    HumanLayerConstant* layer = KinemoNewRecords<HumanLayerConstant>(&arena, 1);
    ASSERT_TRUE(empty != nullptr && layer != nullptr);
    ASSERT_TRUE(OffsetPtrArray<OffsetPtr<HumanLayerConstant> >(empty->m_LayerCount, empty->m_HumanLayerArray, &arena).Resize(1));
    empty->m_HumanLayerArray[0].Set(layer);
    EXPECT_EQ(LayerLeafSlotCount(*empty, 0), 0u);
    // Two is the lower limit of the capacity, even where no leaf can play, so the blending arrays
    // are not empty.
    EXPECT_EQ(ControllerLeafCapacity(*empty), 2u);
    RecordingAllocator allocator;
    ControllerWorkspace* workspace = CreateControllerWorkspace(*empty, *avatar.constant, allocator);
    ASSERT_NE(workspace, nullptr);
    // A layer without slots gets a null table, so its slot count must be asked before the table is
    // indexed.
    EXPECT_EQ(workspace->m_LayerClipMemory[0], nullptr);
    EXPECT_EQ(workspace->m_LeafBlending->m_Count, 2u);
    DestroyControllerWorkspace(workspace, allocator);
}

TEST_F(ControllerRuntimeTest, AGenericRigGetsNoHumanPosesEvenWithItsEmptyHumanRecord)
{
    BuiltAvatar generic;
    ASSERT_TRUE(BuildGenericAvatar(arena, generic));
    // The human record is there although the rig is generic, so a test of this pointer for null
    // cannot tell the two kinds of avatar apart.
    ASSERT_FALSE(generic.constant->m_Human.IsNull());
    RecordingAllocator allocator;
    AvatarWorkspace* workspace = CreateAvatarWorkspace(*generic.constant, allocator);
    // The clip is bound as additive to a generic rig: it gets a reference pose for the 3 nodes of
    // the skeleton but none for a human.
    ClipBindings* additive = CreateClipBindings(*clip, true, *generic.constant, allocator);
    ASSERT_TRUE(workspace != nullptr && additive != nullptr);
    EXPECT_EQ(workspace->m_HumanSkeletonPose[0], nullptr);
    EXPECT_EQ(workspace->m_BodySkeletonPose[0]->m_Count, 3u);
    EXPECT_EQ(additive->m_AdditiveHumanPose, nullptr);
    EXPECT_EQ(additive->m_AdditiveSkeletonPose->m_Count, 3u);
    DestroyAvatarWorkspace(workspace, allocator);
    DestroyClipBindings(additive, allocator);
}

TEST_F(ControllerRuntimeTest, BlendTreeLeavesCountConsecutivePairsIn1DAndAllChildrenIn2D)
{
    // Root 0 with children 1 (a clip), 2 (a 2D node over three clips 4, 5, 6) and 3 (a clip).
    BlendTreeConstant* tree = KinemoNewRecords<BlendTreeConstant>(&arena, 1);
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(OffsetPtrArray<OffsetPtr<BlendTreeNodeConstant> >(tree->m_NodeCount, tree->m_NodeArray, &arena).Resize(7));
    // The children of each node by its index. A node with an empty list is a leaf and gets its own
    // index as clip ID; the others get the ID for "no clip".
    const std::vector<std::vector<UInt32> > children = {{1, 2, 3}, {}, {4, 5, 6}, {}, {}, {}, {}};
    for (UInt32 n = 0; n < 7; ++n)
    {
        BlendTreeNodeConstant* node = KinemoNewRecords<BlendTreeNodeConstant>(&arena, 1);
        ASSERT_NE(node, nullptr);
        ASSERT_TRUE(OffsetPtrArray<UInt32>(node->m_ChildCount, node->m_ChildIndices, &arena).Resize(UInt32(children[n].size())));
        for (size_t c = 0; c < children[n].size(); ++c)
            node->m_ChildIndices[c] = children[n][c];
        node->m_ClipID = children[n].empty() ? n : 0xFFFFFFFFu;
        node->m_BlendType = n == 2 ? kBlendTreeSimpleDirectional2D : kBlendTreeSimple1D;
        tree->m_NodeArray[n].Set(node);
    }
    // A 1D node plays two neighbouring children at once, so the largest neighbouring pair counts:
    // (1, 2) gives 1 + 3 and (2, 3) gives 3 + 1, both 4. The children 1 and 3 do not play
    // together.
    EXPECT_EQ(CountBlendTreeLeaves(*tree), 4u);
    // With a 2D root all children may have weight at the same time, so the counts add up: 1 + 3 +
    // 1 = 5.
    tree->m_NodeArray[0]->m_BlendType = kBlendTreeFreeformCartesian2D;
    EXPECT_EQ(CountBlendTreeLeaves(*tree), 5u);
    BlendTreeConstant none;
    // A tree without nodes has no root to start from and must give 0.
    EXPECT_EQ(CountBlendTreeLeaves(none), 0u);
}

TEST(ValueArrayOperations, ArraysAreShapedByTypeCopiedUpToTheShorterCountAndBlendedByWeight)
{
    RecordingAllocator allocator;
    KinemoBlockArenaAdapter arena(4096);
    // Type 2 has no place in any of the four value arrays, so three such values still give an
    // array with no entries. The result is an empty record and not null, since null stands for a
    // failed creation.
    ValueArrayConstant* onlyType2 = KinemoNewRecords<ValueArrayConstant>(&arena, 1);
    ASSERT_TRUE(OffsetPtrArray<ValueConstant>(onlyType2->m_Count, onlyType2->m_ValueArray, &arena).Resize(3));
    for (UInt32 i = 0; i < 3; ++i)
        onlyType2->m_ValueArray[i].m_Type = 2;
    ValueArray* none = CreateValueArray(onlyType2, allocator);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->m_BoolCount + none->m_IntCount + none->m_FloatCount + none->m_VectorCount, 0u);
    EXPECT_TRUE(none->m_FloatValues.IsNull());

    // Long: 3 floats, 2 ints; short: 1 float, 1 int, 1 bool.
    const struct { UInt32 id, type, index; } longValues[] = {{10, 1, 0}, {11, 1, 1}, {12, 1, 2}, {20, 3, 0}, {21, 3, 1}};
    // The types used here are 1 for float, 3 for int and 4 for bool; the index counts within the
    // type. The value with ID 11 is the second float of the long array but the first of the short
    // one, which tells copying by place from copying by ID.
    const struct { UInt32 id, type, index; } shortValues[] = {{11, 1, 0}, {20, 3, 0}, {30, 4, 0}};
    ValueArrayConstant* longConstant = KinemoNewRecords<ValueArrayConstant>(&arena, 1);
    ValueArrayConstant* shortConstant = KinemoNewRecords<ValueArrayConstant>(&arena, 1);
    ASSERT_TRUE(OffsetPtrArray<ValueConstant>(longConstant->m_Count, longConstant->m_ValueArray, &arena).Resize(5));
    ASSERT_TRUE(OffsetPtrArray<ValueConstant>(shortConstant->m_Count, shortConstant->m_ValueArray, &arena).Resize(3));
    // The fields are given in the order ID, type ID, type, index; the type ID is not needed here
    // and stays 0.
    for (UInt32 i = 0; i < 5; ++i)
        longConstant->m_ValueArray[i] = {longValues[i].id, 0, longValues[i].type, longValues[i].index};
    for (UInt32 i = 0; i < 3; ++i)
        shortConstant->m_ValueArray[i] = {shortValues[i].id, 0, shortValues[i].type, shortValues[i].index};
    ValueArray* longArray = CreateValueArray(longConstant, allocator);
    ValueArray* shortArray = CreateValueArray(shortConstant, allocator);
    ASSERT_TRUE(longArray != nullptr && shortArray != nullptr);
    for (UInt32 i = 0; i < 3; ++i)
        longArray->m_FloatValues[i] = float(i + 1);
    longArray->m_IntValues[0] = 7;
    longArray->m_IntValues[1] = 8;
    // This copy goes by place and ignores the IDs: the short array's float "11" gets 1, the value
    // of "10". Only as many entries as both sides have are copied, and the bool keeps its false
    // because the long array has none.
    CopyValueArray(*longArray, *shortArray);
    EXPECT_EQ(shortArray->m_FloatValues[0], 1.0f);
    EXPECT_EQ(shortArray->m_IntValues[0], 7);
    EXPECT_FALSE(shortArray->m_BoolValues[0]);

    // By ID: "11" takes the long array's second float; the bool has no partner.
    float weights[3] = {5.0f, 5.0f, 5.0f};
    // The weights follow the destination's values: 1 where the source has the same ID, 0 where it
    // has not. They start at 5 so that an entry left unwritten would show.
    ValueArrayCopyByID(*longConstant, *longArray, nullptr, 0, *shortConstant, *shortArray, weights);
    EXPECT_EQ(shortArray->m_FloatValues[0], 2.0f);
    EXPECT_EQ(weights[0], 1.0f);
    EXPECT_EQ(weights[1], 1.0f);
    EXPECT_EQ(weights[2], 0.0f);
    // The result is the position in the constant's list, not the index within the type: the bool
    // is third, at 2, though its own index is 0. An unknown ID and a null constant both give -1.
    EXPECT_EQ(FindValueIndex(shortConstant, 30), 2);
    EXPECT_EQ(FindValueIndex(shortConstant, 99), -1);
    EXPECT_EQ(FindValueIndex(nullptr, 30), -1);

    ValueArray* target = CreateValueArray(longConstant, allocator);
    ASSERT_NE(target, nullptr);
    ValueArrayBlendOverride(*longConstant, *target, *longArray, 1.0f, nullptr, nullptr);
    EXPECT_EQ(target->m_FloatValues[2], 3.0f) << "w = 1 copies";
    // The source is made to differ from the target first; with equal values a weight of 0 could
    // not be told from a weight of 1.
    longArray->m_FloatValues[2] = 9.0f;
    ValueArrayBlendOverride(*longConstant, *target, *longArray, 0.0f, nullptr, nullptr);
    EXPECT_EQ(target->m_FloatValues[2], 3.0f) << "w = 0 changes nothing";
    longArray->m_FloatValues[2] = 3.0f;
    // The mask has one entry for each value of the constant, in the constant's order, ints
    // included, so five entries and not three.
    const bool onlyFirst[5] = {true, false, false, false, false};
    // Adds the weighted source to what is there: 1 + 0.5 x 1 = 1.5 for the first float. The second
    // is masked out and stays at 2, where adding would have given 3.
    ValueArrayBlendAdditive(*longConstant, *target, *longArray, 0.5f, nullptr, onlyFirst);
    EXPECT_EQ(target->m_FloatValues[0], 1.5f);
    EXPECT_EQ(target->m_FloatValues[1], 2.0f);
    EXPECT_EQ(target->m_IntValues[0], 0) << "ints are not blended";

    // Average of the short array (only "11") and the long one, 0.25 / 0.75; "10" and "12" take
    // the defaults where the short leaf lacks them.
    ValueArray* averaged = CreateValueArray(longConstant, allocator);
    ASSERT_NE(averaged, nullptr);
    const ValueArrayConstant* constants[2] = {shortConstant, longConstant};
    const ValueArray* leaves[2] = {shortArray, longArray};
    const float leafWeights[2] = {0.25f, 0.75f};
    // The sums, like the mask, are kept per value of the constant, so the entries 3 and 4 belong
    // to the ints.
    float sums[5] = {};
    // The target array serves as the defaults. For "10" the short leaf lacks the value, so its
    // weight goes to the default 1.5: 0.25 x 1.5 + 0.75 x 1 = 1.125. The sum for "10" is still 1,
    // as the default's share is counted in it.
    ValueArrayWeightedAverageByID(2, constants, leaves, leafWeights, *longConstant, *target, *averaged, sums);
    EXPECT_FLOAT_EQ(averaged->m_FloatValues[1], 0.25f * 2.0f + 0.75f * 2.0f);
    EXPECT_FLOAT_EQ(averaged->m_FloatValues[0], 0.25f * 1.5f + 0.75f * 1.0f);
    EXPECT_FLOAT_EQ(sums[0], 1.0f);
    EXPECT_EQ(sums[3], 0.0f) << "ints get no weight";

    // The empty array has to be destroyed as well: its record is a block even though it holds no
    // values.
    for (ValueArray* v : {none, longArray, shortArray, target, averaged})
        DestroyValueArray(v, allocator);
}
}  // namespace ControllerRuntimeTests

namespace ControllerRuntimeTests
{
// A layer's stored mask names nodes by ID (0 the root); its runtime mask holds node indices.
TEST(LayerSkeletonMask, NodeIDsBecomeIndicesUnknownOnesAreSkippedAndAFullMaskIsNone)
{
    KinemoBlockArenaAdapter arena(1 << 14);
    BuiltAvatar avatar;
    ASSERT_TRUE(BuildGenericAvatar(arena, avatar));
    const Skeleton& skeleton = *avatar.constant->m_Skeleton;
    // The cases use node 2 by index, so the skeleton needs at least three nodes.
    ASSERT_GE(skeleton.m_Count, 3u);
    const UInt32 unknown = 0xDEADBEEFu;
    std::vector<SkeletonMaskElement> every;
    // The root is stored as ID 0 and not under its own m_ID entry; the other nodes go by their
    // IDs.
    for (UInt32 n = 0; n < skeleton.m_Count; ++n)
        every.push_back({n == 0 ? 0u : skeleton.m_ID[n], 1.0f});
    std::vector<SkeletonMaskElement> everyOneHalf = every, everyButLast = every, halfByIndex, butLastByIndex;
    // The list is in node order, so position 2 is node 2, and the expected list changes its weight
    // at the same index.
    everyOneHalf[2].m_Weight = 0.5f;
    everyButLast.pop_back();
    for (UInt32 n = 0; n < skeleton.m_Count; ++n)
        halfByIndex.push_back({n, n == 2 ? 0.5f : 1.0f});
    for (UInt32 n = 0; n + 1 < skeleton.m_Count; ++n)
        butLastByIndex.push_back({n, 1.0f});
    // The first three cases mark the limits of the full mask: one weight of 0.5 or one node left
    // out is enough for a runtime mask to be made. With all nodes at weight 1 the mask would
    // change nothing, and null stands for that.
    const struct
    {
        const char* name;
        std::vector<SkeletonMaskElement> stored;
        std::vector<SkeletonMaskElement> expected;  // empty: no runtime mask
    } cases[] = {
        {"every node at weight 1", every, {}},
        {"every node, one at 0.5", everyOneHalf, halfByIndex},
        {"all but the last node", everyButLast, butLastByIndex},
        {"root by ID 0, an unknown ID, node 2", {{0, 0.3f}, {unknown, 1.0f}, {skeleton.m_ID[2], 0.7f}}, {{0, 0.3f}, {2, 0.7f}}},
        {"only unknown IDs", {{unknown, 1.0f}}, {}},
        {"empty", {}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<SkeletonMaskElement>& expected = c.expected;
        SkeletonMask stored;
        // The mask only points at its elements, so they are copied into a local vector that can be
        // written to and that lives until the end of the round.
        std::vector<SkeletonMaskElement> storage = c.stored;
        stored.m_Count = UInt32(storage.size());
        stored.m_Data.Set(storage.empty() ? nullptr : storage.data());
        RecordingAllocator allocator;
        SkeletonMask* mask = CreateLayerSkeletonMask(&skeleton, stored, allocator);
        if (expected.empty())
        {
            // Null is the right answer here. The allocator's destructor at the end of the round
            // also shows that no block was kept for a mask that was not made.
            EXPECT_EQ(mask, nullptr);
            continue;
        }
        ASSERT_NE(mask, nullptr);
        // The count ends the test if it is wrong, as the loop below indexes by the expected
        // length.
        ASSERT_EQ(mask->m_Count, expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ(mask->m_Data[i].m_Index, expected[i].m_Index) << i;
            EXPECT_EQ(mask->m_Data[i].m_Weight, expected[i].m_Weight) << i;
        }
        DestroySkeletonMask(mask, allocator);
    }
    // A refused record or element array gives no mask and leaves nothing behind.
    SkeletonMask stored;
    SkeletonMaskElement storage[1] = {{skeleton.m_ID[1], 0.5f}};
    stored.m_Count = 1;
    stored.m_Data.Set(storage);
    // Request 0 is the mask record and request 1 its elements. When the second is refused, the
    // record already made has to be given back, which the allocator checks as it goes out of
    // scope.
    for (long failAt : {0, 1})
    {
        RecordingAllocator allocator;
        allocator.m_FailAt = failAt;
        EXPECT_EQ(CreateLayerSkeletonMask(&skeleton, stored, allocator), nullptr);
    }
}

// A clip's values name a node by ID and a transform component by its attribute's ID.
TEST(ClipCurveBinding, TransformComponentsOfKnownNodesAreBoundAndHumanNodesReported)
{
    KinemoBlockArenaAdapter arena(1 << 16);
    BuiltAvatar generic, humanoid;
    ASSERT_TRUE(BuildGenericAvatar(arena, generic));
    ASSERT_TRUE(BuildHumanoidAvatar(arena, false, humanoid));
    const Skeleton& skeleton = *generic.constant->m_Skeleton;
    ASSERT_GE(skeleton.m_Count, 3u);
    // Seven names in a row cover position and rotation, so + 1 is position y and + 6 is rotation
    // w. The gravity weight is a known name too, but not a part of a transform.
    const UInt32 positionY = GraphConstantID(kGraphConstantPositionX + 1), quaternionW = GraphConstantID(kGraphConstantPositionX + 6),
                 scaleZ = GraphConstantID(kGraphConstantScaleZ), gravity = GraphConstantID(kGraphConstantGravityWeight);
    const struct
    {
        UInt32 id, typeID;
        // The component numbers leave a gap that the names do not have: y is 1, but rotation w is
        // 7 and scale z is 10, which fits four places for each group with the fourth place of the
        // position unused.
        CurveTargetBinding expected;
    } curves[] = {
        {skeleton.m_ID[2], positionY, {2, 1}},
        {0, quaternionW, {0, 7}},             // ID 0 is the root
        {skeleton.m_ID[1], scaleZ, {1, 10}},
        {0xDEADBEEFu, scaleZ, {-1, -1}},      // no such node
        {skeleton.m_ID[1], 12345u, {-1, -1}}, // not a transform attribute
        {skeleton.m_ID[1], gravity, {-1, -1}},
    };
    LinearClipDesc desc;
    desc.curves.resize(sizeof(curves) / sizeof(curves[0]));
    ClipMuscleConstant* clip = BuildLinearClip(arena, desc);
    ASSERT_NE(clip, nullptr);
    // The builder makes a clip with the right number of curves; node IDs and attributes are then
    // written over its binding in place, so a record shared with other clips must not be used
    // here.
    ValueConstant* values = clip->m_Clip->m_Binding->m_ValueArray.Get();
    for (size_t c = 0; c < desc.curves.size(); ++c)
    {
        values[c].m_ID = curves[c].id;
        values[c].m_TypeID = curves[c].typeID;
    }
    KinemoMemoryAdapter heap(kMemAnimation);
    ClipBindings* bindings = CreateClipBindings(*clip, false, *generic.constant, heap);
    ASSERT_NE(bindings, nullptr);
    // The result tells whether a curve moves a node of the human skeleton. It is false for the
    // generic rig although three curves are bound, so it is no sign of failure.
    EXPECT_FALSE(BindClipTransformCurves(*clip, *generic.constant, *bindings));
    for (size_t c = 0; c < desc.curves.size(); ++c)
    {
        EXPECT_EQ(bindings->m_CurveBinding->m_Targets[c].m_NodeIndex, curves[c].expected.m_NodeIndex) << c;
        EXPECT_EQ(bindings->m_CurveBinding->m_Targets[c].m_Component, curves[c].expected.m_Component) << c;
    }
    DestroyClipBindings(bindings, heap);

    // On the humanoid a curve on a node of its human skeleton is reported; one on an attribute
    // that is not a transform component is not.
    const Skeleton& body = *humanoid.constant->m_Skeleton;
    // The array leads from a node of the human skeleton to its index in the whole skeleton. The
    // check above 0 rules out both the root and a node without a partner.
    const SInt32 humanNode = humanoid.constant->m_HumanSkeletonIndexArray[1];
    ASSERT_GT(humanNode, 0);
    for (const bool transform : {true, false})
    {
        SCOPED_TRACE(transform ? "transform" : "gravity weight");
        for (size_t c = 0; c < desc.curves.size(); ++c)
            values[c] = ValueConstant{body.m_ID[humanNode], transform ? positionY : gravity, kKinemoFloatType, UInt32(c)};
        // Each round starts with new bindings, so the -1 expected in the second round cannot be
        // hidden by the target found in the first.
        bindings = CreateClipBindings(*clip, false, *humanoid.constant, heap);
        ASSERT_NE(bindings, nullptr);
        EXPECT_EQ(BindClipTransformCurves(*clip, *humanoid.constant, *bindings), transform);
        // The curve on the human node is bound as well as reported; it is left to the caller what
        // to do about the two together.
        EXPECT_EQ(bindings->m_CurveBinding->m_Targets[0].m_NodeIndex, transform ? humanNode : -1);
        DestroyClipBindings(bindings, heap);
    }
}

// An additional curve flags the controller value with its value ID; indices outside the clip's
// binding and IDs the controller lacks flag nothing.
TEST(ClipCurveBinding, AdditionalCurvesFlagTheControllerValuesTheyDrive)
{
    KinemoBlockArenaAdapter arena(1 << 14);
    LinearClipDesc desc;
    desc.curves = {ValueCurve("Speed", 0.0f, 1.0f), ValueCurve("Missing", 0.0f, 1.0f), ValueCurve("Direction", 0.0f, 1.0f)};
    ClipMuscleConstant* clip = BuildLinearClip(arena, desc);
    ASSERT_NE(clip, nullptr);
    // The entries are curve indices into the clip's binding: 0 and 2 have a partner in the
    // controller, 1 has a name the controller lacks, and 99 and -1 lie outside the three curves
    // and must be skipped before anything is read.
    SInt32 additional[] = {0, 1, 99, -1, 2};
    clip->m_AdditionalCurveIndexCount = 5;
    clip->m_AdditionalCurveIndexArray.Set(additional);
    // The order differs from that of the clip: "Speed" is curve 0 but value 2, and "Direction" is
    // curve 2 but value 0. A mix-up of the two indices would set the flag of "Other" through curve
    // 1.
    ValueConstant controllerValues[] = {{CRC32OfCString("Direction"), 0, kKinemoFloatType, 0},
                                        {CRC32OfCString("Other"), 0, kKinemoFloatType, 1},
                                        {CRC32OfCString("Speed"), 0, kKinemoFloatType, 2}};
    ValueArrayConstant constant;
    constant.m_Count = 3;
    constant.m_ValueArray.Set(controllerValues);
    bool flags[3] = {false, false, false};
    ControllerMemory memory;
    memory.m_AdditionalCount = 3;
    // The memory points at the local array, so the flags can be read directly after the call;
    // there is one for each controller value.
    memory.m_IsAdditionalArray.Set(flags);
    FlagCurveDrivenParameters(*clip, &constant, memory);
    EXPECT_TRUE(flags[0]);
    // "Other" is a controller value that no curve drives, so its flag keeps the false it started
    // with.
    EXPECT_FALSE(flags[1]);
    EXPECT_TRUE(flags[2]);
}
}  // namespace ControllerRuntimeTests
