#pragma once
// A bounding-volume tree over the triangles of one mesh, in the mesh's local space, built
// once when the mesh is read. Sweeps and overlaps visit only the triangles whose bounds meet
// the box they cover. Internal to Platform/PhysX.
#include "Platform/PhysX/KitContext.h"

class KitTriangleTree
{
public:
    // Every triangle (three indices into points each); triangles with a non-finite corner
    // are left out, since no query can meet them.
    void Build(const KitVector<NxVec3>& points, const KitVector<NxU32>& triangles);

    // Calls visit(triangle) for each triangle whose bounds meet the box, in no fixed order.
    template<class Visit>
    void Query(const NxBounds3& box, Visit&& visit) const;

private:
    struct Entry
    {
        NxBounds3 bounds;
        NxU32 triangle;
    };
    struct Node
    {
        NxBounds3 bounds;
        NxU32 first;  // leaves: the first entry; inner nodes: the first child (the second follows it)
        NxU32 count;  // entries of a leaf; 0 for an inner node
    };
    void BuildNode(NxU32 index, NxU32 first, NxU32 count);

    KitVector<Entry> m_Entries;
    KitVector<Node> m_Nodes;
};

template<class Visit>
void KitTriangleTree::Query(const NxBounds3& box, Visit&& visit) const
{
    if (m_Nodes.empty() || !m_Nodes[0].bounds.intersects(box))
        return;
    // Halving splits keep the depth near log2 of the triangle count; 64 levels are never reached.
    NxU32 stack[64];
    int depth = 0;
    stack[depth++] = 0;
    while (depth > 0)
    {
        const Node& node = m_Nodes[stack[--depth]];
        if (node.count > 0)
        {
            for (NxU32 i = node.first; i < node.first + node.count; ++i)
                if (m_Entries[i].bounds.intersects(box))
                    visit(m_Entries[i].triangle);
            continue;
        }
        for (NxU32 child = node.first; child < node.first + 2; ++child)
            if (m_Nodes[child].bounds.intersects(box) && depth < 64)
                stack[depth++] = child;
    }
}
