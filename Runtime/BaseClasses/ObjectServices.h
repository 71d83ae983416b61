#pragma once
// Services of higher subsystems that the object base calls: the persistent
// manager (objects of files), the scripting runtime (managed wrappers and GC
// handles) and the profilers. Each owner installs its table at start-up; until
// then every entry is null and the object model behaves as if the service were
// absent (nothing loads from files, no managed wrappers, no statistics).
#include <cstdint>
#include "Runtime/BaseClasses/LocalSerializedObjectIdentifier.h"

class Object;
struct MonoObject;

// Modes of MakeObjectUnpersistent.
enum UnpersistMode
{
    kDontDestroyFromFile = 0,  // forget the mapping, keep the file's data
    kDestroyFromFile = 1       // also mark the object destroyed in its file
};

struct ObjectPersistenceServices
{
    Object* (*readObject)(int instanceID) = nullptr;          // loads (or finds) a file object; null when it cannot
    Object* (*readObjectThreaded)(int instanceID) = nullptr;  // the same from a thread other than the main thread
    bool (*isObjectAvailable)(int instanceID) = nullptr;      // whether the ID can be loaded from a file
    int (*storedClassID)(int instanceID) = nullptr;           // the class its file stores for the ID; -1 when none
    void (*makeObjectUnpersistent)(int instanceID, UnpersistMode mode) = nullptr;
    void (*instanceIDToLocalIdentifier)(int instanceID, LocalSerializedObjectIdentifier& out) = nullptr;
    void (*localIdentifierToInstanceID)(const LocalSerializedObjectIdentifier& id, int& outInstanceID) = nullptr;
};

struct ObjectScriptingServices
{
    uint32_t (*gcHandleNewPinned)(MonoObject* object) = nullptr;
    uint32_t (*gcHandleNewWeak)(MonoObject* object, bool trackResurrection) = nullptr;
    void (*gcHandleFree)(uint32_t handle) = nullptr;
    MonoObject* (*gcHandleGetTarget)(uint32_t handle) = nullptr;
    // Stores the native object (or null to detach) in the managed wrapper.
    void (*setScriptingObjectCachedPtr)(MonoObject* object, Object* native) = nullptr;
};

struct ObjectProfilerServices
{
    void (*addObject)(Object* object) = nullptr;     // memory-profiler statistics
    void (*removeObject)(Object* object) = nullptr;
    void (*changePersistency)(int instanceID, bool oldPersistent, bool newPersistent) = nullptr;
    int (*getRelatedMemorySize)(const Object* object) = nullptr;
    // Samples recorded only when the profiler runs and the caller is its main thread.
    void (*beginSampleThreadSafe)(const char* markerName) = nullptr;
    void (*endSampleThreadSafe)(const char* markerName) = nullptr;
};

// Installers (start-up, main thread); passing a default-constructed table removes the service.
void SetObjectPersistenceServices(const ObjectPersistenceServices& services);
void SetObjectScriptingServices(const ObjectScriptingServices& services);
void SetObjectProfilerServices(const ObjectProfilerServices& services);

const ObjectPersistenceServices& GetObjectPersistenceServices();
const ObjectScriptingServices& GetObjectScriptingServices();
const ObjectProfilerServices& GetObjectProfilerServices();
