// Start-up of the object model for the animation suite: the curve-holding stand-in class, the
// animation classes, the physics classes (bodies taking root motion), and the handlers of the clips' and controllers' test users and of the
// animators' script stand-in.
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Tests/Animation/AnimationClipTestSupport.h"
#include "Tests/Animation/AnimatorTestScript.h"
#include "Tests/Animation/ControllerTestSupport.h"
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
    RegisterAnimationClasses();
    RegisterMeshRendererClasses();
    RegisterPhysicsClasses();
    // The class start-up runs with the refusing kit; the root motion cases start their own.
    NxSetKitFactory(NxGetRefusingKitFactory());
}

void RegisterAnimationTestUserHandlers()
{
    RegisterClipTestUserHandlers();
    RegisterControllerTestUserHandlers();
    RegisterAnimatorTestScriptHandlers();
}

testing::Environment* const s_CurveEnvironment =
    testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&RegisterCurveTestClasses, &RegisterAnimationTestUserHandlers));
}
