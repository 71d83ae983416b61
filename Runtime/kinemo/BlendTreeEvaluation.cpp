// The blend tree walk and its four weighting algorithms.
#include "Runtime/kinemo/BlendTreeEvaluation.h"
#include <algorithm>
#include <cmath>
#include "Runtime/kinemo/ValueArrayOperations.h"

namespace
{
const float kBlendPi = 3.14159265f;

bool AtOrigin(const Vector2f& p) { return p.x == 0.0f && p.y == 0.0f; }
float Length(const Vector2f& p) { return std::sqrt(p.x * p.x + p.y * p.y); }

// Shares the weight linearly between the two thresholds around x, which relies on ascending
// thresholds. With thresholds 0, 1, 3 and x = 2, child 0 gets 0, child 1 gets (2 - 3) / (1 - 3) =
// 0.5 and child 2 gets (2 - 1) / (3 - 1) = 0.5. Without usable threshold data the weights are left
// as they were.
void Blend1d(const BlendTreeNodeConstant& node, float* w, float x)
{
    const UInt32 n = node.m_ChildCount;
    if (n == 0 || node.m_Blend1dData.IsNull() || node.m_Blend1dData->m_ChildCount < n)
        return;
    const float* t = node.m_Blend1dData->m_ChildThresholdArray.Get();
    // Clamping gives an x outside the range the full weight of the end child; it also needs n to
    // be at least 1, which the test above ensures.
    x = std::min(std::max(x, t[0]), t[n - 1]);
    for (UInt32 i = 0; i < n; ++i)
    {
        if (t[i] <= x)
        {
            if (i == n - 1)
                w[i] = 1.0f;
            else if (x > t[i + 1])
                w[i] = 0.0f;
            else
                // Two equal thresholds at x: the later child takes the weight.
                w[i] = t[i] == t[i + 1] ? 0.0f : (x - t[i + 1]) / (t[i] - t[i + 1]);
        }
        else if (i == 0)
            w[i] = 1.0f;
        else
            w[i] = x < t[i - 1] ? 0.0f : (x - t[i - 1]) / (t[i] - t[i - 1]);
    }
}

// Finds the child nearest in direction on either side of the point and writes the point as wa * a
// + wb * b. What is left of 1 goes to the child at the origin, or evenly to the children when
// there is none. With children (1, 0), (0, 1) and the origin, the point (0.25, 0.5) gives 0.25,
// 0.5 and 0.25.
void BlendDirectional(const Blend2dDataConstant& data, UInt32 n, float* w, float x, float y)
{
    std::fill(w, w + n, 0.0f);
    if (n == 0)
        return;
    if (n == 1)
    {
        w[0] = 1.0f;
        return;
    }
    const Vector2f* P = data.m_ChildPositionArray.Get();
    // The origin has no direction to compare, so it is settled here: the first child placed there
    // takes the full weight, otherwise the children share it evenly.
    if (x == 0.0f && y == 0.0f)
    {
        for (UInt32 i = 0; i < n; ++i)
            if (AtOrigin(P[i]))
            {
                w[i] = 1.0f;
                return;
            }
        std::fill(w, w + n, 1.0f / float(n));
        return;
    }
    int centre = -1, left = -1, right = -1;
    float leftScore = -100000.0f, rightScore = -100000.0f;
    for (UInt32 i = 0; i < n; ++i)
    {
        if (AtOrigin(P[i]))
        {
            if (centre >= 0)
                return;  // two children at the origin: no weights
            centre = int(i);
            continue;
        }
        // The length is not 0 here, because a child at the origin was taken out above.
        const float length = Length(P[i]);
        const float dx = P[i].x / length, dy = P[i].y / length;
        // The score is the cosine of the angle to the point times the point's length; that length
        // is common to the children, so the highest score is the smallest angle. The sign of side
        // tells the side, and a child exactly in line with the point counts as right.
        const float score = dx * x + dy * y;
        const float side = dx * y - x * dy;
        if (side > 0.0f)
        {
            if (score > leftScore)
            {
                leftScore = score;
                left = int(i);
            }
        }
        else if (score > rightScore)
        {
            rightScore = score;
            right = int(i);
        }
    }
    float m = 1.0f;
    // With children on one side only, m stays 1 and the whole weight goes to the centre or is
    // shared evenly.
    if (left >= 0 && right >= 0)
    {
        const Vector2f& a = P[left];
        const Vector2f& b = P[right];
        const float det = a.x * b.y - a.y * b.x;
        const float wa = (b.y * x - b.x * y) / det;
        const float wb = (a.x * y - a.y * x) / det;
        m = 1.0f - wa - wb;
        // A negative m means that the point lies beyond the line through a and b, so the two
        // weights are scaled to sum to 1. With a = (1, 0), b = (0, 1) and the point (1, 1), both
        // are 1 and m is -1, which gives 0.5 each.
        if (m < 0.0f)
        {
            w[left] = wa / (wa + wb);
            w[right] = wb / (wa + wb);
            // Nothing may be left for the centre now, or the sum would pass 1.
            m = 0.0f;
        }
        else if (m <= 1.0f)
        {
            w[left] = wa;
            w[right] = wb;
        }
        else
            m = 1.0f;
    }
    if (centre >= 0)
        w[centre] += m;
    else
        for (UInt32 i = 0; i < n; ++i)
            w[i] += m / float(n);
}

// Scales the weights to sum to 1: 0.5, 1 and 0.5 become 0.25, 0.5 and 0.25.
void Normalize(float* w, UInt32 n)
{
    float sum = 0.0f;
    for (UInt32 i = 0; i < n; ++i)
        sum += w[i];
    // All weights 0: nothing to divide; the blend lists no leaf.
    if (sum > 0.0f)
        for (UInt32 i = 0; i < n; ++i)
            w[i] /= sum;
}

// Rates each child by how far the point has moved from it towards its neighbours, in angle and
// magnitude; the worst neighbour decides. The first loop stores for child i its signed angle to
// the point at 2 * i and the magnitude difference at 2 * i + 1, so pairs needs 2 * n floats.
void BlendFreeformDirectional(const Blend2dDataConstant& data, UInt32 n, float* pairs, float* w, float x, float y)
{
    const Vector2f* P = data.m_ChildPositionArray.Get();
    const float* M = data.m_ChildMagnitudeArray.Get();
    const Vector2f* V = data.m_ChildPairVectorArray.Get();
    const float* A = data.m_ChildPairAvgMagInvArray.Get();
    const Vector2f p(x, y);
    const float magnitude = Length(p);
    const bool pAtOrigin = AtOrigin(p);
    for (UInt32 i = 0; i < n; ++i)
    {
        float angle = 0.0f;
        // The angle stays 0 when either vector is zero, which also avoids dividing by a zero
        // length.
        if (!pAtOrigin && !AtOrigin(P[i]))
        {
            const float c = (P[i].x * x + P[i].y * y) / (Length(P[i]) * magnitude);
            // Rounding can carry the cosine slightly outside -1 to 1, where acos would return NaN.
            angle = std::acos(std::min(std::max(c, -1.0f), 1.0f));
            if (P[i].x * y - x * P[i].y < 0.0f)
                angle = -angle;
        }
        pairs[2 * i] = angle;
        pairs[2 * i + 1] = magnitude - M[i];
    }
    for (UInt32 i = 0; i < n; ++i)
    {
        // The weight starts from the angle alone: 1 in the child's own direction, falling to 0 at
        // a half turn.
        float weight = 1.0f - std::fabs(pairs[2 * i]) * 0.31830987f;
        const MotionNeighborList& neighbours = data.m_ChildNeighborListArray[i];
        for (UInt32 k = 0; k < neighbours.m_Count; ++k)
        {
            const UInt32 j = neighbours.m_NeighborArray[k];
            if (j >= n)
                continue;
            // The pair tables are laid out by neighbour, then child: with n = 3, child 1 against
            // neighbour 2 reads entry 1 + 2 * 3 = 7.
            const UInt32 pair = i + j * n;
            const float vx = V[pair].x, vy = V[pair].y, a = A[pair];
            float u = vx, f = pairs[2 * i];
            // A child at the origin has no direction, so the other child's angle to the point
            // replaces the stored x component of the pair.
            if (AtOrigin(P[i]))
                u = pairs[2 * j];
            else if (AtOrigin(P[j]))
                u = pairs[2 * i];
            else if (vx == 0.0f || pAtOrigin)
                f = vx;
            const float h = 1.0f - (vy * a * pairs[2 * i + 1] + u * f) / (u * u + vy * vy);
            // Written as a negation so that a NaN, such as 0 / 0 from a pair without any distance,
            // also ends with weight 0.
            if (!(h > 0.0f))
            {
                weight = 0.0f;
                break;
            }
            weight = std::min(weight, h);
        }
        w[i] = weight;
    }
    Normalize(w, n);
}

// The same scheme on plain positions: the offset from child i is projected on the pair vector and
// scaled, and the smallest result is the weight. At the child's own position the offset is 0 and
// the weight 1. An offset of (1, 0) with a pair vector (2, 0) and scale 0.25 gives 1 - 2 * 0.25 =
// 0.5.
void BlendFreeformCartesian(const Blend2dDataConstant& data, UInt32 n, float* w, float x, float y)
{
    const Vector2f* P = data.m_ChildPositionArray.Get();
    const Vector2f* V = data.m_ChildPairVectorArray.Get();
    const float* A = data.m_ChildPairAvgMagInvArray.Get();
    for (UInt32 i = 0; i < n; ++i)
    {
        const float ex = x - P[i].x, ey = y - P[i].y;
        float weight = 1.0f;
        const MotionNeighborList& neighbours = data.m_ChildNeighborListArray[i];
        for (UInt32 k = 0; k < neighbours.m_Count; ++k)
        {
            const UInt32 j = neighbours.m_NeighborArray[k];
            if (j == i || j >= n)
                continue;
            const UInt32 pair = i + j * n;
            const float h = 1.0f - (ex * V[pair].x + ey * V[pair].y) * A[pair];
            if (h < 0.0f)
            {
                weight = 0.0f;
                break;
            }
            weight = std::min(weight, h);
        }
        w[i] = weight;
    }
    Normalize(w, n);
}

float BlendParameter(const BlendTreeConstant& tree, const BlendTreeValues& values, UInt32 id)
{
    const ValueArrayConstant* constant = tree.m_BlendEventArrayConstant.Get();
    const int index = FindValueIndex(constant, id);
    if (index < 0 || values.m_Values == nullptr)
        return 0.0f;
    // The entry's m_Index counts within the float array, so the type has to be checked before it
    // is used there.
    const ValueConstant& v = constant->m_ValueArray[index];
    if (v.m_Type != kKinemoFloatType || v.m_Index >= values.m_Values->m_FloatCount)
        return 0.0f;
    return values.m_Values->m_FloatValues[v.m_Index];
}
}  // namespace

void ComputeBlendChildWeights(const BlendTreeNodeConstant& node, BlendTreeNodeWeights& scratch, float* weights, float x, float y)
{
    if (node.m_BlendType == kBlendTreeSimple1D)
    {
        Blend1d(node, weights, x);
        return;
    }
    // Types beyond the cartesian one end here, which lets the default case below stand for the
    // cartesian blend.
    if (node.m_BlendType > kBlendTreeFreeformCartesian2D || node.m_Blend2dData.IsNull())
        return;
    const Blend2dDataConstant& data = *node.m_Blend2dData;
    const UInt32 n = std::min(node.m_ChildCount, data.m_ChildCount);
    switch (node.m_BlendType)
    {
        case kBlendTreeSimpleDirectional2D: BlendDirectional(data, n, weights, x, y); break;
        case kBlendTreeFreeformDirectional2D: BlendFreeformDirectional(data, n, scratch.m_Pairs, weights, x, y); break;
        default: BlendFreeformCartesian(data, n, weights, x, y); break;
    }
}

// One pass in index order: a node's weight is read when the walk reaches it, so a parent must come
// before its children in the array. Child weights are assigned, not added, so a child named by two
// parents keeps the later one's share.
void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeValues& values, BlendTreeLeafList& leaves,
                       BlendTreeNodeWeights& scratch)
{
    for (UInt32 i = 0; i < leaves.m_Capacity; ++i)
        leaves.m_Leaves[i] = BlendTreeLeaf();
    leaves.m_Duration = 0.0f;
    UInt32 listed = 0;
    const UInt32 nodes = std::min(tree.m_NodeCount, scratch.m_NodeCount);
    if (nodes > 0)
    {
        std::fill(scratch.m_NodeWeights, scratch.m_NodeWeights + nodes, 0.0f);
        scratch.m_NodeWeights[0] = 1.0f;
    }
    for (UInt32 i = 0; i < nodes; ++i)
    {
        const BlendTreeNodeConstant& node = *tree.m_NodeArray[i];
        const float weight = scratch.m_NodeWeights[i];
        if (node.m_ClipID != 0xFFFFFFFFu)
        {
            // Leaves without weight take no entry; once the list is full, further leaves add
            // nothing to the duration either.
            if (weight > 0.0f && listed < leaves.m_Capacity)
            {
                BlendTreeLeaf& leaf = leaves.m_Leaves[listed++];
                leaf.m_Weight = weight;
                leaf.m_ClipID = SInt32(node.m_ClipID);
                leaf.m_Reverse = node.m_Duration < 0.0f;
                leaf.m_CycleOffset = node.m_CycleOffset;
                leaf.m_Mirror = node.m_Mirror;
                // A negative duration marks a reversed clip, so its size is summed: durations 2
                // and -1 at weights 0.25 and 0.75 give 0.5 + 0.75 = 1.25.
                leaves.m_Duration += std::fabs(node.m_Duration) * weight;
            }
            continue;
        }
        if (node.m_ChildCount == 0)
            continue;
        const float x = BlendParameter(tree, values, node.m_BlendEventID);
        const float y = node.m_BlendType == kBlendTreeSimple1D ? 0.0f : BlendParameter(tree, values, node.m_BlendEventYID);
        ComputeBlendChildWeights(node, scratch, scratch.m_ChildWeights, x, y);
        for (UInt32 c = 0; c < node.m_ChildCount; ++c)
        {
            const UInt32 child = node.m_ChildIndices[c];
            if (child < nodes)
                scratch.m_NodeWeights[child] = scratch.m_ChildWeights[c] * weight;
        }
    }
    if (listed == 0)
        leaves.m_Duration = 1.0f;
}
