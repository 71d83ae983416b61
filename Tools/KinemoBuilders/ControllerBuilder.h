#pragma once
// The project's controller builder: a compact description of an animator controller (parameters,
// state machines with states, transitions and conditions, layers) compiled into a
// ControllerConstant, its ID names and its clips in leaf order, for tests and data folders.
//
// A state plays one motion per motion set of its machine: nothing, one clip, a 1D blend of clips
// by thresholds or a 2D directional blend of clips by positions. A machine has one motion set per
// layer that plays it (the layers' m_StateMachineMotionSetIndex). Names become IDs through
// CRC32OfCString; the leaves' clip IDs are the clips' name hashes; 2D precomputed arrays follow
// Tools/KinemoBuilders/Blend2dPrecomputation.md.
#include <map>
#include <string>
#include <vector>
#include "Runtime/Math/Vector2.h"
#include "Runtime/kinemo/ControllerConstant.h"

struct ControllerParameterDesc
{
    std::string name;
    KinemoValueType type = kKinemoFloatType;
    float defaultValue = 0.0f;  // a bool or int parameter takes it converted
};

struct ControllerConditionDesc
{
    ConditionMode mode = kConditionModeIf;
    std::string parameter;  // empty for an exit-time condition
    float threshold = 0.0f;
    float exitTime = 0.0f;
};

struct ControllerTransitionDesc
{
    std::string name;
    UInt32 destination = 0;
    float duration = 0.25f;
    float offset = 0.0f;
    bool atomic = true;
    std::vector<ControllerConditionDesc> conditions;
};

struct ControllerLeafDesc
{
    std::string clip;       // "" for a leaf without a clip
    float duration = 1.0f;  // seconds, negative to play reversed
    float threshold = 0.0f; // of a 1D blend
    Vector2f position;      // of a 2D blend
};

struct ControllerMotionDesc
{
    enum Kind { kNone, kClip, kBlend1d, kBlendDirectional2d };
    Kind kind = kNone;
    std::string parameterX, parameterY;
    std::vector<ControllerLeafDesc> leaves;  // one for kClip
};

struct ControllerStateDesc
{
    std::string name;
    std::string tag;
    float speed = 1.0f;
    float cycleOffset = 0.0f;
    bool ikOnFeet = true;
    bool loop = false;
    bool mirror = false;
    std::vector<ControllerMotionDesc> motions;  // one per motion set (missing ones play nothing)
    std::vector<ControllerTransitionDesc> transitions;
};

struct ControllerStateMachineDesc
{
    std::vector<ControllerStateDesc> states;
    std::vector<ControllerTransitionDesc> anyStateTransitions;
    UInt32 defaultState = 0;
};

struct ControllerLayerDesc
{
    std::string name;
    UInt32 stateMachine = 0;
    UInt32 motionSet = 0;
    int blendingMode = kLayerBlendingModeOverride;
    bool ikPass = true;
    HumanPoseMask bodyMask;
    std::vector<SkeletonMaskElement> skeletonMask;
};

struct ControllerDesc
{
    std::vector<ControllerParameterDesc> parameters;
    std::vector<ControllerStateMachineDesc> stateMachines;
    std::vector<ControllerLayerDesc> layers;
};

struct BuiltController
{
    ControllerConstant* constant = nullptr;
    std::map<UInt32, std::string> tos;    // every name of the description by its ID
    std::vector<std::string> clips;       // the leaves' clips in leaf order ("" for none)
};

// Compiles the description into allocator; false (out untouched beyond its allocations) when an
// allocation fails or the description is inconsistent (indices outside it), with error set.
bool BuildControllerConstant(const ControllerDesc& desc, KinemoAllocator& allocator, BuiltController& out, std::string& error);

// The test and sample controller: 3 layers over 2 machines (layers 0 and 1 share machine 0 with
// motion sets 0 and 1, layer 2 plays machine 1), 40 states in all, float, int and bool
// parameters, clips, 1D and 2D blends, conditions of every mode and any-state transitions.
ControllerDesc MakeLocomotionControllerDesc();
// The leaf's clip names of MakeLocomotionControllerDesc, in the order they first appear.
std::vector<std::string> LocomotionClipNames();
