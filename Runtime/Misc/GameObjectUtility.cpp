// Sections: services and requirement tables; adding; removing and destroying;
// finding and broadcasting; creating; display names.
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include <algorithm>
#include <cstdio>
#include <map>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

using Vorna::Component;
using Vorna::GameObject;

// ---------------------------------------------------------------- services and requirement tables
namespace
{
// Installed as a whole by SetGameObjectUtilityServices. Entries may be null, so each use below
// tests its entry first and picks its own fallback.
GameObjectUtilityServices s_Services;

typedef std::vector<int> ClassList;
typedef std::map<int, ClassList, std::less<int>, stl_allocator<std::pair<const int, ClassList>, kMemResourceId> > RequiredMap;
typedef std::map<int, bool, std::less<int>, stl_allocator<std::pair<const int, bool>, kMemResourceId> > MultipleMap;
// Both tables exist only between the two registered callbacks. The queries treat a null pointer as
// an empty table, so asking before initialisation or after clean-up is allowed.
RequiredMap* s_Required = nullptr;
MultipleMap* s_Multiple = nullptr;
bool s_TablesBuilt = false;
// Shared empty answer: GetRequiredComponents returns a reference, so it needs a list that outlives
// the call when a class has no entry.
const ClassList s_NoClasses;

// Only allocates the empty maps. Filling them waits for the first query, because it looks classes
// up by name.
void InitializeRequirementTables()
{
    s_Required = VORNA_NEW(RequiredMap, kMemResource)();
    s_Multiple = VORNA_NEW(MultipleMap, kMemResource)();
    s_TablesBuilt = false;
}

void CleanupRequirementTables()
{
    VORNA_DELETE(s_Required, kMemResource);
    VORNA_DELETE(s_Multiple, kMemResource);
    s_Required = nullptr;
    s_Multiple = nullptr;
    s_TablesBuilt = false;
}

RegisterRuntimeInitializeAndCleanup s_RequirementCallbacks(kRuntimeOrderComponentRequirements, &InitializeRequirementTables, &CleanupRequirementTables);

// Records the requirement for the class and for what derives from it, so a lookup by exact class
// ID needs no walk up the class tree. A name that gives a negative ID drops the whole requirement
// silently.
void AddComponentRequirement(const char* className, const char* requiredClassName)
{
    const int classID = Object::StringToClassID(className);
    const int required = Object::StringToClassID(requiredClassName);
    if (classID < 0 || required < 0)
        return;
    std::vector<int> derived;
    Object::FindAllDerivedClasses(classID, derived, false);
    // The class itself must have an entry too; it is appended if the search for derived classes
    // did not return it.
    if (std::find(derived.begin(), derived.end(), classID) == derived.end())
        derived.push_back(classID);
    for (int id : derived)
    {
        ClassList& list = (*s_Required)[id];
        // Keeps each list sorted and free of duplicates: adding 5 to {3, 8} gives {3, 5, 8}, and
        // adding 5 again changes nothing. CanRemoveComponent runs a binary search on these lists,
        // so the order must hold.
        ClassList::iterator i = std::lower_bound(list.begin(), list.end(), required);
        if (i == list.end() || *i != required)
            list.insert(i, required);
    }
}

// Runs its body once per initialisation. The flag is set before the names are resolved, so a class
// that is unknown at the first query stays out of the tables until they are cleaned up and
// initialised again.
void BuildComponentRequirementTables()
{
    if (s_TablesBuilt || s_Required == nullptr)
        return;
    s_TablesBuilt = true;
    const char* const needTransform[] = {"Renderer", "MeshFilter", "ParticleAnimator", "EllipsoidParticleEmitter",
                                         "WorldParticleCollider", "ParticleSystem", "ParticleSystemRenderer",
                                         "Camera", "Light", "Rigidbody", "GUIElement", "AudioSource",
                                         "AudioListener", "AudioReverbZone"};
    for (const char* name : needTransform)
        AddComponentRequirement(name, "Transform");
    const char* const audioFilters[] = {"AudioLowPassFilter", "AudioEchoFilter", "AudioDistortionFilter",
                                        "AudioReverbFilter", "AudioHighPassFilter", "AudioChorusFilter"};
    for (const char* name : audioFilters)
        AddComponentRequirement(name, "AudioBehaviour");
    for (const char* name : {"TextMesh", "Collider", "Halo", "Cloth"})
        AddComponentRequirement(name, "Transform");
    AddComponentRequirement("Joint", "Rigidbody");
    AddComponentRequirement("ConstantForce", "Rigidbody");
    AddComponentRequirement("FlareLayer", "Camera");
    AddComponentRequirement("GUILayer", "Camera");
    AddComponentRequirement("ClothRenderer", "InteractiveCloth");
    AddComponentRequirement("SkinnedCloth", "SkinnedMeshRenderer");

    // Unlike the requirements, these entries hold for the exact class only: a class derived from
    // one of them needs its own name here to be allowed more than once.
    for (const char* name : {"HingeJoint", "FixedJoint", "CharacterJoint", "ConfigurableJoint", "AudioSource",
                             "Skybox", "MonoBehaviour", "NetworkView"})
    {
        const int id = Object::StringToClassID(name);
        if (id >= 0)
            (*s_Multiple)[id] = true;
    }
}

// The format may hold one or two %s; with one, the unused second argument is ignored. The result
// is cut to 1023 characters, which a long list of dependents or a long name can reach.
EngineString FormatText(const char* format, const char* a, const char* b = "")
{
    char text[1024];
    std::snprintf(text, sizeof(text), format, a, b);
    return text;
}

// Lets callers pass null when they don't want the reason. The adding functions write only on
// failure, so the caller's string keeps its old value after a success.
void Report(EngineString* error, const EngineString& text)
{
    if (error != nullptr)
        *error = text;
}

// The context's instance ID ties the log entry to an object; 0 stands for no object.
void LogError(const EngineString& text, Object* context = nullptr)
{
    DebugStringToFile(text, 0, __FILE__, __LINE__, kError, context != nullptr ? context->GetInstanceID() : 0);
}
}

void SetGameObjectUtilityServices(const GameObjectUtilityServices& services)
{
    s_Services = services;
}

const GameObjectUtilityServices& GetGameObjectUtilityServices()
{
    return s_Services;
}

// The reference points into the table or at the shared empty list. It stays valid until the tables
// are cleaned up, so callers that keep it longer must copy it.
const std::vector<int>& GetRequiredComponents(int classID)
{
    BuildComponentRequirementTables();
    if (s_Required == nullptr)
        return s_NoClasses;
    RequiredMap::const_iterator i = s_Required->find(classID);
    return i != s_Required->end() ? i->second : s_NoClasses;
}

bool DoesComponentAllowMultipleInclusion(int classID)
{
    BuildComponentRequirementTables();
    if (s_Multiple == nullptr)
        return false;
    MultipleMap::const_iterator i = s_Multiple->find(classID);
    return i != s_Multiple->end() && i->second;
}

// ---------------------------------------------------------------- adding

bool CheckScriptCanBeAdded(Object* script, EngineString& error)
{
    if (script == nullptr)
    {
        error = "Can't add script behaviour because the script couldn't be found.";
        return false;
    }
    // Without the validity service the code becomes -2, which no test below names, so the script
    // is refused with the final "needs to derive from MonoBehaviour" message.
    const int code = s_Services.scriptValidity != nullptr ? s_Services.scriptValidity(script) : -2;
    const char* name = script->GetName();
    if (code == 0)
        return true;
    // The order decides which reason the user sees. A code of -3 is reported even for an editor
    // script, while the editor reason comes before the codes -1, -4, -5 and -6.
    if (code == -3)
        error = FormatText("Can't add script behaviour %s. The scripts file name does not match the name of the class defined in the script!", name);
    else if (s_Services.isEditorScript != nullptr && s_Services.isEditorScript(script))
        error = FormatText("Can't add script behaviour %s because it is an editor script. To attach a script it needs to be outside the 'Editor' folder.", name);
    else if (code == -1)
        error = FormatText("Script %s has not finished compilation yet. Please wait until compilation of the script has finished and try again.", name);
    else if (code == -4)
        error = FormatText("Can't add script behaviour %s. The script class can't be abstract!", name);
    else if (code == -5)
        error = FormatText("Can't add script behaviour %s. The script can't be an interface!", name);
    else if (code == -6)
        error = FormatText("Can't add script behaviour %s. Generic MonoBehaviours are not supported!", name);
    else
        error = FormatText("Can't add script behaviour %s. The script needs to derive from MonoBehaviour!", name);
    return false;
}

// Makes and attaches the component without testing duplicates, requirements or the script;
// AddComponentWithChecks does that first. The order is produce, reset, attach, set the script,
// reset again, then awake, so the awake runs on a component that already has its game object and
// script.
Vorna::Component* AddComponentUnchecked(GameObject& gameObject, int classID, Object* script, EngineString* error)
{
    Object* produced = Object::Produce(classID, 0, MemLabelId(kMemBaseObjectId), kCreateObjectDefault);
    if (produced == nullptr)
    {
        Report(error, FormatText("Can't add component because the component '%s' can't be produced.",
                                 Object::ClassIDToString(classID).c_str()));
        return nullptr;
    }
    Component* component = static_cast<Component*>(produced);
    // Taken while the component surely exists. Attaching it or setting its script can run code
    // that destroys it, and afterwards only a lookup by ID can tell, since the pointer itself must
    // not be read.
    const int instanceID = component->GetInstanceID();
    component->Reset();
    gameObject.AddComponentInternal(component);
    if (classID == CLASS_MonoBehaviour && s_Services.setScript != nullptr && Object::IDToPointer(instanceID) != nullptr)
        s_Services.setScript(*component, script);
    // Handlers run by the awake may have destroyed it.
    if (Object::IDToPointer(instanceID) == nullptr)
        return nullptr;
    component->Reset();
    component->SmartReset();
    component->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return component;
}

namespace
{
// Adds a missing required class (an abstract one cannot be chosen for the caller);
// a failure is logged as an error.
bool AddRequiredComponent(GameObject& gameObject, int requiredID, Object* script)
{
    EngineString requiredError;
    // For an abstract class the error lists the concrete classes derived from it, so the user can
    // pick one. With two of them, A and B, the text reads "Add required component of type 'A' or
    // 'B'".
    const Object::RTTI* rtti = Object::ClassIDToRTTI(requiredID);
    if (rtti != nullptr && rtti->isAbstract)
    {
        std::vector<int> concrete;
        Object::FindAllDerivedClasses(requiredID, concrete, true);
        EngineString list;
        for (size_t i = 0; i < concrete.size(); ++i)
        {
            if (i != 0)
                list += " or ";
            list += "'" + Object::ClassIDToString(concrete[i]) + "'";
        }
        requiredError = FormatText("Adding component failed. Add required component of type %s to the game object '%s' first.",
                                   list.c_str(), gameObject.GetName());
    }
    else if (AddComponentWithChecks(gameObject, requiredID, script, &requiredError) != nullptr)
        return true;
    LogError(requiredError, &gameObject);
    return false;
}

// Without the service only the class can be compared. A MonoBehaviour requirement then never
// matches, because the class ID alone cannot tell one script from another.
bool ComponentMatches(Component& component, const ScriptRequirement& requirement)
{
    if (s_Services.componentMatchesRequirement != nullptr)
        return s_Services.componentMatchesRequirement(component, requirement);
    return requirement.classID != CLASS_MonoBehaviour && component.IsDerivedFrom(requirement.classID);
}

// Null means either that the component is not a script or that no service can name its script;
// callers then fall back to the engine class.
Object* ScriptOf(Component& component)
{
    if (component.GetClassID() != CLASS_MonoBehaviour || s_Services.getBehaviourScript == nullptr)
        return nullptr;
    return s_Services.getBehaviourScript(component);
}

void GetScriptRequirements(Object* script, std::vector<ScriptRequirement>& out)
{
    out.clear();
    if (script != nullptr && s_Services.getScriptRequiredComponents != nullptr)
        s_Services.getScriptRequiredComponents(script, out);
}
}

// A requirement that can't be added is logged by AddRequiredComponent and the loop goes on, so the
// script itself may still be added. This differs from the class requirements in
// AddComponentWithChecks, where one failure ends the call.
void AddScriptRequiredComponents(Object* script, GameObject& gameObject)
{
    std::vector<ScriptRequirement> requirements;
    GetScriptRequirements(script, requirements);
    for (const ScriptRequirement& requirement : requirements)
    {
        bool present = false;
        // The component list is read afresh for each requirement, so a component added for an
        // earlier requirement can satisfy a later one instead of being added twice.
        for (int i = 0; i < gameObject.GetComponentCount() && !present; ++i)
            if (Component* component = gameObject.GetComponentPtrAtIndex(i))
                present = ComponentMatches(*component, requirement);
        if (!present)
            AddRequiredComponent(gameObject, requirement.classID, requirement.script);
    }
}

// Calls itself through AddRequiredComponent, so chains of requirements resolve depth first. Adding
// FlareLayer to an empty game object asks for Camera; the nested call for Camera first adds
// Transform, then Camera, and only then is FlareLayer made.
Vorna::Component* AddComponentWithChecks(GameObject& gameObject, int classID, Object* script, EngineString* error)
{
    const EngineString& className = Object::ClassIDToString(classID);
    if (!Object::IsDerivedFromClassID(classID, CLASS_Component))
    {
        Report(error, FormatText("Can't add component because '%s' is not derived from Component.", className.c_str()));
        return nullptr;
    }
    if (gameObject.QueryComponentImplementation(classID) != nullptr && !DoesComponentAllowMultipleInclusion(classID))
    {
        Report(error, FormatText("Can't add component '%s' to %s because such a component is already added to the game object!",
                                 className.c_str(), gameObject.GetName()));
        return nullptr;
    }
    // Both conditions must hold: an object that has the flag but is not persistent still accepts
    // components.
    if (gameObject.IsPersistent() && gameObject.TestHideFlag(8))
    {
        Report(error, FormatText("Can't add component '%s' to %s because the game object is a generated prefab and can only be modified through an AssetPostprocessor.",
                                 className.c_str(), gameObject.GetName()));
        return nullptr;
    }
    // A copy, so the loop does not depend on a reference into the table while the nested adds run.
    const std::vector<int> required = GetRequiredComponents(classID);
    for (int requiredID : required)
    {
        if (gameObject.QueryComponentImplementation(requiredID) != nullptr)
            continue;
        if (!AddRequiredComponent(gameObject, requiredID, nullptr))
        {
            // AddRequiredComponent has already logged the reason, so the caller gets an empty text
            // instead of the same message again.
            Report(error, EngineString());
            return nullptr;
        }
    }
    if (classID == CLASS_MonoBehaviour)
    {
        EngineString scriptError;
        if (!CheckScriptCanBeAdded(script, scriptError))
        {
            Report(error, scriptError);
            return nullptr;
        }
        // Runs only after the script was accepted, so a refused script brings in none of the
        // components it asks for.
        AddScriptRequiredComponents(script, gameObject);
    }
    // Tested after the requirements were handled, so components added for them stay on the game
    // object when the abstract class is refused here.
    if (Object::ClassIDToRTTI(classID)->isAbstract)
    {
        Report(error, FormatText("Cannot add component of type '%s' because it is abstract. Add component of type that is derived from '%s' instead.",
                                 className.c_str(), className.c_str()));
        return nullptr;
    }
    return AddComponentUnchecked(gameObject, classID, script, error);
}

// Engine classes win over scripts of the same name. "VornaEngine.Camera" and "Camera" both lead to
// the Camera class. A name that is no component class, even if it names some other engine class,
// is then looked up as a script, with the prefix already removed.
Vorna::Component* AddComponentByName(GameObject& gameObject, const char* name, EngineString* error)
{
    EngineString className(name != nullptr ? name : "");
    const EngineString prefix = "VornaEngine.";
    if (className.compare(0, prefix.size(), prefix) == 0)
        className.erase(0, prefix.size());
    const int classID = Object::StringToClassID(className);
    if (classID >= 0 && Object::IsDerivedFromClassID(classID, CLASS_Component))
        return AddComponentWithChecks(gameObject, classID, nullptr, error);
    if (s_Services.findScriptByClassName != nullptr)
        if (Object* script = s_Services.findScriptByClassName(className.c_str()))
            return AddComponentWithChecks(gameObject, CLASS_MonoBehaviour, script, error);
    // A negative ID means the name is unknown to the engine; otherwise the class exists but cannot
    // be attached, and the message says so.
    if (classID < 0)
        Report(error, FormatText("Can't add component because class '%s' doesn't exist!", className.c_str()));
    else
        Report(error, FormatText("Can't add component because '%s' is not derived from Component.", className.c_str()));
    return nullptr;
}

// Each name is tried on its own: a failure is logged against the game object and the rest are
// still added. Callers therefore can't assume that all the components are there afterwards.
void AddComponentsByNameOrLog(GameObject& gameObject, std::initializer_list<const char*> names)
{
    for (const char* name : names)
    {
        EngineString error;
        if (AddComponentByName(gameObject, name, &error) == nullptr)
            LogError(error, &gameObject);
    }
}

// ---------------------------------------------------------------- removing and destroying

bool CanRemoveComponent(Component& component, EngineString* error)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr || gameObject->GetComponentIndex(&component) < 0)
        return false;
    const int classID = component.GetClassID();
    if (classID == CLASS_Transform)
    {
        Report(error, "Can't destroy Transform component. If you want to destroy the game object please call 'Destroy' on the game object instead. Destroying the transform component is not allowed.");
        return false;
    }
    // Names everything on the game object that needs this component. Removing a Camera next to a
    // FlareLayer and a GUILayer yields "Can't remove Camera because FlareLayer, GUILayer depends
    // on it", in the order of the component list.
    EngineString dependents;
    auto addDependent = [&dependents](const EngineString& name) {
        if (!dependents.empty())
            dependents += ", ";
        dependents += name;
    };
    Object* removedScript = ScriptOf(component);
    std::vector<ScriptRequirement> requirements;
    int sameKind = 0;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Component* other = gameObject->GetComponentPtrAtIndex(i);
        if (other == nullptr)
            continue;
        const std::vector<int>& required = GetRequiredComponents(other->GetClassID());
        if (std::binary_search(required.begin(), required.end(), classID))
            addDependent(other->GetClassName());
        // A script adds its own requirements to those of its engine class, so both sources are
        // checked. It is listed by its class name if the service gives one, else by the script
        // object's name.
        if (Object* otherScript = ScriptOf(*other))
        {
            GetScriptRequirements(otherScript, requirements);
            const char* scriptClass = s_Services.getScriptClassName != nullptr ? s_Services.getScriptClassName(otherScript) : nullptr;
            for (const ScriptRequirement& requirement : requirements)
                if (ComponentMatches(component, requirement))
                    addDependent(EngineString(scriptClass != nullptr ? scriptClass : otherScript->GetName()) + " (Script)");
        }
        // Counts the component itself, so 1 means it is the last of its kind. For scripts the kind
        // is the script, not MonoBehaviour, as otherwise an unrelated script would count as a
        // replacement.
        if (other->GetClassID() == classID && (classID != CLASS_MonoBehaviour || ScriptOf(*other) == removedScript))
            ++sameKind;
    }
    // A dependent blocks only the removal of the last one. With two AudioSources and a script that
    // requires one, the count is 2 and the first may go; the next attempt counts 1 and is refused.
    if (!dependents.empty() && sameKind <= 1)
    {
        Report(error, FormatText("Can't remove %s because %s depends on it", GetComponentDisplayName(component).c_str(),
                                 dependents.c_str()));
        return false;
    }
    Report(error, EngineString());
    return true;
}

namespace
{
const char kMultipleDestroy[] = "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
const char kActivatingGameObject[] = "Cannot destroy GameObject while it is being activated or deactivated.";

// Sends the destruction notices from the top down, each parent before its children. Nothing is
// deleted in this pass, so the handlers still find the whole hierarchy in memory. An object in the
// middle of activation is logged and its subtree gets no notices.
void PrepareHierarchyForDestruction(GameObject& gameObject)
{
    if (gameObject.IsActivating())
    {
        LogError(kActivatingGameObject, &gameObject);
        return;
    }
    GameObject::InvokeDestroyedCallback(&gameObject);
    gameObject.WillDestroyGameObject();
    if (Transform* transform = gameObject.QueryComponent<Transform>())
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
            if (Transform* child = transform->GetChildPtr(i))
                if (GameObject* childObject = child->GetGameObjectPtr())
                    PrepareHierarchyForDestruction(*childObject);
}

// Deletes from the bottom up: the children's hierarchies, then this object's components, then the
// object. Expects the notices of PrepareHierarchyForDestruction to have been sent.
void DeleteHierarchy(GameObject& gameObject)
{
    Transform* transform = gameObject.QueryComponent<Transform>();
    if (transform != nullptr)
    {
        // Children leave the list as they are deleted: always take the last one.
        while (transform->GetChildrenCount() > 0)
        {
            Transform* child = transform->GetChildPtr(transform->GetChildrenCount() - 1);
            // The recursion may free the child, so its ID is noted first. Later the child is
            // touched only if the ID still leads to the same pointer.
            const int childID = child != nullptr ? child->GetInstanceID() : 0;
            GameObject* childObject = child != nullptr ? child->GetGameObjectPtr() : nullptr;
            const int before = transform->GetChildrenCount();
            if (childObject != nullptr)
                DeleteHierarchy(*childObject);
            // Guarantees that the loop ends. If the count was 3 and is still 3 after the child's
            // turn, the last entry is dropped by hand; otherwise the same child would be taken
            // forever.
            if (transform->GetChildrenCount() == before)
            {
                // A child that stays (loaded without its own game object) must not keep pointing
                // at the transform that goes now.
                if (child != nullptr && Object::IDToPointer(childID) == child && child->GetParent() == transform)
                    child->SetParentInternal(nullptr);
                transform->GetChildrenInternal().pop_back();
            }
        }
    }
    if (gameObject.IsActivating())
    {
        // This object survives although its parent may be about to go, so it is taken out of the
        // hierarchy first. By now its own children have already been handled.
        if (transform != nullptr)
            transform->SetParent(nullptr);
        LogError(kActivatingGameObject, &gameObject);
        return;
    }
    GameObject::Container& components = gameObject.GetComponentContainerInternal();
    while (!components.empty())
    {
        Component* component = components.front().second;
        // The entry leaves the container before the component is destroyed, so the list never
        // holds a pointer to a freed component while destruction code runs.
        components.erase(components.begin());
        if (component != nullptr)
        {
            // The transform's parent keeps no dangling child entry, and no child that stays keeps
            // a dangling parent (a second transform that a damaged file gave the game object).
            if (component->IsDerivedFrom(CLASS_Transform))
            {
                Transform* going = static_cast<Transform*>(component);
                if (Transform* parent = going->GetParent())
                    parent->ClearChild(going);
                going->ClearChildrenParentPointer();
            }
            DestroySingleObject(component);
        }
    }
    DestroySingleObject(&gameObject);
}

// Goes through the same checks as a direct call, at the time the delay ends: an object that could
// be destroyed when the call was queued may be refused by then. Null is ignored.
void DelayedDestroyCallback(Object* object, void*)
{
    DestroyObjectImmediate(object);
}
}

// The order matters. Deactivation and notices come while the hierarchy is complete; then the root
// leaves its parent, which stays alive and must not keep an entry for it; deletion comes last.
void DestroyGameObjectHierarchy(GameObject& gameObject)
{
    gameObject.Deactivate(Vorna::kWillDestroyGameObjectDeactivate);
    PrepareHierarchyForDestruction(gameObject);
    if (Transform* transform = gameObject.QueryComponent<Transform>())
        transform->SetParent(nullptr);
    DeleteHierarchy(gameObject);
}

namespace
{
}

// Splits into three paths: game objects with their whole hierarchy, objects that are neither game
// object nor component, and single components. A refused request is logged and leaves the object
// as it was; it is not queued for later.
void DestroyObjectImmediate(Object* object, bool skipDependencyCheck)
{
    if (object == nullptr)
        return;
    PROFILER_AUTO(gDestroyMarker, object);
    if (object->IsDerivedFrom(CLASS_GameObject))
    {
        GameObject& gameObject = static_cast<GameObject&>(*object);
        if (GetDisableImmediateDestruction())
            LogError("Destroying GameObjects immediately is not permitted during physics trigger/contact or animation event callbacks. You must use Destroy instead.", object);
        else if (gameObject.IsDestroying())
            LogError(kMultipleDestroy, object);
        else
        {
            Transform* transform = gameObject.QueryComponent<Transform>();
            Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
            GameObject* parentObject = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
            // The parent's state counts too, because destroying this object removes it from the
            // parent's child list while the parent is being activated or deactivated.
            if (gameObject.IsActivating() || (parentObject != nullptr && parentObject->IsActivating()))
                LogError(kActivatingGameObject, object);
            else
                DestroyGameObjectHierarchy(gameObject);
        }
        return;
    }
    if (!object->IsDerivedFrom(CLASS_Component))
    {
        if (object->GetClassID() == CLASS_AssetBundle)
            LogError("Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy an asset bundle.", object);
        else
            DestroySingleObject(object);
        return;
    }

    Component& component = static_cast<Component&>(*object);
    // Deactivate and WillDestroyComponent can run code that destroys this component. The ID is
    // looked up after each of them, before the pointer is used again.
    const int instanceID = component.GetInstanceID();
    GameObject* gameObject = component.GetGameObjectPtr();
    // A component without a game object has no dependents, activation state or list entry to care
    // for, so the checks below don't apply to it.
    if (gameObject == nullptr)
    {
        component.WillDestroyComponent();
        if (Object::IDToPointer(instanceID) != nullptr)
            DestroySingleObject(&component);
        return;
    }
    if (GetDisableImmediateDestruction())
    {
        LogError("Destroying components immediately is not permitted during physics trigger/contact or animation event callbacks. You must use Destroy instead.", object);
        return;
    }
    if (gameObject->IsDestroying())
    {
        LogError(kMultipleDestroy, object);
        return;
    }
    if (gameObject->IsActivating())
    {
        LogError("Cannot destroy Component while GameObject is being activated or deactivated.", object);
        return;
    }
    EngineString error;
    // skipDependencyCheck bypasses all of CanRemoveComponent, including its refusal to remove a
    // Transform, so a caller that sets it must handle both cases itself.
    if (!skipDependencyCheck && !CanRemoveComponent(component, &error))
    {
        LogError(error, object);
        return;
    }
    // Deactivation comes before the destruction notice, and both run while the component is still
    // in its game object's list, so handlers can reach its neighbours.
    if (gameObject->IsActive())
        component.Deactivate(Vorna::kWillDestroySingleComponentDeactivate);
    if (Object::IDToPointer(instanceID) == nullptr)
        return;
    component.WillDestroyComponent();
    if (Object::IDToPointer(instanceID) == nullptr)
        return;
    // The index is looked up only now because the handlers above may have added or removed
    // components and shifted the list.
    const int index = gameObject->GetComponentIndex(&component);
    if (index == -1)
        LogError("Component Removing internal failure", object);
    else
        gameObject->RemoveComponentAtIndex(index);
    DestroySingleObject(&component);
}

// Queues the instance ID, not the pointer, since the object may be gone before the delay ends.
// Both rate flags are passed, so the call is eligible in fixed and in dynamic frames.
void DestroyObjectDelayed(Object* object, float delaySeconds)
{
    GetDelayedCallManager().CallDelayed(&DelayedDestroyCallback, object != nullptr ? object->GetInstanceID() : 0,
                                        delaySeconds, nullptr, 0.0f, nullptr,
                                        DelayedCallManager::kRunFixedFrameRate | DelayedCallManager::kRunDynamicFrameRate);
}

// ---------------------------------------------------------------- finding and broadcasting

Vorna::GameObject* FindGameObjectWithTag(uint32_t tag)
{
    // Tag 0 finds nothing here, without walking the list. FindGameObjectsWithTag has no such test.
    if (tag == 0)
        return nullptr;
    List& tagged = GameObject::GetActiveGameObjectLists().tagged;
    for (ListNode* node = tagged.front(); node != tagged.end(); node = node->GetNext())
    {
        GameObject* gameObject = static_cast<Vorna::GameObjectListNode*>(node)->GetOwner();
        if (gameObject->GetTag() == tag)
            return gameObject;
    }
    return nullptr;
}

// Appends to out without clearing it, so a caller can gather several tags in one vector but must
// empty it before reusing it.
void FindGameObjectsWithTag(uint32_t tag, std::vector<Vorna::GameObject*>& out)
{
    List& tagged = GameObject::GetActiveGameObjectLists().tagged;
    for (ListNode* node = tagged.front(); node != tagged.end(); node = node->GetNext())
    {
        GameObject* gameObject = static_cast<Vorna::GameObjectListNode*>(node)->GetOwner();
        if (gameObject->GetTag() == tag)
            out.push_back(gameObject);
    }
}

// Takes the first object with tag 5 that has an enabled camera. One whose camera is missing or
// disabled is passed over and the search goes on, so a second camera with the same tag can take
// its place.
Vorna::GameObject* FindMainCamera()
{
    List& tagged = GameObject::GetActiveGameObjectLists().tagged;
    for (ListNode* node = tagged.front(); node != tagged.end(); node = node->GetNext())
    {
        GameObject* gameObject = static_cast<Vorna::GameObjectListNode*>(node)->GetOwner();
        if (gameObject->GetTag() != 5)
            continue;
        Component* camera = gameObject->QueryComponentImplementation(CLASS_Camera);
        if (camera != nullptr && static_cast<Behaviour*>(camera)->GetEnabled())
            return gameObject;
    }
    return nullptr;
}

void SendMessageToEveryone(const MessageIdentifier& message, MessageData& data)
{
    std::vector<Object*> objects;
    Object::FindObjectsOfType(CLASS_GameObject, &objects, true);
    // Handlers may destroy or deactivate any object, so the pointers are turned into IDs before
    // the first message goes out. If the handler of the first object destroys the third, the
    // lookup below gives null and it is skipped. Objects created by handlers get no message, as
    // the list is fixed by then.
    std::vector<int> active;
    for (Object* object : objects)
        if (static_cast<GameObject*>(object)->IsActive())
            active.push_back(object->GetInstanceID());
    for (int instanceID : active)
    {
        Object* object = Object::IDToPointer(instanceID);
        // Tested a second time because an earlier handler may have deactivated this object since
        // the list was made.
        if (object != nullptr && static_cast<GameObject*>(object)->IsActive())
            static_cast<GameObject*>(object)->SendMessageAny(message, data);
    }
}

// ---------------------------------------------------------------- creating

Vorna::GameObject& CreateGameObjectWithHideFlags(const char* name, bool activate, int hideFlags,
                                                 std::initializer_list<const char*> componentNames)
{
    Object* produced = GameObject::PRODUCE(MemLabelId(kMemBaseObjectId), kCreateObjectDefault);
    GameObject& gameObject = *static_cast<GameObject*>(produced);
    Object::AllocateAndAssignInstanceID(&gameObject);
    gameObject.SetHideFlags(hideFlags);
    gameObject.Reset();
    gameObject.SetName(name);
    gameObject.AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    // Activation comes before the components are added, so with activate set they are attached to
    // an object that is already active; without it, the caller activates the object once
    // everything is in place.
    if (activate)
        gameObject.Activate();
    AddComponentsByNameOrLog(gameObject, componentNames);
    return gameObject;
}

Vorna::GameObject& CreateGameObject(const char* name, std::initializer_list<const char*> componentNames)
{
    return CreateGameObjectWithHideFlags(name, true, 0, componentNames);
}

namespace
{
// A primitive's mesh or material: through the installed lookup, else from the built-in resources.
Object* GetPrimitiveResource(int classID, const char* name)
{
    // An installed lookup replaces the built-in resources entirely: if it returns null, the
    // manager is not asked.
    if (s_Services.getBuiltinResource != nullptr)
        return s_Services.getBuiltinResource(classID, name);
    return GetBuiltinResourceManager().GetResource(classID, name);
}
}

Vorna::GameObject* CreatePrimitive(int kind)
{
    struct PrimitiveKind
    {
        const char* name;
        const char* collider;
        const char* mesh;
    };
    // The position in the table is the kind: 0 sphere, 1 capsule, 2 cylinder, 3 cube, 4 plane. The
    // numbers tested further down rely on this order. The cylinder shares the capsule's collider
    // class.
    static const PrimitiveKind kKinds[] = {
        {"Sphere", "SphereCollider", "New-Sphere.fbx"},
        {"Capsule", "CapsuleCollider", "New-Capsule.fbx"},
        {"Cylinder", "CapsuleCollider", "New-Cylinder.fbx"},
        {"Cube", "BoxCollider", "Cube.fbx"},
        {"Plane", "MeshCollider", "New-Plane.fbx"},
    };
    if (kind < 0 || kind >= int(sizeof(kKinds) / sizeof(kKinds[0])))
        return nullptr;
    const PrimitiveKind& k = kKinds[kind];
    // MeshFilter requires Transform, so the first add brings the Transform along and it needs no
    // mention in the list. A failed add is only logged, hence the null tests on each component
    // below.
    GameObject& gameObject = CreateGameObject(k.name, {"MeshFilter", k.collider, "MeshRenderer"});

    Object* mesh = GetPrimitiveResource(CLASS_Mesh, k.mesh);
    Component* meshFilter = gameObject.QueryComponentImplementation(CLASS_MeshFilter);
    if (meshFilter != nullptr && s_Services.setSharedMesh != nullptr)
        s_Services.setSharedMesh(*meshFilter, mesh);
    Component* collider = gameObject.QueryComponentImplementation(CLASS_Collider);
    if (collider != nullptr)
    {
        if ((kind == 1 || kind == 2) && s_Services.setCapsuleHeight != nullptr)
            s_Services.setCapsuleHeight(*collider, 2.0f);
        // The collider was reset and woken when it was added, before the filter had its mesh. For
        // the cube and the plane the same steps are repeated now that the mesh has been assigned.
        if (kind == 3 || kind == 4)
        {
            collider->Reset();
            collider->SmartReset();
            collider->AwakeFromLoad(kDefaultAwakeFromLoad);
        }
    }
    Object* material = GetPrimitiveResource(CLASS_Material, "Default-Diffuse.mat");
    Component* renderer = gameObject.QueryComponentImplementation(CLASS_Renderer);
    if (renderer != nullptr && s_Services.setMaterial != nullptr)
        s_Services.setMaterial(*renderer, material, 0);
    return &gameObject;
}

// ---------------------------------------------------------------- display names

EngineString GetComponentDisplayName(Component& component)
{
    // A script component is shown by its script's name, such as "Player (Script)"; others, and
    // scripts that can't be looked up, by the engine class name.
    if (Object* script = ScriptOf(component))
        return EngineString(script->GetName()) + " (Script)";
    return component.GetClassName();
}

// Gives the object's name and its class in brackets: a camera named Main reads "Main
// (VornaEngine.Camera)". For a script component the script's full class name replaces the engine
// one; if the service is missing or returns null, the engine form is used.
EngineString GetObjectDescription(Object* object)
{
    if (object == nullptr)
        return "null";
    if (object->IsDerivedFrom(CLASS_Component))
        if (Object* script = ScriptOf(static_cast<Component&>(*object)))
            if (const char* className = s_Services.getScriptFullClassName != nullptr ? s_Services.getScriptFullClassName(script) : nullptr)
                return FormatText("%s (%s)", object->GetName(), className);
    return FormatText("%s (%s)", object->GetName(), ("VornaEngine." + object->GetClassName()).c_str());
}
