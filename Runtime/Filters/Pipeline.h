#pragma once
// Pipeline (class 17): a legacy component without fields or behaviour of its own; kept so that
// old scenes load.
#include "Runtime/BaseClasses/Component.h"

class Pipeline : public Vorna::Component
{
    REGISTER_DERIVED_CLASS(Pipeline, Component)
public:
    Pipeline(MemLabelId label, ObjectCreationMode mode) : Vorna::Component(label, mode) {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }
};
