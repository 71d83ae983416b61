#pragma once
// AudioFilter (class 181): the abstract base of the filter components. It owns one DSP of the
// kit's built-in type the concrete filter names (0x10000: none), created on first use and
// bypassed while the component is disabled; the source or listener on the same game object
// puts it into its chain. Main thread only.
#include <initializer_list>
#include <utility>
#include "Runtime/BaseClasses/Behaviour.h"

class FMODDSP;

class AudioFilter : public Behaviour
{
    REGISTER_DERIVED_ABSTRACT_CLASS(AudioFilter, Behaviour)
public:
    enum { kNoBuiltInDSP = 0x10000 };

    AudioFilter(MemLabelId label, ObjectCreationMode mode);
    ~AudioFilter() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }

    // The DSP, created when missing (bypassed when the component is disabled); null when the
    // type is none or the kit cannot make it.
    FMODDSP* GetDSP();
    FMODDSP* GetExistingDSP() const { return m_DSP; }
    // Releases the DSP (the audio system closes).
    void Cleanup();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Enabling un-bypasses the DSP, disabling bypasses it.
    void AddToManager() override;
    void RemoveFromManager() override;

protected:
    // Sets each (parameter index, value) on the DSP, in order; nothing without a DSP.
    void PushParameters(std::initializer_list<std::pair<int, float>> parameters);
    int m_Type;

private:
    FMODDSP* m_DSP;
};
