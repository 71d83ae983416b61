#pragma once
// Vorna::Component: a part of a game object (Transform, renderers, behaviours...).
// Holds the link to its game object; the game object holds the list of its
// components (GameObject.h). Main thread only.
#include <cstdint>
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/PPtr.h"

// Transfer option and meta-flag values that the scene classes test or pass
// (the serialization layer defines the whole vocabulary).
enum SceneTransferConstants
{
    kSceneTransferCopyObject = 0x4000,       // object copying: links between objects are left out
    kSceneLinkMetaFlags = 0x10041,           // hidden, followed and owner reference
    kSceneOwnerReferenceMetaFlags = 0x10001, // hidden, owner reference
    kSceneSimpleMetaFlags = 0x800
};

namespace Vorna
{
class GameObject;

// Why a component is deactivated.
enum DeactivateOperation
{
    kNormalDeactivate = 0,
    kDeprecatedDeactivateToggleForLevelLoad = 1,
    kWillDestroySingleComponentDeactivate = 2,
    kWillDestroyGameObjectDeactivate = 3
};

class Component : public EditorExtension
{
    REGISTER_DERIVED_CLASS(Component, EditorExtension)
public:
    Component(MemLabelId label, ObjectCreationMode mode);

    // Virtual operations after EditorExtension's, in slot order.
    // The bits of the supported-message mask this component sets (GameObject.h).
    virtual uint32_t CalculateSupportedMessages() { return 0; }
    virtual void SupportedMessagesDidChange(int mask) {}
    virtual void WillDestroyComponent() {}
    virtual void Deactivate(DeactivateOperation operation) {}

    // Resolves (loading when needed) the game object.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Re-enters the component in a game object that does not list it.
    void CheckConsistency() override;
    // The game object's name, or the class name without one.
    const char* GetName() const override;
    // Renames the game object (nothing without one).
    void SetName(const char* name) override;

    // Resolves the game object (null for a free component).
    GameObject* GetGameObjectPtr() const;
    GameObject& GetGameObject() const { return *GetGameObjectPtr(); }
    int GetGameObjectInstanceID() const;
    // Whether the component has a game object and that game object is active.
    bool IsActive() const;

    // Sends to the game object's components; nothing without a game object.
    void SendMessageAny(const MessageIdentifier& message, MessageData& data);
    void SendMessage(const MessageIdentifier& message)
    {
        MessageData data;
        SendMessageAny(message, data);
    }

    static bool AllowTransferOptimization() { return false; }
    // "m_GameObject" (PPtr<GameObject>, 0x10041), left out when copying objects.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    friend class GameObject;
    ImmediatePtr<GameObject> m_GameObject;
};

template<class TransferFunction>
void Component::Transfer(TransferFunction& transfer)
{
    if ((transfer.GetFlags() & kSceneTransferCopyObject) == 0)
        transfer.Transfer(m_GameObject, "m_GameObject", int(kSceneLinkMetaFlags));
}
}
