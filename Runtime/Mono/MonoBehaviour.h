#pragma once
// MonoBehaviour (class 114): the component that runs a script on a game object and,
// with a script derived from ScriptableObject, the native side of a scriptable object.
// It owns the managed instance of the script class (the object's cached scripting
// object), calls Awake, OnEnable, Start, OnDisable and OnDestroy in order, joins the
// update lists for which its script has methods and forwards engine messages. Every call
// reaches its script method through the shared MonoScriptCache's method array.
// Main thread only, except RebuildMonoInstance on the loading thread while it is
// attached to the runtime.
#include "PlatformDependent/Win/MonoFunctions.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Serialize/SerializationMetaFlags.h"
#include "Runtime/Utilities/LinkedList.h"

class MonoScript;
class MonoBehaviour;
class Coroutine;

// Image effects (the camera), the OnRenderObject and GUI lists (the render and GUI
// managers) and the GUI pass; null entries: the behaviour joins none of them.
struct MonoBehaviourHostServices
{
    typedef void ImageFilterFunction(Object* behaviour, Object* source, Object* destination);
    // Adds / removes the behaviour's OnRenderImage filter on the camera component.
    void (*addImageFilter)(Vorna::Component& camera, MonoBehaviour& behaviour, ImageFilterFunction* filter,
                           bool transformsToLDR, bool opaque) = nullptr;
    void (*removeImageFilter)(Vorna::Component& camera, MonoBehaviour& behaviour) = nullptr;
    // Appends the node to the render manager's OnRenderObject list / the GUI manager's list.
    void (*appendRenderObjectNode)(BehaviourListNode& node) = nullptr;
    void (*appendGUINode)(BehaviourListNode& node) = nullptr;
    // Begins / ends the GUI clip stack's and the GUI state's pass around one OnGUI call.
    void (*beginGUIPass)(MonoBehaviour& behaviour) = nullptr;
    void (*endGUIClipPass)() = nullptr;
    void (*endGUIStatePass)() = nullptr;
    // Empties the GUI clip stack after a script exception in OnGUI.
    void (*clearGUIClipStack)() = nullptr;
    // Frees the GUI's state of a behaviour (its control ids) when the behaviour goes.
    void (*releaseGUIObjectState)(void* state) = nullptr;
    // Frees the audio subsystem's script-filter record of a behaviour (its DSP) when it goes.
    void (*releaseAudioFilter)(void* filter) = nullptr;
    // The type of the current GUI event (12: used).
    int (*getCurrentEventType)() = nullptr;
    // Graphics-device event markers around an image effect.
    void (*beginEventMarker)(const char* name) = nullptr;
    void (*endEventMarker)() = nullptr;
};
void SetMonoBehaviourHostServices(const MonoBehaviourHostServices& services);
const MonoBehaviourHostServices& GetMonoBehaviourHostServices();

// The managed argument of a collision message (parameter type 100004) from its native record;
// installed by the physics bindings. Without one scripts receive null.
typedef MonoObject* (*CollisionToScriptingFunction)(const void* record);
void SetCollisionToScripting(CollisionToScriptingFunction convert);

// Non-zero while a script constructor runs on the calling thread.
int GetMonoBehaviourInConstructor();

class MonoBehaviour : public Behaviour
{
    REGISTER_DERIVED_CLASS(MonoBehaviour, Behaviour)
public:
    MonoBehaviour(MemLabelId label, ObjectCreationMode mode);
    // Releases the instance and cache, stops the coroutines and unlinks the nodes.
    ~MonoBehaviour() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void SmartReset() override;
    const char* GetName() const override;
    void SetName(const char* name) override;
    bool GetNeedsPerObjectTypeTree() const override { return true; }
    uint32_t CalculateSupportedMessages() override;
    void WillDestroyComponent() override;
    void Deactivate(Vorna::DeactivateOperation operation) override;
    void Update() override { CallUpdateMethod(kUpdate); }
    void FixedUpdate() override { CallUpdateMethod(kFixedUpdate); }
    void LateUpdate() override { CallUpdateMethod(kLateUpdate); }
    void AddToManager() override;
    void RemoveFromManager() override;
    // Runs OnGUI inside a GUI pass; whether the event was used.
    virtual bool DoGUI(int layoutType, int skinMode);

    // Changes the script: leaves the lists, rebuilds the instance (binding `instance`
    // when given), rejoins. An unchanged null script logs that it is missing.
    void SetScript(const PPtr<MonoScript>& script, MonoObject* instance = nullptr);
    PPtr<MonoScript> GetScript() const { return m_Script; }
    // Drops the managed instance and the cache (assembly reload, script change).
    void ReleaseMonoInstance();

    // The script instance; null without one.
    MonoObject* GetInstance() const { return GetCachedScriptingObject(); }
    MonoClass* GetClass() const { return m_ScriptCache != nullptr ? m_ScriptCache->klass : nullptr; }
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    // The script's method of an entry (fixed index or 20 + message ID); null without instance.
    ScriptingMethod* GetMethod(int index) const
    {
        return m_Methods != nullptr && GetInstance() != nullptr ? m_ScriptCache->GetMethod(index) : nullptr;
    }
    ScriptingMethod* FindMethod(const char* name) const;
    EngineString GetScriptClassName() const;
    EngineString GetScriptFullClassName() const;
    // The script's execution order (0 without script).
    int GetExecutionOrder() const;
    bool IsScriptingObjectAlive() const { return GetInstance() != nullptr; }

    // Calls the method without arguments, exceptions logged; the result.
    MonoObject* CallMethod(ScriptingMethod* method);
    // The parameterless instance method of that name (bases searched); false when none.
    bool CallMethodByName(const char* name);
    // Calls with the optional argument; an IEnumerator result becomes a coroutine, returned
    // while it still runs after its first step.
    Coroutine* CallMethodOrCoroutine(ScriptingMethod* method, MonoObject* argument);
    // Starts the result of a call of the method as a coroutine when the method returns an
    // IEnumerator; the record while it still runs, else null.
    Coroutine* StartCoroutineOn(ScriptingMethod* method, MonoObject* result);

    // Coroutines (Coroutine.cpp). CreateCoroutine runs the first step at once and returns
    // the record while the coroutine still runs, else null; "couldn't be started" is
    // logged for an object that is no enumerator.
    Coroutine* CreateCoroutine(MonoObject* enumerator, ScriptingMethod* method);
    // The StartCoroutine forms: null with an error on an inactive game object, and when
    // nothing keeps running after the first step. The managed forms return a
    // VornaEngine.Coroutine handle that owns the record from then on.
    MonoObject* StartCoroutineManaged(MonoObject* enumerator);
    Coroutine* StartCoroutineByName(const char* name, MonoObject* argument);
    MonoObject* StartCoroutineManagedByName(const char* name, MonoObject* argument);
    // Cancels the scheduled steps of the coroutines made by the script method of that name
    // (those waiting for another coroutine, an operation or started from an enumerator go on).
    void StopCoroutine(const char* name);
    // Ends every coroutine of the behaviour.
    void StopAllCoroutines();
    bool HasActiveCoroutines() const { return !m_ActiveCoroutines.empty(); }
    // Calls visit with each running coroutine's enumerator, in start order.
    void ForEachCoroutineEnumerator(void (*visit)(MonoObject* enumerator, void* userData), void* userData) const;
    // Calls with the optional argument converted to the parameter; null with the
    // exception, or after a logged mismatch.
    MonoObject* InvokeMethodWithArgument(ScriptingMethod* method, MonoObject* argument, MonoObject** exception);
    // OnDisable and OnDisableINTERNAL of a scriptable object; whether the instance lives.
    bool DisableScriptableObject();

    bool GetUseGUILayout() const { return m_UseGUILayout; }
    // The GUI's state of this behaviour (its control ids), made by the GUI on first use and
    // released through the host services with the behaviour.
    void*& GetGUIObjectStateSlot() { return m_GUIObjectState; }
    // The audio subsystem's script-filter record (OnAudioFilterRead), freed by its service.
    void*& GetAudioFilterSlot() { return m_AudioFilter; }
    void SetUseGUILayout(bool use) { m_UseGUILayout = use; }
    bool DidAwake() const { return m_DidAwake; }
    bool DidStart() const { return m_DidStart; }

    // The handler of every message sent to a script behaviour, and its can-handle test.
    static void ForwardMessage(void* receiver, int messageID, MessageData& data);
    static bool CanHandleMessage(void* receiver, int messageID, MessageData& data);
    // OnRenderImage with the wrappers of the two render textures.
    static void RenderImageFilter(Object* behaviour, Object* source, Object* destination);
    // The deferred Start (delayed-call mode 7).
    static void DelayedStartCall(Object* behaviour, void* userData);
    // Registers ForwardMessage as the all-messages handler of class 114.
    static void InitializeClass();

    // Per-frame calls: the start step, then the entry while the game object is active.
    void CallUpdateMethod(int index);
    // The render manager's OnRenderObject call (the behaviour is in its list only while enabled).
    void RenderObject() { CallMethodIfActive(kRenderObject); }
    void StartIfNeeded();

    // The native fields (game object, enabled, script, name), then the script's fields
    // when there is an instance; a read script goes through SetScript before the fields.
    // Instantiated for every transfer function but the byte-swapping writer.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // Installs the transfer slots of class 114 (the byte-swapping writer keeps Object's).
    static void RegisterClassWithSlots();

private:
    void RebuildMonoInstance(MonoObject* instance);
    // Calls the entry when it exists and the game object is active.
    void CallMethodIfActive(int index);
    // Calls the entry when it exists (no activity test).
    void CallMethodInactive(int index);
    void RegisterInUpdateLists();
    void EnableImageEffect();
    Vorna::Component* FindCamera() const;
    MonoObject* CreateManagedCoroutine(Coroutine* coroutine);

    PPtr<MonoScript> m_Script;
    EngineString m_Name;
    MonoScriptCache* m_ScriptCache = nullptr;
    // The cache's method array while there is an instance.
    ScriptingMethod* const* m_Methods = nullptr;
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
    BehaviourListNode m_GUINode;
    BehaviourListNode m_OnRenderObjectNode;
    void* m_GUIObjectState = nullptr;
    void* m_AudioFilter = nullptr;
    List m_ActiveCoroutines;   // of Coroutine records
    bool m_DidAwake = false;
    bool m_DidStart = false;
    bool m_UseGUILayout = true;
    bool m_IsDestroying = false;
};

// Puts MonoBehaviour in place of the placeholder of class 114; before RegisterAllClasses.
void RegisterMonoBehaviourClass();
