#pragma once
// Vorna::GameObject: an ordered list of components (a Transform among them), its
// active state inside the transform hierarchy, layer, tag and name. Sections:
//   - component container and messages
//   - active state and the activation walk
//   - layer, tag, name, flags; the active game-object lists
//   - class-wide state, serialized form
// Main thread only.
#include <cstdint>
#include <utility>
#include <vector>
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Containers/ConstantString.h"
#include "Runtime/Utilities/LinkedList.h"

class Transform;

namespace Vorna
{
class GameObject;

// Bits of the supported-message mask (OR of the components' CalculateSupportedMessages).
enum SupportedMessages
{
    kHasCollisionStay = 0x01,
    kHasCollisionEnterExit = 0x02,
    kTransformChangedMessage = 0x08,
    kHasOnWillRenderObject = 0x10,
    kHasVelocityChange = 0x20,
    kHasOnAnimatorMove = 0x40,
    kHasOnAnimatorIK = 0x80
};

// The node that links an active game object into one of the two active lists.
class GameObjectListNode : public ListNode
{
public:
    explicit GameObjectListNode(GameObject* owner) : m_Owner(owner) {}
    GameObject* GetOwner() const { return m_Owner; }

private:
    GameObject* m_Owner;
};

// The active game objects: those with a tag other than 0, and those with tag 0.
struct ActiveGameObjectLists
{
    List tagged;
    List untagged;
};

class GameObject : public EditorExtension
{
    REGISTER_DERIVED_CLASS(GameObject, EditorExtension)
public:
    typedef std::pair<int32_t, ImmediatePtr<Component> > ComponentPair;
    typedef std::vector<ComponentPair, stl_allocator<ComponentPair, kMemBaseObjectId> > Container;
    typedef void DestroyGOCallbackFunction(GameObject* gameObject);
    typedef void SetGONameFunction(GameObject* gameObject);

    GameObject(MemLabelId label, ObjectCreationMode mode);
    // Unlinks the active-list node; the components were destroyed beforehand.
    ~GameObject() override;

    // ------------------------------------------------ component container
    int GetComponentCount() const { return int(m_Component.size()); }
    int GetComponentClassIDAtIndex(int i) const { return m_Component[size_t(i)].first; }
    bool GetComponentAtIndexIsLoaded(int i) const;
    Component& GetComponentAtIndex(int i) const { return *m_Component[size_t(i)].second; }
    Component* GetComponentPtrAtIndex(int i) const { return m_Component[size_t(i)].second; }
    // The first index holding the component, else -1.
    int GetComponentIndex(const Component* component) const;
    // First component whose class derives from classID (resolved), else null.
    Component* QueryComponentImplementation(int classID) const;
    // First component of exactly classID, else null.
    Component* QueryComponentExactTypeImplementation(int classID) const;
    int CountDerivedComponents(int classID) const;
    template<class T> T* QueryComponent() const { return static_cast<T*>(QueryComponentImplementation(T::GetClassIDStatic())); }
    template<class T> T* QueryComponentExactType() const
    {
        return static_cast<T*>(QueryComponentExactTypeImplementation(T::GetClassIDStatic()));
    }
    Container& GetComponentContainerInternal() { return m_Component; }
    // Whether an entry holds the instance ID (resolved or not); never loads.
    bool ListsComponentInstanceID(int instanceID) const;
    // Repairs a component list read from a file, once after each read: before the first of its
    // components awakes (rigid bodies awake before game objects and query the list by class ID)
    // or, failing that, as the game object awakes. Does nothing for a list not read since.
    void RepairLoadedComponentList();

    // Appends the component, gives it the hide flags, awakes it (mode 8 when the
    // game object is active, else 0), sends kDidAddComponent, recomputes the mask.
    void AddComponentInternal(Component* component);
    // Appends and links only (used while building objects).
    static void AddComponentInternal(GameObject& gameObject, Component& component);
    void RemoveComponentAtIndex(int index);
    static void RemoveComponentFromGameObjectInternal(Component& component);
    void SetComponentAtIndexInternal(PPtr<Component> component, int index);
    // Exchanges two entries; enabled behaviours re-register in the new order.
    void SwapComponents(int a, int b);
    void MoveComponent(int from, int to);

    // ------------------------------------------------ messages
    void SendMessageAny(const MessageIdentifier& message, MessageData& data);
    void SendMessage(const MessageIdentifier& message)
    {
        MessageData data;
        SendMessageAny(message, data);
    }
    bool WillHandleMessage(const MessageIdentifier& message);
    // One message to one object when its class handles it.
    static void SendMessageDirect(Object& target, const MessageIdentifier& message, MessageData& data);

    // ------------------------------------------------ active state
    // Active in the hierarchy (cached until a change clears it).
    bool IsActive() const { return m_IsActiveCached != 0xFF ? m_IsActiveCached != 0 : CacheActive(); }
    bool IsActiveIgnoreImplicitPrefab() const;
    bool IsSelfActive() const { return m_IsActive != 0; }
    void SetActiveBitInternal(bool active) { m_IsActive = active; }
    void Activate();
    void Deactivate(DeactivateOperation operation = kNormalDeactivate);
    void SetActiveRecursively(bool state);
    void MarkActiveRecursively(bool state);
    void ActivateAwakeRecursively(DeactivateOperation operation = kNormalDeactivate);
    // Called by the transform when its parent changed.
    void TransformParentHasChanged();
    bool IsActivating() const { return m_IsActivating != 0; }
    bool IsDestroying() const { return m_IsDestroying != 0; }

    // ------------------------------------------------ layer, tag, name, flags
    // A layer outside 0-31 logs the range error and keeps the old layer.
    void SetLayer(int layer);
    int GetLayer() const { return m_Layer; }
    uint32_t GetLayerMask() const { return 1u << unsigned(m_Layer); }
    void SetTag(uint32_t tag);
    uint32_t GetTag() const { return m_Tag; }
    void UpdateActiveGONode();
    const char* GetName() const override { return m_Name.c_str(); }
    // An empty text keeps the old name.
    void SetName(const char* name) override;
    void SetHideFlags(int flags) override;
    bool GetIsStatic() const { return false; }
    bool IsStaticBatchable() const { return false; }

    // ------------------------------------------------ life cycle
    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Removes entries that cannot be loaded or that belong elsewhere, repairs
    // broken back links and adds a missing Transform.
    void CheckConsistency() override;
    void WillDestroyGameObject();
    static void InvokeDestroyedCallback(GameObject* gameObject);

    uint32_t GetSupportedMessages() const { return m_SupportedMessages; }
    void GetSupportedMessagesRecalculate();
    void SetSupportedMessagesDirty();

    // ------------------------------------------------ class-wide
    static void InitializeClass();
    static void CleanupClass();
    static ActiveGameObjectLists& GetActiveGameObjectLists() { return *s_ActiveGameObjects; }
    static void RegisterDestroyedCallback(DestroyGOCallbackFunction* callback) { s_GameObjectDestroyedCallback = callback; }
    static void RegisterSetGONameCallback(SetGONameFunction* callback) { s_SetGONameCallback = callback; }
    static int GetMaxComponentClassID();
    // The message start-up of the object model (MessageHandler.h).
    static void InitializeMessageIdentifiers() { Vorna::InitializeMessageIdentifiers(); }
    static void InitializeMessageHandlers() { Vorna::InitializeMessageHandlers(); }
    static void RegisterMessageHandler(int classID, const MessageIdentifier& message, MessagePtr* handler, int parameterCode)
    {
        Vorna::RegisterMessageHandler(classID, message, handler, parameterCode);
    }
    static void RegisterAllMessagesHandler(int classID, MessagePtr* handler, CanHandleMessagePtr* canHandle)
    {
        Vorna::RegisterAllMessagesHandler(classID, handler, canHandle);
    }
    static MessageHandler& GetMessageHandler() { return Vorna::GetMessageHandler(); }

    static bool AllowTransferOptimization() { return false; }
    enum { kCurrentVersion = 4 };
    // Version 4: "m_Component" (vector of pair first SInt32 / second PPtr<Component>,
    // 0x10041, left out when copying), "m_Layer" UInt32, "m_Name" string, "m_Tag"
    // UInt16, "m_IsActive" bool. A stored layer outside 0-31 is logged and read as 0.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // Applies the layer rule to a value read from outside.
    void ValidateLayerOnRead();

private:
    struct ActivationQueue;
    void ActivateAwakeRecursivelyInternal(DeactivateOperation operation, ActivationQueue& queue);
    Transform* GetTransformPtr() const;
    // The repair steps of CheckConsistency after the unloadable entries are gone: resolves the
    // entries, drops null, duplicate and foreign ones, links components that name no game object,
    // corrects cached class IDs and adds a missing Transform. The caller recomputes the mask.
    void RepairComponentList();
    // Works out IsActive and caches it.
    bool CacheActive() const;

    Container m_Component;
    int m_Layer;
    uint16_t m_Tag;
    uint8_t m_IsActive;
    mutable uint8_t m_IsActiveCached;
    uint8_t m_IsDestroying;
    uint8_t m_IsActivating;
    uint8_t m_ComponentListRead; // read by a transfer and not yet repaired
    uint32_t m_SupportedMessages;
    ConstantString m_Name;
    GameObjectListNode m_ActiveGONode;

    static ActiveGameObjectLists* s_ActiveGameObjects;
    static DestroyGOCallbackFunction* s_GameObjectDestroyedCallback;
    static SetGONameFunction* s_SetGONameCallback;
};

template<class TransferFunction>
void GameObject::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(int(kCurrentVersion));
    if ((transfer.GetFlags() & kSceneTransferCopyObject) == 0)
        transfer.Transfer(m_Component, "m_Component", int(kSceneLinkMetaFlags));
    uint32_t layer = uint32_t(m_Layer);
    transfer.Transfer(layer, "m_Layer", 0);
    EngineString name(m_Name.c_str());
    transfer.Transfer(name, "m_Name", 0);
    transfer.Transfer(m_Tag, "m_Tag", 0);
    bool isActive = m_IsActive != 0;
    transfer.Transfer(isActive, "m_IsActive", 0);
    if (transfer.IsReading())
    {
        m_ComponentListRead = 1;
        m_Layer = int(layer);
        ValidateLayerOnRead();
        m_Name.assign(name.c_str(), GetMemoryLabel());
        m_IsActive = isActive;
        m_IsActiveCached = 0xFF;
        if (transfer.IsVersionSmallerOrEqual(3) && IsPersistent())
            m_IsActive = true;
    }
}
}
