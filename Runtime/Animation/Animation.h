#pragma once
// Animation (class 111): the legacy animation component. It owns one AnimationState per clip of
// m_Animations and plays, cross-fades, blends and queues them; the AnimationManager steps it
// once per frame (or per fixed step with m_AnimatePhysics) while it is enabled, active, has
// states and passes its culling; sampling writes every playing state's curves into the bound
// targets below its game object. Main thread only.
//
// Sections: types; lifecycle and stored form; playing; clips; culling and the manager;
// sampling (Animation.cpp, AnimationSampling.cpp).
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/SceneBoundsClient.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Utilities/EngineString.h"
#include "Runtime/Utilities/LinkedList.h"

class Animation;
class AnimationClip;
class AnimationState;
class Renderer;

class Animation : public Behaviour, public SceneBoundsOwner
{
    REGISTER_DERIVED_CLASS(Animation, Behaviour)
public:
    // ------------------------------------------------------------ types
    // Every test of kStopAll tests bit 4.
    enum PlayMode { kStopSameLayer = 0, kPlayQueued = 1, kStopAll = 4 };
    // 0 waits for the others; every other value plays at once.
    enum QueueMode { kCompleteOthers = 0, kPlayNow = 2 };
    enum CullingType { kAlwaysAnimate = 0, kBasedOnRenderers = 1, kBasedOnClipBounds = 2, kBasedOnUserBounds = 3 };
    enum { kDirtyRebuild = 1, kDirtySort = 2 };
    enum { kMaxActiveStates = 32 };

    struct QueuedAnimation
    {
        int mode = 0;
        int reserved = 0;
        float fadeLength = 0.0f;
        AnimationState* state = nullptr;
    };
    typedef std::vector<AnimationState*, stl_allocator<AnimationState*, kMemAnimationId> > AnimationStates;
    typedef std::vector<PPtr<AnimationClip>, stl_allocator<PPtr<AnimationClip>, kMemAnimationId> > Animations;
    typedef std::vector<QueuedAnimation, stl_allocator<QueuedAnimation, kMemAnimationId> > QueuedAnimations;
    typedef std::vector<Renderer*, stl_allocator<Renderer*, kMemAnimationId> > CullingRenderers;

    // ------------------------------------------------------------ lifecycle and stored form
    Animation(MemLabelId label, ObjectCreationMode mode);
    ~Animation() override;
    // The field renames of the stored form and the clip-modified callback of the states.
    static void InitializeClass();

    // Version 3; stored version 2 gives culling type 1 for a true "m_AnimateOnlyIfVisible".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(Vorna::DeactivateOperation operation) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // ------------------------------------------------------------ playing
    // Mode 1 queues; otherwise a cross-fade of length 0. True in every case.
    bool Play(const EngineString& name, int mode);
    bool PlayDefaultAnimation(int mode);
    void CrossFade(const EngineString& name, float fadeLength, int mode);
    void CrossFade(AnimationState& state, float fadeLength, int mode, bool purgeQueue);
    void Blend(const EngineString& name, float targetWeight, float fadeLength);
    void Blend(AnimationState& state, float targetWeight, float fadeLength);
    AnimationState* QueueCrossFade(const EngineString& name, float fadeLength, int queueMode, int mode);
    AnimationState* QueueCrossFade(AnimationState& state, float fadeLength, int queueMode, int mode);
    void Stop();
    void Stop(const EngineString& name);
    void Stop(AnimationState& state);
    void Rewind();
    void Rewind(const EngineString& name);
    // Samples the current pose without advancing time.
    void Sample();
    bool IsPlaying() const;
    bool IsPlaying(const EngineString& name);
    void SyncLayer(int layer);
    // One update step at the global time (the AnimationManager's call).
    void UpdateAnimation(double time);

    // ------------------------------------------------------------ clips and states
    void AddClip(AnimationClip& clip, const EngineString& name, int firstFrame, int lastFrame, bool addLoopFrame);
    void AddClip(AnimationClip& clip) { AddClip(clip, EngineString(), -2147483647 - 1, 2147483647, false); }
    void RemoveClip(AnimationClip& clip);
    void RemoveClip(const EngineString& name);
    int GetClipCount() const { return int(m_Animations.size()); }
    // Builds the states first; the exact, case-sensitive name.
    AnimationState* GetState(const EngineString& name);
    AnimationState* GetStateAtIndex(int index);
    int GetStateCount();
    void BuildAnimationStates();
    AnimationClip* GetClip() const;
    void SetClip(AnimationClip* clip);
    const Animations& GetClips() const { return m_Animations; }
    Animations& GetClips() { return m_Animations; }
    const AnimationStates& GetAnimationStates() const { return m_AnimationStates; }
    const QueuedAnimations& GetQueuedAnimations() const { return m_QueuedAnimations; }
    AnimationState* CloneAnimationState(AnimationState& state);
    int GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int mode);
    bool GetPlayAutomatically() const { return m_PlayAutomatically; }
    void SetPlayAutomatically(bool play) { m_PlayAutomatically = play; }
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    void SetAnimatePhysics(bool animatePhysics);
    // The state's curve array and the bound targets are rebuilt at the next sample.
    void SetDirty(int bits) { m_DirtyMask |= bits; }
    int GetDirtyMask() const { return m_DirtyMask; }

    // ------------------------------------------------------------ culling and the manager
    int GetCullingType() const { return m_CullingType; }
    void SetCullingType(int type);
    bool GetVisible() const { return m_Visible; }
    void SetVisible(bool visible) override;
    const AABB& GetUserAABB() const { return m_UserAABB; }
    // Stores the box and switches to culling type 3.
    void SetUserAABB(const AABB& bounds);
    // m_ClipBounds for type 2, m_UserAABB for type 3, the zero box otherwise.
    AABB GetLocalAABB() const;
    Vorna::GameObject* GetBoundsGameObject() override;
    void GetWorldCullingBounds(AABB& bounds) override;
    const CullingRenderers& GetCullingRenderers() const { return m_CullingRenderers; }
    AnimationManagerNode& GetManagerNode() { return m_ManagerNode; }

    // ------------------------------------------------------------ sampling
    const BoundCurves& GetBoundCurves() const { return m_BoundCurves; }
    void RebuildInternalState();
    void SampleInternal();

private:
    void DestroyAnimationStates();
    void DestroyState(AnimationState* state);
    // Destroys every state for which pred holds: at once, or marked and removed after the
    // update's walk while one runs; queue entries of the destroyed states are dropped.
    template<class Pred>
    void DestroyStatesWhere(Pred pred);
    void DropQueueEntriesOfPendingStates();
    AnimationClip* CheckLegacyClip(AnimationClip* clip);
    bool HasState(const AnimationState& state) const;
    void ReportNotFound(const EngineString& name) const;
    void ReportNotAttached(const AnimationState& state) const;
    void SyncLayerTime(int layer);
    void ProcessQueue(bool& sampleNeeded);
    void CalculateRemainingPlayTime(int layer, float& all, float& inLayer) const;
    void ClearBoundCurves();
    void RefreshCullingRenderers();
    void ClearCullingRenderers();
    void CollectCullingRenderers(Transform& transform);
    void CheckRendererVisibility();
    void RecomputeClipBounds();
    static void OnRendererEvent(void* userData, void* sender, int eventCode);
    bool ValidateBoundCurves();
    void SortAnimationStates();
    bool RebuildActiveStates();
    void BlendCached();
    void BlendGeneral();
    void BlendAdditive();

    int m_WrapMode = 0;
    bool m_PlayAutomatically = true;
    bool m_AnimatePhysics = false;
    bool m_Visible = false;
    bool m_Updating = false;
    int m_CullingType = kAlwaysAnimate;
    AffectedTransforms m_AffectedTransforms;
    int m_AffectedTransformChannels = 0;
    CullingRenderers m_CullingRenderers;
    BoundCurves m_BoundCurves;
    AnimatedMaterials m_AnimatedMaterials;
    AnimationStates m_AnimationStates;
    AnimationState* m_ActiveAnimationStates[kMaxActiveStates] = {};
    int m_ActiveAnimationStatesSize = 0;
    int m_DirtyMask = 0;
    AnimationManagerNode m_ManagerNode;
    std::vector<int, stl_allocator<int, kMemAnimationId> > m_SyncedLayers;
    PPtr<AnimationClip> m_Animation;
    Animations m_Animations;
    QueuedAnimations m_QueuedAnimations;
    AABB m_ClipBounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    AABB m_UserAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    SceneBoundsClient m_CullingNode;
};

// Names of the states' sort order: higher layers first, then names greater byte by byte first.
bool AnimationStateSortsBefore(const AnimationState& a, const AnimationState& b);
