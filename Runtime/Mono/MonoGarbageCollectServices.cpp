/*
 * Connects the engine's unused-asset collection to Mono by filling a table of plain function
 * pointers. A walk is opened by LivenessBegin, whose returned handle goes to the statics and root
 * steps and last to LivenessEnd. The runtime's liveness functions are themselves pointers that may
 * still be null, so each wrapper tests its pointer when it is called, and installing the table
 * does not depend on the runtime being loaded. The other entries link an engine object with its
 * managed wrapper, in both directions, and reach into behaviours.
 */
#include "Runtime/Mono/MonoGarbageCollectServices.h"
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Misc/GarbageCollectScriptingServices.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"

namespace
{
MonoClass* ObjectClass()
{
    return GetCommonScriptingClasses().object;
}

void* LivenessBegin(MonoClass* filter, int capacity, GarbageCollectLivenessCallback* callback, void* userData)
{
    if (mono_vorna_liveness_calculation_begin == nullptr || filter == nullptr)
        return nullptr;
    // The clamp comes before the unsigned cast: 0 or -5 becomes 1 and 200 stays 200, while an
    // unclamped -5 would turn into a count of over four billion.
    return mono_vorna_liveness_calculation_begin(filter, uint32_t(capacity > 0 ? capacity : 1), callback, userData);
}

void LivenessFromStatics(void* walk)
{
    if (mono_vorna_liveness_calculation_from_statics != nullptr)
        mono_vorna_liveness_calculation_from_statics(walk);
}

void LivenessFromRoot(MonoObject* root, void* walk)
{
    if (mono_vorna_liveness_calculation_from_root != nullptr && root != nullptr)
        mono_vorna_liveness_calculation_from_root(root, walk);
}

void LivenessEnd(void* walk)
{
    if (mono_vorna_liveness_calculation_end != nullptr)
        mono_vorna_liveness_calculation_end(walk);
}

// The walk reports only objects of the filter class (Object or derived), whose
// instance ID sits right after the object header.
int WrapperInstanceID(MonoObject* wrapper)
{
    if (wrapper == nullptr)
        return 0;
    return *reinterpret_cast<const int32_t*>(reinterpret_cast<const char*>(wrapper) + kScriptingObjectInstanceIDOffset);
}

MonoObject* ManagedWrapper(Object* object)
{
    // Only the cached wrapper is returned and none is created, so null also stands for an object
    // without a managed side.
    return object != nullptr ? object->GetCachedScriptingObject() : nullptr;
}

// The enumerators of the behaviour's running coroutines hold what their scripts reference.
void ForEachCoroutineObject(Object* behaviour, GarbageCollectManagedObjectVisitor* visit, void* userData)
{
    // The class test must come before the static_cast, which checks nothing itself.
    if (behaviour != nullptr && visit != nullptr && behaviour->IsDerivedFrom(CLASS_MonoBehaviour))
        static_cast<MonoBehaviour*>(behaviour)->ForEachCoroutineEnumerator(visit, userData);
}

// A scriptable object's OnDisable and, while it lives, OnDestroy, before it is deleted.
void RunDestroyCallbacks(Object* behaviour)
{
    if (behaviour != nullptr && behaviour->IsDerivedFrom(CLASS_MonoBehaviour))
        static_cast<MonoBehaviour*>(behaviour)->WillDestroyComponent();
}
}

void InstallMonoGarbageCollectServices()
{
    // Starting from the current table keeps the entries that are not set here.
    GarbageCollectScriptingServices services = GetGarbageCollectScriptingServices();
    services.getObjectClass = &ObjectClass;
    services.livenessBegin = &LivenessBegin;
    services.livenessFromStatics = &LivenessFromStatics;
    services.livenessFromRoot = &LivenessFromRoot;
    services.livenessEnd = &LivenessEnd;
    services.getInstanceID = &WrapperInstanceID;
    services.getManagedWrapper = &ManagedWrapper;
    services.runDestroyCallbacks = &RunDestroyCallbacks;
    services.forEachCoroutineObject = &ForEachCoroutineObject;
    SetGarbageCollectScriptingServices(services);
}
