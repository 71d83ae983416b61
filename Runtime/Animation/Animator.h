#pragma once
// Animator (class 95): the component that plays a runtime animator controller on its game object
// through an avatar. It stores which Avatar and controller it uses and its switches, is listed in
// the AnimatorManager's frame or fixed list while it is enabled, active and has both references,
// and with culling mode 1 tracks whether some Renderer below it is visible through the Renderers'
// events. Main thread only; loading touches only the stored fields.
#include "Runtime/Animation/AvatarPlayback.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/ObjectUserLinks.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/kinemo/KinemoAllocator.h"

struct AvatarConstant;
struct AvatarInput;
struct AvatarMemory;
struct AvatarOutput;
struct AvatarWorkspace;
struct StateMachineMemory;
struct ValueArray;
struct ValueConstant;
struct HumanGoal;
struct ControllerConstant;
struct ControllerMemory;
struct LayerClipBindingTable;
struct LayerClipTable;
class AnimationClip;
class Avatar;
class Renderer;
class AnimatorController;
class Transform;

// The state a layer is in (or going to), as the state queries hand it out.
struct AnimatorStateInfo
{
    SInt32 nameHash = 0;
    float normalizedTime = 0.0f;
    float length = 0.0f;
    SInt32 tagHash = 0;
    SInt32 loop = 0;
};

// The transition a layer is in.
struct AnimatorTransitionInfo
{
    SInt32 nameHash = 0;
    SInt32 userNameHash = 0;
    float normalizedTime = 0.0f;
};

// One clip a layer's state plays, with its weight in the last evaluation.
struct AnimationInfo
{
    PPtr<AnimationClip> clip;
    float weight = 0.0f;
};

class Animator : public Behaviour
{
    REGISTER_DERIVED_CLASS(Animator, Behaviour)
public:
    enum CullingMode { kCullAlwaysAnimate = 0, kCullBasedOnRenderers = 1 };
    enum RendererEventCode { kRendererBecameVisible = 0, kRendererBecameInvisible = 1, kRendererGoingAway = 2 };
    typedef dynamic_array<Renderer*> RendererList;

    Animator(MemLabelId label, ObjectCreationMode mode);
    ~Animator() override;
    // Makes the AnimatorManager; the clean-up frees it.
    static void InitializeClass();
    static void CleanupClass();

    // The Behaviour base, "m_Avatar", "m_Controller", "m_CullingMode" (int), "m_ApplyRootMotion"
    // and "m_AnimatePhysics" (bools, no alignment after them).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // ------------------------------------------------------------ settings
    Avatar* GetAvatar() const;
    // The same object does nothing; otherwise stored (null allowed) and the lists reconciled.
    void SetAvatar(Avatar* avatar);
    AnimatorController* GetRuntimeAnimatorController() const;
    void SetRuntimeAnimatorController(AnimatorController* controller);
    bool HasAvatarAndController() const;
    bool GetApplyRootMotion() const { return m_ApplyRootMotion; }
    void SetApplyRootMotion(bool apply) { m_ApplyRootMotion = apply; }
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    // A change moves the animator to the other list (through the manager's removal and addition).
    void SetAnimatePhysics(bool animatePhysics);
    int GetCullingMode() const { return m_CullingMode; }
    // A change is stored; on an active game object the visibility is taken again.
    void SetCullingMode(int mode);
    float GetSpeed() const { return m_Speed; }
    void SetSpeed(float speed) { m_Speed = speed; }
    bool GetLogWarnings() const { return m_LogWarnings; }
    void SetLogWarnings(bool logWarnings) { m_LogWarnings = logWarnings; }

    // ------------------------------------------------------------ manager lists
    bool IsInManagerList() const { return m_FrameListIndex != -1 || m_FixedListIndex != -1; }
    int GetFrameListIndex() const { return m_FrameListIndex; }
    int GetFixedListIndex() const { return m_FixedListIndex; }
    void SetFrameListIndex(int index) { m_FrameListIndex = index; }
    void SetFixedListIndex(int index) { m_FixedListIndex = index; }

    // ------------------------------------------------------------ binding
    // Binds to the avatar and the controller: the skeleton to the Transforms, every Kinemo record
    // of this animator, the layer masks, the clips of the leaf slots, the memory packed into one
    // block. A bind that stops (a missing asset or constant, an unnamed node, a refused
    // allocation) leaves the animator unbound with nothing of it kept.
    void Prepare();
    // Frees every record of the binding and unlinks from both assets; the animator is unbound.
    void ClearBindings();
    // Both the memory and the controller memory exist.
    bool IsBound() const { return m_Memory != nullptr && m_ControllerMemory != nullptr; }
    // Bound to an avatar with a human whose skeleton has a node.
    bool IsHuman() const;
    // The human's scale when IsHuman, else 1.
    float GetHumanScale() const;
    // The leaf slots of every layer before layer, from the bound controller constant.
    int GetLayerLeafSlotOffset(int layer) const;
    // The Kinemo records go through allocator (null: the animator's own heap adapter). Only
    // while unbound; for refusing allocations in tests.
    void SetKinemoAllocator(KinemoAllocator* allocator) { m_KinemoAllocator = allocator != nullptr ? allocator : &m_HeapAllocator; }

    const AvatarConstant* GetBoundAvatarConstant() const { return m_AvatarConstant; }
    const ControllerConstant* GetBoundControllerConstant() const { return m_ControllerConstant; }
    AvatarInput* GetAvatarInput() const { return m_Input; }
    AvatarOutput* GetAvatarOutput() const { return m_Output; }
    AvatarMemory* GetAvatarMemory() const { return m_Memory; }
    AvatarWorkspace* GetAvatarWorkspace() const { return m_Workspace; }
    ControllerMemory* GetControllerMemory() const { return m_ControllerMemory; }
    const LayerClipTable* GetClipTable() const { return m_ClipTable; }
    const LayerClipBindingTable* GetClipBindingTable() const { return m_ClipBindingTable; }
    // Leaf slots bound per layer (GetLayerCount entries), null while unbound.
    const SInt32* GetLeafSlotsPerLayer() const { return m_LeafSlotsPerLayer; }
    UInt32 GetMemorySize() const { return m_MemorySize; }
    bool IsLinkedToAvatar() const { return m_AvatarLink.IsLinked(); }
    bool IsLinkedToController() const { return m_ControllerLink.IsLinked(); }

    // kTransformChanged: the own Transform's world position (0x1) and rotation (0x2) become the
    // avatar's root.
    virtual void OnTransformChanged(int mask);

    // Pairs the avatar skeleton's nodes with the Transforms below the animator: entry 0 is the
    // own Transform with node 0, then each node whose path's Transform is found. False, with the
    // lists empty, when the avatar has no valid constant or a node has no path.
    bool BindSkeleton();
    // The Transform is one of the bound ones (the own Transform included once bound).
    bool IsControlled(const Transform& transform) const;
    const dynamic_array<int>& GetBoundTransforms() const { return m_BoundTransforms; }
    const dynamic_array<int>& GetBoundNodes() const { return m_BoundNodes; }

    // ------------------------------------------------------------ parameters and state queries
    // Result codes of the parameter operations.
    enum ParameterResult
    {
        kParameterOk = 0,
        kParameterTypeMismatch = 1,
        kParameterDoesNotExist = 2,
        kAnimatorNotInitialized = 3,
        kParameterIsControlledByCurve = 4,
        kAnimatorInPlaybackMode = 5
    };
    // Each takes the parameter's name hash; setters refuse during playback, unbound, an unknown
    // ID, a curve-driven parameter and another type, in that order.
    int SetFloat(int id, float value);
    int SetInteger(int id, SInt32 value);
    int SetBool(int id, bool value);
    int SetVector(int id, const Vector3f& value);
    int SetQuaternion(int id, const Quaternionf& value);
    // Getters give 0 (false, the zero vector, the identity) with any code but 0.
    int GetFloat(int id, float& value) const;
    int GetInteger(int id, SInt32& value) const;
    int GetBool(int id, bool& value) const;
    int GetVector(int id, Vector3f& value) const;
    int GetQuaternion(int id, Quaternionf& value) const;
    // Moves the float toward value by deltaTime / (dampTime + deltaTime) of the way.
    int SetFloatDamped(int id, float value, float dampTime, float deltaTime);
    int IsParameterControlledByCurve(int id) const;
    // The warning of a code (none for 0 and 5), naming the parameter or "Hash %d".
    void ReportParameterError(int code, const char* name) const;
    void ReportParameterErrorForHash(int code, int id) const;

    int GetLayerCount() const;
    // Bound and within the layers; a bound animator logs "Invalid Layer Index" otherwise.
    bool ValidateLayerIndex(int layer) const;
    EngineString GetLayerName(int layer) const;
    // 1 for layer 0 and 0 for others when the index is not valid.
    float GetLayerWeight(int layer) const;
    void SetLayerWeight(int layer, float weight);
    bool IsInTransition(int layer) const;
    bool GetAnimatorStateInfo(int layer, bool current, AnimatorStateInfo& info) const;
    bool GetAnimatorTransitionInfo(int layer, AnimatorTransitionInfo& info) const;
    bool GetAnimationClipState(int layer, bool current, dynamic_array<AnimationInfo>& infos) const;
    // The next frame starts state machine 0 at the normalized time.
    void ForceStateNormalizedTime(float time);
    // ------------------------------------------------------------ recorder
    enum RecorderMode { kRecorderOff = 0, kRecorderPlayback = 1, kRecorderRecord = 2 };
    int GetRecorderMode() const { return m_RecorderMode; }
    // Recording keeps a snapshot of every evaluated frame (frameCount at most, unbounded below 1);
    // refused during playback.
    void StartRecording(int frameCount);
    // Ends recording or playback; the frames stay.
    void StopRecorderMode();
    // Refused while recording.
    void StartPlayback();
    // The playback time; -1 (reported) outside playback.
    float GetPlaybackTime() const;
    // Restores the recorded frame of the time and evaluates the rest of it in the next frame.
    void SetPlaybackTime(float time);
    float GetRecorderStartTime() const { return m_Recorder.GetStartTime(); }
    float GetRecorderStopTime() const { return m_Recorder.GetStopTime(); }
    const AvatarPlayback& GetRecorder() const { return m_Recorder; }
    bool IsPlayingBack() const { return m_RecorderMode == 1 || (m_RecorderMode == 2 && m_Speed < 0.0f); }

    // ------------------------------------------------------------ IK goals, look-at, body, targets
    // Goals 0 left foot, 1 right foot, 2 left hand, 3 right hand; an index above 3 logs
    // "Invalid Goal Index". Each does nothing (getters give their default) without a memory.
    Vector3f GetGoalPosition(int goal) const;
    void SetGoalPosition(int goal, const Vector3f& position);
    Quaternionf GetGoalRotation(int goal) const;
    void SetGoalRotation(int goal, const Quaternionf& rotation);
    float GetGoalWeightPosition(int goal) const;
    void SetGoalWeightPosition(int goal, float weight);
    float GetGoalWeightRotation(int goal) const;
    void SetGoalWeightRotation(int goal, float weight);
    void SetLookAtPosition(const Vector3f& position);
    void SetLookAtClampWeight(float weight);
    void SetLookAtBodyWeight(float weight);
    void SetLookAtHeadWeight(float weight);
    void SetLookAtEyesWeight(float weight);
    Vector3f GetBodyPosition() const;
    void SetBodyPosition(const Vector3f& position);
    // False (rotation untouched) without a memory.
    bool GetBodyRotation(Quaternionf& rotation) const;
    void SetBodyRotation(const Quaternionf& rotation);
    // Avatar targets: 0 root, 1 body, 2..5 the goals; an index above 5 logs "Invalid Target Index".
    void SetTarget(int target, float targetNormalizedTime);
    Vector3f GetTargetPositionForScripts() const { return m_TargetPosition; }
    Quaternionf GetTargetRotationForScripts() const;
    // Corrects the root motion over [start, end] of the current state (normalized) so that the
    // target reaches position and rotation; ignored while matching or unbound.
    void MatchTarget(const Vector3f& position, const Quaternionf& rotation, int target, const Vector3f& positionWeight,
                     float rotationWeight, float start, float end);
    void InterruptMatchTarget(bool complete);
    bool IsMatchingTarget() const { return m_MatchStartTime >= 0.0f; }
    float GetMatchStartTime() const { return m_MatchStartTime; }
    // The bound Transform of a human bone, null when the avatar or the binding lacks it.
    Transform* GetBoneTransform(int humanBoneId) const;

    // ------------------------------------------------------------ frame update
    // One half or both of a frame's update over the animators (main thread): the first half binds
    // what is unbound, evaluates the state machines, layers and root motion as one job per
    // animator and applies the root motion; the second half retargets, solves IK and writes the
    // visible animators' poses into their Transforms, with the OnAnimatorIK passes of the human
    // ones, then writes the generic ones. Scripts run between batches may unbind, disable or
    // destroy (deferred) animators; the unbound leave the batches.
    static void UpdateAvatars(Animator* const* animators, int count, float deltaTime, bool firstHalf, bool secondHalf);
    // Job bodies (one animator each, result 0); each touches only its animator's records and,
    // for the write, its bound Transforms.
    static int FKAndStateMachineJob(void* animator);
    static int RetargetJob(void* animator);
    static int IKAndFinalPoseJob(void* animator);
    static int WriteJob(void* animator);
    // What the second half sets on each bound animator before those jobs (the pass flags: IK and
    // write for a human, write for a generic one; the write job's change marking), for a caller
    // that runs the jobs on a scheduler of its own.
    static void PrepareSecondHalfJobs(Animator* const* animators, int count);

    const Vector3f& GetDeltaPosition() const { return m_DeltaPosition; }
    const Quaternionf& GetDeltaRotation() const { return m_DeltaRotation; }
    const Vector3f& GetPivotPosition() const { return m_PivotPosition; }
    const Vector3f& GetTargetPosition() const { return m_TargetPosition; }
    const Quaternionf& GetTargetRotation() const { return m_TargetRotation; }
    // The avatar root: the translation and normalised rotation of m_AvatarX ((0,0,0) and the
    // identity without memory); the setters write it when a memory is bound.
    Vector3f GetRootPosition() const;
    void SetRootPosition(const Vector3f& position);
    Quaternionf GetRootRotation() const;
    void SetRootRotation(const Quaternionf& rotation);
    float GetGravityWeight() const;
    float GetPivotWeight() const;
    bool GetStabilizeFeet() const;
    void SetStabilizeFeet(bool stabilize);
    float GetFeetPivotActive() const;
    void SetFeetPivotActive(float active);
    bool GetLayersAffectMassCenter() const;
    void SetLayersAffectMassCenter(bool affect);
    float GetLeftFeetBottomHeight() const;
    float GetRightFeetBottomHeight() const;

    // ------------------------------------------------------------ culling
    bool IsVisible() const { return m_Visible; }
    const RendererList& GetRenderers() const { return m_Renderers; }
    // Drops the tracked Renderers; mode 1 collects those below the animator again and takes
    // their visibility, every other mode is visible.
    void UpdateVisibility();

private:
    bool BindAvatarRecords(Avatar& avatar, const AvatarConstant& constant);
    bool BindController(const ControllerConstant& constant);
    void WarnOfClipsWithoutMuscleData();
    bool CreateControllerBindings();
    bool BindClips();
    bool BindClip(AnimationClip* clip, UInt32 layer, UInt32 slot, bool additive, bool human);
    void DestroyClipBindings();
    void DestroyLayerSkeletonMasks();
    bool PackMemory();
    void SetAvatarRootFromTransform(int mask);
    Transform* GetOwnTransform() const;
    void SetFrameInput(float deltaTime);
    void EvaluateFKAndStateMachine();
    void UpdateRootMotion();
    void ApplyBuiltinRootMotion();
    // The bound Transforms as pointers (null where gone), taken on the main thread for the
    // workers' write.
    void ResolveWriteTransforms();
    // The same at a frame's start, skipped while the binding and the objects it names are those
    // of the last resolve (no object left the ID map since; none came in while one was missing).
    void ResolveChangedWriteTransforms();
    // The same after scripts ran with immediate destruction refused: only a binding made since
    // the last resolve (a script rebinding the animator) needs its Transforms looked up again.
    void ResolveWriteTransformsAfterScripts();
    void WritePoseToTransforms();
    // Before a write batch: lets the write job mark the Transforms below the animator's own
    // changed when no other animator's walk can reach them (no Animator on the GameObject's
    // ancestors, none besides this one on the GameObject): two such walks never share a Transform.
    void PrepareChangeMarking();
    // The change notice after a write: the walk below the own Transform, unless the write job
    // already marked every Transform there and none of them takes the message.
    void SendTransformChanged();
    void SetPassFlags(bool ik, bool write);
    bool GetWriteFlag() const;
    void AppearanceUpdate();
    void TargetMatchingStep(bool complete);
    void PlayRecordedTime(float time);
    HumanGoal* Goal(int goal) const;
    const char* GetAnimatorName() const;
    void Warn(const char* message) const;
    // Code 0 with the parameter of the ID and its value index, else the code of an unbound
    // animator, an unknown ID or (type >= 0) another type.
    int FindParameter(int id, int type, const ValueConstant*& parameter, int& index) const;
    // The setters' checks before the type's: playback, unbound, unknown, curve-driven.
    int CheckSettable(int id, int type, const ValueConstant*& parameter) const;
    ValueArray& BoundValues() const;
    const StateMachineMemory& LayerStateMachineMemory(int layer) const;

    // Listed exactly when both references are set and Behaviour has added the animator.
    void ReconcileManagerLists();
    void ClearRendererList();
    void CollectRenderers(Transform& root);
    bool AnyRendererVisible() const;
    void SetVisible(bool visible);
    static void RendererEvent(void* userData, void* sender, int eventCode);

    int m_FrameListIndex = -1;
    int m_FixedListIndex = -1;
    bool m_Visible = false;
    int m_CullingMode = kCullBasedOnRenderers;
    PPtr<Avatar> m_Avatar;
    PPtr<AnimatorController> m_Controller;
    bool m_ApplyRootMotion = true;
    bool m_AnimatePhysics = false;
    float m_Speed = 1.0f;
    bool m_LogWarnings = true;
    dynamic_array<int> m_BoundTransforms;
    dynamic_array<int> m_BoundNodes;
    RendererList m_Renderers;

    KinemoMemoryAdapter m_HeapAllocator;
    KinemoAllocator* m_KinemoAllocator = &m_HeapAllocator;
    const AvatarConstant* m_AvatarConstant = nullptr;
    AvatarInput* m_Input = nullptr;
    AvatarOutput* m_Output = nullptr;
    AvatarMemory* m_Memory = nullptr;
    AvatarWorkspace* m_Workspace = nullptr;
    const ControllerConstant* m_ControllerConstant = nullptr;
    ControllerMemory* m_ControllerMemory = nullptr;
    LayerClipTable* m_ClipTable = nullptr;
    LayerClipBindingTable* m_ClipBindingTable = nullptr;
    SInt32* m_LeafSlotsPerLayer = nullptr;
    int m_LayerCount = 0;
    UInt32 m_MemorySize = 0;
    Vector3f m_DeltaPosition;
    Quaternionf m_DeltaRotation;
    Vector3f m_PivotPosition;
    Vector3f m_TargetPosition;
    Quaternionf m_TargetRotation;
    float m_MatchStartTime = -1.0f;
    Vector3f m_MatchPosition;
    Quaternionf m_MatchRotation;
    Vector3f m_MatchPositionWeight{1.0f, 1.0f, 1.0f};
    float m_MatchRotationWeight = 0.0f;
    bool m_CompleteMatch = false;
    bool m_ForceStateTime = false;
    int m_RecorderMode = 0;
    AvatarPlayback m_Recorder{kMemAnimation};
    float m_PlaybackDelta = 0.0f;
    float m_PlaybackTime = 0.0f;
    // Counts successful binds: a recorded frame restores only into the binding it was taken from.
    UInt32 m_BindingGeneration = 0;
    float m_ForcedNormalizedTime = 0.0f;
    dynamic_array<Transform*> m_WriteTransforms;
    UInt32 m_WriteTransformsGeneration = 0;
    UInt32 m_WriteTransformsRemovals = 0;
    UInt32 m_WriteTransformsInsertions = 0;
    bool m_WriteTransformsMissing = false;
    // Set by PrepareChangeMarking for the write job's walk (null: the main thread walks).
    Transform* m_ChangeMarkingRoot = nullptr;
    bool m_ChangesMarked = false;
    ObjectUserLinkHandle m_AvatarLink{this};
    ObjectUserLinkHandle m_ControllerLink{this};
};
