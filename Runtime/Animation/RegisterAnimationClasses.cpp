// Class registration of subsystem 16 (with the clip-modified callback of the animation states)
// and the animation services it gives the scripting host.
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationScriptingServices.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/SampleAnimation.h"
#include "Runtime/Scripting/ScriptingAnimationServices.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

namespace
{
int GetAnimationClipWrapMode(Object& clip)
{
    AnimationClip* animationClip = DynamicObjectCast<AnimationClip>(&clip);
    return animationClip != nullptr ? animationClip->GetWrapMode() : 0;
}

void SampleAnimationOfClip(Vorna::GameObject& go, Object& clip, float time, int wrapMode)
{
    if (AnimationClip* animationClip = DynamicObjectCast<AnimationClip>(&clip))
        SampleAnimation(go, *animationClip, time, wrapMode);
}
}  // namespace

void RegisterAnimationClasses()
{
    RegisterMotionClass();
    SetClassRegistrationWithTransferSlots<AnimationClip>(&AnimationClip::InitializeClass);
    RegisterAnimatorControllerClasses();
    AnimationState::InstallClipModifiedCallback();
}

void InstallAnimationScriptingServices()
{
    ScriptingAnimationServices services = GetScriptingAnimationServices();
    services.getClipWrapMode = &GetAnimationClipWrapMode;
    services.sampleAnimation = &SampleAnimationOfClip;
    SetScriptingAnimationServices(services);
}
