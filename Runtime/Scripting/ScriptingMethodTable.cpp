/*
 * Answers method searches from a cache and falls back to the factory, then to the base classes.
 * Two maps work together: m_Records holds the one record of each runtime method and owns it, while
 * m_Classes lists answers by class and name and only points at those records. Public entry points
 * take the lock, and the functions ending in Locked rely on it being held.
 */
#include "Runtime/Scripting/ScriptingMethodTable.h"

#include "PlatformDependent/Win/MonoLoader.h"

ScriptingMethod* ScriptingMethodTable::GetMethod(const char* nameSpace, const char* className, const char* methodName,
                                                 int flags)
{
    // Held across both look-ups; FindMethod takes it again, which works because the mutex is
    // recursive.
    Mutex::AutoLock lock(GetLock());
    MonoClass* klass = m_Types->GetType(nameSpace, className);
    return klass != nullptr ? FindMethod(klass, methodName, flags) : nullptr;
}

int ScriptingMethodTable::LookUpCache(MonoClass* klass, const EngineString& name, int flags, ScriptingMethod*& answer)
{
    ClassMap::iterator c = m_Classes.find(klass);
    if (c == m_Classes.end())
        return -1;
    NameMap::iterator n = c->second.find(name);
    if (n == c->second.end())
        return -1;
    for (const CachedAnswer& a : n->second)
    {
        if (a.method == nullptr)
        {
            // A miss answers only the same search; a different one asks the runtime again.
            if (a.missFlags == flags)
            {
                answer = nullptr;
                return 0;
            }
        }
        else if (ScriptingMethodPassesFlags(*a.method, flags))
        {
            answer = a.method;
            return 1;
        }
    }
    return -1;
}

ScriptingMethod* ScriptingMethodTable::FindMethod(MonoClass* klass, const char* name, int flags)
{
    if (klass == nullptr || name == nullptr)
        return nullptr;
    // Built once and handed down, so each level of the climb through the bases searches with the
    // same key.
    EngineString key(name);
    Mutex::AutoLock lock(GetLock());
    return FindMethodLocked(klass, key, name, flags);
}

ScriptingMethod* ScriptingMethodTable::FindMethodLocked(MonoClass* klass, const EngineString& key, const char* name,
                                                        int flags)
{
    ScriptingMethod* answer = nullptr;
    // Both 1 and 0 end the search here: a cached miss has set the answer to null, and the runtime
    // is not asked again.
    if (LookUpCache(klass, key, flags, answer) >= 0)
        return answer;

    MonoMethod* found = m_Factory->FindMethod(klass, name, flags);
    if (found != nullptr)
        answer = GetMethodRecordLocked(found);
    else if ((flags & kScriptingMethodDontSearchBaseClasses) == 0)
    {
        MonoClass* parent = mono_class_get_parent(klass);
        // The recursion caches at every level it passes. If C derives from B and B from A, a
        // method found in A for a search on C is stored under A, B and C.
        answer = parent != nullptr ? FindMethodLocked(parent, key, name, flags) : nullptr;
    }
    // A null method marks a miss, and only then is missFlags read; the 0 beside a record is a
    // filler.
    CachedAnswer cached = { answer, answer == nullptr ? flags : 0 };
    // Appended, not replaced, since searches for one name with different flags can each leave an
    // answer.
    m_Classes[klass][key].push_back(cached);
    return answer;
}

void ScriptingMethodTable::AllMethodsInClass(MonoClass* klass, MethodList& out, int flags)
{
    Mutex::AutoLock lock(GetLock());
    for (MonoClass* c = klass; c != nullptr; c = mono_class_get_parent(c))
    {
        void* iter = nullptr;
        while (MonoMethod* method = mono_class_get_methods(c, &iter))
        {
            // A record is made even for a method that then fails the flags, because the test works
            // on records. An override and the base method it replaces are separate methods, so
            // both can be listed.
            ScriptingMethod* record = GetMethodRecordLocked(method);
            if (ScriptingMethodPassesFlags(*record, flags))
                out.push_back(record);
        }
        if (flags & kScriptingMethodDontSearchBaseClasses)
            break;
    }
}

ScriptingMethod* ScriptingMethodTable::GetMethodRecord(MonoMethod* method)
{
    if (method == nullptr)
        return nullptr;
    Mutex::AutoLock lock(GetLock());
    return GetMethodRecordLocked(method);
}

ScriptingMethod* ScriptingMethodTable::GetMethodRecordLocked(MonoMethod* method)
{
    RecordMap::iterator it = m_Records.find(method);
    if (it != m_Records.end())
        return it->second;
    ScriptingMethod* record = m_Factory->CreateMethod(method);
    m_Records.insert(std::make_pair(method, record));
    return record;
}

void ScriptingMethodTable::Clear()
{
    Mutex::AutoLock lock(GetLock());
    // Every record lives in the record map (the name lists only point at them).
    for (RecordMap::iterator it = m_Records.begin(); it != m_Records.end(); ++it)
        m_Factory->DeleteMethod(it->second);
    m_Records.clear();
    // The name lists must go together with the records, or a later look-up would return a deleted
    // one.
    m_Classes.clear();
}
