// Controllers for data folders: a compiled description in the controller's own arena.
#include "Tools/DataFolderBuilder/AnimatorControllerFiller.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Tools/KinemoBuilders/BoundAnimator.h"
#include "Tools/KinemoBuilders/ControllerBuilder.h"
#include "Tools/KinemoBuilders/KinemoBlobMeasure.h"

// Compiles controller descriptions into a RuntimeAnimatorController, with the records placed in
// the controller's own arena. The fillers each prepare a ControllerDesc and pass it to
// FillControllerFrom, which checks the object's type and hands over to BuildControllerInto. That
// clears the old constant, builds the new one, copies its root and name table and measures the
// size last. On failure they return false with a message in error, and a failed build leaves the
// earlier constant already cleared.
bool BuildControllerInto(RuntimeAnimatorController& controller, const ControllerDesc& desc, std::string& error)
{
    // A fresh arena: the controller's earlier constant goes with its blocks.
    controller.ClearConstant();
    BuiltController built;
    if (!BuildControllerConstant(desc, controller.GetArena(), built, error))
        return false;
    // The builder's root record replaces the (absent) constant; it lives in the same arena.
    ControllerConstant* constant = controller.GetOrCreateConstant();
    if (constant == nullptr)
    {
        error = "the controller's constant could not be allocated";
        return false;
    }
    *constant = *built.constant;
    // emplace keeps an entry that already exists, so names from an earlier build must be cleared
    // first or they would win over the new ones.
    controller.GetTOS().clear();
    for (const auto& name : built.tos)
        controller.GetTOS().emplace(name.first, EngineString(name.second.c_str()));
    controller.SetControllerSize(MeasureKinemoBlobSize(*constant, controller.GetArena()));
    return true;
}

namespace
{
bool FillControllerFrom(Object& object, const ControllerDesc& desc, std::string& error)
{
    RuntimeAnimatorController* controller = DynamicObjectCast<RuntimeAnimatorController>(&object);
    if (controller == nullptr)
    {
        error = "the controller filler needs a RuntimeAnimatorController";
        return false;
    }
    return BuildControllerInto(*controller, desc, error);
}
}  // namespace

bool FillLocomotionController(Object& object, std::string& error)
{
    return FillControllerFrom(object, MakeLocomotionControllerDesc(), error);
}

bool FillBlendTreeController(Object& object, std::string& error)
{
    ControllerStateDesc state;
    state.name = "Blend";
    state.loop = true;
    ControllerMotionDesc blend;
    blend.kind = ControllerMotionDesc::kBlend1d;
    blend.parameterX = "Blend";
    ControllerLeafDesc idle, move;
    idle.clip = "SampleIdle";
    move.clip = "SampleMove";
    // Move sits at threshold 1 and idle keeps the default of its description, so the Blend
    // parameter, which starts at 0, chooses between them.
    move.threshold = 1.0f;
    blend.leaves = {idle, move};
    state.motions.push_back(blend);
    ControllerDesc desc = OneClipStateDesc("Base Layer", "Blend", "SampleIdle", true);
    // OneClipStateDesc provides the layer and the machine around the state; its single-clip state
    // is replaced whole by the blend state.
    desc.stateMachines[0].states[0] = state;
    desc.parameters.push_back({"Blend", kKinemoFloatType, 0.0f});
    return FillControllerFrom(object, desc, error);
}

bool FillHumanoidStepController(Object& object, std::string& error)
{
    ControllerDesc desc = OneClipStateDesc("Base Layer", "Step", "HumanoidStep", false);
    desc.stateMachines[0].states[0].ikOnFeet = false;
    // The layer passes the whole body (every part of the human pose).
    desc.layers[0].bodyMask.word0 = 0xFFFFFFFFu;
    // The two words together set 32 + 5 = 37 bits.
    desc.layers[0].bodyMask.word1 = 0x1Fu;
    return FillControllerFrom(object, desc, error);
}

bool FillSwayController(Object& object, std::string& error)
{
    ControllerDesc desc = OneClipStateDesc("Base Layer", "Idle", "SampleIdle", true);
    // Move is appended to the one Idle state and so gets index 1, which the loop setting and the
    // transition's destination below rely on. Adding a state before it would break both.
    desc.stateMachines[0].states.push_back(ClipState("Move", "SampleMove"));
    desc.stateMachines[0].states[1].loop = true;
    ControllerTransitionDesc go;
    go.name = "Idle -> Move";
    go.destination = 1;
    go.duration = 0.25f;
    ControllerConditionDesc condition;
    condition.mode = kConditionModeIf;
    condition.parameter = "Go";
    go.conditions.push_back(condition);
    desc.stateMachines[0].states[0].transitions.push_back(go);
    // Go starts at 0, so the controller stays in Idle until the parameter is set. The transition
    // added here leads one way, from Idle to Move.
    desc.parameters.push_back({"Go", kKinemoBoolType, 0.0f});
    desc.parameters.push_back({"Speed", kKinemoFloatType, 1.0f});
    return FillControllerFrom(object, desc, error);
}
