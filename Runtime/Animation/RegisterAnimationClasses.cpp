// Class registration of subsystems 16 and 17 (with the clip-modified callback of the animation states)
// and the animation services it gives the scripting host.
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/AnimationScriptingServices.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/SampleAnimation.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Filters/SkinnedMeshRenderer.h"
#include "Runtime/Scripting/ScriptingAnimationServices.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

namespace
{
// The clip comes as a plain Object, so the cast is checked: an object of another class gives 0.
int GetAnimationClipWrapMode(Object& clip)
{
    AnimationClip* animationClip = DynamicObjectCast<AnimationClip>(&clip);
    return animationClip != nullptr ? animationClip->GetWrapMode() : 0;
}

// An object that is not an AnimationClip leaves the game object untouched.
void SampleAnimationOfClip(Vorna::GameObject& go, Object& clip, float time, int wrapMode)
{
    if (AnimationClip* animationClip = DynamicObjectCast<AnimationClip>(&clip))
        SampleAnimation(go, *animationClip, time, wrapMode);
}

// A stored skinned renderer of the oldest form culls its legacy animation by its renderers.
void SetLegacyAnimationCullingType(int animationInstanceID, int cullingType)
{
    // dynamic_cast gives null both for a null object and for one of another class, so neither case
    // sets anything.
    if (Animation* animation = dynamic_cast<Animation*>(PPtrToObject(animationInstanceID)))
        animation->SetCullingType(cullingType);
}
}  // namespace

void RegisterAnimationClasses()
{
    // This entry replaces a placeholder, so the whole function has to run before
    // RegisterAllClasses.
    RegisterMotionClass();
    SetClassRegistrationWithTransferSlots<AnimationClip>(&AnimationClip::InitializeClass);
    RegisterAnimatorControllerClasses();
    RegisterAvatarClass();
    SetClassRegistrationWithTransferSlots<Animation>(&Animation::InitializeClass);
    RegisterAnimationManagerClass();
    // Unlike the clip and Animation entries, this one also passes a cleanup function.
    SetClassRegistrationWithTransferSlots<Animator>(&Animator::InitializeClass, &Animator::CleanupClass);
    AnimationState::InstallClipModifiedCallback();
}

void InstallAnimationScriptingServices()
{
    // Works on a copy of the current table: two entries are replaced and the whole table is stored
    // again. Starting from an empty table would drop the entries that were set elsewhere.
    ScriptingAnimationServices services = GetScriptingAnimationServices();
    services.getClipWrapMode = &GetAnimationClipWrapMode;
    services.sampleAnimation = &SampleAnimationOfClip;
    SetScriptingAnimationServices(services);
}

void InstallLegacyAnimationServices()
{
    InstallAnimationPlayerLoopServices();
    // The same read, change and store sequence, so the renderer's other services keep their
    // current values.
    SkinnedMeshRendererServices skinned = GetSkinnedMeshRendererServices();
    skinned.setAnimationCullingType = &SetLegacyAnimationCullingType;
    SetSkinnedMeshRendererServices(skinned);
}
