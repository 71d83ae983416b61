#include "Runtime/Graphics/RegisterTextureClasses.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

void RegisterTextureClasses()
{
    SetClassRegistrationWithTransferSlots<Texture>();
    SetClassRegistrationWithTransferSlots<Texture2D>();
}
