// Class registration of subsystem 16 and the animation services it gives the scripting host.
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationScriptingServices.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Scripting/ScriptingAnimationServices.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

namespace
{
int GetAnimationClipWrapMode(Object& clip)
{
    AnimationClip* animationClip = DynamicObjectCast<AnimationClip>(&clip);
    return animationClip != nullptr ? animationClip->GetWrapMode() : 0;
}
}  // namespace

void RegisterAnimationClasses()
{
    RegisterMotionClass();
    SetClassRegistrationWithTransferSlots<AnimationClip>(&AnimationClip::InitializeClass);
    RegisterAnimatorControllerClasses();
}

void InstallAnimationScriptingServices()
{
    ScriptingAnimationServices services = GetScriptingAnimationServices();
    services.getClipWrapMode = &GetAnimationClipWrapMode;
    SetScriptingAnimationServices(services);
}
