// Sections: class-wide state / container / messages / active state and the
// activation walk / layer, tag, name / life cycle and repair / mask.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ScriptExecutionOrder.h"
#include <algorithm>
#include <cstdio>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace Vorna
{
IMPLEMENT_CLASS(GameObject)

ActiveGameObjectLists* GameObject::s_ActiveGameObjects = nullptr;
GameObject::DestroyGOCallbackFunction* GameObject::s_GameObjectDestroyedCallback = nullptr;
GameObject::SetGONameFunction* GameObject::s_SetGONameCallback = nullptr;

// ---------------------------------------------------------------- class-wide state

void GameObject::InitializeClass()
{
    // A repeated call keeps the existing lists, because replacing them would strand the nodes
    // already linked into them.
    if (s_ActiveGameObjects == nullptr)
        s_ActiveGameObjects = VORNA_NEW(ActiveGameObjectLists, kMemBaseObject)();
}

void GameObject::CleanupClass()
{
    VORNA_DELETE(s_ActiveGameObjects, kMemBaseObject);
    // With the pointer null, UpdateActiveGONode stops linking nodes and InitializeClass can
    // allocate fresh lists.
    s_ActiveGameObjects = nullptr;
    CleanupMessageHandler();
    s_GameObjectDestroyedCallback = nullptr;
    s_SetGONameCallback = nullptr;
}

int GameObject::GetMaxComponentClassID()
{
    // The highest class ID among the classes derived from Component is worked out on the first
    // call and kept, so classes registered after that do not raise it. While the search finds
    // none, the value stays -1 and the next call searches again.
    static int s_Max = -1;
    if (s_Max < 0)
    {
        std::vector<int> classes;
        Object::FindAllDerivedClasses(CLASS_Component, classes, false);
        for (int id : classes)
            s_Max = std::max(s_Max, id);
    }
    return s_Max;
}

// A new game object starts inactive by its own flag. The cached state starts at 0xFF, which means
// "not worked out yet"; 0 and 1 are real answers, so IsActive calls CacheActive on first use.
GameObject::GameObject(MemLabelId label, ObjectCreationMode mode)
    : EditorExtension(label, mode), m_Layer(0), m_Tag(0), m_IsActive(0), m_IsActiveCached(0xFF), m_IsDestroying(0),
      m_IsActivating(0), m_ComponentListRead(0), m_SupportedMessages(0), m_ActiveGONode(this)
{
}

GameObject::~GameObject() { m_ActiveGONode.RemoveFromList(); }

// ---------------------------------------------------------------- container

bool GameObject::GetComponentAtIndexIsLoaded(int i) const
{
    const ImmediatePtr<Component>& p = m_Component[size_t(i)].second;
    // Only a resolved entry is read through its pointer. An unresolved one is looked up by
    // instance ID, so the question itself does not go through the pointer conversion.
    return p.IsResolved() ? static_cast<Component*>(p) != nullptr : Object::IDToPointer(p.GetInstanceID()) != nullptr;
}

int GameObject::GetComponentIndex(const Component* component) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (static_cast<Component*>(m_Component[i].second) == component)
            return int(i);
    return -1;
}

Component* GameObject::QueryComponentImplementation(int classID) const
{
    // The search goes by the class ID stored in the entry, so entries that do not match are passed
    // over without touching their component. It stops at the first match even if that entry's
    // component turns out to be null.
    for (const ComponentPair& p : m_Component)
        if (Object::IsDerivedFromClassID(p.first, classID))
            return p.second;
    return nullptr;
}

Component* GameObject::QueryComponentExactTypeImplementation(int classID) const
{
    for (const ComponentPair& p : m_Component)
        if (p.first == classID)
            return p.second;
    return nullptr;
}

int GameObject::CountDerivedComponents(int classID) const
{
    int count = 0;
    // Counts by stored class ID without looking at the component, so an entry whose component is
    // null still counts.
    for (const ComponentPair& p : m_Component)
        count += Object::IsDerivedFromClassID(p.first, classID) ? 1 : 0;
    return count;
}

Transform* GameObject::GetTransformPtr() const
{
    return static_cast<Transform*>(QueryComponentExactTypeImplementation(CLASS_Transform));
}

void GameObject::AddComponentInternal(Component* component)
{
    // The entry and the back link must exist before the component awakes, so that its awake can
    // reach this game object and find itself in the list. The mask is recomputed last, after the
    // awake and the message handlers have had their chance to change the list.
    m_Component.push_back(ComponentPair(component->GetClassID(), ImmediatePtr<Component>(component)));
    component->SetHideFlags(GetHideFlags());
    component->m_GameObject.SetPointer(this);
    component->AwakeFromLoad(IsActive() ? kActivateAwakeFromLoad : kDefaultAwakeFromLoad);
    MessageData data;
    data.SetPointer(component, CLASS_Component);
    SendMessageAny(kDidAddComponent, data);
    SetSupportedMessagesDirty();
}

void GameObject::AddComponentInternal(GameObject& gameObject, Component& component)
{
    // Nothing is awakened or sent here, and hide flags and the message mask stay as they were. The
    // later AwakeFromLoad of the game object recomputes the mask.
    gameObject.m_Component.push_back(ComponentPair(component.GetClassID(), ImmediatePtr<Component>(&component)));
    component.m_GameObject.SetPointer(&gameObject);
}

void GameObject::RemoveComponentAtIndex(int index)
{
    // The pointer is fetched before the erase, since the entry that holds it is gone afterwards.
    // The index is not checked and must be below GetComponentCount().
    Component* component = m_Component[size_t(index)].second;
    m_Component.erase(m_Component.begin() + index);
    if (component != nullptr)
        component->m_GameObject.SetPointer(nullptr);
    SetSupportedMessagesDirty();
}

// Finds the owner through the component's back link and does nothing if there is no owner or the
// owner does not list it. Unlike RemoveComponentAtIndex, it leaves the supported-message mask
// alone, so a caller that needs a current mask has to recompute it.
void GameObject::RemoveComponentFromGameObjectInternal(Component& component)
{
    GameObject* go = component.m_GameObject;
    if (go == nullptr)
        return;
    const int index = go->GetComponentIndex(&component);
    if (index == -1)
        return;
    go->m_Component.erase(go->m_Component.begin() + index);
    component.m_GameObject.SetPointer(nullptr);
}

void GameObject::SetComponentAtIndexInternal(PPtr<Component> component, int index)
{
    Object* target = Object::IDToPointer(component.GetInstanceID());
    ComponentPair& entry = m_Component[size_t(index)];
    // If the object is not in memory its class is unknown here, so the entry keeps its previous
    // class ID; RepairComponentList later replaces it with the component's own.
    entry.first = target != nullptr ? target->GetClassID() : entry.first;
    entry.second.AssignInstanceID(component.GetInstanceID());
}

void GameObject::SwapComponents(int a, int b)
{
    std::swap(m_Component[size_t(a)], m_Component[size_t(b)]);
    Component* first = m_Component[size_t(a)].second;
    Component* second = m_Component[size_t(b)].second;
    // Switching an enabled behaviour off and on is what makes it register again. The component now
    // at index a goes first, then the one now at b; disabled behaviours are left untouched.
    for (Component* c : {first, second})
    {
        Behaviour* behaviour = DynamicObjectCast<Behaviour>(c);
        if (behaviour != nullptr && behaviour->GetEnabled())
        {
            behaviour->SetEnabled(false);
            behaviour->SetEnabled(true);
        }
    }
}

void GameObject::MoveComponent(int from, int to)
{
    // The index "to" counts in the finished list. Moving 0 to 2 in A B C D: the erase gives B C D,
    // the append gives B C D A, and rotating the tail from index 2 gives B C A D.
    ComponentPair entry = m_Component[size_t(from)];
    m_Component.erase(m_Component.begin() + from);
    m_Component.push_back(entry);
    std::rotate(m_Component.begin() + to, m_Component.end() - 1, m_Component.end());
}

// ---------------------------------------------------------------- messages

void GameObject::SendMessageAny(const MessageIdentifier& message, MessageData& data)
{
    const MessageHandler& handler = GetMessageHandler();
    // The size is re-read on every step: a handler that adds components extends the walk.
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        // The handler table is asked by stored class ID first, so components whose class has no
        // callback for the message are skipped without being resolved.
        const int classID = m_Component[i].first;
        if (!handler.HasMessageCallback(classID, message.messageID))
            continue;
        Component* component = m_Component[i].second;
        if (component != nullptr)
            handler.HandleMessage(component, classID, message.messageID, data);
    }
}

bool GameObject::WillHandleMessage(const MessageIdentifier& message)
{
    const MessageHandler& handler = GetMessageHandler();
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        const int classID = m_Component[i].first;
        if (!handler.HasMessageCallback(classID, message.messageID))
            continue;
        Component* component = m_Component[i].second;
        // A registered callback is not enough for a yes: the handler is also asked about this
        // particular component, and the first one that agrees ends the search.
        if (component != nullptr && handler.WillHandleMessage(component, classID, message.messageID))
            return true;
    }
    return false;
}

void GameObject::SendMessageDirect(Object& target, const MessageIdentifier& message, MessageData& data)
{
    const MessageHandler& handler = GetMessageHandler();
    if (handler.HasMessageCallback(target.GetClassID(), message.messageID))
        handler.HandleMessage(&target, target.GetClassID(), message.messageID, data);
}

// ---------------------------------------------------------------- active state

bool GameObject::CacheActive() const
{
    // Persistent objects and prefab parents count as inactive whatever their own flag says. For
    // others the own flag is necessary but not sufficient, since the parent decides below.
    m_IsActiveCached = m_IsActive && !IsPersistent() && !IsPrefabParent();
    if (m_IsActiveCached)
    {
        Transform* transform = GetTransformPtr();
        Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        // The parent's IsActive may work out its own state in turn, so one query can fill the
        // cache up the chain until it meets an ancestor that already has an answer. With an own
        // flag of 1 under an inactive parent, the cached result is 0.
        if (parent != nullptr && parent->GetGameObjectPtr() != nullptr)
            m_IsActiveCached = parent->GetGameObjectPtr()->IsActive();
    }
    return m_IsActiveCached != 0;
}

// Follows the own flags up the hierarchy, without the persistent and prefab tests of CacheActive.
// It neither reads nor writes the cache, so each call walks up again until it finds an inactive
// ancestor or the root.
bool GameObject::IsActiveIgnoreImplicitPrefab() const
{
    if (!m_IsActive)
        return false;
    Transform* transform = GetTransformPtr();
    Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
    if (parent != nullptr && parent->GetGameObjectPtr() != nullptr)
        return parent->GetGameObjectPtr()->IsActiveIgnoreImplicitPrefab();
    return true;
}

void GameObject::Activate()
{
    if (IsActive())
        return;
    // Under an inactive parent this only records the wish: the walk finds the state still 0 as
    // before, so no component awakes. They awake when a later walk from the parent finds the state
    // changed.
    m_IsActive = true;
    ActivateAwakeRecursively(kNormalDeactivate);
}

void GameObject::Deactivate(DeactivateOperation operation)
{
    if (IsActive())
    {
        m_IsActive = false;
        ActivateAwakeRecursively(operation);
    }
    else if (m_IsActive)
    {
        m_IsActive = false;
    }
}

void GameObject::SetActiveRecursively(bool state)
{
    if (IsPrefabParent())
    {
        char text[512];
        std::snprintf(text, sizeof(text), "Prefab GameObject's can not be made active! (%s)", GetName());
        ErrorStringObject(text, GetInstanceID());
        return;
    }
    // The flags of the whole subtree are set before a single walk, so that the walk compares each
    // old state with the final one and awakes or deactivates components once.
    MarkActiveRecursively(state);
    ActivateAwakeRecursively(kNormalDeactivate);
}

void GameObject::MarkActiveRecursively(bool state)
{
    if (Transform* transform = GetTransformPtr())
    {
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
        {
            Transform* child = transform->GetChildPtr(i);
            if (child != nullptr && child->GetGameObjectPtr() != nullptr)
                child->GetGameObjectPtr()->MarkActiveRecursively(state);
        }
    }
    // Only the own flag changes here. The cached state is deliberately left stale, because the
    // walk needs it as the old state to detect a change.
    m_IsActive = state;
}

// The components that become active during one walk, awakened after it in the
// groups of the awake-from-load queue that components fall into: rigid bodies,
// other components, then script behaviours (by execution order; equal orders:
// higher instance ID first). Items are kept by instance ID, so a component destroyed by
// an earlier awake is skipped.
struct GameObject::ActivationQueue
{
    dynamic_array<int> rigidbodies;
    dynamic_array<int> components;
    dynamic_array<int> scripts;

    void Add(Component& component)
    {
        const int id = component.GetInstanceID();
        const int classID = component.GetClassID();
        if (classID == CLASS_MonoBehaviour)
            scripts.push_back(id);
        else if (classID == CLASS_Rigidbody)
            rigidbodies.push_back(id);
        else
            components.push_back(id);
    }
    static void Awake(const dynamic_array<int>& ids)
    {
        // The ID is turned into an object right before its awake, not when the list is built,
        // because the preceding awake may have destroyed it.
        for (size_t i = 0; i < ids.size(); ++i)
            if (Object* obj = PPtrToObject(ids[i]))
                obj->AwakeFromLoad(kActivateAwakeFromLoad);
    }
    void AwakeAll()
    {
        Awake(rigidbodies);
        Awake(components);
        // Only scripts are sorted. The other two groups keep the order of the walk, in which
        // components of children come before those of their parent.
        SortScriptsForAwake(scripts.data(), int(scripts.size()));
        Awake(scripts);
    }
};

void GameObject::ActivateAwakeRecursively(DeactivateOperation operation)
{
    // Awakes run after the walk has finished and the m_IsActivating marks it set are cleared, so
    // an awake may itself activate or deactivate game objects in this hierarchy. Such a nested
    // walk gets a queue of its own.
    ActivationQueue queue;
    ActivateAwakeRecursivelyInternal(operation, queue);
    queue.AwakeAll();
}

void GameObject::ActivateAwakeRecursivelyInternal(DeactivateOperation operation, ActivationQueue& queue)
{
    // A component's Deactivate runs inside the walk and could lead back here. Going on would
    // disturb a walk that is half done, so the inner call is refused with an error.
    if (m_IsActivating)
    {
        ErrorStringObject("GameObject is already being activated or deactivated.", GetInstanceID());
        return;
    }
    m_IsActivating = true;
    // The old state must be saved before the cache is cleared, or there is nothing to compare
    // with. Old 1 and new 0 is a change, old 0 and new 0 is not, and 0xFF counts as a change
    // because no state was known. The new state is cached before the children are visited, as
    // their own answers depend on it.
    const uint8_t oldState = m_IsActiveCached;
    m_IsActiveCached = 0xFF;
    const bool active = IsActive();
    const bool changed = oldState == 0xFF || (oldState != 0) != active;

    // Children first, whether or not this game object changed.
    if (Transform* transform = GetTransformPtr())
    {
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
        {
            Transform* child = transform->GetChildPtr(i);
            if (child != nullptr && child->GetGameObjectPtr() != nullptr)
                child->GetGameObjectPtr()->ActivateAwakeRecursivelyInternal(operation, queue);
        }
    }

    if (changed)
    {
        for (size_t i = 0; i < m_Component.size(); ++i)
        {
            Component* component = m_Component[i].second;
            if (component == nullptr)
                continue;
            if (active)
            {
                // Components that become active are only queued, so that the entire hierarchy has
                // its new state before the first of them awakes.
                component->m_GameObject.SetPointer(this);
                queue.Add(*component);
            }
            else
            {
                // Deactivation is not queued: it happens here, during the walk, with children
                // handled before their parent.
                component->Deactivate(operation);
            }
        }
        if (active)
            UpdateActiveGONode();
        else
            m_ActiveGONode.RemoveFromList();
    }
    m_IsActivating = false;
}

void GameObject::TransformParentHasChanged()
{
    // With 0xFF nothing has been worked out yet, so there is no old state to correct; the next
    // IsActive takes the new parent into account by itself.
    if (m_IsActiveCached != 0xFF)
        ActivateAwakeRecursively(kNormalDeactivate);
}

// ---------------------------------------------------------------- layer, tag, name

namespace
{
const char kLayerRangeError[] = "A game object can only be in one layer. The layer needs to be in the range [0...31]";
}

void GameObject::SetLayer(int layer)
{
    // The unsigned comparison covers both ends of the range: -1 becomes a huge value and is
    // refused just as 32 is.
    if (unsigned(layer) > 31u)
    {
        ErrorStringObject(kLayerRangeError, GetInstanceID());
        return;
    }
    m_Layer = layer;
    SendMessage(kLayerChanged);
}

void GameObject::ValidateLayerOnRead()
{
    // A value just read has already overwritten the old layer, so unlike SetLayer there is none to
    // keep, and it falls back to 0. No message is sent, since this runs in the middle of a
    // transfer.
    if (unsigned(m_Layer) <= 31u)
        return;
    ErrorStringObject(kLayerRangeError, GetInstanceID());
    m_Layer = 0;
}

void GameObject::SetTag(uint32_t tag)
{
    m_Tag = uint16_t(tag);
    // The tag decides which active list holds the node, so going from 0 to another value, or back,
    // has to relink it. The layer message is sent for tag changes too.
    UpdateActiveGONode();
    SendMessage(kLayerChanged);
}

void GameObject::UpdateActiveGONode()
{
    // Unlinking first keeps the node in at most one list. An inactive game object, or one updated
    // while the lists do not exist, ends up in neither.
    m_ActiveGONode.RemoveFromList();
    if (!IsActive() || s_ActiveGameObjects == nullptr)
        return;
    (m_Tag != 0 ? s_ActiveGameObjects->tagged : s_ActiveGameObjects->untagged).push_back(m_ActiveGONode);
}

void GameObject::SetName(const char* name)
{
    if (name == nullptr || name[0] == 0)
        return;
    m_Name.assign(name, GetMemoryLabel());
    // The callback runs after the name is stored, so it can read the new one from the game object.
    if (s_SetGONameCallback != nullptr)
        s_SetGONameCallback(this);
}

void GameObject::SetHideFlags(int flags)
{
    // Sets the flags on the game object itself, then on its present components; later ones receive
    // them in AddComponentInternal.
    SetHideFlagsObjectOnly(flags);
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (Component* component = m_Component[i].second)
            component->SetHideFlags(flags);
}

// ---------------------------------------------------------------- life cycle and repair

void GameObject::Reset()
{
    // Layer and tag return to 0, while components, name and active flag are left as they are.
    Super::Reset();
    m_Layer = 0;
    m_Tag = 0;
}

void GameObject::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // A loaded list can disagree with its components when the stored layout was damaged (an
    // entry's class ID or link unreadable, a component whose game-object link was unreadable):
    // queries go by the cached class IDs and callers assume every listed component names this
    // game object, so the list is repaired before anything reaches it (its components' awakes
    // may have done so already).
    if ((mode & kDidLoadFromDisk) != 0)
        RepairLoadedComponentList();
    // Also cleared when the list did not come from disk, so that a component awaking later does
    // not start a repair.
    m_ComponentListRead = 0;
    SetSupportedMessagesDirty();
    UpdateActiveGONode();
    if (s_SetGONameCallback != nullptr)
        s_SetGONameCallback(this);
}

void GameObject::CheckConsistency()
{
    Super::CheckConsistency();
    // The index moves on only when an entry is kept. After an erase the next entry slides into the
    // same index and must be tested there.
    for (size_t i = 0; i < m_Component.size();)
    {
        const int id = m_Component[i].second.GetInstanceID();
        if (IsObjectAvailable(id))
        {
            ++i;
            continue;
        }
        char text[256];
        std::snprintf(text, sizeof(text), "Component %s could not be loaded when loading game object. Cleaning up!",
                      Object::ClassIDToString(m_Component[i].first).c_str());
        ErrorStringObject(text, GetInstanceID());
        m_Component.erase(m_Component.begin() + long(i));
    }
    RepairComponentList();
    SetSupportedMessagesDirty();
}

bool GameObject::ListsComponentInstanceID(int instanceID) const
{
    for (const ComponentPair& entry : m_Component)
        if (entry.second.GetInstanceID() == instanceID)
            return true;
    return false;
}

void GameObject::RepairLoadedComponentList()
{
    if (m_ComponentListRead == 0)
        return;
    // Cleared first: the repair may add a transform, whose awake must not repair again.
    m_ComponentListRead = 0;
    RepairComponentList();
}

void GameObject::RepairComponentList()
{
    // Each entry is resolved before any is judged, so the removals below start only after all
    // components have been requested.
    for (size_t i = 0; i < m_Component.size(); ++i)
        m_Component[i].second.GetPointer();

    for (size_t i = 0; i < m_Component.size();)
    {
        Component* component = m_Component[i].second;
        const EngineString& className = Object::ClassIDToString(m_Component[i].first);
        if (component == nullptr)
        {
            ErrorStringObject("Failed to load component (" + className + ")! Removing it!", GetInstanceID());
            m_Component.erase(m_Component.begin() + long(i));
            continue;
        }
        GameObject* owner = component->m_GameObject;
        // GetComponentIndex returns the first position, so the later copy is dropped. In T A A,
        // the entry at index 2 finds its component at index 1 and goes, while index 1 stays.
        if (owner == this && GetComponentIndex(component) != int(i))
        {
            // Listed twice (a damaged file): destroying the game object would destroy it twice.
            ErrorStringObject("Component (" + className + ") is listed twice on game object. Removing it!",
                              GetInstanceID());
            m_Component.erase(m_Component.begin() + long(i));
            continue;
        }
        if (owner == this)
        {
            // The stored class ID is what queries go by: it must be the component's own.
            m_Component[i].first = component->GetClassID();
            ++i;
            continue;
        }
        if (owner == nullptr)
        {
            component->m_GameObject.SetPointer(this);
            ErrorStringObject("Component (" + className + ") has a broken GameObject reference. Fixing!", GetInstanceID());
            // The index stays put on purpose: the entry is looked at again, now with this game
            // object as owner, and so also passes the duplicate test and the class ID correction.
            continue;
        }
        // The component belongs to another game object. Its entry is removed here, but its back
        // link stays with its real owner.
        ErrorStringObject("Failed to load component (" + className + ")! Removing it!", GetInstanceID());
        component->SetHideFlags(13);
        m_Component.erase(m_Component.begin() + long(i));
    }

    // This search goes by stored class IDs, so it must follow the loop that corrects them;
    // otherwise a transform stored under a wrong ID would be missed and a second one added.
    if (QueryComponentExactTypeImplementation(CLASS_Transform) == nullptr)
    {
        ErrorStringObject("Transform component could not be found on game object. Adding one!", GetInstanceID());
        // As the game-object utilities add a component unchecked: produce, reset, add, awake.
        if (Object* produced = Object::Produce(CLASS_Transform))
        {
            Component* transform = static_cast<Component*>(produced);
            transform->Reset();
            AddComponentInternal(transform);
            transform->SmartReset();
            transform->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        }
    }
}

void GameObject::WillDestroyGameObject()
{
    // Set before the components are told, so that a SetSupportedMessagesDirty during destruction
    // leaves the mask at 0 and does not notify components about it.
    m_IsDestroying = true;
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (Component* component = m_Component[i].second)
            component->WillDestroyComponent();
}

void GameObject::InvokeDestroyedCallback(GameObject* gameObject)
{
    if (s_GameObjectDestroyedCallback != nullptr)
        s_GameObjectDestroyedCallback(gameObject);
}

// ---------------------------------------------------------------- supported-message mask

void GameObject::GetSupportedMessagesRecalculate()
{
    // Rebuilt from 0 so that bits of removed components disappear. Components reporting 0x01 and
    // 0x02 give a mask of 0x03. Nobody is notified here; SetSupportedMessagesDirty does that.
    m_SupportedMessages = 0;
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (Component* component = m_Component[i].second)
            m_SupportedMessages |= component->CalculateSupportedMessages();
}

void GameObject::SetSupportedMessagesDirty()
{
    // The old mask is kept for comparison, and components are told only about a real change. If a
    // component reporting 0x08 leaves while another still reports it, the mask stays the same and
    // the method ends early.
    const uint32_t old = m_SupportedMessages;
    m_SupportedMessages = 0;
    if (m_IsDestroying)
        return;
    GetSupportedMessagesRecalculate();
    if (old == m_SupportedMessages)
        return;
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (Component* component = m_Component[i].second)
            component->SupportedMessagesDidChange(int(m_SupportedMessages));
}
}
