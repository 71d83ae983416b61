#pragma once
// What unloading unused assets needs of the scripting host: the walk of the
// managed heap that reports reachable engine wrappers, the managed objects
// that a behaviour keeps alive, and the script callbacks run before a
// behaviour is deleted. The scripting host installs the table at start-up;
// until then every entry is null and the pass sees no managed references and
// runs no script callbacks.
struct MonoClass;
struct MonoObject;
class Object;

// Receives count reachable managed objects of the walk's filter class (or derived).
typedef void GarbageCollectLivenessCallback(MonoObject** objects, int count, void* userData);
// Receives one managed object (a coroutine's).
typedef void GarbageCollectManagedObjectVisitor(MonoObject* object, void* userData);

struct GarbageCollectScriptingServices
{
    // The managed class of Object (the class registered for class ID 0); null when unknown.
    MonoClass* (*getObjectClass)() = nullptr;
    // Starts a walk that reports reachable objects of filter to callback before the walk
    // ends; capacity is a hint of how many may be reported. Null when no walk can start.
    void* (*livenessBegin)(MonoClass* filter, int capacity, GarbageCollectLivenessCallback* callback,
                           void* userData) = nullptr;
    void (*livenessFromStatics)(void* walk) = nullptr;             // walks from every managed static field
    void (*livenessFromRoot)(MonoObject* root, void* walk) = nullptr;  // walks from one managed object
    void (*livenessEnd)(void* walk) = nullptr;                     // ends the walk and releases it
    // The instance ID that an engine wrapper holds, 0 for null.
    int (*getInstanceID)(MonoObject* wrapper) = nullptr;
    // The managed wrapper of a native object, null when it has none.
    MonoObject* (*getManagedWrapper)(Object* object) = nullptr;
    // Calls visit with the managed object of each running coroutine of the behaviour (class 114).
    void (*forEachCoroutineObject)(Object* behaviour, GarbageCollectManagedObjectVisitor* visit,
                                   void* userData) = nullptr;
    // Runs the behaviour's disable and, while its managed object exists, destroy script callbacks.
    void (*runDestroyCallbacks)(Object* behaviour) = nullptr;
};

// Installer (start-up, main thread); a default-constructed table removes the service.
void SetGarbageCollectScriptingServices(const GarbageCollectScriptingServices& services);
const GarbageCollectScriptingServices& GetGarbageCollectScriptingServices();
