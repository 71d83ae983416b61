#pragma once
// CollisionPlaneCache: for a small cell of space and a coarse direction class, the
// plane that the last particle ray from there hit, so neighbouring particles moving
// the same way skip their own ray cast. Owned by one collision module and used by the
// thread that updates it; no lock.
#include <sparsehash/dense_hash_map>
#include "Runtime/Allocator/HashMapAllocator.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Utilities/BaseTypes.h"

// The cell of a position: (floor(x / s), floor(y / (4 s)), floor(z / s)). A NaN or a
// value outside the 32-bit range gives -2147483648.
void QuantizeCollisionPosition(const Vector3f& position, float cellSize, SInt32 cell[3]);
// 0/1 for a dominant +x/-x, 2/3 for y, 4/5 for z; ties go to x, then y; zero counts as negative.
int DominantAxisIndex(const Vector3f& v);
// MurmurHash64A of the cell's 12 bytes; the low word is XORed with the direction class.
UInt64 CollisionPlaneCacheKey(const Vector3f& position, const Vector3f& direction, float cellSize);

class CollisionPlaneCache
{
public:
    CollisionPlaneCache();
    ~CollisionPlaneCache();

    // Copies the stored plane; false when none is stored for the key.
    bool Find(const Vector3f& position, const Vector3f& direction, Plane& plane, float cellSize) const;
    // Stores or overwrites the plane of the key. The one key the table reserves as its empty
    // bucket (far out of range positions give it) is never stored: false.
    bool Store(const Vector3f& position, const Vector3f& direction, const Plane& plane, float cellSize);

    size_t GetBucketCount() const { return m_Map.bucket_count(); }
    size_t GetSize() const { return m_Map.size(); }

private:
    // The table probes first at the key's high word masked by the bucket count.
    struct HighWordHash
    {
        size_t operator()(UInt64 key) const { return size_t(key >> 32); }
    };
    typedef google::dense_hash_map<UInt64, Plane, HighWordHash, std::equal_to<UInt64>,
                                   hash_map_allocator<std::pair<const UInt64, Plane>, kMemParticlesId> > PlaneMap;
    PlaneMap m_Map;
    UInt64 m_EmptyKey;
};
