// The explicit table of every class of the player, in class-ID order. Classes
// implemented here register their own class; the others start as placeholders
// until their subsystem installs its registration (SetClassRegistration).
#include "Runtime/BaseClasses/ClassRegistry.h"
#include <cstdio>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ModuleRegistry.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/BaseClasses/PlaceholderClass.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The second parameter is worked out from the ID at compile time and picks one of the versions of
// Get(). CLASS_Component counts as implemented and gets its own RegisterClass; CLASS_Transform
// does not, so its entry starts with a placeholder until SetSceneClassRegistrations() replaces it.
template<int ID, bool kImplemented = IsImplementedBaseClass(ID)>
struct DefaultRegistration
{
    static ClassCallback* Get() { return &PlaceholderClass<ID>::RegisterClass; }
};
template<int ID>
struct DefaultRegistration<ID, true>
{
    static ClassCallback* Get() { return &ImplementedClass<ID>::type::RegisterClass; }
};
// The root has no register callback: the first class registers it as its super class.
template<>
struct DefaultRegistration<CLASS_Object, true>
{
    static ClassCallback* Get() { return nullptr; }
};

// Expanded from the same macro table as kClassTable, so row i of both arrays describes the same
// class. FindEntry() depends on that: an entry added here by hand would shift the rows against
// each other.
ClassRegistrationEntry s_Classes[] = {
#define VORNA_CLASS_ENTRY(id, name, super, abstract) {id, DefaultRegistration<id>::Get(), nullptr, nullptr, nullptr},
    VORNA_CLASS_TABLE(VORNA_CLASS_ENTRY)
#undef VORNA_CLASS_ENTRY
};
// Compares the counts but not the order of the rows.
static_assert(sizeof(s_Classes) / sizeof(s_Classes[0]) == kRegisteredClassCount, "one entry per class");

// Searches kClassTable for the row and uses it as the index into s_Classes. An unknown ID gives
// null.
ClassRegistrationEntry* FindEntry(int classID)
{
    const int row = FindClassTableRow(classID);
    return row >= 0 ? &s_Classes[row] : nullptr;
}

// The navigation module registers these through the module registry.
bool IsNavigationModuleClass(int classID)
{
    return classID == CLASS_NavMeshLayers || classID == CLASS_OffMeshLink || classID == CLASS_NavMesh ||
           classID == CLASS_NavMeshAgent || classID == CLASS_NavMeshSettings || classID == CLASS_NavMeshObstacle;
}

// The scene classes of this library replace their placeholders, with their class set-up.
void SetSceneClassRegistrations()
{
    // The fields are the ID, then the register, initialise, post-initialise and clean-up
    // callbacks. Whatever the table held for these IDs is overwritten.
    const ClassRegistrationEntry entries[] = {
        {CLASS_GameObject, &Vorna::GameObject::RegisterClass, &Vorna::GameObject::InitializeClass, nullptr,
         &Vorna::GameObject::CleanupClass},
        {CLASS_Component, &Vorna::Component::RegisterClass, nullptr, nullptr, nullptr},
        {CLASS_Transform, &Transform::RegisterClass, nullptr, nullptr, nullptr},
        {CLASS_Behaviour, &Behaviour::RegisterClass, &Behaviour::InitializeClass, nullptr, &Behaviour::CleanupClass},
        {CLASS_DelayedCallManager, &DelayedCallManager::RegisterClass, nullptr, nullptr, nullptr},
        {CLASS_TagManager, &TagManager::RegisterClass, nullptr, nullptr, nullptr},
    };
    for (const ClassRegistrationEntry& e : entries)
        SetClassRegistration(e);
}

// Hands over the pointers the entry holds at this moment. A later SetClassRegistration() changes
// the table but not what was passed here.
void EnterInCallbackTable(const ClassRegistrationEntry& e)
{
    RegisterInitializeClassCallback(e.classID, e.registerClass, e.initializeClass, e.postInitializeClass,
                                    e.cleanupClass);
}
}

// Placeholders call this before registering themselves, so a chain of placeholder ancestors is
// registered from the top down. The recursion ends at a negative ID, at a class that already has
// its RTTI, or at an entry without a callback.
void RegisterSuperClassFromTable(int superClassID)
{
    if (superClassID < 0 || Object::ClassIDToRTTI(superClassID) != nullptr)
        return;
    const ClassRegistrationEntry* entry = FindEntry(superClassID);
    if (entry != nullptr && entry->registerClass != nullptr)
        entry->registerClass();
}

// Replaces the whole entry, so a callback left null in the argument is null in the table as well.
// For an unknown ID it logs an error, changes nothing and returns false.
bool SetClassRegistration(const ClassRegistrationEntry& entry)
{
    ClassRegistrationEntry* existing = FindEntry(entry.classID);
    if (existing == nullptr)
    {
        char text[96];
        std::snprintf(text, sizeof(text), "SetClassRegistration: class ID %d is not in the class table", entry.classID);
        ErrorString(text);
        return false;
    }
    *existing = entry;
    return true;
}

// Points into the table itself, so a later SetClassRegistration() for the same ID shows through
// the pointer.
const ClassRegistrationEntry* GetClassRegistration(int classID) { return FindEntry(classID); }

// The scene classes must be set before the loop, which would otherwise pass on their placeholders.
// Navigation classes are left out of the loop because RegisterNavigationModuleClasses() enters
// them.
void RegisterAllClasses()
{
    Object::SetMaximumClassID(kPlayerMaximumClassID);
    SetSceneClassRegistrations();
    for (const ClassRegistrationEntry& e : s_Classes)
        if (!IsNavigationModuleClass(e.classID))
            EnterInCallbackTable(e);
    ClassRegistrationContext context;
    RegisterModuleClasses(context);
}

void RegisterNavigationModuleClasses(ClassRegistrationContext&)
{
    // The module's order: layers, mesh, agent, settings (whose set-up creates the navigation
    // manager), link, obstacle.
    const int moduleOrder[] = {CLASS_NavMeshLayers, CLASS_NavMesh, CLASS_NavMeshAgent,
                               CLASS_NavMeshSettings, CLASS_OffMeshLink, CLASS_NavMeshObstacle};
    for (int classID : moduleOrder)
        if (const ClassRegistrationEntry* e = FindEntry(classID))
            EnterInCallbackTable(*e);
}
