/*
 * Builds a bounding-box tree over a triangle list by halving the entries in place until few enough
 * remain for a leaf. Build collects a box and face number for each finite triangle, then BuildNode
 * reorders the entries so that each node covers one contiguous run. Build starts by clearing the
 * previous tree, and leaves it empty if no triangle qualifies.
 */
#include "Platform/PhysX/KitTriangleTree.h"
#include <algorithm>

namespace
{
const NxU32 kTrianglesPerLeaf = 4;

NxBounds3 Union(const NxBounds3& a, const NxBounds3& b)
{
    NxBounds3 u;
    for (int k = 0; k < 3; ++k)
    {
        u.min[k] = std::min(a.min[k], b.min[k]);
        u.max[k] = std::max(a.max[k], b.max[k]);
    }
    return u;
}
}

// Each index must be below points.size(), as none is checked here; one or two leftover indices are
// ignored.
void KitTriangleTree::Build(const KitVector<NxVec3>& points, const KitVector<NxU32>& triangles)
{
    m_Entries.clear();
    m_Nodes.clear();
    const NxU32 count = NxU32(triangles.size() / 3);
    m_Entries.reserve(count);
    for (NxU32 i = 0; i < count; ++i)
    {
        const NxVec3& a = points[triangles[size_t(i) * 3]];
        const NxVec3& b = points[triangles[size_t(i) * 3 + 1]];
        const NxVec3& c = points[triangles[size_t(i) * 3 + 2]];
        // A NaN centre would break the ordering nth_element needs. The kept entries still carry
        // their original face numbers.
        if (!a.isFinite() || !b.isFinite() || !c.isFinite())
            continue;
        m_Entries.push_back(Entry{Union(NxBounds3{a, a}, Union(NxBounds3{b, b}, NxBounds3{c, c})), i});
    }
    if (m_Entries.empty())
        return;
    m_Nodes.reserve(2 * m_Entries.size() / kTrianglesPerLeaf + 2);
    m_Nodes.push_back(Node());
    BuildNode(0, 0, NxU32(m_Entries.size()));
}

// Inner nodes split at the median of the bounds' centres along the widest axis of the centres.
void KitTriangleTree::BuildNode(NxU32 index, NxU32 first, NxU32 count)
{
    NxBounds3 bounds = m_Entries[first].bounds;
    const auto centre = [](const Entry& e) { return (e.bounds.min + e.bounds.max) * 0.5f; };
    NxBounds3 centres = {centre(m_Entries[first]), centre(m_Entries[first])};
    for (NxU32 i = first + 1; i < first + count; ++i)
    {
        bounds = Union(bounds, m_Entries[i].bounds);
        const NxVec3 c = centre(m_Entries[i]);
        centres = Union(centres, NxBounds3{c, c});
    }
    m_Nodes[index].bounds = bounds;
    if (count <= kTrianglesPerLeaf)
    {
        m_Nodes[index].first = first;
        m_Nodes[index].count = count;
        return;
    }
    const NxVec3 size = centres.max - centres.min;
    const int axis = size.x >= size.y && size.x >= size.z ? 0 : (size.y >= size.z ? 1 : 2);
    const NxU32 half = count / 2;
    // Splitting by count ends the recursion even when all centres coincide: 9 entries give 4 and
    // 5, then 5 gives 2 and 3.
    std::nth_element(m_Entries.begin() + first, m_Entries.begin() + first + half, m_Entries.begin() + first + count,
                     [axis](const Entry& a, const Entry& b) {
                         return a.bounds.min[axis] + a.bounds.max[axis] < b.bounds.min[axis] + b.bounds.max[axis];
                     });
    // Both children are appended before recursing, so they stay adjacent and first locates the
    // pair. Nodes are addressed by index because push_back may move the array.
    const NxU32 children = NxU32(m_Nodes.size());
    m_Nodes[index].first = children;
    m_Nodes[index].count = 0;
    m_Nodes.push_back(Node());
    m_Nodes.push_back(Node());
    BuildNode(children, first, half);
    BuildNode(children + 1, first + half, count - half);
}
