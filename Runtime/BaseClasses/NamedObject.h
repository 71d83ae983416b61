#pragma once
// NamedObject: an asset with a serialized name ("m_Name").
#include "Runtime/BaseClasses/EditorExtension.h"

class NamedObject : public EditorExtension
{
    REGISTER_DERIVED_ABSTRACT_CLASS(NamedObject, EditorExtension)
public:
    NamedObject(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

    // Never null; "" when unset.
    const char* GetName() const override { return m_Name.c_str(); }
    // Assigns only when the name differs, so an unchanged name keeps its storage.
    void SetName(const char* name) override;

    static bool AllowTransferOptimization() { return false; }
    // "m_Name" (hidden) after Object's fields; defined by the serialization layer.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    // An engine string in place of the one-word constant name string (to switch
    // when that type is in; its copy then takes the object's label).
    EngineString m_Name;
};
