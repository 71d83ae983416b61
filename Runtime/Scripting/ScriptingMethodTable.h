#pragma once
// Cache of method records by class and name, with cached misses, so that each (class,
// name, flags) reaches the runtime's reflection at most once per assembly load. Owns its
// records; Clear (at every assembly load) deletes them. Every look-up and fill runs under
// the type table's lock (the scripting manager's), which is recursive: a caller building a
// whole script cache may hold it across many calls. Records are never freed outside
// Clear, so a record handed out stays valid after the lock is released.
#include <map>
#include <vector>
#include "Runtime/Scripting/ScriptingMethodFactory.h"
#include "Runtime/Scripting/ScriptingTypeTable.h"

class ScriptingMethodTable
{
public:
    // The type table (not null) also lends its lock.
    ScriptingMethodTable(IScriptingMethodFactory* factory, ScriptingTypeTable* types)
        : m_Factory(factory), m_Types(types) {}
    ~ScriptingMethodTable() { Clear(); }

    typedef std::vector<ScriptingMethod*, stl_allocator<ScriptingMethod*, kMemScriptManagerId> > MethodList;

    // The lock of every look-up and fill (shared with the type table).
    Mutex& GetLock() { return m_Types->GetLock(); }

    // The class through the type table, then FindMethod.
    ScriptingMethod* GetMethod(const char* nameSpace, const char* className, const char* methodName, int flags);
    // The first method of that name passing the flags in the class, else (unless flag 8)
    // in its bases, nearest first. The answer, also none, is cached under the class asked for.
    ScriptingMethod* FindMethod(MonoClass* klass, const char* name, int flags);
    // Appends every method of the class that passes the flags, then (unless flag 8) those
    // of its bases, nearest first.
    void AllMethodsInClass(MonoClass* klass, MethodList& out, int flags);
    // The one record of a runtime method; null for null.
    ScriptingMethod* GetMethodRecord(MonoMethod* method);
    void Clear();

private:
    // A cached answer: a record, or a miss for exactly these flags.
    struct CachedAnswer
    {
        ScriptingMethod* method;
        int missFlags;
    };
    typedef std::vector<CachedAnswer, stl_allocator<CachedAnswer, kMemScriptManagerId> > AnswerList;
    typedef std::map<EngineString, AnswerList, std::less<EngineString>,
                     stl_allocator<std::pair<const EngineString, AnswerList>, kMemScriptManagerId> >
        NameMap;
    typedef std::map<MonoClass*, NameMap, std::less<MonoClass*>,
                     stl_allocator<std::pair<MonoClass* const, NameMap>, kMemScriptManagerId> >
        ClassMap;
    typedef std::map<MonoMethod*, ScriptingMethod*, std::less<MonoMethod*>,
                     stl_allocator<std::pair<MonoMethod* const, ScriptingMethod*>, kMemScriptManagerId> >
        RecordMap;

    // 1: an answer; 0: a cached miss; -1: nothing cached.
    int LookUpCache(MonoClass* klass, const EngineString& name, int flags, ScriptingMethod*& answer);
    // FindMethod and GetMethodRecord with the lock held.
    ScriptingMethod* FindMethodLocked(MonoClass* klass, const EngineString& key, const char* name, int flags);
    ScriptingMethod* GetMethodRecordLocked(MonoMethod* method);

    IScriptingMethodFactory* m_Factory;
    ScriptingTypeTable* m_Types;
    ClassMap m_Classes;
    RecordMap m_Records;
};
