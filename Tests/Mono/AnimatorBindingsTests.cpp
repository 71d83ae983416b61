// The Animator's internal calls reached from C#: the 102 names in their routine and order, the
// name hash, parameters and state queries on a bound generic rig, the look-at weights, object
// arguments, the controller setter's rule and the refusal of other threads.
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/BaseClasses/InternalCallRegistry.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/kinemo/AvatarRuntime.h"
#include "Tests/Mono/BindingCallTest.h"
#include "Tests/Utilities/LogCapture.h"
#include "Tools/DataFolderBuilder/AnimatorControllerFiller.h"
#include "Tools/DataFolderBuilder/AvatarFiller.h"
#include "Tools/KinemoBuilders/BoundAnimator.h"

namespace AnimatorBindingsTestsLocal
{
const char* const kCalls[] = {
    "get_isHuman", "get_humanScale", "get_deltaPosition", "get_deltaRotation", "INTERNAL_get_rootPosition",
    "INTERNAL_set_rootPosition", "INTERNAL_get_rootRotation", "INTERNAL_set_rootRotation", "get_applyRootMotion",
    "set_applyRootMotion", "get_animatePhysics", "set_animatePhysics", "get_gravityWeight", "INTERNAL_get_bodyPosition",
    "INTERNAL_set_bodyPosition", "INTERNAL_get_bodyRotation", "INTERNAL_set_bodyRotation", "GetIKPosition",
    "INTERNAL_CALL_SetIKPosition", "GetIKRotation", "INTERNAL_CALL_SetIKRotation", "GetIKPositionWeight",
    "SetIKPositionWeight", "GetIKRotationWeight", "SetIKRotationWeight", "INTERNAL_CALL_SetLookAtPosition",
    "SetLookAtWeight", "get_stabilizeFeet", "set_stabilizeFeet", "get_layerCount", "GetLayerName", "GetLayerWeight",
    "SetLayerWeight", "GetCurrentAnimatorStateInfo", "GetNextAnimatorStateInfo", "GetAnimatorTransitionInfo",
    "GetCurrentAnimationClipState", "GetNextAnimationClipState", "IsInTransition", "get_feetPivotActive",
    "set_feetPivotActive", "get_pivotWeight", "get_pivotPosition", "INTERNAL_CALL_MatchTarget", "InterruptMatchTarget",
    "get_isMatchingTarget", "get_speed", "set_speed", "ForceStateNormalizedTime", "SetTarget", "get_targetPosition",
    "get_targetRotation", "IsControlled", "GetBoneTransform", "get_cullingMode", "set_cullingMode", "StartPlayback",
    "StopPlayback", "get_playbackTime", "set_playbackTime", "StartRecording", "StopRecording", "get_recorderStartTime",
    "set_recorderStartTime", "get_recorderStopTime", "set_recorderStopTime", "get_runtimeAnimatorController",
    "set_runtimeAnimatorController", "StringToHash", "get_avatar", "set_avatar", "SetFloatString", "SetFloatID",
    "GetFloatString", "GetFloatID", "SetBoolString", "SetBoolID", "GetBoolString", "GetBoolID", "SetIntegerString",
    "SetIntegerID", "GetIntegerString", "GetIntegerID", "INTERNAL_CALL_SetVectorString", "INTERNAL_CALL_SetVectorID",
    "GetVectorString", "GetVectorID", "INTERNAL_CALL_SetQuaternionString", "INTERNAL_CALL_SetQuaternionID",
    "GetQuaternionString", "GetQuaternionID", "IsParameterControlledByCurveString", "IsParameterControlledByCurveID",
    "SetFloatStringDamp", "SetFloatIDDamp", "get_layersAffectMassCenter", "set_layersAffectMassCenter",
    "get_leftFeetBottomHeight", "get_rightFeetBottomHeight", "get_isInManagerList", "get_logWarnings", "set_logWarnings"};

class AnimatorBindingsTest : public BindingCallTest
{
protected:
    AnimatorBindingsTest() : BindingCallTest("AnimatorCalls") {}

    // A generic rig (Hips, Hips/Spine) whose controller plays "Idle" (its clip moves Hips in x)
    // and has the bool "Go" and the float "Speed".
    Animator& MakeBound()
    {
        Avatar* avatar = CreateObjectFromCode<Avatar>();
        world.objects.push_back(avatar->GetInstanceID());
        std::string error;
        EXPECT_TRUE(BuildAvatarInto(*avatar, false, error)) << error;
        AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
        clip->SetName("IdleClip");
        world.objects.push_back(clip->GetInstanceID());
        LinearClipDesc clipDesc;
        clipDesc.curves.push_back(NodeCurve(1, 0, 0.0f, 1.0f));
        ClipMuscleConstant* built = BuildLinearClip(clip->GetMuscleArena(), clipDesc);
        EXPECT_NE(built, nullptr);
        *clip->GetOrCreateMuscleConstant() = *built;
        ControllerDesc desc;
        for (const char* name : {"Go", "Speed"})
        {
            ControllerParameterDesc parameter;
            parameter.name = name;
            parameter.type = name[0] == 'G' ? kKinemoBoolType : kKinemoFloatType;
            desc.parameters.push_back(parameter);
        }
        ControllerStateMachineDesc machine;
        machine.states.push_back(ClipState("Idle", "IdleClip"));
        desc.stateMachines.push_back(machine);
        ControllerLayerDesc base;
        base.name = "Base Layer";
        desc.layers.push_back(base);
        AnimatorController* controller = CreateObjectFromCode<AnimatorController>();
        world.objects.push_back(controller->GetInstanceID());
        EXPECT_TRUE(BuildControllerInto(*controller, desc, error)) << error;
        controller->GetAnimationClips().push_back(PPtr<AnimationClip>(clip));

        Vorna::GameObject* rig = world.MakeGameObject("Rig");
        Vorna::GameObject* hips = world.MakeGameObject("Hips");
        Vorna::GameObject* spine = world.MakeGameObject("Spine");
        hips->QueryComponentExactType<Transform>()->SetParent(rig->QueryComponentExactType<Transform>(), 0);
        spine->QueryComponentExactType<Transform>()->SetParent(hips->QueryComponentExactType<Transform>(), 0);
        Animator* animator = static_cast<Animator*>(Object::Produce(CLASS_Animator));
        animator->Reset();
        rig->AddComponentInternal(animator);
        animator->SetCullingMode(Animator::kCullAlwaysAnimate);
        animator->SetAvatar(avatar);
        animator->SetRuntimeAnimatorController(controller);
        animator->SetEnabled(true);
        EXPECT_TRUE(animator->IsBound());
        Animator* list = animator;
        Animator::UpdateAvatars(&list, 1, 0.25f, true, true);
        return *animator;
    }
};

TEST_F(AnimatorBindingsTest, TheCallsAreRegisteredInOrderInTheirRoutine)
{
    const InternalCallTable& table = GetInternalCallTable(3);
    ASSERT_NE(table.names, nullptr);
    int count = 0;
    while (table.names[count] != nullptr)
        ++count;
    ASSERT_EQ(102, count);
    for (int i = 0; i < count; ++i)
    {
        EXPECT_EQ(std::string("VornaEngine.Animator::") + kCalls[i], table.names[i]) << i;
        EXPECT_NE(table.functions[i], nullptr);
    }
}

TEST_F(AnimatorBindingsTest, ScriptsHashNamesDriveParametersAndReadTheStateAndItsClip)
{
    // null and "" give 0; "Go" its CRC-32; U+00E9 the CRC-32 of its UTF-8 bytes C3 A9.
    EXPECT_EQ("0 0 602716148 235179326", Call("Hashes", nullptr));
    Animator& animator = MakeBound();
    LogCapture log;
    EXPECT_EQ("True 1.5 True 1 Base Layer 1 IdleClip 1 False True False", Call1("Drive", Wrap(&animator)));
    EXPECT_TRUE(log.Contains("Parameter 'Hash 12345' does not exist.")) << log.Text();
    bool go = false;
    EXPECT_EQ(0, animator.GetBool(602716148, go));
    EXPECT_TRUE(go);

    EXPECT_EQ("set", Call1("LookAt", Wrap(&animator)));
    const float4 weights = animator.GetAvatarOutput()->m_HumanPose.m_LookAtWeight;
    EXPECT_EQ(0.7f, weights.x) << "clamp, not scaled";
    EXPECT_EQ(0.5f, weights.y);
    EXPECT_EQ(0.5f * 0.8f, weights.z);
    EXPECT_EQ(0.0f, weights.w);

    // The by-reference members: the root round-trips (its rotation normalised); the look-at
    // defaults are body 0, head 1, eyes 0 and clamp 0.5 (body, head and eyes scaled by the weight).
    const std::string members = Call1("Members", Wrap(&animator));
    EXPECT_EQ("1 2 3 1 7 0.25", members) << members;
    const float4 defaults = animator.GetAvatarOutput()->m_HumanPose.m_LookAtWeight;
    EXPECT_EQ(0.5f, defaults.x);
    EXPECT_EQ(0.0f, defaults.y);
    EXPECT_EQ(0.9f, defaults.z);
    EXPECT_EQ(0.0f, defaults.w);
    const float4 lookAt = animator.GetAvatarOutput()->m_HumanPose.m_LookAtPosition;
    EXPECT_EQ(4.0f, lookAt.x);
    EXPECT_EQ(5.0f, lookAt.y);
    EXPECT_EQ(6.0f, lookAt.z);

    EXPECT_EQ("NullReferenceException True", Call1("ControlledNull", Wrap(&animator)));
    EXPECT_EQ("none", Call1("SetRecorderStart", Wrap(&animator)));
    EXPECT_EQ("True True False", Call1("Assets", Wrap(&animator)));
    EXPECT_NE(nullptr, animator.GetRuntimeAnimatorController());
    // Without its avatar the animator places no body: the rotation reads as the identity.
    EXPECT_FALSE(animator.IsBound());
    EXPECT_EQ("0 0 0 1", Call1("BodyRotation", Wrap(&animator)));
}

TEST_F(AnimatorBindingsTest, OtherThreadsAreRefusedWithTheCallsNameAndTheBindingFile)
{
    Animator& animator = MakeBound();
    MonoObject* wrapper = Wrap(&animator);
    LogCapture capture;
    const std::string refused = Call1OnOtherThread("SetRecorderStart", wrapper);
    const std::string text =
        "set_recorderStartTime  can only be called from the main thread.\nConstructors and field initializers will be executed "
        "from the loading thread when loading a scene.\nDon't use this function in the constructor or field initializers, "
        "instead move initialization code to the Awake or Start function.";
    EXPECT_EQ("ArgumentException:" + text, refused);
    EXPECT_TRUE(capture.Contains(text.c_str()));
    EXPECT_TRUE(capture.Contains("Filename: Runtime/ExportGenerated/StandalonePlayer/AnimatorBindings Line: ")) << capture.Text();
}
}  // namespace AnimatorBindingsTestsLocal
