// The script method cache. Sections: names and creation; the fixed methods; messages;
// the signature checks.
#include "Runtime/Mono/MonoScriptCache.h"

#include <cstring>
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingTypeKinds.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

// Position is meaning: entry i names the method of ScriptMethodIndex i, so both lists must change
// together. "Start" and "Main" appear at 4 and 5 and again at 10 and 11, because CheckFixedMethod
// admits their coroutine forms only at the later pair.
const char* const kScriptMethodNames[kScriptMethodCount + 1] = {
    "Update", "LateUpdate", "FixedUpdate", "Awake", "Start", "Main", "OnRenderObject", "OnEnable", "OnDisable",
    "OnDisableINTERNAL", "Start", "Main", "OnRenderImage", "OnDrawGizmos", "OnGUI", "OnValidate",
    "OnSerializeNetworkView", "OnNetworkInstantiate", "OnDestroy", "OnAudioFilterRead", nullptr,
};

namespace
{
// The mode of the cache's signature errors.
enum { kScriptCacheErrorMode = 2052 };

// One pointer serves every cache. ReportRPCMethods calls it on the thread that runs Create, which
// may be the loading thread.
ScriptRPCMethodCallback* gRPCMethodCallback = nullptr;

void LogScriptError(const EngineString& text, int contextInstanceID)
{
    MonoManager* manager = GetMonoManagerPtr();
    DebugStringToFile(text, 0, __FILE__, __LINE__, kScriptCacheErrorMode, contextInstanceID,
                      manager != nullptr ? manager->GetInstanceID() : 0);
}

MonoClass* ParameterClass(MonoType* type)
{
    return type != nullptr ? mono_class_from_mono_type(type) : nullptr;
}

// -1 stands for a missing signature; it equals no required count, so such a method fails the
// checks that compare counts.
int ParameterCount(MonoMethod* method)
{
    MonoMethodSignature* signature = mono_method_signature(method);
    return signature != nullptr ? int(mono_signature_get_param_count(signature)) : -1;
}

MonoType* FirstParameter(MonoMethod* method)
{
    void* iter = nullptr;
    MonoMethodSignature* signature = mono_method_signature(method);
    return signature != nullptr ? mono_signature_get_params(signature, &iter) : nullptr;
}

// Only a return type of exactly IEnumerator counts; a type that merely implements it does not. If
// the common class is missing, every method passes as an ordinary one.
bool ReturnsIEnumerator(MonoMethod* method)
{
    MonoClass* enumerator = GetCommonScriptingClasses().iEnumerator;
    MonoMethodSignature* signature = mono_method_signature(method);
    MonoType* result = signature != nullptr ? mono_signature_get_return_type(signature) : nullptr;
    return enumerator != nullptr && result != nullptr && ParameterClass(result) == enumerator;
}

// Keeps one record per name, so overloads share a single entry and a base method is dropped when a
// derived class declares the same name. The map borrows its pointers: the records stay owned by
// the scripting method table.
void FillMethodNameMap(MonoScriptCache& cache, ScriptingMethodTable& table)
{
    ScriptingMethodTable::MethodList all;
    table.AllMethodsInClass(cache.klass, all, kScriptingMethodInstanceOnly);
    for (ScriptingMethod* method : all)
    {
        // The most derived declaration comes first and wins.
        const char* name = mono_method_get_name(method->monoMethod);
        if (cache.methodNames.find(EngineString(name)) == cache.methodNames.end())
            cache.methodNames.insert(std::make_pair(EngineString(name), method));
    }
}

// ---- the fixed methods

bool CheckFixedMethod(int index, ScriptingMethod* method, int contextInstanceID)
{
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    MonoMethod* m = method->monoMethod;
    switch (index)
    {
        // The message info is optional: with one parameter only the bitStream class is checked,
        // while 0 or 3 parameters are measured against 2 and rejected.
        case kSerializeNetView:
        {
            MonoClass* required[] = { common.bitStream, common.networkMessageInfo };
            return CheckScriptMethodSignature(m, required, ParameterCount(m) == 1 ? 1 : 2, contextInstanceID);
        }
        case kNetworkInstantiate:
        {
            MonoClass* required[] = { common.networkMessageInfo };
            return CheckScriptMethodSignature(m, required, 1, contextInstanceID);
        }
        case kRenderImageFilter:
        {
            MonoClass* required[] = { common.renderTexture, common.renderTexture };
            return CheckScriptMethodSignature(m, required, 2, contextInstanceID);
        }
        case kAudioFilterRead:
        {
            MonoClass* required[] = { common.floatSingleArray, common.int32 };
            return CheckScriptMethodSignature(m, required, 2, contextInstanceID);
        }
        default:
            break;
    }
    const char* name = mono_method_get_name(m);
    if (ParameterCount(m) != 0)
    {
        LogScriptError(Format("Script error: %s() can not take parameters.", name), contextInstanceID);
        return false;
    }
    if (!ReturnsIEnumerator(m))
        return true;
    // Turned down without an error, because the same method is accepted at the coroutine index. An
    // IEnumerator Start() leaves entry 4 null and fills entry 10; a void Start() fills both.
    if (index == kStart || index == kMain)
        return false;
    if (index == kCoroutineStart || index == kCoroutineMain)
        return true;
    LogScriptError(Format("Script error: %s() can not be a coroutine.", name), contextInstanceID);
    return false;
}

// Resolves names once, so that a method can later be reached by array index instead of by string.
// Needs methodNames filled first. Rejected or undeclared methods leave their entry null, which
// GetMethod passes on.
void FillMethods(MonoScriptCache& cache, int contextInstanceID)
{
    const MessageHandler& handler = Vorna::GetMessageHandler();
    const int messageCount = handler.GetMessageCount();
    cache.methods.assign(size_t(kScriptMethodCount + messageCount), nullptr);
    for (int i = 0; i < kScriptMethodCount; ++i)
    {
        ScriptingMethod* method = cache.FindMethod(kScriptMethodNames[i]);
        if (method != nullptr && CheckFixedMethod(i, method, contextInstanceID))
            cache.methods[i] = method;
    }
    for (int j = 0; j < messageCount; ++j)
    {
        const MessageIdentifier message = handler.MessageIDToMessageIdentifier(j);
        // A skipped message keeps its slot, so the index stays 20 + message ID: message 3 is entry
        // 23 whatever happens to 0, 1 and 2.
        if ((message.options & MessageIdentifier::kSendToScripts) == 0 || message.messageName == nullptr)
            continue;
        ScriptingMethod* method = cache.FindMethod(message.messageName);
        if (method != nullptr && CheckScriptMessageSignature(method->monoMethod, message, contextInstanceID))
            cache.methods[kScriptMethodCount + j] = method;
    }
}

// Walks the name map, so an overload or base method that lost its name there is not reported. The
// name handed over points into a map key and lives only as long as the cache.
void ReportRPCMethods(MonoScriptCache& cache)
{
    MonoClass* rpc = GetCommonScriptingClasses().rpc;
    if (gRPCMethodCallback == nullptr || rpc == nullptr)
        return;
    for (auto& entry : cache.methodNames)
    {
        MonoCustomAttrInfo* attributes = mono_custom_attrs_from_method(entry.second->monoMethod);
        if (attributes == nullptr)
            continue;
        if (mono_custom_attrs_has_attr(attributes, rpc))
            gRPCMethodCallback(entry.second, entry.first.c_str());
        mono_custom_attrs_free(attributes);
    }
}
}

// ---- names and creation

void SetScriptRPCMethodCallback(ScriptRPCMethodCallback* callback)
{
    gRPCMethodCallback = callback;
}

ScriptingMethod* MonoScriptCache::FindMethod(const char* name) const
{
    MethodNameMap::const_iterator i = methodNames.find(EngineString(name));
    return i != methodNames.end() ? i->second : nullptr;
}

// The early returns still hand over a cache with count 1 and a type, but with methodNames and
// methods empty, so FindMethod and GetMethod answer null for everything.
MonoScriptCache* MonoScriptCache::Create(MonoClass* klass, bool, Object* script)
{
    MonoScriptCache* cache = VORNA_NEW(MonoScriptCache, kMemScriptManager)();
    cache->klass = klass;
    if (klass == nullptr)
        return cache;
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    // The order decides the type: an abstract generic class reports abstract, and so does an
    // abstract class that derives from neither base. Abstract and generic classes do not return
    // early, so their method tables are filled too.
    if ((mono_class_get_flags(klass) & kScriptingClassAbstractFlag) != 0)
        cache->scriptType = kScriptTypeClassIsAbstract;
    else if (mono_class_is_generic(klass) || mono_class_is_inflated(klass))
        cache->scriptType = kScriptTypeClassIsGeneric;
    else if (common.monoBehaviour != nullptr && mono_class_is_subclass_of(klass, common.monoBehaviour, 1))
        cache->scriptType = kScriptTypeMonoBehaviourDerived;
    else if (common.scriptableObject != nullptr && mono_class_is_subclass_of(klass, common.scriptableObject, 1))
        cache->scriptType = kScriptTypeScriptableObjectDerived;
    else
    {
        cache->scriptType = kScriptTypeNotInherited;
        return cache;
    }
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager == nullptr)
        return cache;
    const int contextInstanceID = script != nullptr ? script->GetInstanceID() : 0;
    {
        // Once for the whole class: the loading thread builds caches while the main
        // thread's scripts look methods up in the same table.
        Mutex::AutoLock lock(manager->GetScriptingTableLock());
        FillMethodNameMap(*cache, manager->GetScriptingMethodTable());
    }
    // Both steps read methodNames, so they follow the fill. The table lock is already released,
    // which keeps error logging and the RPC callback outside it.
    FillMethods(*cache, contextInstanceID);
    ReportRPCMethods(*cache);
    return cache;
}

// fetch_sub answers the count before the decrement, so 1 marks the last holder. Acquire-release
// order makes the other holders' earlier use of the cache complete before the delete. The method
// records are not deleted, since the cache only points at them.
void MonoScriptCache::Release()
{
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    MonoScriptCache* self = this;
    VORNA_DELETE(self, kMemScriptManager);
}

// ---- the signature checks

bool CheckScriptMethodSignature(MonoMethod* method, MonoClass* const* required, int count, int contextInstanceID)
{
    const EngineString first = Format("Script error: %s.\n", mono_method_get_name(method));
    // A missing signature counts as -1 and leaves here, so the loop below has a signature with
    // exactly count parameters to step through.
    if (ParameterCount(method) != count)
    {
        LogScriptError(Format("%sThe function must have exactly %i parameters.\n%s", first.c_str(), count,
                              "The function will be ignored."),
                       contextInstanceID);
        return false;
    }
    MonoClass* systemObject = GetCommonScriptingClasses().systemObject;
    void* iter = nullptr;
    MonoMethodSignature* signature = mono_method_signature(method);
    for (int i = 0; i < count; ++i)
    {
        MonoClass* declared = ParameterClass(mono_signature_get_params(signature, &iter));
        if (declared != nullptr && declared == systemObject)
            continue;
        // Assignability runs from the passed class to the declared one: a parameter may be the
        // required class, a base of it or an interface it implements, but not a subclass. A
        // required class that is null matches only an object parameter, through the test above.
        if (declared != nullptr && required[i] != nullptr &&
            (required[i] == declared || mono_class_is_subclass_of(required[i], declared, 1)))
            continue;
        EngineString names;
        for (int k = 0; k < count; ++k)
        {
            if (k > 0)
                names += " and ";
            names += required[k] != nullptr ? mono_class_get_name(required[k]) : "";
        }
        LogScriptError(first + "The function parameters have to be of type: " + names + "." + "\n" +
                           "The function will be ignored.",
                       contextInstanceID);
        return false;
    }
    return true;
}

// After the count tests, the first rule that fits accepts the method, and one error is logged when
// none does. A method without parameters passes even for a message that carries a value.
bool CheckScriptMessageSignature(MonoMethod* method, const MessageIdentifier& message, int contextInstanceID)
{
    const EngineString prefix = EngineString("Script error: ") + message.messageName + "\n";
    const char* suffix = "The message will be ignored.";
    const int count = ParameterCount(method);
    if (count == 0)
        return true;
    if (count > 1)
    {
        LogScriptError(prefix + "The message must have 0 or 1 parameters.\n" + suffix, contextInstanceID);
        return false;
    }
    const int code = message.parameterClassId;
    if (code == kNoMessageParameter)
    {
        LogScriptError(prefix + "The message may not have any parameters.\n" + suffix, contextInstanceID);
        return false;
    }
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    MonoType* type = FirstParameter(method);
    MonoClass* parameter = ParameterClass(type);
    const int kind = type != nullptr ? mono_type_get_type(type) : 0;
    MonoManager* manager = GetMonoManagerPtr();
    MonoImage* engine = manager != nullptr ? manager->GetAssemblyImage(MonoManager::kEngineAssembly) : nullptr;

    if (message.scriptParamName != nullptr && engine != nullptr &&
        parameter == mono_class_from_name(engine, "VornaEngine", message.scriptParamName))
        return true;
    // An object parameter can take any payload. Code -1 is left out of this rule, so there the
    // class named by scriptParamName decides.
    if (code != -1 && parameter != nullptr && parameter == common.systemObject)
        return true;
    if (code == kCollisionMessageParameter && parameter != nullptr && parameter == common.collision)
        return true;
    // Codes in this range are engine class IDs. The carried class must be the declared class or
    // derive from it: if B derives from A, a message carrying B fits a parameter of type A or B,
    // but not one of a subclass of B.
    if (code >= 0 && code < kIntMessageParameter)
    {
        const int engineClass = ClassIDOfScriptingClass(parameter);
        if (engineClass != -1 && Object::ClassIDToRTTI(code) != nullptr && Object::IsDerivedFromClassID(code, engineClass))
            return true;
    }
    if (code == kControllerColliderHitMessageParameter)
        return true;
    // Built-in types must match exactly, with no widening: a float parameter does not fit an int
    // message.
    if ((kind == kScriptingTypeBoolean && code == kBoolMessageParameter) ||
        (kind == kScriptingTypeI4 && code == kIntMessageParameter) ||
        (kind == kScriptingTypeR4 && code == kFloatMessageParameter))
        return true;

    EngineString expected;
    if (code == kCollisionMessageParameter)
        expected = "Collision";
    else if (code == -1)
        expected = message.scriptParamName != nullptr ? message.scriptParamName : "";
    else if (code >= 0 && code < kIntMessageParameter && Object::ClassIDToRTTI(code) != nullptr)
        expected = Object::ClassIDToString(code);
    LogScriptError(prefix + "This message parameter has to be of type: " + expected + "\n" + suffix, contextInstanceID);
    return false;
}
