#include "Runtime/Serialize/TransferFunctions/TransferNameConversions.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
TransferNameConversions* s_NameConversions = nullptr;

void CreateNameConversions() { TransferNameConversions::Get(); }
void DestroyNameConversions() { TransferNameConversions::Destroy(); }
RegisterRuntimeInitializeAndCleanup s_NameConversionsCallbacks(kRuntimeOrderTransferNameConversions, CreateNameConversions, DestroyNameConversions);
}

TransferNameConversions& TransferNameConversions::Get()
{
    if (s_NameConversions == nullptr)
        s_NameConversions = VORNA_NEW(TransferNameConversions, MemLabelId(kMemManagerId))();
    return *s_NameConversions;
}

void TransferNameConversions::Destroy()
{
    if (s_NameConversions != nullptr)
        VORNA_DELETE(s_NameConversions, MemLabelId(kMemManagerId));
    s_NameConversions = nullptr;
}
