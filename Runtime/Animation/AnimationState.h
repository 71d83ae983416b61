#pragma once
// AnimationState: one clip playing inside a legacy Animation component: the unwrapped and
// wrapped time, speed, weight with its fade, layer, wrap and blend modes, the position in the
// clip's event list, the curve array that lines up with the component's bound curves, and the
// set of mixing transforms. Created, advanced and destroyed by its component; main thread only.
//
// Sections: flags; lifecycle; time and speed; weight and fades; events; mixing transforms;
// curves; script-visible properties.
#include <map>
#include <utility>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Utilities/EngineString.h"
#include "Runtime/Utilities/LinkedList.h"

class AnimationClip;
class AnimationState;
class Transform;
struct AnimationEvent;
namespace Vorna { class Component; }

// The state's link in its clip's list of states.
struct AnimationStateClipNode : public ListNode
{
    AnimationState* state = nullptr;
};

// t mapped into [start, stop) by the wrap mode (0 default, 1 once, 2 loop, 4 ping-pong,
// 8 clamp forever); a time inside the range is returned unchanged. An empty range (start =
// stop) gives start for loop and ping-pong.
float WrapTimeByMode(float t, float start, float stop, int wrapMode);

class AnimationState
{
public:
    // ------------------------------------------------------------ flags
    enum
    {
        kFading = 0x1,
        kEnabled = 0x2,
        kStopWhenFaded = 0x4,
        kAutoDestroy = 0x8,
        kOwnsCurves = 0x10,
        kFadeOutStarted = 0x20,
        kPendingDestruction = 0x40,
        kHasEvents = 0x80,
        kIsClone = 0x100,
        kEventPositionShift = 9,
        kEventPositionMask = 0x600
    };
    // The event position of m_Flags' bits 9 and 10.
    enum EventPosition { kEventIndexValid = 0, kEventReseek = 1, kEventNoneAhead = 2, kEventHeld = 3 };
    enum { kDirtyRebuild = 1, kDirtySort = 2 };
    enum BlendMode { kBlend = 0, kAdditive = 1 };
    // One entry per bound curve of the component: the clip's curve (the KeyframeCurve inside the
    // clip's record, of the type the bound curve's kind implies) or null.
    typedef const void* CurvePtr;
    typedef std::map<int, bool, std::less<int>, stl_allocator<std::pair<const int, bool>, kMemAnimationId> > MixingTransforms;

    // ------------------------------------------------------------ lifecycle
    AnimationState();
    // Unlinks from the clip, frees owned curves, clears the managed wrapper's pointer.
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    // Starts over on the clip (null allowed): disabled, weight 0, time 0, speed 1, dirty 3.
    void Init(const EngineString& name, AnimationClip* clip, double globalTime, int wrapMode, bool isClone = false);

    // Installed once as the process-wide clip-modified callback: refreshes the range and the
    // events bit of every state of the list, or detaches them all when the clip is destroyed.
    static void OnClipModified(AnimationClip* clip, List& states);
    // Puts OnClipModified in place (class initialisation of the legacy component).
    static void InstallClipModifiedCallback();

    // ------------------------------------------------------------ time and speed
    // Enabling a disabled state restarts its clock from the TimeManager's current time.
    void SetEnabled(bool enabled);
    bool GetEnabled() const { return (m_Flags & kEnabled) != 0; }
    void SetTime(float time);
    double GetTime() const { return m_Time; }
    float GetWrappedTime() const { return m_WrappedTime; }
    void SetSpeed(float speed);
    float GetSpeed() const { return m_Speed; }
    float GetSyncedSpeed() const { return m_SyncedSpeed; }
    void SetSyncedSpeed(float speed) { m_SyncedSpeed = speed; }
    void SetWrapMode(int wrapMode);
    int GetWrapMode() const { return m_WrapMode; }
    // Disables and rewinds to 0 (weight kept); an enabled queued copy becomes pending destruction.
    void Stop();
    // Advances by the global time passed since the last update, fires the events passed and
    // runs the fade; true when the state stopped itself in this update. owner is the
    // component whose game object receives the events.
    bool UpdateAnimation(double globalTime, Vorna::Component& owner);
    float GetEndTime() const { return m_EndTime; }

    // ------------------------------------------------------------ weight and fades
    void SetupFade(float target, float length, bool stopWhenFaded);
    void SetWeightImmediate(float weight, bool stopWhenFaded);
    void SetFadeOutLength(float length) { m_FadeOutLength = length; }
    bool IsFading() const { return (m_Flags & kFading) != 0; }
    float GetWeight() const { return m_Weight; }
    void SetWeight(float weight) { m_Weight = weight; }
    float GetFadeTarget() const { return m_FadeTarget; }
    float GetFadeSpeed() const { return m_FadeSpeed; }
    // Around one sample of a state that stopped in the update: its stop pose at a weight just
    // above the sampling threshold.
    void BeginFinalSample();
    void EndFinalSample();

    // ------------------------------------------------------------ events
    EventPosition GetEventPosition() const { return EventPosition((m_Flags & kEventPositionMask) >> kEventPositionShift); }
    int GetEventIndex() const { return m_EventIndex; }

    // ------------------------------------------------------------ mixing transforms
    void AddMixingTransform(Transform& transform, bool recursive);
    // Logs when the transform was never added; requests a rebuild either way.
    void RemoveMixingTransform(Transform& transform);
    // True when the set is empty or names the transform (or, recursively, an ancestor).
    bool ShouldMixTransform(Transform& transform) const;
    const MixingTransforms& GetMixingTransforms() const { return m_MixingTransforms; }

    // ------------------------------------------------------------ curves
    void AllocateCurves(int count);
    // Uses the source's array (not owned).
    void ShareCurves(const AnimationState& source);
    void ReleaseCurves();
    CurvePtr* GetCurves() const { return m_Curves; }
    int GetCurveCount() const { return m_CurveCount; }

    // ------------------------------------------------------------ fields and script properties
    AnimationClip* GetClip() const { return m_Clip; }
    const std::pair<float, float>& GetClipRange() const { return m_ClipRange; }
    float GetLength() const { return m_ClipRange.second; }
    // Length-0 states read 0 rather than a division by zero.
    float GetNormalizedTime() const;
    void SetNormalizedTime(float value) { SetTime(GetLength() * value); }
    float GetNormalizedSpeed() const;
    // Sets speed and synced speed directly, without the event bookkeeping of SetSpeed.
    void SetNormalizedSpeed(float value) { m_Speed = m_SyncedSpeed = GetLength() * value; }
    int GetLayer() const { return m_Layer; }
    void SetLayer(int layer) { m_Layer = layer; m_DirtyMask |= kDirtySort; }
    int GetBlendMode() const { return m_BlendMode; }
    void SetBlendMode(int mode) { m_BlendMode = mode; }
    const EngineString& GetName() const { return m_Name; }
    void SetName(const EngineString& name) { m_Name = name; }
    const EngineString& GetParentName() const { return m_ParentName; }
    void SetParentName(const EngineString& name) { m_ParentName = name; }
    int GetFlags() const { return m_Flags; }
    void SetAutoDestroy(bool value) { SetFlag(kAutoDestroy, value); }
    bool IsClone() const { return (m_Flags & kIsClone) != 0; }
    bool IsPendingDestruction() const { return (m_Flags & kPendingDestruction) != 0; }
    // The component destroys it after its update's walk (or at once outside one).
    void MarkPendingDestruction() { m_Flags |= kPendingDestruction; }
    int GetDirtyMask() const { return m_DirtyMask; }
    void ClearDirtyMask() { m_DirtyMask = 0; }
    uint32_t& GetScriptingHandle() { return m_ScriptingHandle; }

private:
    void SetFlag(int bit, bool value) { m_Flags = value ? (m_Flags | bit) : (m_Flags & ~bit); }
    void SetEventPosition(EventPosition position)
    {
        m_Flags = (m_Flags & ~kEventPositionMask) | (int(position) << kEventPositionShift);
    }
    void UpdateEndTime();
    bool UpdateFading(float dt);
    bool ApplyFadeStep(float x, bool forced);
    bool CompleteFade();
    bool FadeCompleted() const;
    // Fires the events between the current position and end; false when a callback
    // interrupted the pass.
    bool FireEvents(float end, bool forward, Vorna::Component& owner, float originWrapped, double originTime, bool mirrored);
    // The event step of UpdateAnimation for each wrap mode (previousTime and time = the old and
    // new unwrapped time,
    // nw = old wrapped + delta, w = the new wrapped time).
    void FireEventsForStep(double previousTime, double time, float nw, float w, Vorna::Component& owner);

    uint32_t m_ScriptingHandle = 0;
    CurvePtr* m_Curves = nullptr;
    int m_CurveCount = 0;
    float m_Weight = 0.0f;
    float m_WrappedTime = 0.0f;
    double m_Time = 0.0;
    double m_LastGlobalTime = 0.0;
    int m_Layer = 0;
    float m_Speed = 1.0f;
    float m_SyncedSpeed = 1.0f;
    float m_EndTime = 0.0f;
    float m_FadeOutLength = 0.0f;
    float m_FadeTarget = 0.0f;
    int m_Flags = 0;
    int m_EventIndex = -1;
    int m_DirtyMask = 0;
    int m_WrapMode = 0;
    int m_BlendMode = kBlend;
    float m_FadeSpeed = 0.0f;
    float m_StoppedWrappedTime = 0.0f;
    float m_SavedWeight = 0.0f;
    std::pair<float, float> m_ClipRange = std::pair<float, float>(0.0f, 0.0f);
    AnimationClip* m_Clip = nullptr;
    AnimationStateClipNode m_ClipNode;
    EngineString m_Name;
    EngineString m_ParentName;
    MixingTransforms m_MixingTransforms;
};
