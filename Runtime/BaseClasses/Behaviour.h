#pragma once
// Behaviour: a component that can be switched on and off and that takes part in
// the update passes. It is in its update lists exactly while it is enabled, its
// game object is active and its AwakeFromLoad has run. Main thread only.
#include <cstdint>
#include "Runtime/BaseClasses/BehaviourUpdateList.h"
#include "Runtime/BaseClasses/Component.h"

class Behaviour : public Vorna::Component
{
    REGISTER_DERIVED_ABSTRACT_CLASS(Behaviour, Vorna::Component)
public:
    Behaviour(MemLabelId label, ObjectCreationMode mode);

    // Virtual operations after Component's, in slot order.
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    // Stores the flag and joins or leaves the lists; the current value does nothing.
    virtual void SetEnabled(bool enabled);
    // Each concrete class links its own nodes into the lists it needs, and unlinks them.
    virtual void AddToManager() = 0;
    virtual void RemoveFromManager() = 0;

    // The join/leave decision with the caller's active state.
    void UpdateEnabledState(bool active);
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(Vorna::DeactivateOperation operation) override;

    bool GetEnabled() const { return m_Enabled != 0; }
    bool IsAddedToManager() const { return m_IsAdded != 0; }

    // The four update lists, in creation order.
    static void InitializeClass();
    static void CleanupClass();

    static bool AllowTransferOptimization() { return false; }
    enum { kEnabledMetaFlags = 0x101 };
    // The component's fields, then "m_Enabled" UInt8 (0x101), aligned to 4.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    uint8_t m_Enabled;
    uint8_t m_IsAdded;
};

template<class TransferFunction>
void Behaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", int(kEnabledMetaFlags));
    transfer.Align();
}

// The pass registries. Null outside InitializeClass/CleanupClass.
BehaviourUpdateList& GetBehaviourManager();                  // Update, once per frame
BehaviourUpdateList& GetFixedBehaviourManager();             // FixedUpdate, once per fixed step
BehaviourUpdateList& GetLateBehaviourManager();              // LateUpdate, once per frame
BehaviourUpdateList& GetPostLateUpdateBehaviourManager();    // Update, after particles and skinning
