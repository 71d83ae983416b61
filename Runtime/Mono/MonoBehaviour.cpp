// MonoBehaviour. Sections: services; construction and the instance; awakening and the
// update lists; destruction; calls; messages; GUI and image effects; registration.
//
// Every script call may destroy the behaviour (and free it). After each call the code
// reads only the managed instance kept in a local: its native-pointer word is cleared
// when the behaviour releases it, so "instance alive" never touches freed memory.
#include "Runtime/Mono/MonoBehaviour.h"

#include <cstring>
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Mono/MonoDomainAllocationRoot.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingInvocationUtility.h"
#include "Runtime/Scripting/LogMonoException.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Scripting/ScriptingTypeKinds.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(MonoBehaviour)

// ---- services

namespace
{
MonoBehaviourHostServices gHostServices;
CollisionToScriptingFunction gCollisionToScripting = nullptr;
thread_local int tInConstructor = 0;

enum { kDelayedStartMode = 7, kGUIEventUsed = 12 };

bool IsInstanceAlive(MonoObject* instance)
{
    return instance != nullptr && GetScriptingObjectCachedPtr(instance) != nullptr;
}

bool ReturnsIEnumerator(ScriptingMethod* method)
{
    MonoClass* enumerator = GetCommonScriptingClasses().iEnumerator;
    MonoMethodSignature* signature = mono_method_signature(method->monoMethod);
    MonoType* result = signature != nullptr ? mono_signature_get_return_type(signature) : nullptr;
    return enumerator != nullptr && result != nullptr && mono_class_from_mono_type(result) == enumerator;
}

bool MethodHasAttribute(ScriptingMethod* method, MonoClass* attribute)
{
    if (method == nullptr || attribute == nullptr)
        return false;
    MonoCustomAttrInfo* info = mono_custom_attrs_from_method(method->monoMethod);
    if (info == nullptr)
        return false;
    const bool has = mono_custom_attrs_has_attr(info, attribute) != 0;
    mono_custom_attrs_free(info);
    return has;
}
}

void SetCollisionToScripting(CollisionToScriptingFunction convert) { gCollisionToScripting = convert; }

void SetMonoBehaviourHostServices(const MonoBehaviourHostServices& services) { gHostServices = services; }
const MonoBehaviourHostServices& GetMonoBehaviourHostServices() { return gHostServices; }
int GetMonoBehaviourInConstructor() { return tInConstructor; }

// ---- construction and the instance

MonoBehaviour::MonoBehaviour(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_UpdateNode(this), m_FixedUpdateNode(this), m_LateUpdateNode(this), m_GUINode(this),
      m_OnRenderObjectNode(this)
{
}

MonoBehaviour::~MonoBehaviour()
{
    ReleaseMonoInstance();
    StopAllCoroutines();
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
    m_GUINode.RemoveFromList();
    m_OnRenderObjectNode.RemoveFromList();
    if (m_GUIObjectState != nullptr && gHostServices.releaseGUIObjectState != nullptr)
        gHostServices.releaseGUIObjectState(m_GUIObjectState);
    if (m_AudioFilter != nullptr && gHostServices.releaseAudioFilter != nullptr)
        gHostServices.releaseAudioFilter(m_AudioFilter);
}

void MonoBehaviour::ReleaseMonoInstance()
{
    LockObjectCreation();
    if (MonoObject* instance = GetInstance())
    {
        SetScriptingObjectInstanceID(instance, 0);
        SetScriptingObjectCachedPtr(instance, nullptr);
        SetCachedScriptingObject(nullptr);
    }
    UnlockObjectCreation();
    if (m_ScriptCache != nullptr)
        m_ScriptCache->Release();
    m_ScriptCache = nullptr;
    m_Methods = nullptr;
}

void MonoBehaviour::RebuildMonoInstance(MonoObject* instance)
{
    ReleaseMonoInstance();
    // Class-tested before any load: a reference to another class is the missing script below, and
    // its object is not read (on the loading thread that read would make a second copy of an
    // object its file's load reads again).
    MonoScript* script = static_cast<MonoScript*>(PPtrToObjectOfClass(m_Script.GetInstanceID(), CLASS_MonoScript));
    MonoScriptCache* cache = script != nullptr ? script->GetScriptCache() : nullptr;
    if (cache != nullptr)
        cache->Retain();
    m_ScriptCache = cache;
    const int type = cache != nullptr ? cache->scriptType : kScriptTypeNotInitialized;
    const int id = GetInstanceID();
    if (IsWorldPlaying())
    {
        if (script == nullptr)
            WarningStringObject("The referenced script on this Behaviour is missing!", id);
        else if (type == kScriptTypeClassNotFound)
            WarningStringObject(Format("The class defined in script file named '%s' does not match the file name!",
                                       script->GetName()), id);
        else if (type == kScriptTypeNotInherited)
            WarningStringObject(Format("The class defined in the script file named '%s' is not derived from "
                                       "MonoBehaviour or ScriptableObject!", script->GetName()), id);
        else if (type == kScriptTypeClassIsAbstract)
            WarningStringObject(Format("The class in script file named '%s' is abstract. Change script to be not "
                                       "abstract!", script->GetScriptClassName().c_str()), id);
        else if (type == kScriptTypeNotInitialized)
            WarningStringObject(Format("The class in script file named '%s' is not yet initialized!",
                                       script->GetScriptClassName().c_str()), id);
    }
    if (type != kScriptTypeMonoBehaviourDerived && type != kScriptTypeScriptableObjectDerived &&
        type != kScriptTypeEditorScriptableObjectDerived)
        return;

    if (instance != nullptr)
        ConnectScriptingWrapper(instance, this);
    else
    {
        MonoObject* created = nullptr;
        {
            MonoDomainAllocationRootScope chargeToMonoDomain;
            created = mono_object_new(mono_domain_get(), cache->klass);
        }
        if (created == nullptr)
        {
            if (IsWorldPlaying())
                WarningStringObject(Format("The script behaviour '%s' could not be instantiated!",
                                           script->GetScriptClassName().c_str()), id);
            return;
        }
        ConnectScriptingWrapper(created, this);
        MonoObject* exception = nullptr;
        ++tInConstructor;
        CallDefaultConstructor(created, &exception);
        --tInConstructor;
        if (exception != nullptr)
            LogMonoException(exception, GetScriptingObjectInstanceID(created), "");
    }
    m_Methods = m_ScriptCache->methods.data();
}

void MonoBehaviour::SetScript(const PPtr<MonoScript>& script, MonoObject* instance)
{
    if (script != m_Script)
    {
        m_Script = script;
        const bool added = IsAddedToManager();
        if (added)
            RemoveFromManager();
        RebuildMonoInstance(instance);
        if (added)
            AddToManager();
        return;
    }
    if (script.GetInstanceID() == 0 && IsWorldPlaying())
        WarningStringObject("The referenced script on this Behaviour is missing!", GetInstanceID());
}

ScriptingMethod* MonoBehaviour::FindMethod(const char* name) const
{
    return GetInstance() != nullptr && m_ScriptCache != nullptr ? m_ScriptCache->FindMethod(name) : nullptr;
}

EngineString MonoBehaviour::GetScriptClassName() const
{
    MonoScript* script = CheckedPPtrCast<MonoScript>(m_Script);
    return script != nullptr ? script->GetScriptClassName() : EngineString();
}

EngineString MonoBehaviour::GetScriptFullClassName() const
{
    MonoScript* script = CheckedPPtrCast<MonoScript>(m_Script);
    return script != nullptr ? script->GetScriptFullClassName() : EngineString();
}

int MonoBehaviour::GetExecutionOrder() const
{
    Object* script = PPtrToObject(m_Script.GetInstanceID());
    return script != nullptr && script->IsDerivedFrom(CLASS_MonoScript) ? static_cast<MonoScript*>(script)->GetExecutionOrder()
                                                                        : 0;
}

const char* MonoBehaviour::GetName() const
{
    return GetGameObjectPtr() != nullptr ? Behaviour::GetName() : m_Name.c_str();
}

void MonoBehaviour::SetName(const char* name)
{
    if (GetGameObjectPtr() != nullptr)
        Behaviour::SetName(name);
    else
        m_Name = name != nullptr ? name : "";
}

void MonoBehaviour::SmartReset()
{
    Behaviour::SmartReset();
    if (GetInstance() != nullptr && !IsWorldPlaying())
        CallMethodByName("Reset");
}

// ---- awakening and the update lists

void MonoBehaviour::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (Vorna::GameObject* go = GetGameObjectPtr())
        go->SetSupportedMessagesDirty();
    MonoObject* instance = GetInstance();
    if (instance != nullptr)
    {
        const int type = m_ScriptCache->scriptType;
        if ((int(mode) & 1) == 0 && GetMethod(kValidateProperties) != nullptr &&
            (type != kScriptTypeMonoBehaviourDerived || GetGameObjectPtr() != nullptr))
        {
            CallMethodInactive(kValidateProperties);
            if (!IsInstanceAlive(instance))
                return;
        }
        if (!GetEnabled() || !IsActive())
        {
            const bool awakeActive = !m_DidAwake && IsActive();
            const bool awakeScriptable = !m_DidAwake && (type == kScriptTypeScriptableObjectDerived ||
                                                         type == kScriptTypeEditorScriptableObjectDerived);
            if (awakeActive || awakeScriptable)
            {
                m_DidAwake = true;
                CallMethodInactive(kAwake);
                if (!IsInstanceAlive(instance))
                    return;
                if (awakeScriptable)
                {
                    CallMethodInactive(kOnEnable);
                    if (!IsInstanceAlive(instance))
                        return;
                }
            }
        }
    }
    Behaviour::AwakeFromLoad(mode);
}

void MonoBehaviour::AddToManager()
{
    MonoObject* instance = GetInstance();
    if (instance == nullptr)
        return;
    if (GetMethod(kCoroutineStart) != nullptr || GetMethod(kCoroutineMain) != nullptr)
        if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
            calls->CallDelayed(&MonoBehaviour::DelayedStartCall, GetInstanceID(), -10.0f, nullptr, 0.0f, nullptr,
                               kDelayedStartMode);
    RegisterInUpdateLists();
    if (!m_DidAwake)
    {
        m_DidAwake = true;
        CallMethodInactive(kAwake);
        if (!IsInstanceAlive(instance) || !GetEnabled())
            return;
    }
    if (GetMethod(kOnEnable) != nullptr)
    {
        CallMethodIfActive(kOnEnable);
        if (!IsInstanceAlive(instance) || !GetEnabled())
            return;
    }
    EnableImageEffect();
}

void MonoBehaviour::RegisterInUpdateLists()
{
    const int order = GetExecutionOrder();
    if (GetMethod(kUpdate) != nullptr)
        GetBehaviourManager().AddBehaviour(m_UpdateNode, order);
    if (GetMethod(kFixedUpdate) != nullptr)
        GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, order);
    if (GetMethod(kLateUpdate) != nullptr)
        GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, order);
    if (GetMethod(kRenderObject) != nullptr && gHostServices.appendRenderObjectNode != nullptr)
    {
        m_OnRenderObjectNode.RemoveFromList();
        gHostServices.appendRenderObjectNode(m_OnRenderObjectNode);
    }
    if (GetMethod(kGUI) != nullptr && gHostServices.appendGUINode != nullptr)
    {
        m_GUINode.RemoveFromList();
        gHostServices.appendGUINode(m_GUINode);
    }
}

Vorna::Component* MonoBehaviour::FindCamera() const
{
    Vorna::GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return nullptr;
    for (int i = 0; i < go->GetComponentCount(); ++i)
        if (Vorna::Component* c = go->GetComponentPtrAtIndex(i))
            if (c->GetClassID() == CLASS_Camera)
                return c;
    return nullptr;
}

void MonoBehaviour::EnableImageEffect()
{
    ScriptingMethod* method = GetMethod(kRenderImageFilter);
    Vorna::Component* camera = method != nullptr ? FindCamera() : nullptr;
    if (camera == nullptr || gHostServices.addImageFilter == nullptr)
        return;
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    gHostServices.addImageFilter(*camera, *this, &MonoBehaviour::RenderImageFilter,
                                 MethodHasAttribute(method, common.imageEffectTransformsToLDR),
                                 MethodHasAttribute(method, common.imageEffectOpaque));
}

void MonoBehaviour::RemoveFromManager()
{
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
    m_GUINode.RemoveFromList();
    m_OnRenderObjectNode.RemoveFromList();
    MonoObject* instance = GetInstance();
    if (instance == nullptr)
        return;
    if (GetMethod(kRenderImageFilter) != nullptr && gHostServices.removeImageFilter != nullptr)
        if (Vorna::Component* camera = FindCamera())
            gHostServices.removeImageFilter(*camera, *this);
    if (m_DidAwake)
    {
        CallMethodInactive(kOnDisable);
        if (!IsInstanceAlive(instance))
            return;
        CallMethodInactive(kOnDisableINTERNAL);
        if (!IsInstanceAlive(instance))
            return;
    }
    if (GetMethod(kCoroutineStart) != nullptr || GetMethod(kCoroutineMain) != nullptr)
        if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
            calls->CancelCallDelayed(GetInstanceID(), &MonoBehaviour::DelayedStartCall, nullptr, nullptr);
}

void MonoBehaviour::DelayedStartCall(Object* behaviour, void*)
{
    static_cast<MonoBehaviour*>(behaviour)->StartIfNeeded();
}

void MonoBehaviour::StartIfNeeded()
{
    if (m_DidStart)
        return;
    m_DidStart = true;
    MonoObject* instance = GetInstance();
    if (ScriptingMethod* main = GetMethod(kCoroutineMain))
    {
        CallMethodOrCoroutine(main, nullptr);
        if (!IsInstanceAlive(instance))
            return;
    }
    if (ScriptingMethod* start = GetMethod(kCoroutineStart))
        CallMethodOrCoroutine(start, nullptr);
}

void MonoBehaviour::CallUpdateMethod(int index)
{
    MonoObject* instance = GetInstance();
    if (instance == nullptr)
        return;
    if (!m_DidStart)
        StartIfNeeded();
    if (!IsInstanceAlive(instance))
        return;
    ScriptingMethod* method = GetMethod(index);
    if (method != nullptr && IsActive())
        CallMethod(method);
}

// ---- destruction

void MonoBehaviour::WillDestroyComponent()
{
    if (m_IsDestroying)
    {
        ErrorStringObject("DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour",
                          GetInstanceID());
        return;
    }
    m_IsDestroying = true;
    MonoObject* instance = GetInstance();
    if (instance == nullptr || !m_DidAwake)
        return;
    const int type = m_ScriptCache->scriptType;
    if (type == kScriptTypeScriptableObjectDerived || type == kScriptTypeEditorScriptableObjectDerived)
    {
        CallMethodInactive(kOnDisable);
        if (!IsInstanceAlive(instance))
            return;
        CallMethodInactive(kOnDisableINTERNAL);
    }
    if (IsInstanceAlive(instance))
        CallMethodInactive(kOnDestroy);
}

bool MonoBehaviour::DisableScriptableObject()
{
    MonoObject* instance = GetInstance();
    if (instance == nullptr || m_ScriptCache == nullptr)
        return true;
    const int type = m_ScriptCache->scriptType;
    if (type != kScriptTypeScriptableObjectDerived && type != kScriptTypeEditorScriptableObjectDerived)
        return true;
    CallMethodInactive(kOnDisable);
    if (!IsInstanceAlive(instance))
        return false;
    CallMethodInactive(kOnDisableINTERNAL);
    return IsInstanceAlive(instance);
}

void MonoBehaviour::Deactivate(Vorna::DeactivateOperation operation)
{
    if (operation != Vorna::kDeprecatedDeactivateToggleForLevelLoad)
        StopAllCoroutines();
    Behaviour::Deactivate(operation);
}

uint32_t MonoBehaviour::CalculateSupportedMessages()
{
    if (GetInstance() == nullptr)
        return 0;
    auto has = [this](const MessageIdentifier& message) {
        return message.messageID >= 0 && GetMethod(kScriptMethodCount + message.messageID) != nullptr;
    };
    uint32_t mask = 0;
    if (has(kEnterContact) || has(kExitContact))
        mask |= 2;
    if (has(kStayContact))
        mask |= 1;
    if (has(kOnWillRenderObject))
        mask |= 0x10;
    if (has(kAnimatorMove))
        mask |= 0x40;
    if (has(kAnimatorIK))
        mask |= 0x80;
    return mask;
}

// ---- calls

void MonoBehaviour::CallMethodInactive(int index)
{
    if (ScriptingMethod* method = GetMethod(index))
        CallMethod(method);
}

void MonoBehaviour::CallMethodIfActive(int index)
{
    ScriptingMethod* method = GetMethod(index);
    if (method == nullptr || !IsActive())
        return;
    CallMethod(method);
}

MonoObject* MonoBehaviour::CallMethod(ScriptingMethod* method)
{
    ScriptingInvocationNoArgs invocation(method);
    invocation.object = GetInstance();
    invocation.contextInstanceID = GetInstanceID();
    invocation.classContextForProfiler = GetClass();
    return invocation.Check() ? invocation.Invoke() : nullptr;
}

bool MonoBehaviour::CallMethodByName(const char* name)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    MonoClass* klass = GetClass();
    if (manager == nullptr || klass == nullptr || GetInstance() == nullptr)
        return false;
    ScriptingMethod* method = manager->GetScriptingMethodTable().FindMethod(
        klass, name, kScriptingMethodInstanceOnly | kScriptingMethodNoArguments);
    if (method == nullptr)
        return false;
    CallMethod(method);
    return true;
}

namespace
{
// The argument boxed as the parameter's primitive kind, or null when the pair is not converted.
MonoObject* ConvertPrimitiveArgument(MonoObject* argument, MonoClass* parameterClass, int parameterKind)
{
    MonoClass* argumentClass = mono_object_get_class(argument);
    const int argumentKind = mono_type_get_type(mono_class_get_type(argumentClass));
    if (argumentKind == parameterKind)
        return argument;
    const void* value = mono_object_unbox(argument);
    MonoDomain* domain = mono_domain_get();
    if (parameterKind == kScriptingTypeI4 && argumentKind == kScriptingTypeR4)
    {
        int32_t converted = int32_t(*static_cast<const float*>(value));
        return mono_value_box(domain, parameterClass, &converted);
    }
    if (parameterKind == kScriptingTypeI4 && argumentKind == kScriptingTypeR8)
    {
        int32_t converted = int32_t(*static_cast<const double*>(value));
        return mono_value_box(domain, parameterClass, &converted);
    }
    if (parameterKind == kScriptingTypeR4 && argumentKind == kScriptingTypeI4)
    {
        float converted = float(*static_cast<const int32_t*>(value));
        return mono_value_box(domain, parameterClass, &converted);
    }
    if (parameterKind == kScriptingTypeR4 && argumentKind == kScriptingTypeR8)
    {
        float converted = float(*static_cast<const double*>(value));
        return mono_value_box(domain, parameterClass, &converted);
    }
    if (parameterKind == kScriptingTypeR8 && argumentKind == kScriptingTypeI4)
    {
        double converted = double(*static_cast<const int32_t*>(value));
        return mono_value_box(domain, parameterClass, &converted);
    }
    if (parameterKind == kScriptingTypeR8 && argumentKind == kScriptingTypeR4)
    {
        double converted = double(*static_cast<const float*>(value));
        return mono_value_box(domain, parameterClass, &converted);
    }
    return nullptr;
}

bool IsPrimitiveKind(int kind)
{
    return kind >= kScriptingTypeBoolean && kind <= kScriptingTypeR8;
}
}

MonoObject* MonoBehaviour::InvokeMethodWithArgument(ScriptingMethod* method, MonoObject* argument, MonoObject** exception)
{
    *exception = nullptr;
    MonoObject* instance = GetInstance();
    if (method == nullptr || instance == nullptr)
        return nullptr;
    MonoMethodSignature* signature = mono_method_signature(method->monoMethod);
    const int count = signature != nullptr ? int(mono_signature_get_param_count(signature)) : 0;
    if (count == 0)
        return mono_runtime_invoke(method->monoMethod, instance, nullptr, exception);
    const char* name = mono_method_get_name(method->monoMethod);
    if (count > 1 || argument == nullptr)
    {
        const EngineString className = GetScriptClassName();
        EngineString text = Format("Failed to call function %s of class %s\n", name, className.c_str());
        text += argument == nullptr ? Format("Calling function %s with no parameters but the function requires %d.", name, count)
                                    : Format("Calling function %s with 1 parameter but the function requires %d.", name, count);
        ErrorStringObject(text, GetInstanceID());
        return nullptr;
    }
    void* iter = nullptr;
    MonoType* type = mono_signature_get_params(signature, &iter);
    MonoClass* parameterClass = mono_class_from_mono_type(type);
    const int kind = mono_type_get_type(type);
    MonoClass* argumentClass = mono_object_get_class(argument);
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    void* passed = nullptr;
    if (IsPrimitiveKind(kind))
    {
        MonoObject* converted = mono_class_is_valuetype(argumentClass) ? ConvertPrimitiveArgument(argument, parameterClass, kind)
                                                                       : nullptr;
        passed = converted != nullptr ? mono_object_unbox(converted) : nullptr;
    }
    else if (kind == kScriptingTypeValueType)
        passed = argumentClass == parameterClass ? mono_object_unbox(argument) : nullptr;
    else if (kind == kScriptingTypeString)
        passed = argumentClass == mono_get_string_class() ? argument : nullptr;
    else if (kind == kScriptingTypeObject || parameterClass == common.systemObject)
        passed = argument;
    else if (argumentClass == parameterClass || mono_class_is_subclass_of(argumentClass, parameterClass, 1))
        passed = argument;
    if (passed != nullptr)
    {
        void* arguments[] = { passed };
        return mono_runtime_invoke(method->monoMethod, instance, arguments, exception);
    }
    // Any other pairing is left to managed code.
    if (common.invokeMember == nullptr)
        return nullptr;
    void* arguments[] = { instance, CreateScriptingString(name), argument };
    return mono_runtime_invoke(common.invokeMember->monoMethod, nullptr, arguments, exception);
}

Coroutine* MonoBehaviour::StartCoroutineOn(ScriptingMethod* method, MonoObject* result)
{
    if (result == nullptr || !ReturnsIEnumerator(method))
        return nullptr;
    return CreateCoroutine(result, method);
}

Coroutine* MonoBehaviour::CallMethodOrCoroutine(ScriptingMethod* method, MonoObject* argument)
{
    MonoObject* instance = GetInstance();
    MonoObject* exception = nullptr;
    MonoObject* result = InvokeMethodWithArgument(method, argument, &exception);
    if (exception != nullptr)
    {
        LogMonoException(exception, GetScriptingObjectInstanceID(instance), "");
        return nullptr;
    }
    if (!IsInstanceAlive(instance))
        return nullptr;
    return StartCoroutineOn(method, result);
}

// ---- messages

void MonoBehaviour::ForwardMessage(void* receiver, int messageID, MessageData& data)
{
    MonoBehaviour& self = *static_cast<MonoBehaviour*>(static_cast<Vorna::Component*>(receiver));
    MonoObject* instance = self.GetInstance();
    ScriptingMethod* method = self.GetMethod(kScriptMethodCount + messageID);
    if (instance == nullptr || method == nullptr)
        return;
    const MessageIdentifier message = Vorna::GetMessageHandler().MessageIDToMessageIdentifier(messageID);
    if (!self.GetEnabled() && (message.options & MessageIdentifier::kDontSendToDisabled) != 0)
        return;

    ScriptingInvocation invocation(method);
    invocation.object = instance;
    invocation.contextInstanceID = self.GetInstanceID();
    switch (data.type)
    {
        case kNoMessageParameter:
            break;
        case kIntMessageParameter:
            invocation.AddInt(data.GetInt());
            break;
        case kBoolMessageParameter:
            invocation.AddBoolean(data.GetBool());
            break;
        case kFloatMessageParameter:
            // The sender stores the float's bits in the data word.
            invocation.AddFloat(data.GetFloat());
            break;
        case kControllerColliderHitMessageParameter:
        {
            MonoObject* argument = data.scriptParameter;
            void* iter = nullptr;
            MonoMethodSignature* signature = mono_method_signature(method->monoMethod);
            MonoType* type = signature != nullptr ? mono_signature_get_params(signature, &iter) : nullptr;
            MonoClass* parameterClass = type != nullptr ? mono_class_from_mono_type(type) : nullptr;
            if (argument != nullptr && parameterClass != nullptr)
            {
                MonoClass* argumentClass = mono_object_get_class(argument);
                if (argumentClass != parameterClass && !mono_class_is_subclass_of(argumentClass, parameterClass, 1))
                {
                    ErrorStringObject(Format("%s couldn't be called because the expected parameter %s doesn't match %s.",
                                             mono_method_get_name(method->monoMethod), mono_class_get_name(parameterClass),
                                             mono_class_get_name(argumentClass)),
                                      self.GetInstanceID());
                    return;
                }
            }
            invocation.AddObject(argument);
            break;
        }
        case kCollisionMessageParameter:
            invocation.AddObject(gCollisionToScripting != nullptr ? gCollisionToScripting(data.GetPointer()) : nullptr);
            break;
        default:
            invocation.AddObject(ObjectToScriptingObjectImpl2(static_cast<Object*>(data.GetPointer())));
            break;
    }
    MonoObject* exception = nullptr;
    MonoObject* result = invocation.Invoke(&exception);
    if (exception == nullptr && result != nullptr && IsInstanceAlive(instance))
        self.StartCoroutineOn(method, result);
}

bool MonoBehaviour::CanHandleMessage(void* receiver, int messageID, MessageData&)
{
    MonoBehaviour& self = *static_cast<MonoBehaviour*>(static_cast<Vorna::Component*>(receiver));
    return self.GetMethod(kScriptMethodCount + messageID) != nullptr;
}

// ---- GUI and image effects

bool MonoBehaviour::DoGUI(int layoutType, int skinMode)
{
    MonoObject* instance = GetInstance();
    ScriptingMethod* onGUI = GetMethod(kGUI);
    if (instance == nullptr || onGUI == nullptr)
        return false;
    StartIfNeeded();
    if (!IsInstanceAlive(instance))
        return false;
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    if (gHostServices.beginGUIPass != nullptr)
        gHostServices.beginGUIPass(*this);
    const int id = GetInstanceID();
    if (common.beginGUI != nullptr)
    {
        ScriptingInvocation begin(common.beginGUI);
        begin.AddInt(skinMode);
        begin.AddInt(id);
        begin.AddInt(layoutType);
        begin.contextInstanceID = id;
        begin.Invoke();
    }
    ScriptingInvocationNoArgs call(onGUI);
    call.object = instance;
    call.logExceptions = false;
    MonoObject* exception = nullptr;
    call.Invoke(&exception);
    if (exception != nullptr)
    {
        MonoObject* handled = nullptr;
        if (MonoMethod* endFromException = FindEngineOrEditorMethod("GUIUtility", "EndGUIFromException"))
        {
            void* arguments[] = { exception };
            MonoObject* inner = nullptr;
            handled = mono_runtime_invoke(endFromException, nullptr, arguments, &inner);
        }
        if (gHostServices.clearGUIClipStack != nullptr)
            gHostServices.clearGUIClipStack();
        if (gHostServices.endGUIStatePass != nullptr)
            gHostServices.endGUIStatePass();
        if (!IsBoxedTrue(handled))
        {
            LogMonoException(exception, id, "");
            return false;
        }
    }
    else
    {
        if (common.endGUI != nullptr)
        {
            ScriptingInvocation end(common.endGUI);
            end.AddInt(layoutType);
            end.contextInstanceID = id;
            end.Invoke();
        }
        if (gHostServices.endGUIStatePass != nullptr)
            gHostServices.endGUIStatePass();
        if (gHostServices.endGUIClipPass != nullptr)
            gHostServices.endGUIClipPass();
    }
    return gHostServices.getCurrentEventType != nullptr && gHostServices.getCurrentEventType() == kGUIEventUsed;
}

void MonoBehaviour::RenderImageFilter(Object* behaviourObject, Object* source, Object* destination)
{
    MonoBehaviour& self = *static_cast<MonoBehaviour*>(behaviourObject);
    MonoObject* instance = self.GetInstance();
    if (instance == nullptr)
        return;
    self.StartIfNeeded();
    ScriptingMethod* method = IsInstanceAlive(instance) ? self.GetMethod(kRenderImageFilter) : nullptr;
    if (method == nullptr)
        return;
    if (gHostServices.beginEventMarker != nullptr)
        gHostServices.beginEventMarker("Camera.ImageEffect");
    ScriptingInvocation invocation(method);
    invocation.object = instance;
    invocation.contextInstanceID = self.GetInstanceID();
    invocation.AddObject(ObjectToScriptingObjectImpl2(source));
    invocation.AddObject(ObjectToScriptingObjectImpl2(destination));
    invocation.Invoke();
    if (gHostServices.endEventMarker != nullptr)
        gHostServices.endEventMarker();
}

// ---- registration

namespace
{
// Unloading with managed references: the script; the behaviour's fields are reached through its
// managed object.
void VisitMonoBehaviourForUnloading(Object& object, GarbageCollectMarker& marker)
{
    marker.MarkInstanceID(static_cast<const MonoBehaviour&>(object).GetScript().GetInstanceID());
}
}

void MonoBehaviour::InitializeClass()
{
    SetGarbageCollectVisit(CLASS_MonoBehaviour, &VisitMonoBehaviourForUnloading);
    Vorna::GameObject::RegisterAllMessagesHandler(CLASS_MonoBehaviour, &MonoBehaviour::ForwardMessage,
                                                  &MonoBehaviour::CanHandleMessage);
}

void RegisterMonoBehaviourClass()
{
    ClassRegistrationEntry entry;
    entry.classID = CLASS_MonoBehaviour;
    entry.registerClass = &MonoBehaviour::RegisterClassWithSlots;
    entry.initializeClass = &MonoBehaviour::InitializeClass;
    SetClassRegistration(entry);
}
