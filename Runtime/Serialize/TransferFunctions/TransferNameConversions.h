#pragma once
// TransferNameConversions: the object "SerializationBackwardsCompatibility" that
// holds the allowed type-name changes (old -> new names treated as the same
// type) and the field renames ((class type name, new field name) -> old names).
// Written during start-up only; read concurrently afterwards.
#include <map>
#include <set>
#include <utility>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Utilities/EngineString.h"

class TransferNameConversions
{
public:
    typedef std::pair<EngineString, EngineString> NamePair;
    typedef std::multimap<EngineString, EngineString, std::less<EngineString>,
                          stl_allocator<std::pair<const EngineString, EngineString>, kMemSerializationId, 4> > AllowTypeNameMap;
    typedef std::set<EngineString, std::less<EngineString>, stl_allocator<EngineString, kMemSerializationId, 4> > OldNames;
    typedef std::map<NamePair, OldNames, std::less<NamePair>,
                     stl_allocator<std::pair<const NamePair, OldNames>, kMemSerializationId, 4> > FieldNameMap;

    // Created on first use; destroyed by the run-time clean-up.
    static TransferNameConversions& Get();
    static void Destroy();

    AllowTypeNameMap m_AllowTypeNameConversions;
    FieldNameMap m_FieldNameConversions;
};
