/*
 * Transfers the asset list after the base class's own fields and registers the class together with
 * its transfer slots.
 */
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

IMPLEMENT_CLASS(PreloadData)

template<class TransferFunction>
void PreloadData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Assets, "m_Assets");
}

INSTANTIATE_TEMPLATE_TRANSFER(PreloadData)

void RegisterPreloadDataClass()
{
    SetClassRegistrationWithTransferSlots<PreloadData>();
}
