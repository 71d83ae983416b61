/*
 * Keeps an imported package's bytes and at most one copy of its linked data, which SaveLinkedData
 * fills once and the destructor frees.
 */
#include "Runtime/Graphics/SubstanceArchive.h"
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/SubstanceSystem.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(SubstanceArchive)

SubstanceArchive::SubstanceArchive(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_PackageData(kMemSubstance), m_Pushed(false), m_LinkedData(nullptr), m_LinkedDataSize(0),
      m_HasLinkedData(false)
{
}

SubstanceArchive::~SubstanceArchive()
{
    // The system may already be destroyed. While it lives, RemoveArchive waits until the worker
    // has finished a request of this archive, so it has to come before the data is freed.
    if (GetSubstanceSystem() != nullptr)
        GetSubstanceSystem()->RemoveArchive(this);
    if (m_LinkedData != nullptr)
        VORNA_FREE(kMemSubstance, m_LinkedData);
    m_LinkedData = nullptr;
    m_HasLinkedData = false;
}

template<class TransferFunction>
void SubstanceArchive::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_PackageData, "m_PackageData");
    transfer.Align();
}

INSTANTIATE_TEMPLATE_TRANSFER(SubstanceArchive)

bool SubstanceArchive::SaveLinkedData(const void* data, size_t size)
{
    if (m_HasLinkedData)
    {
        WarningStringObject("Trying to save linked substance data to a package that already has it", GetInstanceID());
        return false;
    }
    // A size of 0 takes the same path as a failed allocation: a warning, false, and the members
    // left untouched, so a later call can still store data.
    void* copy = size != 0 ? malloc_internal(size, 32, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__) : nullptr;
    if (copy == nullptr)
    {
        WarningStringObject("Could not allocate memory for a Substance package linked data", GetInstanceID());
        return false;
    }
    std::memcpy(copy, data, size);
    m_LinkedData = copy;
    m_LinkedDataSize = size;
    m_HasLinkedData = true;
    return true;
}

void RegisterSubstanceArchiveClass()
{
    SetClassRegistrationWithTransferSlots<SubstanceArchive>();
}
