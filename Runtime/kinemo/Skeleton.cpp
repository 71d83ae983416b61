// Skeleton pose operations. The chains run from the top down without recursion or storage: each
// pass walks up from the node to the highest node not yet recomputed (quadratic in the chain's
// depth, which stays small in a skeleton).
#include "Runtime/kinemo/Skeleton.h"
#include "Runtime/kinemo/KinemoMath.h"

namespace
{
// A node without a parent yields -1, which callers test before using the result as an index.
inline int SkeletonParent(const Skeleton& skeleton, int node) { return skeleton.m_Node[size_t(node)].m_ParentId; }

// The next node of a top-down chain walk: the highest ancestor of node (node included) below
// done, stopping at stop and at a root.
int SkeletonNextDown(const Skeleton& skeleton, int node, int stop, int done)
{
    // For the chain 0, 1, 2, 3 (each the parent of the next) with node 3 and stop 1, successive
    // calls return 1, 2 and 3. A stop that is not an ancestor is not met, so the walk then begins
    // at the root.
    int y = node;
    while (y != stop)
    {
        const int p = SkeletonParent(skeleton, y);
        if (p == -1 || p == done)
            break;
        y = p;
    }
    return y;
}

// Runs compute(node) for the chain from the top down to node.
template<class Compute>
void SkeletonWalkDown(const Skeleton& skeleton, int node, int stop, Compute compute)
{
    // -2 equals neither a node index nor the root's parent value -1, so the first pass climbs all
    // the way to stop or the root. Each later pass ends one node lower, and the loop ends once
    // node itself has been computed.
    int done = -2;
    while (done != node)
    {
        done = SkeletonNextDown(skeleton, node, stop, done);
        compute(done);
    }
}

// Normalising each product keeps rounding error from building up along a long chain.
inline float4 SkeletonRotationMul(const float4& a, const float4& b) { return QuatNormalize(QuatMul(a, b)); }
}  // namespace

int FindSkeletonNodeIndex(const Skeleton* skeleton, UInt32 id)
{
    if (skeleton == nullptr || skeleton->m_ID.IsNull())
        return -1;
    for (UInt32 i = 0; i < skeleton->m_Count; ++i)
        if (skeleton->m_ID[i] == id)
            return int(i);
    return -1;
}

void SkeletonPoseCopy(const SkeletonPose& source, SkeletonPose& destination)
{
    // The smaller count bounds both the reads and the writes.
    const UInt32 n = source.m_Count < destination.m_Count ? source.m_Count : destination.m_Count;
    for (UInt32 i = 0; i < n; ++i)
        destination.m_X[i] = source.m_X[i];
}

void SkeletonPoseCopyMapped(const SkeletonPose& source, SkeletonPose& destination, UInt32 count, const SInt32* index)
{
    for (UInt32 i = 0; i < count; ++i)
        destination.m_X[size_t(index[i])] = source.m_X[i];
}

void SkeletonPoseComputeGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global)
{
    if (skeleton.m_Count == 0)
        return;
    global.m_X[0] = local.m_X[0];
    // Rising index order suffices because a parent has a smaller index than its child: its global
    // is ready when the child reads it.
    for (UInt32 i = 1; i < skeleton.m_Count; ++i)
    {
        const int p = SkeletonParent(skeleton, int(i));
        global.m_X[i] = p == -1 ? local.m_X[i] : XformMul(global.m_X[size_t(p)], local.m_X[i]);
    }
}

void SkeletonPoseComputeLocal(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local)
{
    // The decrement inside the test visits m_Count - 1 down to 0 without the unsigned index
    // wrapping, and runs nothing for an empty skeleton.
    for (UInt32 i = skeleton.m_Count; i-- > 0;)
    {
        const int p = SkeletonParent(skeleton, int(i));
        local.m_X[i] = p == -1 ? global.m_X[i] : XformInvMul(global.m_X[size_t(p)], global.m_X[i]);
    }
}

void SkeletonPoseComputeGlobalChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int node, int stop)
{
    // Top-down order matters: each node reads the global its parent received a step earlier. The
    // parent of the stop node is not recomputed, so its global must already be current.
    SkeletonWalkDown(skeleton, node, stop, [&](int x) {
        const int p = SkeletonParent(skeleton, x);
        global.m_X[size_t(x)] = p == -1 ? local.m_X[size_t(x)] : XformMul(global.m_X[size_t(p)], local.m_X[size_t(x)]);
    });
}

void SkeletonPoseComputeLocalChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int node, int stop)
{
    // Going upward lets one pose serve as both arguments: a node is made local while its parent
    // still holds its global value.
    for (;;)
    {
        const int p = SkeletonParent(skeleton, node);
        if (p == -1)
        {
            // A root has no parent space, so its local and global xforms are equal.
            local.m_X[size_t(node)] = global.m_X[size_t(node)];
            return;
        }
        local.m_X[size_t(node)] = XformInvMul(global.m_X[size_t(p)], global.m_X[size_t(node)]);
        // Tested after the write, so the stop node is converted too.
        if (node == stop)
            return;
        node = p;
    }
}

void SkeletonPoseComputeGlobalRotationChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int node,
                                            int stop)
{
    SkeletonWalkDown(skeleton, node, stop, [&](int x) {
        const int p = SkeletonParent(skeleton, x);
        global.m_X[size_t(x)].q =
            p == -1 ? local.m_X[size_t(x)].q : SkeletonRotationMul(global.m_X[size_t(p)].q, local.m_X[size_t(x)].q);
    });
}

void SkeletonPoseComputeLocalRotationChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int node,
                                           int stop)
{
    for (;;)
    {
        const int p = SkeletonParent(skeleton, node);
        if (p == -1)
        {
            local.m_X[size_t(node)].q = global.m_X[size_t(node)].q;
            return;
        }
        // For a unit quaternion the conjugate is the inverse, so this takes the parent's rotation
        // off the node's global one.
        local.m_X[size_t(node)].q = SkeletonRotationMul(QuatConj(global.m_X[size_t(p)].q), global.m_X[size_t(node)].q);
        if (node == stop)
            return;
        node = p;
    }
}

void SkeletonMarkAncestors(const Skeleton& skeleton, UInt32* flags, int node, int stop, UInt32 mask)
{
    // If stop is not met on the way up, the marking continues through the root.
    for (int x = node; x != -1; x = SkeletonParent(skeleton, x))
    {
        flags[x] |= mask;
        if (x == stop)
            return;
    }
}

float4 SkeletonAveragePosition(const Skeleton& skeleton, const SkeletonPose& pose, const UInt32* flags, int maxDepth)
{
    float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    UInt32 n = 0;
    for (UInt32 i = 0; i < skeleton.m_Count; ++i)
    {
        if ((flags[i] & kSkeletonWrittenFlags) == 0)
            continue;
        if (maxDepth != -1)
        {
            int depth = 0;
            // Depth counts ancestors: the root has 0, its children 1. A maxDepth of 2 therefore
            // keeps just these two levels, and 0 keeps no node.
            for (int p = SkeletonParent(skeleton, int(i)); p != -1; p = SkeletonParent(skeleton, p))
                ++depth;
            if (depth >= maxDepth)
                continue;
        }
        const float4& t = pose.m_X[i].t;
        sum[0] += t.x;
        sum[1] += t.y;
        sum[2] += t.z;
        sum[3] += t.w;
        ++n;
    }
    // Without a marked node the mean is undefined: zero rather than a division by zero.
    if (n == 0)
        return float4(0.0f, 0.0f, 0.0f, 0.0f);
    const float count = float(n);
    return float4(sum[0] / count, sum[1] / count, sum[2] / count, sum[3] / count);
}

void DestroySkeletonPose(SkeletonPose* pose, KinemoAllocator& allocator)
{
    if (pose == nullptr)
        return;
    // The array goes first because its pointer is stored in the record freed below.
    if (!pose->m_X.IsNull())
        allocator.Deallocate(pose->m_X.Get());
    allocator.Deallocate(pose);
}
