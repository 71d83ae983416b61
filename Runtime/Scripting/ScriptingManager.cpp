/*
 * Maps between native class IDs and managed classes and ties the type and method tables to one
 * lock and one factory. RebuildClassIDToScriptingClass fills a forward table indexed by ID and a
 * sorted reverse list, which the two look-ups then read without asking the runtime. The free
 * functions at the end reach the current manager through its context slot or work from class names
 * alone.
 */
#include "Runtime/Scripting/ScriptingManager.h"

#include <algorithm>
#include <cstring>
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Compares the class alone, so the 0 in the search key of ScriptingClassToClassID has no
// influence.
bool ReverseEntryLess(const std::pair<MonoClass*, int>& a, const std::pair<MonoClass*, int>& b)
{
    return a.first < b.first;
}
}

// Members are built in declaration order (lock, type table, method table) and destroyed in
// reverse. The method table's destructor takes the lock through the type table, so both must be
// declared before it.
ScriptingManager::ScriptingManager(MemLabelId label, ObjectCreationMode mode, IScriptingTypeProvider* provider,
                                   IScriptingMethodFactory* factory)
    : GlobalGameManager(label, mode), m_MethodFactory(factory), m_ScriptingTypeTable(provider, m_ScriptingTableLock),
      m_ScriptingMethodTable(factory, &m_ScriptingTypeTable)
{
    SetManagerPtrInContext(ManagerContext::kMonoManager, this);
    SetCommonScriptingClassesOwner(&m_CommonScriptingClasses);
}

ScriptingManager::~ScriptingManager()
{
    // Withdraws the table only if it is still the current one, so a later owner is left in place.
    if (&GetCommonScriptingClasses() == &m_CommonScriptingClasses)
        SetCommonScriptingClassesOwner(nullptr);
    // The records go back to the factory before it is deleted.
    m_ScriptingMethodTable.Clear();
    // The method table's destructor calls Clear once more after this, but its record map is empty
    // by then and the deleted factory is not used.
    VORNA_DELETE(m_MethodFactory, kMemScriptManager);
}

MonoClass* ScriptingManager::ClassIDToScriptingClass(int classID) const
{
    return classID >= 0 && size_t(classID) < m_ClassIDToClass.size() ? m_ClassIDToClass[classID] : nullptr;
}

int ScriptingManager::ScriptingClassToClassID(MonoClass* klass) const
{
    ReverseMap::const_iterator it = std::lower_bound(m_ScriptingClassToClassID.begin(), m_ScriptingClassToClassID.end(),
                                                     ReverseEntry(klass, 0), ReverseEntryLess);
    return it != m_ScriptingClassToClassID.end() && it->first == klass ? it->second : -1;
}

void ScriptingManager::ClearClassIDTables()
{
    m_ClassIDToClass.clear();
    m_ScriptingClassToClassID.clear();
}

MonoClass* ScriptingManager::GetNearestScriptingClassForClassID(int classID, MonoClass* objectClass)
{
    // Climbs from the class to its bases until a managed class of the same name turns up that is
    // objectClass or derives from it. Without an objectClass no candidate is accepted and the
    // answer is null.
    for (int id = classID; id >= 0; id = Object::GetSuperClassID(id))
    {
        const EngineString& name = Object::ClassIDToString(id);
        MonoClass* klass = name.empty() ? nullptr : m_ScriptingTypeTable.GetType("VornaEngine", name.c_str());
        if (klass != nullptr && objectClass != nullptr && mono_class_is_subclass_of(klass, objectClass, 0))
            return klass;
        if (id == CLASS_Object)
            break;
    }
    return nullptr;
}

void ScriptingManager::RebuildClassIDToScriptingClass()
{
    std::vector<int> classIDs;
    Object::GetAllRegisteredClassIDs(classIDs);
    // With no matching class this stays -1, and the table gets size 0.
    int largest = -1;
    for (int id : classIDs)
        if (Object::IsDerivedFromClassID(id, CLASS_Object))
            largest = std::max(largest, id);
    // Must precede the resize, which sets only newly added entries to null and would keep old
    // ones.
    ClearClassIDTables();
    m_ClassIDToClass.resize(size_t(largest + 1), nullptr);

    MonoClass* objectClass = m_ScriptingTypeTable.GetType("VornaEngine", "Object");
    for (int id : classIDs)
    {
        if (!Object::IsDerivedFromClassID(id, CLASS_Object))
            continue;
        MonoClass* klass = GetNearestScriptingClassForClassID(id, objectClass);
        m_ClassIDToClass[id] = klass;
        // Several IDs can share the managed class of a common base. Only the ID whose own name
        // matches enters the reverse map, so the shared class does not lead back to a derived ID.
        if (klass != nullptr && std::strcmp(mono_class_get_name(klass), Object::ClassIDToString(id).c_str()) == 0)
            m_ScriptingClassToClassID.push_back(ReverseEntry(klass, id));
    }
    // ScriptingClassToClassID searches by bisection and needs this order.
    std::sort(m_ScriptingClassToClassID.begin(), m_ScriptingClassToClassID.end(), ReverseEntryLess);
}

void ScriptingManager::RebuildCommonScriptingClasses()
{
    FillCommonScriptingClasses(m_ScriptingTypeTable, m_ScriptingMethodTable, nullptr);
}

ScriptingManager* GetScriptingManagerPtr()
{
    return dynamic_cast<ScriptingManager*>(GetManagerFromContext(ManagerContext::kMonoManager));
}

ScriptingManager& GetScriptingManager()
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    Assert(manager != nullptr);
    return *manager;
}

int ClassIDOfScriptingClass(MonoClass* klass)
{
    // A user script class outside the namespace is skipped until the climb reaches its engine
    // base, so a class derived from MonoBehaviour gets the ID of "MonoBehaviour".
    for (; klass != nullptr; klass = mono_class_get_parent(klass))
    {
        if (std::strcmp(mono_class_get_namespace(klass), "VornaEngine") != 0)
            continue;
        const char* name = mono_class_get_name(klass);
        int classID = Object::StringToClassID(std::strcmp(name, "ScriptableObject") == 0 ? "MonoBehaviour" : name);
        if (classID >= 0)
            return classID;
    }
    return -1;
}

MonoClass* ScriptingClassFromSystemType(MonoReflectionType* type)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager != nullptr && type != nullptr ? manager->GetScriptingTypeTable().ClassFromSystemType(type) : nullptr;
}
