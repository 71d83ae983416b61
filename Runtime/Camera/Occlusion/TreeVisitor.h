#pragma once
// Depth-first traversal of an implicit kd-tree with a pluggable classify step. The visitor
// lives in the query arena and keeps its entries on a fixed stack: no heap allocation.
#include <cstdint>

#include "Runtime/Camera/Occlusion/ImplicitTree.h"

// One pending node: its box, index, depth and code (32 bytes).
struct TraversalEntry
{
    float boxMin[3];
    uint32_t node;
    float boxMax[3];
    uint8_t depth;
    uint8_t code;
    uint16_t carried;
};
static_assert(sizeof(TraversalEntry) == 32, "traversal entries are 32 bytes");

struct TreeVisitor;
// Returns the children to visit (1 lower, 2 upper, 3 both, 0 none); may replace split.
typedef int (*TreeClassifyFunction)(const TreeVisitor& visitor, const TraversalEntry& entry, float& split);

struct TreeVisitor
{
    enum { kMaxDepth = 40, kStackCapacity = kMaxDepth + 1 };

    TreeClassifyFunction classify = nullptr;
    ImplicitTree tree;
    uint32_t stackCount = 0;
    TraversalEntry stack[kStackCapacity];
    uint32_t maxDepth = kMaxDepth;
    // Point-lookup kinds: the point, and the split planes of a tile with explicit planes.
    float point[3] = {0, 0, 0};
    const float* splitPlanes = nullptr;

    uint8_t CodeOf(uint32_t node) const
    {
        return tree.codes == nullptr ? uint8_t(kImplicitTreeNoCode) : uint8_t(tree.Code(node));
    }
    // Pushes the root with the given box.
    void PushRoot(const float boxMin[3], const float boxMax[3]);
    // Pops entries until one is accepted (a leaf, or an entry at the maximum depth); false when empty.
    bool Next(TraversalEntry& out);
};

// Point lookups: by the midpoint (points on the split go up) and by explicit planes
// (points with coordinate + d <= 0 go down).
int ClassifyPointByMidpoint(const TreeVisitor& visitor, const TraversalEntry& entry, float& split);
int ClassifyPointByPlanes(const TreeVisitor& visitor, const TraversalEntry& entry, float& split);
