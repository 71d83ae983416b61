/*
 * Connects engine modules that know nothing of MonoScript or MonoBehaviour to those classes
 * through function pointers. InstallScriptingServices puts the file-local functions into the game
 * object, execution order, asset bundle and player loop hooks, which pass in plain Object and
 * Component references. AsScript and AsBehaviour turn these into the concrete types or null, so
 * the functions built on them give a neutral answer for a foreign object. RegisterScriptingClasses
 * is the separate step that registers the classes.
 */
#include "Runtime/Mono/MonoScriptingServices.h"

#include <vector>
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/BaseClasses/ScriptExecutionOrder.h"
#include "Runtime/Misc/AssetBundleServices.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/TextAsset.h"

namespace
{
MonoScript* AsScript(Object* object)
{
    return object != nullptr && object->IsDerivedFrom(CLASS_MonoScript) ? static_cast<MonoScript*>(object) : nullptr;
}

MonoBehaviour* AsBehaviour(Vorna::Component& component)
{
    return component.IsDerivedFrom(CLASS_MonoBehaviour) ? static_cast<MonoBehaviour*>(&component) : nullptr;
}

// Two negative answers differ: -2 for an object that is no script, -1 for a script that was never
// awakened and so has no cache.
int ScriptValidity(Object* script)
{
    MonoScript* s = AsScript(script);
    return s != nullptr ? s->GetScriptType() : kScriptTypeNotInherited;
}

bool IsEditorScript(Object* script)
{
    MonoScript* s = AsScript(script);
    return s != nullptr && s->IsEditorScript();
}

// An object that is not a script becomes a null script reference, while a component that is not a
// behaviour is left alone.
void SetScript(Vorna::Component& component, Object* script)
{
    if (MonoBehaviour* behaviour = AsBehaviour(component))
        behaviour->SetScript(PPtr<MonoScript>(AsScript(script)));
}

Object* FindScriptByClassName(const char* name)
{
    return FindMonoScriptByClassName(name);
}

Object* GetBehaviourScript(Vorna::Component& component)
{
    MonoBehaviour* behaviour = AsBehaviour(component);
    return behaviour != nullptr ? static_cast<Object*>(PPtrToObject(behaviour->GetScript().GetInstanceID())) : nullptr;
}

const char* GetScriptClassName(Object* script)
{
    // The class name lives in the script; the pointer stays valid while the script does.
    static EngineString s_Name;
    MonoScript* s = AsScript(script);
    if (s == nullptr)
        return nullptr;
    s_Name = s->GetScriptClassName();
    return s_Name.c_str();
}

// The text sits in one static string that the next call overwrites, whichever script it asks
// about, so a caller must copy it to keep it.
const char* GetScriptFullClassName(Object* script)
{
    static EngineString s_Name;
    MonoScript* s = AsScript(script);
    if (s == nullptr)
        return nullptr;
    s_Name = s->GetScriptFullClassName();
    return s_Name.c_str();
}

// Appends to out without clearing it, and adds nothing when the script has no class.
void GetScriptRequiredComponents(Object* script, std::vector<ScriptRequirement>& out)
{
    MonoScript* s = AsScript(script);
    ScriptingMethod* method = GetCommonScriptingClasses().getRequiredComponents;
    MonoClass* klass = s != nullptr ? s->GetClass() : nullptr;
    if (method == nullptr || klass == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.AddObject(mono_type_get_object(mono_domain_get(), mono_class_get_type(klass)));
    invocation.contextInstanceID = script->GetInstanceID();
    MonoArray* types = reinterpret_cast<MonoArray*>(invocation.Invoke());
    const size_t count = GetScriptingArraySize(types);
    for (size_t i = 0; i < count; ++i)
    {
        MonoClass* required =
            ScriptingClassFromSystemType(reinterpret_cast<MonoReflectionType*>(GetScriptingArrayData<MonoObject*>(types)[i]));
        if (required == nullptr)
            continue;
        // An engine class is required by its native class ID alone. One without an ID (-1) is
        // dropped here and does not reach the script search.
        if (IsEngineComponentClass(required))
        {
            const int classID = ClassIDOfScriptingClass(required);
            if (classID != -1)
                out.push_back(ScriptRequirement{ classID, nullptr });
            continue;
        }
        // Searches first, so that a class already covered by a script does not get a second one.
        MonoScript* requiredScript = FindMonoScriptForClass(required);
        if (requiredScript == nullptr)
            requiredScript = CreateMonoScriptForClass(required);
        if (requiredScript != nullptr)
            out.push_back(ScriptRequirement{ CLASS_MonoBehaviour, requiredScript });
    }
}

bool ComponentMatchesRequirement(Vorna::Component& component, const ScriptRequirement& requirement)
{
    // A behaviour requirement without a script is met by any MonoBehaviour, just as an engine
    // class ID is met by derived classes.
    if (requirement.classID != CLASS_MonoBehaviour || requirement.script == nullptr)
        return component.IsDerivedFrom(requirement.classID);
    MonoBehaviour* behaviour = AsBehaviour(component);
    MonoScript* script = AsScript(requirement.script);
    MonoClass* have = behaviour != nullptr ? behaviour->GetClass() : nullptr;
    MonoClass* want = script != nullptr ? script->GetClass() : nullptr;
    // Compares managed classes, so a derived behaviour fits: if B derives from A, a B component
    // meets a requirement for A, but not the reverse. The 0 leaves interfaces out.
    return have != nullptr && want != nullptr && (have == want || mono_class_is_subclass_of(have, want, 0));
}

// The cast is unchecked: the hook must be given MonoBehaviour objects only.
int BehaviourExecutionOrder(Object& behaviour)
{
    return static_cast<MonoBehaviour&>(behaviour).GetExecutionOrder();
}

// Both outputs are written only on success; after false they hold what the caller put there.
bool FindLoadedScript(const EngineString& className, const EngineString& nameSpace, const EngineString& assemblyName,
                      unsigned int& propertiesHash, EngineString& fullClassName)
{
    MonoScript* script = FindMonoScriptByFullName(className.c_str(), nameSpace.c_str(), assemblyName.c_str());
    if (script == nullptr)
        return false;
    propertiesHash = script->GetPropertiesHash();
    fullClassName = script->GetScriptFullClassName();
    return true;
}

// The frame's mouse-over and click messages, sent by the engine assembly's
// SendMouseEvents.DoSendMouseEvents; nothing while no assembly provides it.
void SendMouseEventsToScripts(int mouseUsedByGUI, int second)
{
    const ScriptingMethod* method = GetCommonScriptingClasses().doSendMouseEvents;
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    // Arguments go in by position, so the order of these calls has to match the managed method's
    // parameters.
    invocation.AddInt(mouseUsedByGUI);
    invocation.AddInt(second);
    invocation.Invoke();
}
}

void RegisterScriptingClasses()
{
    RegisterTextAssetClass();
    RegisterMonoBehaviourClass();
    RegisterMonoScriptClass();
}

void InstallScriptingServices()
{
    InstallObjectScriptingServices();

    // Each table is fetched as a local copy, changed in the fields set here and handed back. The
    // other fields keep their values, and a change has no effect until the matching Set call.
    GameObjectUtilityServices utility = GetGameObjectUtilityServices();
    utility.scriptValidity = &ScriptValidity;
    utility.isEditorScript = &IsEditorScript;
    utility.setScript = &SetScript;
    utility.findScriptByClassName = &FindScriptByClassName;
    utility.getBehaviourScript = &GetBehaviourScript;
    utility.getScriptClassName = &GetScriptClassName;
    utility.getScriptFullClassName = &GetScriptFullClassName;
    utility.getScriptRequiredComponents = &GetScriptRequiredComponents;
    utility.componentMatchesRequirement = &ComponentMatchesRequirement;
    SetGameObjectUtilityServices(utility);

    SetScriptExecutionOrderHook(&BehaviourExecutionOrder);

    AssetBundleServices bundles = GetAssetBundleServices();
    bundles.findLoadedScript = &FindLoadedScript;
    SetAssetBundleServices(bundles);

    PlayerLoopScriptingServices loop = GetPlayerLoopServices().scripting;
    loop.sendMouseEvents = &SendMouseEventsToScripts;
    SetPlayerLoopServices(loop);
}
