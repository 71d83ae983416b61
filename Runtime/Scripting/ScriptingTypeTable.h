#pragma once
// Cache of managed classes by (namespace, name) and of the classes behind System.Type
// objects. Misses are answered by the type provider and cached, null answers included,
// until Clear (run at every assembly load). Look-ups and fills run under the lock handed
// in (the scripting manager's, shared with its method table), so the loading thread may
// build script caches while the main thread looks classes up.
#include <map>
#include <utility>
#include "PlatformDependent/Win/MonoFunctions.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/EngineString.h"

// Answers classes the table has not cached (the Mono manager: corlib, then every loaded image).
class IScriptingTypeProvider
{
public:
    virtual ~IScriptingTypeProvider() = default;
    virtual MonoClass* FindClass(const char* name, const char* nameSpace) = 0;
};

class ScriptingTypeTable
{
public:
    ScriptingTypeTable(IScriptingTypeProvider* provider, Mutex& lock) : m_Provider(provider), m_Lock(lock) {}

    // The class, or null; asks the provider once per (namespace, name) until Clear.
    MonoClass* GetType(const char* nameSpace, const char* name);
    // The class of the runtime type inside a System.Type object; null for null.
    MonoClass* ClassFromSystemType(MonoReflectionType* type);
    void Clear();
    // The lock every look-up and fill takes.
    Mutex& GetLock() { return m_Lock; }

private:
    typedef std::pair<EngineString, EngineString> Key;
    typedef std::map<Key, MonoClass*, std::less<Key>, stl_allocator<std::pair<const Key, MonoClass*>, kMemScriptManagerId> >
        TypeMap;
    typedef std::map<MonoType*, MonoClass*, std::less<MonoType*>,
                     stl_allocator<std::pair<MonoType* const, MonoClass*>, kMemScriptManagerId> >
        SystemTypeMap;
    IScriptingTypeProvider* m_Provider;
    Mutex& m_Lock;
    TypeMap m_Types;
    SystemTypeMap m_SystemTypes;
};
