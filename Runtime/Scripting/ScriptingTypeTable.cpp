#include "Runtime/Scripting/ScriptingTypeTable.h"

#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"

MonoClass* ScriptingTypeTable::GetType(const char* nameSpace, const char* name)
{
    Key key(nameSpace, name);
    // A miss asks the provider under the lock, so two threads never both insert.
    Mutex::AutoLock lock(m_Lock);
    TypeMap::iterator it = m_Types.find(key);
    if (it != m_Types.end())
        return it->second;
    MonoClass* klass = m_Provider != nullptr ? m_Provider->FindClass(name, nameSpace) : nullptr;
    m_Types.insert(std::make_pair(key, klass));
    return klass;
}

MonoClass* ScriptingTypeTable::ClassFromSystemType(MonoReflectionType* type)
{
    if (type == nullptr)
        return nullptr;
    // A System.Type object holds its runtime type in the first word after the header.
    MonoType* runtimeType =
        *reinterpret_cast<MonoType* const*>(reinterpret_cast<const char*>(type) + kScriptingObjectHeaderSize);
    Mutex::AutoLock lock(m_Lock);
    SystemTypeMap::iterator it = m_SystemTypes.find(runtimeType);
    if (it != m_SystemTypes.end())
        return it->second;
    MonoClass* klass = runtimeType != nullptr ? mono_class_from_mono_type(runtimeType) : nullptr;
    m_SystemTypes.insert(std::make_pair(runtimeType, klass));
    return klass;
}

void ScriptingTypeTable::Clear()
{
    Mutex::AutoLock lock(m_Lock);
    m_Types.clear();
    m_SystemTypes.clear();
}
