#pragma once
// LightProbeGroup (class 220): the component that marks probe positions. The player keeps no
// data of it: it is a behaviour with its enabled flag only, in no update list.
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"

class LightProbeGroup : public Behaviour
{
    REGISTER_DERIVED_CLASS(LightProbeGroup, Behaviour)
public:
    LightProbeGroup(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    // Stored as the behaviour base alone ("m_Enabled").
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }

    // A new group is enabled.
    void Reset() override
    {
        Super::Reset();
        SetEnabled(true);
    }
    void AddToManager() override {}
    void RemoveFromManager() override {}
};
