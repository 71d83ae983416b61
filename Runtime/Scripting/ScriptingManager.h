#pragma once
// ScriptingManager: the part of the Mono manager the rest of the engine uses to find
// managed classes and methods quickly: the type and method tables, the class-ID table of
// managed wrapper classes with its reverse map, and the CommonScriptingClasses table.
// Not a registered class of its own (the Mono manager, class 116, is). The type and method
// tables are shared with the loading thread under one lock (GetScriptingTableLock); the
// class-ID tables are main thread only.
#include <utility>
#include <vector>
#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingMethodTable.h"

class ScriptingManager : public GlobalGameManager
{
public:
    // Registers the object in manager-context slot 5 and makes its CommonScriptingClasses
    // the table GetCommonScriptingClasses answers. Takes ownership of the factory.
    ScriptingManager(MemLabelId label, ObjectCreationMode mode, IScriptingTypeProvider* provider,
                     IScriptingMethodFactory* factory);
    ~ScriptingManager() override;

    // Sizes the class-ID table to the largest registered class ID + 1 and fills every
    // entry with the managed class of the class or its nearest base that has one; the
    // reverse map gets exact matches only. Needs the engine assembly loaded.
    virtual void RebuildClassIDToScriptingClass();
    virtual void RebuildCommonScriptingClasses();

    // The managed wrapper class of a class ID; null when none or outside the table.
    MonoClass* ClassIDToScriptingClass(int classID) const;
    // The class ID whose own name names this managed class; -1 when absent.
    int ScriptingClassToClassID(MonoClass* klass) const;

    // The lock of the type and method tables (recursive).
    Mutex& GetScriptingTableLock() { return m_ScriptingTableLock; }
    ScriptingTypeTable& GetScriptingTypeTable() { return m_ScriptingTypeTable; }
    ScriptingMethodTable& GetScriptingMethodTable() { return m_ScriptingMethodTable; }
    CommonScriptingClasses& GetCommonClasses() { return m_CommonScriptingClasses; }

protected:
    typedef std::vector<MonoClass*, stl_allocator<MonoClass*, kMemScriptManagerId> > ClassTable;
    typedef std::pair<MonoClass*, int> ReverseEntry;
    typedef std::vector<ReverseEntry, stl_allocator<ReverseEntry, kMemScriptManagerId> > ReverseMap;

    // Empties the class-ID table and its reverse map.
    void ClearClassIDTables();

    ClassTable m_ClassIDToClass;
    ReverseMap m_ScriptingClassToClassID;   // sorted by class

private:
    MonoClass* GetNearestScriptingClassForClassID(int classID, MonoClass* objectClass);

    IScriptingMethodFactory* m_MethodFactory;
    Mutex m_ScriptingTableLock;
    ScriptingTypeTable m_ScriptingTypeTable;
    ScriptingMethodTable m_ScriptingMethodTable;
    CommonScriptingClasses m_CommonScriptingClasses;
};

// The manager of context slot 5; null while none is loaded. GetScriptingManager asserts that one is.
ScriptingManager* GetScriptingManagerPtr();
ScriptingManager& GetScriptingManager();

// The class ID of the first class from `klass` up its bases that lies in namespace
// "VornaEngine" and is named like a registered engine class ("ScriptableObject" counts as
// "MonoBehaviour"); -1 when none.
int ClassIDOfScriptingClass(MonoClass* klass);

// The class behind a System.Type object through the current scripting manager's type
// table; null for null, for a type without class and while no manager is loaded.
MonoClass* ScriptingClassFromSystemType(MonoReflectionType* type);
