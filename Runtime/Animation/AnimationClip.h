#pragma once
// AnimationClip (class 74): the animation asset. Its editable curves (rotation, position and
// scale curves of transforms, float curves of other properties) and events drive the legacy
// Animation component; its muscle constant, a Kinemo blob in the clip's own block arena, drives
// the Animator. Stored as version 3 with optionally compressed rotation curves. Main thread,
// except that a loading thread may run its transfer.
//
// Sections: types and callback; editing; range; muscle constant; lifecycle and transfer.
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/FloatCurve.h"
#include "Runtime/Animation/Motion.h"
#include "Runtime/Animation/QuaternionCurve.h"
#include "Runtime/Animation/Vector3Curve.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/kinemo/BlockChainArena.h"
#include "Runtime/kinemo/ClipMuscleConstant.h"

class CompressedAnimationCurve;
class MonoScript;

class AnimationClip : public Motion
{
    REGISTER_DERIVED_CLASS(AnimationClip, Motion)
public:
    // ------------------------------------------------------------ types and callback
    typedef std::vector<QuaternionCurve, stl_allocator<QuaternionCurve, kMemAnimationId> > QuaternionCurves;
    typedef std::vector<Vector3Curve, stl_allocator<Vector3Curve, kMemAnimationId> > Vector3Curves;
    typedef std::vector<FloatCurve, stl_allocator<FloatCurve, kMemAnimationId> > FloatCurves;
    typedef std::vector<AnimationEvent, stl_allocator<AnimationEvent, kMemAnimationId> > Events;
    typedef std::vector<CompressedAnimationCurve, stl_allocator<CompressedAnimationCurve, kMemAnimationId> > CompressedCurves;
    // Clip kinds of m_AnimationType.
    enum { kLegacy = 1, kHumanoid = 3 };
    enum { kMuscleArenaCapacity = 4096 };

    // Called with (clip, its state list) when the clip changed, with (null, state list) when it
    // is destroyed. One per process, installed by the legacy animation at start-up; null until then.
    typedef void ClipModifiedCallback(AnimationClip* clip, List& states);
    static void SetClipModifiedCallback(ClipModifiedCallback* callback);

    AnimationClip(MemLabelId label, ObjectCreationMode mode);
    // The callback with null, the constant dropped, kDidModifyMotion to the users, the arena freed.
    ~AnimationClip() override;

    // ------------------------------------------------------------ editing (script calls)
    // Adds, replaces or removes (curve null) one curve; misuse is logged and changes nothing
    // beyond what the message says.
    void SetCurve(const EngineString& path, int classID, PPtr<MonoScript> script, const EngineString& property,
                  const AnimationCurve* curve);
    // Empties the four curve lists (events stay).
    void ClearCurves();
    // Keeps rotation keys' signs continuous and recomputes their slopes; sends no message.
    void EnsureQuaternionContinuity();
    // Inserts a copy before the first event whose time is not below its time.
    void AddEvent(const AnimationEvent& event);
    // kDidModifyMotion to the users, the cached range invalidated, the clip-modified callback.
    void NotifyModified();

    // Rotation curves packed into out (resized to their count); the first curve with a key
    // below -0.00001 logs the negative-time message once per call.
    void CompressRotationCurves(CompressedCurves& out) const;
    // Rotation curves rebuilt from list (resized to its count).
    void DecompressRotationCurves(const CompressedCurves& list);

    // ------------------------------------------------------------ range
    // (first, last) time over every curve and event; (0, 1) for a clip without any; cached.
    std::pair<float, float> GetRange();

    // ------------------------------------------------------------ muscle constant
    // The constant when it exists and holds at least one curve, else null.
    const ClipMuscleConstant* GetMuscleClip() const;
    UInt32 GetMuscleClipSize() const { return m_MuscleClipSize; }
    void SetMuscleClipSize(UInt32 size) { m_MuscleClipSize = size; }
    bool IsHumanClip() const { return m_AnimationType == kHumanoid; }
    // The constant itself (null before the first transfer), for builders of clips.
    ClipMuscleConstant* GetMuscleConstant() { return m_MuscleClip; }
    // Creates a default constant in the arena when there is none (null on failure).
    ClipMuscleConstant* GetOrCreateMuscleConstant();
    // Drops the constant and frees the arena's blocks; the stored size becomes 0.
    void ClearMuscleClip();
    KinemoBlockArenaAdapter& GetMuscleArena() { return m_MuscleArena; }

    // ------------------------------------------------------------ fields
    float GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(float rate) { m_SampleRate = rate; }
    int GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int wrapMode) { m_WrapMode = wrapMode; }
    const AABB& GetBounds() const { return m_Bounds; }
    void SetBounds(const AABB& bounds) { m_Bounds = bounds; }
    bool GetCompressed() const { return m_Compressed; }
    void SetCompressed(bool compressed) { m_Compressed = compressed; }
    int GetAnimationType() const { return m_AnimationType; }
    void SetAnimationType(int type) { m_AnimationType = type; }
    QuaternionCurves& GetRotationCurves() { return m_RotationCurves; }
    Vector3Curves& GetPositionCurves() { return m_PositionCurves; }
    Vector3Curves& GetScaleCurves() { return m_ScaleCurves; }
    FloatCurves& GetFloatCurves() { return m_FloatCurves; }
    Events& GetEvents() { return m_Events; }
    const Events& GetEvents() const { return m_Events; }
    const QuaternionCurves& GetRotationCurves() const { return m_RotationCurves; }
    const Vector3Curves& GetPositionCurves() const { return m_PositionCurves; }
    const Vector3Curves& GetScaleCurves() const { return m_ScaleCurves; }
    const FloatCurves& GetFloatCurves() const { return m_FloatCurves; }
    List& GetStateList() { return m_StateList; }

    // ------------------------------------------------------------ lifecycle and transfer
    // As NotifyModified; float-curve scripts that name an object of another class become none.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // Registers the stored field rename "m_UseCompression" to "m_Compressed".
    static void InitializeClass();

private:
    template<class TransferFunction>
    void TransferRotationCurves(TransferFunction& transfer);
    template<class TransferFunction>
    void TransferMuscleClip(TransferFunction& transfer);
    // The constant of a read that cannot be sampled safely is dropped (logged, naming the clip).
    void DropDamagedMuscleClip(const char* why);
    void InvalidateRangeAndCallBack();

    List m_StateList;
    float m_SampleRate = 60.0f;
    bool m_Compressed = false;
    int m_WrapMode = 0;
    QuaternionCurves m_RotationCurves;
    Vector3Curves m_PositionCurves;
    Vector3Curves m_ScaleCurves;
    FloatCurves m_FloatCurves;
    Events m_Events;
    int m_AnimationType = kLegacy;
    KinemoBlockArenaAdapter m_MuscleArena;
    ClipMuscleConstant* m_MuscleClip = nullptr;
    UInt32 m_MuscleClipSize = 0;
    std::pair<float, float> m_CachedRange = std::pair<float, float>(0.0f, 0.0f);
    AABB m_Bounds;
};

// Puts Motion, AnimationClip and the controller classes in place of their placeholders (before
// RegisterAllClasses).
void RegisterAnimationClasses();
