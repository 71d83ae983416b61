#pragma once
// CGProgram (class 109): a text asset with two further strings that nothing reads; it is
// loaded, kept and destroyed like any text asset and serialized exactly as one.
#include "Runtime/Scripting/TextAsset.h"

class CGProgram : public TextAsset
{
    REGISTER_DERIVED_CLASS(CGProgram, TextAsset)
public:
    CGProgram(MemLabelId label, ObjectCreationMode mode) : TextAsset(label, mode) {}
    // Awakening after load does nothing.
    void AwakeFromLoad(AwakeFromLoadMode) override {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }

private:
    EngineString m_CGProgram;
    EngineString m_CGProgramName;
};
