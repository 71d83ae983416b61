// The persistent records' field lists for the blob writer, and the snapshot copy over it.
#include "Runtime/kinemo/AvatarMemoryCopy.h"
#include <cstring>
#include <limits>

void StateMemory::Transfer(OffsetBlobWriter& transfer)
{
    transfer.Transfer(m_PreviousTime, "m_PreviousTime");
    transfer.Transfer(m_Duration, "m_Duration");
}

// Each array is passed as a count and pointer pair, so the writer gets its length together with
// its data. The state memories are an array of links, each leading to a record of its own.
void StateMachineMemory::Transfer(OffsetBlobWriter& transfer)
{
    transfer.Transfer(OffsetPtrArray<float>(m_MotionSetCount, m_MotionSetAutoWeightArray), "m_MotionSetAutoWeightArray");
    transfer.Transfer(OffsetPtrArray<OffsetPtr<StateMemory> >(m_StateMemoryCount, m_StateMemoryArray), "m_StateMemoryArray");
    transfer.Transfer(m_CurrentStateIndex, "m_CurrentStateIndex");
    transfer.Transfer(m_NextStateIndex, "m_NextStateIndex");
    transfer.Transfer(m_TransitionId, "m_TransitionId");
    transfer.Transfer(m_TransitionTime, "m_TransitionTime");
    transfer.Transfer(m_TransitionDuration, "m_TransitionDuration");
    transfer.Transfer(m_TransitionOffset, "m_TransitionOffset");
    transfer.Transfer(m_InInterruptedTransition, "m_InInterruptedTransition");
    transfer.Transfer(m_InTransition, "m_InTransition");
}

// Takes valueCount from the owner because the record's own m_AdditionalValueCount may be smaller
// than its index array. ControllerMemory passes its m_AdditionalCount.
void BlendingState::Transfer(OffsetBlobWriter& transfer, UInt32 valueCount)
{
    transfer.Transfer(m_Pose, "m_Pose");
    transfer.Transfer(m_SkeletonPose, "m_SkeletonPose");
    transfer.Transfer(OffsetPtrArray<UInt32>(m_SkeletonPoseMaskCount, m_SkeletonPoseMask), "data.m_SkeletonPoseMaskCount");
    transfer.Transfer(m_DX, "m_DX");
    transfer.Transfer(m_TargetX, "m_TargetX");
    transfer.Transfer(m_PrevLeftFootX, "m_PrevLeftFootX");
    transfer.Transfer(m_PrevRightFootX, "m_PrevRightFootX");
    transfer.Transfer(m_GravityWeight, "m_GravityWeight");
    transfer.Transfer(m_BlendFactor, "m_BlendFactor");
    // Written as it stands, even when it is below valueCount; the index array at the end is sized
    // by valueCount instead.
    transfer.Transfer(m_AdditionalValueCount, "m_AdditionalValueCount");
    transfer.Transfer(m_AdditionalValueConstant, "m_AdditionalValueConstant");
    transfer.Transfer(m_AdditionalValue, "m_AdditionalValue");
    // A save shrinks the count to the indices it used and the next save writes every entry again:
    // the copy keeps the whole array.
    transfer.TransferArrayData(valueCount, m_AdditionalValueIndexArray, "m_AdditionalValueIndexArray");
}

// Walks the state machines, the per-layer arrays and the values. The layer count is written once
// on its own, and the arrays that share it are then written as bare data with that count.
void ControllerMemory::Transfer(OffsetBlobWriter& transfer)
{
    transfer.Transfer(OffsetPtrArray<OffsetPtr<StateMachineMemory> >(m_StateMachineCount, m_StateMachineMemory), "m_StateMachineMemory");
    // Three per-layer arrays share the layer count.
    transfer.Transfer(m_HumanLayerCount, "m_HumanLayerCount");
    transfer.TransferArrayData(m_HumanLayerCount, m_InteruptedTransitionsBlendingStateArray, "m_InteruptedTransitionsBlendingStateArray",
                               [&](BlendingState& state) {
                                   // BlendingState::Transfer needs a second argument, so the call
                                   // is wrapped in a lambda that supplies m_AdditionalCount.
                                   transfer.TransferStructure(state, [&] { state.Transfer(transfer, m_AdditionalCount); });
                               });
    // These arrays must have at least m_HumanLayerCount entries, as the writer is given no other
    // length.
    transfer.TransferArrayData(m_HumanLayerCount, m_LayerWeights, "m_LayerWeights");
    transfer.TransferArrayData(m_HumanLayerCount, m_LayerSkeletonMask, "m_LayerSkeletonMask");
    transfer.Transfer(OffsetPtrArray<bool>(m_AdditionalCount, m_IsAdditionalArray), "m_IsAdditionalArray");
    transfer.Transfer(m_Values, "m_Values");
}

// The root of the walk: the link to the controller memory leads to the nested records, while the
// transforms, pivot data and m_FirstEval are plain fields of the root itself.
void AvatarMemory::Transfer(OffsetBlobWriter& transfer)
{
    transfer.Transfer(m_ControllerMemory, "m_ControllerMemory");
    transfer.Transfer(m_AvatarX, "m_AvatarX");
    transfer.Transfer(m_LeftFootX, "m_LeftFootX");
    transfer.Transfer(m_RightFootX, "m_RightFootX");
    transfer.Transfer(m_Pivot, "m_Pivot");
    transfer.Transfer(m_PivotWeight, "m_PivotWeight");
    transfer.Transfer(m_FirstEval, "m_FirstEval");
}

// Writes the tree into a growing buffer first, because its total size is known only after the
// walk, and then copies the bytes into one block of exactly that size.
AvatarMemory* CopyAvatarMemory(const AvatarMemory& memory, KinemoAllocator& allocator, UInt32& outSize)
{
    // Cleared up front so that each early return reports size 0 along with null.
    outSize = 0;
    // The inner braces end the writer's life before the buffer is measured and copied.
    OffsetBlobWriter::Blob buffer(kMemDynamicArray);
    {
        OffsetBlobWriter writer(buffer, 0, -2);
        writer.SetRunningLayout(true);
        // The writer only reads its source.
        writer.Transfer(const_cast<AvatarMemory&>(memory), "Base");
    }
    // One block keeps every offset within 32 bits.
    if (buffer.size() < sizeof(AvatarMemory) || buffer.size() > size_t(std::numeric_limits<SInt32>::max()))
        return nullptr;
    // Uses the same size and alignment as the allocation that follows; keep the two calls in step.
    allocator.Track(buffer.size(), 1, 16, "unknow", nullptr, 0);
    void* block = allocator.Allocate(buffer.size(), 16);
    if (block == nullptr)
        return nullptr;
    // A plain byte copy is enough because a link is an offset and both of its ends move together.
    // An absolute pointer in the tree would still refer to the buffer, which is gone after the
    // return.
    std::memcpy(block, buffer.data(), buffer.size());
    // The size check above caps the buffer at the SInt32 maximum, so this narrowing loses nothing.
    outSize = UInt32(buffer.size());
    return static_cast<AvatarMemory*>(block);
}
