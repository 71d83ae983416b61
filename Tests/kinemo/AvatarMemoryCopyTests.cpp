// The avatar memory snapshot: one block holding the whole memory tree, each record inside it at
// its alignment and depth first, equal in value to the tree it was taken from; a copy of a copy is
// the same bytes; a refused block gives no copy.
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/kinemo/AvatarMemoryCopy.h"
#include "Tests/kinemo/KinemoAnimatorTestSupport.h"

namespace AvatarMemoryCopyTests
{
using namespace KinemoAnimatorTestSupport;

// Holds one copy and gives it back to its allocator at the end of the scope, so the allocator must
// be declared before the Block.
struct Block
{
    AvatarMemory* memory = nullptr;
    UInt32 size = 0;
    KinemoAllocator* allocator = nullptr;
    // The copy is made in the constructor's body, after the member initializers have run. Made in
    // the initializer list, its size would be overwritten by the later "size = 0".
    Block(const AvatarMemory& source, KinemoAllocator& a) : allocator(&a) { memory = CopyAvatarMemory(source, a, size); }
    ~Block() { FreeKinemoBlock(memory, *allocator); }
    // The distance in bytes from the start of the block, which is also the start of the root
    // record.
    size_t Offset(const void* p) const { return size_t(static_cast<const UInt8*>(p) - reinterpret_cast<const UInt8*>(memory)); }
};

// Walks a copy beside its source: every record and array of the copy lies inside the block at its
// alignment, and holds the source's values.
class TreeCompare
{
public:
    // Keeps a reference to the block, which must outlive the comparison.
    explicit TreeCompare(const Block& block) : m_Block(block) {}

    // The entry point: it compares the root's own fields and descends from there. A failed ASSERT
    // in these methods leaves only the method it stands in, so the callers go on with the rest of
    // the tree.
    void Memory(const AvatarMemory& source, const AvatarMemory& copy)
    {
        Xform(source.m_AvatarX, copy.m_AvatarX);
        Xform(source.m_LeftFootX, copy.m_LeftFootX);
        Xform(source.m_RightFootX, copy.m_RightFootX);
        Same(&source.m_Pivot, &copy.m_Pivot, sizeof(float4));
        EXPECT_EQ(source.m_PivotWeight, copy.m_PivotWeight);
        EXPECT_EQ(source.m_FirstEval, copy.m_FirstEval);
        // Both pointers must agree on null before either is followed.
        ASSERT_EQ(source.m_ControllerMemory.IsNull(), copy.m_ControllerMemory.IsNull());
        if (!source.m_ControllerMemory.IsNull())
            Controller(*source.m_ControllerMemory, *Inside(copy.m_ControllerMemory, 1, 4));
    }

    // The counts are asserted first because the loops run to the source's counts while indexing
    // the copy's arrays.
    void Controller(const ControllerMemory& s, const ControllerMemory& c)
    {
        ASSERT_EQ(s.m_StateMachineCount, c.m_StateMachineCount);
        ASSERT_EQ(s.m_HumanLayerCount, c.m_HumanLayerCount);
        ASSERT_EQ(s.m_AdditionalCount, c.m_AdditionalCount);
        // The machine pointers are themselves an array in the block, so the array is checked first
        // and then each machine it points to. Records and pointer arrays are held to 4 bytes, and
        // arrays containing xform or float4 values to 16.
        const OffsetPtr<StateMachineMemory>* machines = Inside(c.m_StateMachineMemory, c.m_StateMachineCount, 4);
        for (UInt32 m = 0; m < s.m_StateMachineCount; ++m)
            Machine(*s.m_StateMachineMemory[m], *Inside(machines[m], 1, 4));
        const BlendingState* states = Inside(c.m_InteruptedTransitionsBlendingStateArray, c.m_HumanLayerCount, 16);
        for (UInt32 l = 0; l < s.m_HumanLayerCount; ++l)
            Blending(s.m_InteruptedTransitionsBlendingStateArray[l], states[l]);
        Same(s.m_LayerWeights.Get(), Inside(c.m_LayerWeights, c.m_HumanLayerCount, 4), s.m_HumanLayerCount * sizeof(float));
        const OffsetPtr<SkeletonMask>* masks = Inside(c.m_LayerSkeletonMask, c.m_HumanLayerCount, 4);
        for (UInt32 l = 0; l < s.m_HumanLayerCount; ++l)
        {
            // A layer may have no mask; the copy must then have a null entry at the same index.
            ASSERT_EQ(s.m_LayerSkeletonMask[l].IsNull(), masks[l].IsNull()) << "layer " << l;
            if (!masks[l].IsNull())
            {
                const SkeletonMask& mask = *Inside(masks[l], 1, 4);
                ASSERT_EQ(s.m_LayerSkeletonMask[l]->m_Count, mask.m_Count);
                Same(s.m_LayerSkeletonMask[l]->m_Data.Get(), Inside(mask.m_Data, mask.m_Count, 4), mask.m_Count * sizeof(SkeletonMaskElement));
            }
        }
        // The flags take one byte each, so the count serves as the byte size.
        Same(s.m_IsAdditionalArray.Get(), Inside(c.m_IsAdditionalArray, c.m_AdditionalCount, 4), s.m_AdditionalCount);
        Values(*s.m_Values, *Inside(c.m_Values, 1, 4));
    }

    void Machine(const StateMachineMemory& s, const StateMachineMemory& c)
    {
        ASSERT_EQ(s.m_MotionSetCount, c.m_MotionSetCount);
        ASSERT_EQ(s.m_StateMemoryCount, c.m_StateMemoryCount);
        Same(s.m_MotionSetAutoWeightArray.Get(), Inside(c.m_MotionSetAutoWeightArray, c.m_MotionSetCount, 4), s.m_MotionSetCount * sizeof(float));
        const OffsetPtr<StateMemory>* states = Inside(c.m_StateMemoryArray, c.m_StateMemoryCount, 4);
        // Each state is compared as one run of bytes. That suits only records without offset
        // pointers, whose stored values depend on where the record lies.
        for (UInt32 i = 0; i < s.m_StateMemoryCount; ++i)
            Same(s.m_StateMemoryArray[i].Get(), Inside(states[i], 1, 4), sizeof(StateMemory));
        EXPECT_EQ(s.m_CurrentStateIndex, c.m_CurrentStateIndex);
        EXPECT_EQ(s.m_NextStateIndex, c.m_NextStateIndex);
        EXPECT_EQ(s.m_TransitionId, c.m_TransitionId);
        EXPECT_EQ(s.m_TransitionTime, c.m_TransitionTime);
        EXPECT_EQ(s.m_TransitionDuration, c.m_TransitionDuration);
        EXPECT_EQ(s.m_TransitionOffset, c.m_TransitionOffset);
        EXPECT_EQ(s.m_InInterruptedTransition, c.m_InInterruptedTransition);
        EXPECT_EQ(s.m_InTransition, c.m_InTransition);
    }

    void Blending(const BlendingState& s, const BlendingState& c)
    {
        Pose(*s.m_Pose, *Inside(c.m_Pose, 1, 16));
        const SkeletonPose& pose = *Inside(c.m_SkeletonPose, 1, 4);
        // The count is compared before the loop, which takes it from the copy and reads the source
        // with it.
        ASSERT_EQ(s.m_SkeletonPose->m_Count, pose.m_Count);
        const xform* x = Inside(pose.m_X, pose.m_Count, 16);
        for (UInt32 i = 0; i < pose.m_Count; ++i)
            Xform(s.m_SkeletonPose->m_X[i], x[i]);
        ASSERT_EQ(s.m_SkeletonPoseMaskCount, c.m_SkeletonPoseMaskCount);
        Same(s.m_SkeletonPoseMask.Get(), Inside(c.m_SkeletonPoseMask, c.m_SkeletonPoseMaskCount, 4), c.m_SkeletonPoseMaskCount * 4);
        // The pairs hold addresses, so the four xforms are compared in place and not copied into
        // the list.
        for (const auto& pair : {std::make_pair(&s.m_DX, &c.m_DX), std::make_pair(&s.m_TargetX, &c.m_TargetX),
                                 std::make_pair(&s.m_PrevLeftFootX, &c.m_PrevLeftFootX), std::make_pair(&s.m_PrevRightFootX, &c.m_PrevRightFootX)})
            Xform(*pair.first, *pair.second);
        EXPECT_EQ(s.m_GravityWeight, c.m_GravityWeight);
        EXPECT_EQ(s.m_BlendFactor, c.m_BlendFactor);
        ASSERT_EQ(s.m_AdditionalValueCount, c.m_AdditionalValueCount);
        // This constant is optional: when both sides have none, only the values and their indices
        // below are compared.
        ASSERT_EQ(s.m_AdditionalValueConstant.IsNull(), c.m_AdditionalValueConstant.IsNull());
        if (!c.m_AdditionalValueConstant.IsNull())
        {
            const ValueArrayConstant& constant = *Inside(c.m_AdditionalValueConstant, 1, 4);
            ASSERT_EQ(s.m_AdditionalValueConstant->m_Count, constant.m_Count);
            Same(s.m_AdditionalValueConstant->m_ValueArray.Get(), Inside(constant.m_ValueArray, constant.m_Count, 4),
                 constant.m_Count * sizeof(ValueConstant));
        }
        Values(*s.m_AdditionalValue, *Inside(c.m_AdditionalValue, 1, 4));
        Same(s.m_AdditionalValueIndexArray.Get(), Inside(c.m_AdditionalValueIndexArray, c.m_AdditionalValueCount, 4), c.m_AdditionalValueCount * 4);
    }

    // Used for the controller's values and for each blending state's additional values. Bools are
    // one byte each but their array still starts on 4 bytes; the vector array needs 16.
    void Values(const ValueArray& s, const ValueArray& c)
    {
        ASSERT_EQ(s.m_BoolCount, c.m_BoolCount);
        ASSERT_EQ(s.m_IntCount, c.m_IntCount);
        ASSERT_EQ(s.m_FloatCount, c.m_FloatCount);
        ASSERT_EQ(s.m_VectorCount, c.m_VectorCount);
        Same(s.m_BoolValues.Get(), Inside(c.m_BoolValues, c.m_BoolCount, 4), c.m_BoolCount);
        Same(s.m_IntValues.Get(), Inside(c.m_IntValues, c.m_IntCount, 4), c.m_IntCount * 4);
        Same(s.m_FloatValues.Get(), Inside(c.m_FloatValues, c.m_FloatCount, 4), c.m_FloatCount * 4);
        Same(s.m_VectorValues.Get(), Inside(c.m_VectorValues, c.m_VectorCount, 16), c.m_VectorCount * sizeof(float4));
    }

    void Pose(const HumanPose& s, const HumanPose& c)
    {
        Xform(s.m_RootX, c.m_RootX);
        // Spans two float4 values from m_LookAtPosition on, so it depends on the order of
        // HumanPose's members: the one declared next is compared too.
        Same(&s.m_LookAtPosition, &c.m_LookAtPosition, 2 * sizeof(float4));
        for (int g = 0; g < HumanPose::kGoalCount; ++g)
        {
            Xform(s.m_GoalArray[g].m_X, c.m_GoalArray[g].m_X);
            EXPECT_EQ(s.m_GoalArray[g].m_WeightT, c.m_GoalArray[g].m_WeightT);
            EXPECT_EQ(s.m_GoalArray[g].m_WeightR, c.m_GoalArray[g].m_WeightR);
        }
        for (const auto& hands : {std::make_pair(&s.m_LeftHandPose, &c.m_LeftHandPose), std::make_pair(&s.m_RightHandPose, &c.m_RightHandPose)})
        {
            Xform(hands.first->m_GrabX, hands.second->m_GrabX);
            // Runs four floats past the end of the DoF array to take in the members that follow
            // it. A member added or moved there changes what this line compares.
            Same(&hands.first->m_DoFArray[0], &hands.second->m_DoFArray[0], (HandPose::kDoFCount + 4) * sizeof(float));
        }
        Same(&s.m_DoFArray[0], &c.m_DoFArray[0], HumanPose::kDoFCount * sizeof(float));
    }

    // Counts the non-empty targets that passed through Inside, so a test can tell that the walk
    // really reached the tree. The root record is not counted.
    size_t records = 0;

private:
    // The copy's target, checked to lie inside the block at its alignment (null when it does not).
    template<class T>
    const T* Inside(const OffsetPtr<T>& pointer, UInt32 count, size_t alignment)
    {
        const T* target = pointer.Get();
        // An empty array must have a null pointer in the copy, not one to some place in the block,
        // and it is not counted.
        if (count == 0)
        {
            EXPECT_EQ(target, nullptr);
            return target;
        }
        ++records;
        const size_t offset = m_Block.Offset(target);
        // A target starts at or after the end of the root record and its last element ends within
        // the block. With 3 elements of 4 bytes at offset 400, the block must be at least 412
        // bytes long.
        EXPECT_TRUE(offset >= sizeof(AvatarMemory) && offset + count * sizeof(T) <= m_Block.size) << "offset " << offset;
        // Tests the offset, not the address. The two agree when the block itself starts on a
        // multiple of 16, which the first test below checks.
        EXPECT_EQ(offset % alignment, 0u) << "offset " << offset;
        return target;
    }
    void Same(const void* source, const void* copy, size_t bytes)
    {
        // Empty arrays come here with null pointers, which memcmp may not be given even for a
        // length of 0.
        if (bytes != 0)
        {
            EXPECT_EQ(0, std::memcmp(source, copy, bytes));
        }
    }
    // Compares bits, not values: 0.0 and -0.0 count as different, and a NaN equals its own copy.
    void Xform(const xform& s, const xform& c) { Same(&s, &c, sizeof(xform)); }

    const Block& m_Block;
};

// A humanoid animator some frames into its locomotion, its layer 1 masked and every kind of
// record holding values of its own.
std::unique_ptr<AnimatorRig> SteppedRig()
{
    // 75 steps of 1/60 second make 1.25 seconds of animation, so the memory holds values that
    // evaluation has produced.
    std::unique_ptr<AnimatorRig> rig = MakeLocomotionRig(true);
    for (int f = 0; f < 75; ++f)
    {
        SetFrameInputs(*rig, f, 1);
        rig->Step(1.0f / 60.0f);
    }
    ControllerMemory& c = rig->Controller();
    // The values from here on are set by hand after the last step, since another step could
    // overwrite them. They go mostly to the ends of arrays, the last flag, the last layer and the
    // last node, where a copy that stops too early would show.
    c.m_IsAdditionalArray[c.m_AdditionalCount - 1] = true;
    BlendingState& b = c.m_InteruptedTransitionsBlendingStateArray[c.m_HumanLayerCount - 1];
    b.m_Pose->m_DoFArray[51] = 0.25f;
    b.m_Pose->m_GoalArray[3].m_WeightR = 0.5f;
    b.m_SkeletonPose->m_X[b.m_SkeletonPose->m_Count - 1].t.y = 3.0f;
    b.m_SkeletonPoseMask[0] = 0x5a5a5a5au;
    b.m_AdditionalValue->m_FloatValues[0] = -2.0f;
    rig->memory->m_Pivot = float4(1.0f, 2.0f, 3.0f, 0.0f);
    return rig;
}

TEST(AvatarMemoryCopy, AMemoryWithoutControllerMemoryCopiesToItsRecordAlone)
{
    // Declared first and so destroyed last: the Block returns its copy to this heap at the end of
    // the test, after the source has been freed by hand.
    KinemoMemoryAdapter heap(kMemAnimation);
    AvatarMemory* memory = KinemoNewRecords<AvatarMemory>(&heap, 1);
    ASSERT_NE(memory, nullptr);
    memory->m_AvatarX.t = float4(1.0f, 2.0f, 3.0f, 0.0f);
    memory->m_RightFootX.q = float4(0.0f, 0.6f, 0.0f, 0.8f);
    memory->m_PivotWeight = 0.125f;
    memory->m_FirstEval = false;
    Block block(*memory, heap);
    ASSERT_NE(block.memory, nullptr);
    // With no controller memory, the block is exactly the root record, with nothing added behind
    // it.
    EXPECT_EQ(block.size, sizeof(AvatarMemory));
    EXPECT_TRUE(block.memory->m_ControllerMemory.IsNull());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block.memory) % 16, 0u);
    TreeCompare compare(block);
    compare.Memory(*memory, *block.memory);
    // Nothing passed through Inside, as there is no pointer to follow.
    EXPECT_EQ(compare.records, 0u);
    FreeKinemoBlock(memory, heap);
}

TEST(AvatarMemoryCopy, TheBlockHoldsEveryRecordOfTheTreeDepthFirstAtItsAlignment)
{
    std::unique_ptr<AnimatorRig> rig = SteppedRig();
    Block block(*rig->memory, rig->heap);
    ASSERT_NE(block.memory, nullptr);
    TreeCompare compare(block);
    compare.Memory(*rig->memory, *block.memory);
    // A lower bound that keeps the comparison from passing after visiting only a few records.
    EXPECT_GT(compare.records, 40u);
    // Layers 0 and 2 have no skeleton mask: null entries.
    const ControllerMemory& c = *block.memory->m_ControllerMemory;
    // Asserted because the three mask entries are indexed directly below.
    ASSERT_EQ(c.m_HumanLayerCount, 3u);
    EXPECT_TRUE(c.m_LayerSkeletonMask[0].IsNull());
    EXPECT_FALSE(c.m_LayerSkeletonMask[1].IsNull());
    EXPECT_TRUE(c.m_LayerSkeletonMask[2].IsNull());
    // Depth first: the controller memory right after the root, its machine pointers right after
    // it, the first machine right after them.
    EXPECT_EQ(block.Offset(&c), sizeof(AvatarMemory));
    // Each expected offset is the previous record's offset plus its size, so padding or another
    // record in between fails the test.
    EXPECT_EQ(block.Offset(c.m_StateMachineMemory.Get()), sizeof(AvatarMemory) + sizeof(ControllerMemory));
    EXPECT_EQ(block.Offset(c.m_StateMachineMemory[0].Get()),
              block.Offset(c.m_StateMachineMemory.Get()) + c.m_StateMachineCount * sizeof(OffsetPtr<StateMachineMemory>));
}

TEST(AvatarMemoryCopy, CopyingACopyGivesTheSameSizeAndTheSameBytes)
{
    std::unique_ptr<AnimatorRig> rig = SteppedRig();
    Block first(*rig->memory, rig->heap);
    ASSERT_NE(first.memory, nullptr);
    // The source is now the first copy, whose records already lie in one block; the layout must
    // not depend on where the source's records were.
    Block second(*first.memory, rig->heap);
    ASSERT_NE(second.memory, nullptr);
    // Must hold before the bytes are compared, as first.size is used as the length for both
    // blocks.
    ASSERT_EQ(first.size, second.size);
    // The second word of every offset pointer stays 0 within one block, so all bytes compare.
    EXPECT_EQ(0, std::memcmp(first.memory, second.memory, first.size));
}

// An allocator that refuses each request, to reach the failure path without using up memory.
class RefusingAllocator : public KinemoAllocator
{
public:
    void* Allocate(size_t, size_t) override { return nullptr; }
    void Deallocate(void*) override {}
    void Track(size_t, size_t, size_t, const char*, const char*, int) override {}
};

TEST(AvatarMemoryCopy, ARefusedBlockGivesNoCopy)
{
    std::unique_ptr<AnimatorRig> rig = SteppedRig();
    RefusingAllocator refusing;
    // Starts at a value other than 0, so the 0 expected below must have been written by the failed
    // call itself.
    UInt32 size = 123;
    EXPECT_EQ(CopyAvatarMemory(*rig->memory, refusing, size), nullptr);
    EXPECT_EQ(size, 0u);
}
}  // namespace AvatarMemoryCopyTests
