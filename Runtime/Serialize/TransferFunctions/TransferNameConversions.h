#pragma once
// TransferNameConversions: the object "SerializationBackwardsCompatibility" that
// holds the allowed type-name changes (old -> new names treated as the same
// type) and the field renames ((class type name, new field name) -> old names).
// Written during start-up only; read concurrently afterwards.
#include <cstring>
#include <map>
#include <set>
#include <utility>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Utilities/EngineString.h"

// Orders pairs of names (engine strings or C strings, mixed) as the pairs of engine
// strings they stand for, so that the readers look names up without building strings.
struct NamePairLess
{
    typedef void is_transparent;
    static int Compare(const EngineString& a, const char* b) { return std::strcmp(a.c_str(), b); }
    static int Compare(const char* a, const EngineString& b) { return std::strcmp(a, b.c_str()); }
    static int Compare(const EngineString& a, const EngineString& b) { return a.compare(b); }
    static int Compare(const char* a, const char* b) { return std::strcmp(a, b); }
    template<class A1, class A2, class B1, class B2>
    bool operator()(const std::pair<A1, A2>& a, const std::pair<B1, B2>& b) const
    {
        const int first = Compare(a.first, b.first);
        return first != 0 ? first < 0 : Compare(a.second, b.second) < 0;
    }
};

class TransferNameConversions
{
public:
    typedef std::pair<EngineString, EngineString> NamePair;
    // A lookup key made of the caller's texts (no string is built).
    typedef std::pair<const char*, const char*> NameKey;
    typedef std::multimap<EngineString, EngineString, std::less<>,
                          stl_allocator<std::pair<const EngineString, EngineString>, kMemSerializationId, 4> > AllowTypeNameMap;
    typedef std::set<EngineString, std::less<>, stl_allocator<EngineString, kMemSerializationId, 4> > OldNames;
    typedef std::map<NamePair, OldNames, NamePairLess,
                     stl_allocator<std::pair<const NamePair, OldNames>, kMemSerializationId, 4> > FieldNameMap;

    // Created on first use; destroyed by the run-time clean-up.
    static TransferNameConversions& Get();
    static void Destroy();

    AllowTypeNameMap m_AllowTypeNameConversions;
    FieldNameMap m_FieldNameConversions;
};
