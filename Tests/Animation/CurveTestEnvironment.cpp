// Start-up of the object model with the curve-holding stand-in class for the curve suite.
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Tests/Animation/CurveTestSupport.h"
#include "Tests/Utilities/ObjectModelTestEnvironment.h"

namespace CurveTestClasses
{
IMPLEMENT_CLASS(TextAsset)

template<class TransferFunction>
void TextAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Float, "m_Float");
    transfer.Transfer(m_Position, "m_Position");
    transfer.Transfer(m_Rotation, "m_Rotation");
    transfer.Transfer(m_After, "m_After");
}
}

INSTANTIATE_TEMPLATE_TRANSFER(CurveTestClasses::TextAsset)

namespace
{
void RegisterCurveTestClasses()
{
    SetClassRegistrationWithTransferSlots<CurveTestClasses::TextAsset>();
}

testing::Environment* const s_CurveEnvironment =
    testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&RegisterCurveTestClasses));
}
