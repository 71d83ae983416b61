#pragma once
// Skeletons and skeleton poses of the Kinemo runtime. A Skeleton is a flat array of nodes, each
// naming its parent (a parent always has a smaller index, node 0 is the root) and its axes; a
// SkeletonPose holds one xform per node, local (relative to the parent) or global (in the space
// of node 0). The pose operations convert between the two forms, whole or along a chain, copy
// poses and mark and average flagged nodes. They allocate nothing and trust their skeleton: a
// read avatar passes IsValidAvatarConstant before any pose of it reaches them.
#include "Runtime/kinemo/KinemoBlob.h"

struct Node
{
    SInt32 m_ParentId = -1;
    SInt32 m_AxesId = -1;

    static const char* GetTypeString() { return "Node"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ParentId, "m_ParentId");
        transfer.Transfer(m_AxesId, "m_AxesId");
    }
};

struct alignas(16) Limit
{
    float4 m_Min{1.0f, 1.0f, 1.0f, 1.0f};
    float4 m_Max{-1.0f, -1.0f, -1.0f, -1.0f};

    static const char* GetTypeString() { return "Limit"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Min, "m_Min");
        transfer.Transfer(m_Max, "m_Max");
    }
};

struct alignas(16) Axes
{
    float4 m_PreQ{0.0f, 0.0f, 0.0f, 1.0f};
    float4 m_PostQ{0.0f, 0.0f, 0.0f, 1.0f};
    float4 m_Sgn{1.0f, 1.0f, 1.0f, 1.0f};
    Limit m_Limit;
    float m_Length = 1.0f;
    UInt32 m_Type = 3;

    static const char* GetTypeString() { return "Axes"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_PreQ, "m_PreQ");
        transfer.Transfer(m_PostQ, "m_PostQ");
        transfer.Transfer(m_Sgn, "m_Sgn");
        transfer.Transfer(m_Limit, "m_Limit");
        transfer.Transfer(m_Length, "m_Length");
        transfer.Transfer(m_Type, "m_Type");
    }
};

// m_Node and m_ID share the node count; a read that finds them with different counts fails.
struct Skeleton
{
    UInt32 m_Count = 0;
    OffsetPtr<Node> m_Node;
    OffsetPtr<UInt32> m_ID;
    UInt32 m_AxesCount = 0;
    OffsetPtr<Axes> m_AxesArray;

    static const char* GetTypeString() { return "Skeleton"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(OffsetPtrArray<Node>(m_Count, m_Node), "m_Node", transfer);
        const UInt32 nodeCount = m_Count;
        TransferBlobArray(OffsetPtrArray<UInt32>(m_Count, m_ID), "m_ID", transfer);
        if constexpr (KinemoIsStreamRead<TransferFunction>() || KinemoIsSafeRead<TransferFunction>())
        {
            if (nodeCount != m_Count)
                KinemoFailRead(transfer);
        }
        TransferBlobArray(OffsetPtrArray<Axes>(m_AxesCount, m_AxesArray), "m_AxesArray", transfer);
    }
};

struct SkeletonPose
{
    UInt32 m_Count = 0;
    OffsetPtr<xform> m_X;

    static const char* GetTypeString() { return "SkeletonPose"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(OffsetPtrArray<xform>(m_Count, m_X), "m_X", transfer);
    }
};

template<> struct StoredRecordLayout<Node> { static constexpr int kMinimumSize = 8; static constexpr bool kBlock = false; static constexpr bool kKeepByteOrder = false; };
template<> struct StoredRecordLayout<Axes> { static constexpr int kMinimumSize = 88; static constexpr bool kBlock = false; static constexpr bool kKeepByteOrder = false; };
template<> struct StoredRecordLayout<Skeleton> { static constexpr int kMinimumSize = 12; static constexpr bool kBlock = false; static constexpr bool kKeepByteOrder = false; };
template<> struct StoredRecordLayout<SkeletonPose> { static constexpr int kMinimumSize = 4; static constexpr bool kBlock = false; static constexpr bool kKeepByteOrder = false; };

class KinemoAllocator;

// Node flag masks: translation, rotation, and translation, rotation or scale written.
enum
{
    kSkeletonTranslationFlags = 0x7000,
    kSkeletonRotationFlags = 0xF0000,
    kSkeletonWrittenFlags = 0x7F7000
};

// The first node whose m_ID entry is id, -1 when none (or without a skeleton).
int FindSkeletonNodeIndex(const Skeleton* skeleton, UInt32 id);
// Copies the first min(source count, destination count) xforms; the rest stays.
void SkeletonPoseCopy(const SkeletonPose& source, SkeletonPose& destination);
// destination[index[i]] = source[i] for i = 0 .. count - 1 in increasing order (a later source
// wins where two map to one node). count is at most the source count, each index below the
// destination count.
void SkeletonPoseCopyMapped(const SkeletonPose& source, SkeletonPose& destination, UInt32 count, const SInt32* index);
// global[0] = local[0], then each node in index order placed under its parent's global; the two
// poses are different and hold at least the skeleton's node count.
void SkeletonPoseComputeGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global);
// The local pose back from a global one (poses different, as above).
void SkeletonPoseComputeLocal(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local);
// Recomputes the globals from the stop node (or the root the walk reaches first) down to node,
// each from its parent's current global; with stop = node only that node. local and global may be
// one pose, which then turns from local to global values along the chain.
void SkeletonPoseComputeGlobalChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int node, int stop);
// Recomputes the locals from node up to the stop node (or the root); the poses may be one.
void SkeletonPoseComputeLocalChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int node, int stop);
// As the two chains above for the rotations only (normalised products); t and s stay.
void SkeletonPoseComputeGlobalRotationChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int node, int stop);
void SkeletonPoseComputeLocalRotationChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int node, int stop);
// ORs mask into the flag word of node and of each ancestor up to and including stop or the root.
void SkeletonMarkAncestors(const Skeleton& skeleton, UInt32* flags, int node, int stop, UInt32 mask);
// The mean translation (all four lanes) of the nodes whose flag word has a bit of
// kSkeletonWrittenFlags, skipping nodes with maxDepth or more ancestors unless maxDepth is -1.
// With no such node the result is zero.
float4 SkeletonAveragePosition(const Skeleton& skeleton, const SkeletonPose& pose, const UInt32* flags, int maxDepth);
// Frees the xform array (when present), then the record, through the allocator; null is ignored.
void DestroySkeletonPose(SkeletonPose* pose, KinemoAllocator& allocator);
