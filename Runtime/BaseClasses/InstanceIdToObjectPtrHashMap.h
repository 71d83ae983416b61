#pragma once
// The global instance-ID map: open addressing over a power-of-two bucket array
// (at least 32), empty key -1, deleted key -2, the n-th probe n buckets further,
// grown at half occupancy and shrunk below one fifth after removals.
#include <cstdint>
#include <functional>
#include <sparsehash/dense_hash_map>
#include "Runtime/Allocator/HashMapAllocator.h"

class Object;

// Robert Jenkins' 32-bit integer hash; the map masks it by the bucket count - 1.
struct InstanceIDHashFunctor
{
    size_t operator()(int key) const
    {
        uint32_t a = uint32_t(key);
        a = (a + 0x7ed55d16u) + (a << 12);
        a = (a ^ 0xc761c23cu) ^ (a >> 19);
        a = (a + 0x165667b1u) + (a << 5);
        a = (a + 0xd3a2646cu) ^ (a << 9);
        a = (a + 0xfd7046c5u) + (a << 3);
        a = (a ^ 0xb55a4f09u) ^ (a >> 16);
        return a;
    }
};

class InstanceIdToObjectPtrHashMap
    : public google::dense_hash_map<int, Object*, InstanceIDHashFunctor, std::equal_to<int>,
                                    hash_map_allocator<std::pair<const int, Object*>, kMemSTLId> >
{
public:
    enum { kEmptyKey = -1, kDeletedKey = -2 };

    // Room for bucketCount buckets (a power of two of at least 32).
    explicit InstanceIdToObjectPtrHashMap(size_t bucketCount)
        : dense_hash_map(bucketCount / 2 - 1)
    {
        set_empty_key(kEmptyKey);
        set_deleted_key(kDeletedKey);
    }
};
