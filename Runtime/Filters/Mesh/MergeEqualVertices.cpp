/*
 * Merges vertices that have the same position and, when influences are given, the same skinning,
 * compacting the arrays in place and rewriting the triangle indices to match. Each vertex is
 * looked up in a chained hash table of the vertices kept so far; it either maps to an earlier one
 * or moves down to the next free slot. The remap array records the new index of every old vertex.
 * False covers both refused input, which leaves the remap empty, and a mesh with nothing to merge,
 * which leaves it filled with the identity.
 */
#include "Runtime/Filters/Mesh/MergeEqualVertices.h"
#include <cmath>
#include <cstring>

namespace
{
UInt32 FloatBits(float f)
{
    UInt32 bits;
    std::memcpy(&bits, &f, sizeof(bits));
    return bits;
}

// Bucket of a position from the bit patterns of its coordinates.
UInt32 VertexBucket(const Vector3f& v, UInt32 mask)
{
    UInt32 h = (FloatBits(v.y) * 11u + FloatBits(v.x) - FloatBits(v.z) * 17u) & 2147483647u;
    // The shifts fold high bits into the low ones, since the mask keeps only the low bits.
    h = ((((h >> 10) ^ h) >> 12) ^ h) & mask;
    return h;
}

bool EqualInfluence(const BoneInfluence& a, const BoneInfluence& b)
{
    // Weights may differ by less than a millionth, but bone indices must match even where the
    // weight is 0. The negated test makes a NaN weight unequal to everything.
    for (int i = 0; i < 4; ++i)
        if (!(std::fabs(a.weight[i] - b.weight[i]) < 0.000001f) || a.boneIndex[i] != b.boneIndex[i])
            return false;
    return true;
}
}

bool MergeEqualVertices(dynamic_array<Vector3f>& vertices, dynamic_array<BoneInfluence>* influences,
                        dynamic_array<UInt16>& indices, dynamic_array<UInt16>& remap)
{
    const size_t count = vertices.size();
    remap.clear();
    if (count > 65536 || (influences != nullptr && influences->size() != count))
        return false;
    // All indices are checked before anything changes, because they are later used to look up the
    // remap array.
    for (size_t i = 0; i < indices.size(); ++i)
        if (indices[i] >= count)
            return false;

    // The table size is a power of two so that a mask can pick the bucket: 5 vertices give 8
    // buckets and mask 7.
    UInt32 tableSize = 1;
    while (tableSize < count)
        tableSize <<= 1;
    const UInt32 mask = tableSize - 1;
    // Bucket heads, then one chain link per kept vertex, in one block.
    dynamic_array<SInt32> table(kMemGeometryTemp);
    if (!table.resize_uninitialized(tableSize + count) || !remap.resize_uninitialized(count))
    {
        remap.clear();
        return false;
    }
    SInt32* heads = table.data();
    SInt32* next = heads + tableSize;
    for (UInt32 i = 0; i < tableSize; ++i)
        heads[i] = -1;

    Vector3f* v = vertices.data();
    BoneInfluence* inf = influences != nullptr ? influences->data() : nullptr;
    size_t kept = 0;
    for (size_t j = 0; j < count; ++j)
    {
        // The copy is written to slot kept, which is never past j, so no vertex still to be read
        // is overwritten. Positions A, B, A, C give remap 0, 1, 0, 2 and move C to slot 2.
        const Vector3f p = v[j];
        const UInt32 bucket = VertexBucket(p, mask);
        SInt32 match = -1;
        for (SInt32 k = heads[bucket]; k != -1; k = next[k])
            if (v[k].x == p.x && v[k].y == p.y && v[k].z == p.z && (inf == nullptr || EqualInfluence(inf[k], inf[j])))
            {
                match = k;
                break;
            }
        if (match != -1)
        {
            remap[j] = UInt16(match);
            continue;
        }
        v[kept] = p;
        if (inf != nullptr)
            inf[kept] = inf[j];
        next[kept] = heads[bucket];
        heads[bucket] = SInt32(kept);
        remap[j] = UInt16(kept);
        ++kept;
    }
    table.clear_dealloc();
    // With no duplicates every vertex was written back to its own slot, so the arrays and indices
    // are already right.
    if (kept == count)
        return false;
    vertices.resize_uninitialized(kept);
    if (influences != nullptr)
        influences->resize_uninitialized(kept);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = remap[indices[i]];
    return true;
}

bool MergeEqualVerticesByPosition(dynamic_array<Vector3f>& vertices, dynamic_array<UInt16>& indices,
                                  dynamic_array<UInt16>& remap)
{
    return MergeEqualVertices(vertices, nullptr, indices, remap);
}
