#pragma once
// A bounding-volume tree over the world bounds of a scene's shapes, rebuilt from the
// kit's poses when the scene says they changed. Rays visit only the shapes whose
// (slightly widened) bounds they cross; each shape keeps its position in the scene's
// order, so the queries can answer exactly as a walk over every shape would.
// Internal to Platform/PhysX.
#include <cmath>
#include "Platform/PhysX/KitContext.h"

class NxActor;
class NxShape;

class KitShapeTree
{
public:
    // Every shape of the actors, numbered in actor and shape order.
    void Build(const KitVector<NxActor*>& actors);

    // Calls visit(shape, order, limit&) for each shape whose bounds the ray crosses within
    // limit, nearest boxes first; visit may lower limit to prune what lies beyond it.
    template<class Visit>
    void Raycast(const NxVec3& origin, const NxVec3& direction, NxReal limit, Visit&& visit) const;

private:
    struct Entry
    {
        NxBounds3 bounds;
        NxVec3 centre;
        NxShape* shape;
        NxU32 order;
    };
    struct Node
    {
        NxBounds3 bounds;
        NxU32 first;  // leaves: the first entry; inner nodes: the first child (the second follows it)
        NxU32 count;  // entries of a leaf; 0 for an inner node
    };
    void BuildNode(NxU32 index, NxU32 first, NxU32 count);
    // Where the ray enters the box within limit; false when it misses.
    static bool Enters(const NxBounds3& box, const NxVec3& origin, const NxVec3& inverse, const bool* parallel,
                       NxReal limit, NxReal& entry);

    KitVector<Entry> m_Entries;
    KitVector<Node> m_Nodes;
};

template<class Visit>
void KitShapeTree::Raycast(const NxVec3& origin, const NxVec3& direction, NxReal limit, Visit&& visit) const
{
    if (m_Nodes.empty())
        return;
    NxVec3 inverse;
    bool parallel[3];
    for (int i = 0; i < 3; ++i)
    {
        parallel[i] = std::fabs(direction[i]) < 1e-12f;
        inverse[i] = parallel[i] ? 0.0f : 1.0f / direction[i];
    }
    NxU32 stack[64];
    int depth = 0;
    NxReal entry;
    if (!Enters(m_Nodes[0].bounds, origin, inverse, parallel, limit, entry))
        return;
    stack[depth++] = 0;
    while (depth > 0)
    {
        const Node& node = m_Nodes[stack[--depth]];
        if (node.count > 0)
        {
            for (NxU32 i = node.first; i < node.first + node.count; ++i)
                if (Enters(m_Entries[i].bounds, origin, inverse, parallel, limit, entry))
                    visit(m_Entries[i].shape, m_Entries[i].order, limit);
            continue;
        }
        NxReal near0, near1;
        const bool hit0 = Enters(m_Nodes[node.first].bounds, origin, inverse, parallel, limit, near0);
        const bool hit1 = Enters(m_Nodes[node.first + 1].bounds, origin, inverse, parallel, limit, near1);
        // The nearer child is pushed last, so it is visited first.
        if (hit0 && hit1)
        {
            stack[depth++] = near0 <= near1 ? node.first + 1 : node.first;
            stack[depth++] = near0 <= near1 ? node.first : node.first + 1;
        }
        else if (hit0)
            stack[depth++] = node.first;
        else if (hit1)
            stack[depth++] = node.first + 1;
    }
}
