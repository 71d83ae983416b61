#pragma once
// MonoScriptCache: what the engine knows of one script class, built once per script
// rebuild and shared by reference count between the script and every behaviour using
// it: the script type, the instance methods by name and the method array indexed by
// ScriptMethodIndex, then by 20 + message ID. Only valid until the next assembly load
// empties the scripting method table that owns its records. Built on the main thread or
// on the loading thread; the count may change on either.
#include <atomic>
#include <map>
#include <vector>
#include "Runtime/Scripting/ScriptingMethod.h"
#include "Runtime/Utilities/EngineString.h"

class Object;
class MessageIdentifier;

enum ScriptMethodIndex
{
    kUpdate = 0,
    kLateUpdate,
    kFixedUpdate,
    kAwake,
    kStart,                 // only the form that returns no IEnumerator
    kMain,                  // likewise
    kRenderObject,
    kOnEnable,
    kOnDisable,
    kOnDisableINTERNAL,
    kCoroutineStart,        // Start, also when it returns IEnumerator
    kCoroutineMain,
    kRenderImageFilter,
    kDrawGizmos,
    kGUI,
    kValidateProperties,
    kSerializeNetView,
    kNetworkInstantiate,
    kOnDestroy,
    kAudioFilterRead,
    kScriptMethodCount      // first message entry
};

// The 20 fixed method names in ScriptMethodIndex order, then null.
extern const char* const kScriptMethodNames[kScriptMethodCount + 1];

enum ScriptType
{
    kScriptTypeNotInitialized = -1,
    kScriptTypeMonoBehaviourDerived = 0,
    kScriptTypeScriptableObjectDerived = 1,
    kScriptTypeEditorScriptableObjectDerived = 2,
    kScriptTypeNotInherited = -2,
    kScriptTypeClassNotFound = -3,
    kScriptTypeClassIsAbstract = -4,
    kScriptTypeClassIsGeneric = -6
};

// Receives each RPC method of a cache being built, with its name.
typedef void ScriptRPCMethodCallback(ScriptingMethod* method, const char* name);
// One callback for every cache built afterwards; null removes it.
void SetScriptRPCMethodCallback(ScriptRPCMethodCallback* callback);

struct MonoScriptCache
{
    typedef std::map<EngineString, ScriptingMethod*, std::less<EngineString>,
                     stl_allocator<std::pair<const EngineString, ScriptingMethod*>, kMemScriptManagerId> >
        MethodNameMap;
    typedef std::vector<ScriptingMethod*, stl_allocator<ScriptingMethod*, kMemScriptManagerId> > MethodArray;

    // A new cache (count 1) for the class (null: kScriptTypeClassNotFound); signature
    // errors are logged with the script as context. Needs the scripting manager.
    static MonoScriptCache* Create(MonoClass* klass, bool editorScript, Object* script);

    void Retain() { refCount.fetch_add(1, std::memory_order_relaxed); }
    // Deletes the cache at 0.
    void Release();

    // The method of entry `index` (fixed index or 20 + message ID); null when none.
    ScriptingMethod* GetMethod(int index) const
    {
        return index >= 0 && size_t(index) < methods.size() ? methods[index] : nullptr;
    }
    // An instance method of the class or a base, by name; null when none.
    ScriptingMethod* FindMethod(const char* name) const;

    std::atomic<int> refCount{ 1 };
    MonoClass* klass = nullptr;
    int scriptType = kScriptTypeClassNotFound;
    MethodNameMap methodNames;
    MethodArray methods;
};

// The signature checks of the method cache; each logs its error with the context
// object and answers whether the engine may call the method.
bool CheckScriptMethodSignature(MonoMethod* method, MonoClass* const* required, int count, int contextInstanceID);
bool CheckScriptMessageSignature(MonoMethod* method, const MessageIdentifier& message, int contextInstanceID);
