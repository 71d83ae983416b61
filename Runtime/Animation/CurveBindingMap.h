#pragma once
// The temporary map of a curve-binding rebuild: one key per distinct target {path, class ID,
// attribute, script} of the clips' curves, valued with the index of its bound curve. The key's
// strings belong to the clips (nothing is copied) and its hash is cached in the curve records.
#include <google/dense_hash_map>
#include "Runtime/Allocator/HashMapAllocator.h"
#include "Runtime/Utilities/BaseTypes.h"

class Object;

struct CurveBindingKey
{
    const char* path = "";
    int classID = -1;
    const char* attribute = "";
    Object* script = nullptr;
    UInt32 hash = 0;
};

// ELF(path) ^ ELF(attribute) ^ class ID, raised to at least 2 (0: not computed, 1: deleted key).
UInt32 CurveBindingHash(const char* path, const char* attribute, int classID);

struct CurveBindingKeyHasher
{
    size_t operator()(const CurveBindingKey& key) const { return key.hash; }
};
struct CurveBindingKeyEqual
{
    bool operator()(const CurveBindingKey& a, const CurveBindingKey& b) const;
};

typedef google::dense_hash_map<CurveBindingKey, int, CurveBindingKeyHasher, CurveBindingKeyEqual,
                               hash_map_allocator<std::pair<const CurveBindingKey, int>, kMemAnimationTempId> >
    CurveBindingMap;

// Sets the map's empty (hash 0) and deleted (hash 1) keys and reserves room for 1024 keys.
void InitializeCurveBindingMap(CurveBindingMap& map);
