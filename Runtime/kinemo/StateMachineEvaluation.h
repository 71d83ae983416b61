#pragma once
// State machine evaluation: per frame each state machine of a controller advances its current
// state's normalized time, tests the transitions that may fire (any-state transitions first,
// interruptions limited by the active transition), advances or completes the active transition
// and lists the weighted leaves of the current and next states per motion set. Allocates nothing.
#include "Runtime/kinemo/AvatarRuntime.h"

struct StateMachineInput
{
    float m_DeltaTime = 0.0f;
    const ValueArray* m_Values = nullptr;
    bool m_ForceStateTime = false;
    float m_StateTime = 0.0f;
};

// What the transition conditions read: the parameters and the current state's duration and times.
struct TransitionConditionContext
{
    const ValueArray* m_Values = nullptr;
    float m_StateDuration = 0.0f;
    float m_StateTime = 0.0f;
    float m_PreviousStateTime = 0.0f;
};

struct TransitionResult
{
    bool m_Fired = false;
    float m_Elapsed = 0.0f;
    float m_StartTime = 0.0f;
    float m_Duration = 0.0f;
    float m_Offset = 0.0f;
};

// True when every condition holds (a transition without conditions never fires). A parameter that
// is missing, or not of the type its condition reads, makes the condition false. An exit time
// firing on a transition of duration 0 starts it with elapsed 0.
bool TestTransition(const TransitionConstant& transition, const TransitionConditionContext& context, TransitionResult& result,
                    const ValueArrayConstant* values);
// Evaluates one state into output: its leaves per motion set (blend parameters copied from the
// controller's parameters, read as floats; others 0) and its times; returns its duration.
float EvaluateState(const ValueArrayConstant* values, const StateConstant& state, const StateMachineInput& input, StateOutput& output,
                    UInt32 motionSetCount, StateMemory& memory, StateWorkspace& workspace, UInt32 leafCapacity);
// One step of a state machine. A transition of duration 0 completes at its first advance.
void StateMachineStep(const StateMachineConstant& machine, const StateMachineInput& input, StateMachineOutput& output,
                      StateMachineMemory& memory, StateMachineWorkspace& workspace, UInt32 leafCapacity);
// Steps every state machine of the controller for the animator's records (the first machine
// takes the forced state time of the input); ORs the states' IK-on-feet flags into the workspace.
void ControllerStateMachineStep(const ControllerConstant* controller, const AvatarInput& input, AvatarMemory& memory,
                                AvatarWorkspace& workspace);
