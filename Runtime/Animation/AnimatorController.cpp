// The animator controller class and the registration of both controller classes.
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

// Registers both controller classes and reads or writes the derived one by running the base
// transfer and then aligning.
IMPLEMENT_CLASS(AnimatorController)
INSTANTIATE_TEMPLATE_TRANSFER(AnimatorController)

template<class TransferFunction>
void AnimatorController::Transfer(TransferFunction& transfer)
{
    // The base part goes first, so that the padding falls after its data.
    Super::Transfer(transfer);
    transfer.Align();
}

void RegisterAnimatorControllerClasses()
{
    SetClassRegistrationWithTransferSlots<RuntimeAnimatorController>(&RuntimeAnimatorController::InitializeClass);
    SetClassRegistrationWithTransferSlots<AnimatorController>();
}
