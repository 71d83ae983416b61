#pragma once
// One animator's Kinemo records bound to a builder-made controller on the generic rig or the
// humanoid, with linear dense clips bound to its leaf slots by clip name, as the Animator's binding
// makes them; and a frame step that runs the state machines, the layer blend, the avatar root
// motion and retargeting in the animator's order. For tests and benchmarks.
#include <map>
#include <string>
#include <vector>
#include "Runtime/kinemo/AvatarRuntime.h"
#include "Runtime/kinemo/BlockChainArena.h"
#include "Tools/KinemoBuilders/AvatarBuilder.h"
#include "Tools/KinemoBuilders/ControllerBuilder.h"

// A curve of a linear clip: from start to stop over the clip's second. It feeds a humanoid slot
// (slot >= 0), a generic transform component (node >= 0) and/or, named, a float value.
struct LinearCurveDesc
{
    SInt32 slot = -1;
    SInt32 node = -1;
    SInt32 component = -1;
    std::string value;  // the value's name; "" gives the curve an ID of its own
    bool additional = false;
    float start = 0.0f, stop = 0.0f;
};

struct LinearClipDesc
{
    std::vector<LinearCurveDesc> curves;
    bool loop = false;
    bool mirror = false;
};

LinearCurveDesc SlotCurve(SInt32 slot, float start, float stop);
LinearCurveDesc NodeCurve(SInt32 node, SInt32 component, float start, float stop);
// An additional curve driving the float parameter of that name.
LinearCurveDesc ValueCurve(const char* name, float start, float stop);

// A dense clip of 11 rows over 0..1 s with one curve per description (value IDs: the name's hash,
// else 1000 + the curve's index); null when an allocation fails.
ClipMuscleConstant* BuildLinearClip(KinemoAllocator& arena, const LinearClipDesc& desc);
// One linear clip per clip of MakeLocomotionControllerDesc: the motion and the body move and turn,
// the feet and one muscle swing, "GravityWeight" and the "Direction" parameter are driven; half of
// them loop, a third mirror.
std::map<std::string, LinearClipDesc> LocomotionLinearClips();
// A state playing one clip.
ControllerStateDesc ClipState(const char* name, const char* clip);
// One layer of that name whose machine has the one state playing the clip.
ControllerDesc OneClipStateDesc(const char* layer, const char* state, const char* clip, bool loop);

class BoundAnimator
{
public:
    BoundAnimator(const ControllerDesc& desc, bool humanoid, const std::map<std::string, LinearClipDesc>& clips);
    ~BoundAnimator();
    BoundAnimator(const BoundAnimator&) = delete;
    BoundAnimator& operator=(const BoundAnimator&) = delete;

    // False (with the reason) when building or binding failed; nothing else may then be used.
    bool IsBound() const { return m_Error.empty(); }
    const std::string& GetError() const { return m_Error; }

    const ControllerConstant& Constant() const { return *controller.constant; }
    ControllerMemory& Controller() { return *memory->m_ControllerMemory; }
    ClipMuscleConstant* ClipNamed(const char* name);

    // The parameter of that name (the first value when there is none of that name).
    float& Float(const char* name);
    bool& Bool(const char* name);
    SInt32& Int(const char* name);
    void SetLayerSkeletonMask(UInt32 layer, std::vector<SkeletonMaskElement> elements);

    // The first half's evaluation (state machines, layers, root motion), then retargeting; the
    // first evaluation ends with the first non-zero delta time.
    void Step(float deltaTime);
    // Frees the records and creates them anew in the Animator's binding order (the constants
    // stay); false when a record could not be created.
    bool Rebind()
    {
        Unbind();
        return Bind();
    }

    KinemoBlockArenaAdapter arena{1 << 16};
    KinemoMemoryAdapter heap{kMemAnimation};
    BuiltAvatar avatar;
    BuiltController controller;
    AvatarMemory* memory = nullptr;
    AvatarInput* input = nullptr;
    AvatarWorkspace* workspace = nullptr;
    AvatarOutput* output = nullptr;
    LayerClipTable* clips = nullptr;
    LayerClipBindingTable* bindings = nullptr;

private:
    const ValueConstant& Parameter(const char* name) const;
    template<class F>
    void ForEachSlot(F f) const;
    bool Bind();
    void Unbind();
    const LinearClipDesc& ClipDesc(UInt32 id) const;

    std::map<std::string, LinearClipDesc> m_ClipDescs;
    std::map<UInt32, ClipMuscleConstant*> m_Clips;
    std::string m_Error;
};
