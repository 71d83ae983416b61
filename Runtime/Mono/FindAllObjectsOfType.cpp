#include "Runtime/Mono/FindAllObjectsOfType.h"

#include <algorithm>
#include <utility>
#include <vector>
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/InstanceIdToObjectPtrHashMap.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
enum
{
    kHideFlagsHiddenFromSearch = 4,
    // Up to this many accepted objects are gathered on the stack.
    kStackObjectCount = 499
};

// Mode 1 keeps objects of the scene: not persistent, active game objects and components,
// and scriptable objects (which have no game object to be active with).
bool IsSceneObject(Object& object)
{
    if (object.IsPersistent())
        return false;
    if (object.IsDerivedFrom(CLASS_GameObject))
        return static_cast<Vorna::GameObject&>(object).IsActive();
    if (!object.IsDerivedFrom(CLASS_Component))
        return true;
    if (object.GetClassID() == CLASS_MonoBehaviour)
    {
        MonoScriptCache* cache = static_cast<MonoBehaviour&>(object).GetScriptCache();
        if (cache != nullptr && cache->scriptType == kScriptTypeScriptableObjectDerived)
            return true;
    }
    return static_cast<Vorna::Component&>(object).IsActive();
}
}

MonoArray* FindAllObjectsOfType(MonoReflectionType* type, int mode)
{
    MonoClass* klass = ScriptingClassFromSystemType(type);
    if (klass == nullptr)
    {
        ErrorString("FindAllObjectsOfType: Invalid Type");
        return nullptr;
    }
    const int classID = ClassIDOfScriptingClass(klass);
    if (classID == -1)
    {
        ErrorString(EngineString("FindAllObjectsOfType: The type has to be derived from VornaEngine.Object. Type is ") +
                    mono_class_get_name(klass) + ".");
        return nullptr;
    }

    // The objects of the class in ascending instance-ID order. They come from the
    // instance-ID map, so each is in memory and needs no second look-up by its ID.
    typedef std::pair<int, Object*> Candidate;
    std::vector<Candidate, stl_allocator<Candidate, kMemUtilityTempId> > candidates;
    if (const InstanceIdToObjectPtrHashMap* map = Object::GetIDToPointerMapInternal())
        for (const auto& entry : *map)
            if (entry.second != nullptr && entry.second->IsDerivedFrom(classID))
                candidates.push_back(Candidate(entry.first, entry.second));
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.first < b.first; });

    Object* stackObjects[kStackObjectCount];
    std::vector<Object*, stl_allocator<Object*, kMemUtilityTempId> > heapObjects;
    Object** accepted = stackObjects;
    if (candidates.size() > size_t(kStackObjectCount))
    {
        heapObjects.resize(candidates.size());
        accepted = heapObjects.data();
    }

    size_t count = 0;
    for (const Candidate& candidate : candidates)
    {
        Object* object = candidate.second;
        if (mode != kFindObjectsOfTypeAll && object->TestHideFlagAny(kHideFlagsHiddenFromSearch))
            continue;
        if (mode == kFindSceneObjects && !IsSceneObject(*object))
            continue;
        // Null for a script behaviour without instance and for a class without wrapper class.
        MonoObject* wrapper = ObjectToScriptingObjectImpl2(object);
        if (wrapper == nullptr)
            continue;
        // The managed class tree differs from the engine's below these two classes.
        if ((object->IsDerivedFrom(CLASS_MonoBehaviour) || object->IsDerivedFrom(CLASS_Cubemap)) &&
            !mono_class_is_subclass_of(mono_object_get_class(wrapper), klass, 0))
            continue;
        accepted[count++] = object;
    }
    return ObjectArrayToScriptingArray(accepted, count, klass);
}
