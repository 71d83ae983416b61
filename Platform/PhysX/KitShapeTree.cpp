/*
 * Builds a tree of bounding boxes over the shapes of a list of actors and tests rays against its
 * boxes. Build copies each shape's bounds into an entry, then BuildNode splits the entries in
 * place until a leaf holds at most four. The bounds are a snapshot, so a moved shape needs a new
 * Build.
 */
#include "Platform/PhysX/KitShapeTree.h"
#include <algorithm>
#include <cmath>
#include "Platform/PhysX/NxActor.h"
#include "Platform/PhysX/NxShape.h"

namespace
{
const NxU32 kLeafSize = 4;

void Grow(NxBounds3& bounds, const NxBounds3& other)
{
    for (int k = 0; k < 3; ++k)
    {
        bounds.min[k] = std::min(bounds.min[k], other.min[k]);
        bounds.max[k] = std::max(bounds.max[k], other.max[k]);
    }
}
}

void KitShapeTree::Build(const KitVector<NxActor*>& actors)
{
    m_Entries.clear();
    m_Nodes.clear();
    NxU32 order = 0;
    for (const NxActor* actor : actors)
    {
        for (NxShape* shape : actor->m_Shapes)
        {
            Entry e;
            shape->BoundsInternal(e.bounds);
            // Widened a little, so rounding in the bounds never hides a hit the exact test finds.
            for (int k = 0; k < 3; ++k)
            {
                // The pad grows with the coordinate, as float rounding does: 0.00001 up to 1,
                // 0.001 at 100.
                const NxReal pad = 1e-5f * std::max({1.0f, std::fabs(e.bounds.min[k]), std::fabs(e.bounds.max[k])});
                e.bounds.min[k] -= pad;
                e.bounds.max[k] += pad;
            }
            e.centre = (e.bounds.min + e.bounds.max) * 0.5f;
            e.shape = shape;
            // Keeps the shape's place in the actors' order, which the splits below lose.
            e.order = order++;
            m_Entries.push_back(e);
        }
    }
    if (m_Entries.empty())
        return;
    m_Nodes.reserve(2 * m_Entries.size() / kLeafSize + 2);
    m_Nodes.push_back(Node());
    BuildNode(0, 0, NxU32(m_Entries.size()));
}

// Fills node index over the entries; inner nodes split at the median of the centres along
// their widest axis, so the depth stays near log2(count / 4).
void KitShapeTree::BuildNode(NxU32 index, NxU32 first, NxU32 count)
{
    NxBounds3 bounds = m_Entries[first].bounds;
    NxBounds3 centres = {m_Entries[first].centre, m_Entries[first].centre};
    for (NxU32 i = first + 1; i < first + count; ++i)
    {
        Grow(bounds, m_Entries[i].bounds);
        Grow(centres, NxBounds3{m_Entries[i].centre, m_Entries[i].centre});
    }
    m_Nodes[index].bounds = bounds;
    if (count <= kLeafSize)
    {
        m_Nodes[index].first = first;
        m_Nodes[index].count = count;
        return;
    }
    const NxVec3 size = centres.max - centres.min;
    const int axis = size.x >= size.y && size.x >= size.z ? 0 : (size.y >= size.z ? 1 : 2);
    // Halving by count, not position, leaves both sides non-empty even when all centres coincide,
    // so the recursion ends.
    const NxU32 half = count / 2;
    std::nth_element(m_Entries.begin() + first, m_Entries.begin() + first + half, m_Entries.begin() + first + count,
                     [axis](const Entry& a, const Entry& b) { return a.centre[axis] < b.centre[axis]; });
    // The children sit side by side, so first alone finds both, and count 0 marks an inner node.
    // Nodes are reached by index because push_back may move them: 20 entries make 15 nodes, but
    // Build reserves 12.
    const NxU32 children = NxU32(m_Nodes.size());
    m_Nodes[index].first = children;
    m_Nodes[index].count = 0;
    m_Nodes.push_back(Node());
    m_Nodes.push_back(Node());
    BuildNode(children, first, half);
    BuildNode(children + 1, first + half, count - half);
}

bool KitShapeTree::Enters(const NxBounds3& box, const NxVec3& origin, const NxVec3& inverse, const bool* parallel,
                          NxReal limit, NxReal& entry)
{
    // Narrows the ray's stretch from 0 to limit axis by axis. A box from 2 to 4 ahead is entered
    // at 2, or missed with limit 1; an origin inside gives 0.
    NxReal enter = 0.0f, exit = limit;
    for (int k = 0; k < 3; ++k)
    {
        if (parallel[k])
        {
            // A parallel ray never crosses these two planes, so it must already lie between them;
            // inverse is not used.
            if (origin[k] < box.min[k] || origin[k] > box.max[k])
                return false;
            continue;
        }
        NxReal t0 = (box.min[k] - origin[k]) * inverse[k];
        NxReal t1 = (box.max[k] - origin[k]) * inverse[k];
        // A ray running down the axis meets the max plane first.
        if (t0 > t1)
            std::swap(t0, t1);
        enter = std::max(enter, t0);
        exit = std::min(exit, t1);
        if (enter > exit)
            return false;
    }
    entry = enter;
    return true;
}
