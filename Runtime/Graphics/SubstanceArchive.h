#pragma once
// SubstanceArchive (class 184): the bytes of a procedural-texture package as imported. Linking
// (ProceduralLinker) pushes them to the linker once per run, and a clone linked alone may keep
// a copy of its linked data here for the next clone of the same package.
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Utilities/BaseTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

class SubstanceArchive : public NamedObject
{
    REGISTER_DERIVED_CLASS(SubstanceArchive, NamedObject)
public:
    SubstanceArchive(MemLabelId label, ObjectCreationMode mode);
    // Leaves the SubstanceSystem, then frees the linked data (the package bytes free themselves
    // unless they borrow a resource file's memory).
    ~SubstanceArchive() override;

    // The NamedObject fields, then "m_PackageData" (bytes, padded to 4).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Stores a copy of linked data; false (with a warning) when it already has one or memory fails.
    bool SaveLinkedData(const void* data, size_t size);
    bool HasLinkedData() const { return m_HasLinkedData; }
    const void* GetLinkedData() const { return m_LinkedData; }
    size_t GetLinkedDataSize() const { return m_LinkedDataSize; }

    dynamic_array<UInt8>& GetPackageData() { return m_PackageData; }
    // Set while a linking run has pushed this package (guarded by the linker's lock).
    bool IsPushed() const { return m_Pushed; }
    void SetPushed(bool pushed) { m_Pushed = pushed; }

private:
    dynamic_array<UInt8> m_PackageData;
    bool m_Pushed;
    void* m_LinkedData; // label kMemSubstance, aligned to 32
    size_t m_LinkedDataSize;
    bool m_HasLinkedData;
};

// Puts SubstanceArchive in place of the placeholder of class 184.
void RegisterSubstanceArchiveClass();
