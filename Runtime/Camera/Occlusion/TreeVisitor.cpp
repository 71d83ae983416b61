/*
 * Walks an implicit kd-tree depth first: PushRoot starts the walk, and Next cuts boxes down
 * through the children that classify picks until it reaches a node to hand out.
 */
#include "Runtime/Camera/Occlusion/TreeVisitor.h"

void TreeVisitor::PushRoot(const float boxMin[3], const float boxMax[3])
{
    TraversalEntry& e = stack[0];
    for (int k = 0; k < 3; ++k)
    {
        e.boxMin[k] = boxMin[k];
        e.boxMax[k] = boxMax[k];
    }
    e.node = 0;
    e.depth = 0;
    e.code = CodeOf(0);
    e.carried = 0;
    // Discards what an earlier walk left pending; tree must already be set, since CodeOf reads it.
    stackCount = 1;
}

bool TreeVisitor::Next(TraversalEntry& out)
{
    while (stackCount > 0)
    {
        // Copied because the first child pushed overwrites this slot.
        TraversalEntry e = stack[--stackCount];
        // A node without codes (code 255) has nothing below it either.
        if (e.code >= kImplicitTreeLeafCode || e.depth >= maxDepth)
        {
            out = e;
            return true;
        }
        const int axis = e.code;
        float split = (e.boxMin[axis] + e.boxMax[axis]) * 0.5f;
        // classify may replace the midpoint, so the child boxes are cut only afterwards.
        const int mask = classify(*this, e, split);
        if (mask == 0)
            continue;
        // Rank 1 gives children 1 (lower) and 2 (upper); the upper is pushed first so that the
        // lower pops first.
        const uint32_t r = tree.Rank(e.node);
        // The stack holds at most one pending sibling per level below the maximum depth
        // plus the two children just pushed, so kStackCapacity entries always suffice.
        if ((mask & 2) != 0)
        {
            TraversalEntry& up = stack[stackCount++];
            up = e;
            up.boxMin[axis] = split;
            up.node = 2 * r;
            up.depth = uint8_t(e.depth + 1);
            up.code = CodeOf(up.node);
        }
        if ((mask & 1) != 0)
        {
            TraversalEntry& low = stack[stackCount++];
            low = e;
            low.boxMax[axis] = split;
            low.node = 2 * r - 1;
            low.depth = uint8_t(e.depth + 1);
            low.code = CodeOf(low.node);
        }
    }
    return false;
}

int ClassifyPointByMidpoint(const TreeVisitor& visitor, const TraversalEntry& entry, float& split)
{
    return visitor.point[entry.code] < split ? 1 : 2;
}

int ClassifyPointByPlanes(const TreeVisitor& visitor, const TraversalEntry& entry, float& split)
{
    const float d = visitor.splitPlanes[entry.node];
    // With d = -3 the split is 3, and a point at 3 goes down, unlike under the midpoint rule.
    split = -d;
    return visitor.point[entry.code] + d <= 0.0f ? 1 : 2;
}
