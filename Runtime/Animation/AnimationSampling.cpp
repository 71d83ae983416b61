// Animation's sampling: the rebuild of the curve bindings, the sort of the states, the cache of
// up to 32 states in normal blending, the layer weights, the cached and the general blending
// paths over the ten target kinds, the additive pass and the Transforms' change notification.
#include <algorithm>
#include <cstring>
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Animation/AnimationScratch.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Filters/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// The one test of taking part in normal blending, used by both the cached and the general path so
// that they agree on the states. Additive states fail it and are handled by BlendAdditive.
bool InNormalBlending(const AnimationState& s)
{
    return s.GetClip() != nullptr && s.GetEnabled() && s.GetWeight() > 0.0001f && s.GetBlendMode() == AnimationState::kBlend;
}

// The weights of the participating states (in list order, so layers are contiguous, higher
// first): each layer group takes what the groups above left it, then all are normalised.
void CalculateLayerWeights(AnimationState* const* states, int count, float* weights)
{
    // With a state of weight 0.25 on the upper layer and two of weight 1 below, the first group
    // gets 0.25 and leaves 0.75. The second has sum 2 and factor 0.375, so each of its states gets
    // 0.375, and nothing remains for lower layers.
    float remaining = 1.0f;
    float total = 0.0f;
    for (int begin = 0; begin < count;)
    {
        int end = begin;
        float sum = 0.0f;
        while (end < count && states[end]->GetLayer() == states[begin]->GetLayer())
            sum += states[end++]->GetWeight();
        // Dividing by at least 1 shares out a layer whose weights exceed 1 but does not inflate a
        // weak one, whose unused part passes to the layers below.
        const float factor = remaining / std::max(sum, 1.0f);
        remaining = std::max(remaining - remaining * sum, 0.0f);
        for (int i = begin; i < end; ++i)
        {
            weights[i] = states[i]->GetWeight() * factor;
            total += weights[i];
        }
        begin = end;
    }
    // Because of this step a lone state of weight 0.5 still ends at 1 and writes its full value;
    // the target's earlier value is not mixed in.
    for (int i = 0; i < count; ++i)
        weights[i] = total > 0.0001f ? weights[i] / total : 0.0f;
}

Material* AnimatedMaterialOf(const AnimatedMaterials& materials, const BoundCurve& bound)
{
    // For material curves targetPtr carries an index into the materials array, not an address, so
    // it must not be dereferenced.
    const size_t index = size_t(reinterpret_cast<intptr_t>(bound.targetPtr));
    if (index >= materials.size() || materials[index].renderer == nullptr)
        return nullptr;
    const AnimatedMaterial& entry = materials[index];
    // The renderer's material count can change after binding, so the index is checked at each
    // write.
    if (entry.materialIndex < 0 || entry.materialIndex >= entry.renderer->GetMaterialCount())
        return nullptr;
    return entry.renderer->GetInstantiatedMaterial(entry.materialIndex, false);
}

// Writes one blended float into its target by kind (1 and 5 to 10).
void WriteFloatTarget(const AnimatedMaterials& materials, const BoundCurve& bound, float value)
{
    // A blended bool is on when it lies more than 0.001 from zero on either side, so -0.5 gives 1
    // and 0.0005 gives 0. The blend shape index sits above the low four bits of targetType: 0x35
    // would give shape 3.
    switch (bound.GetKind())
    {
    case kBindFloat: *static_cast<float*>(bound.targetPtr) = value; return;
    case kBindFloatToBool: *static_cast<UInt8*>(bound.targetPtr) = (value > 0.001f || value < -0.001f) ? 1 : 0; return;
    case kBindBlendShape:
        static_cast<SkinnedMeshRenderer*>(bound.targetObject)->SetBlendShapeWeight(bound.targetType >> 4, value);
        return;
    default: break;
    }
    if (Material* material = AnimatedMaterialOf(materials, bound))
        SetAnimatedMaterialValue(*material, bound.targetType, value);
}

// Kinds 1, 5 and 6 write into an object that hears of it (AwakeFromLoad with mode 0) when the
// next such curve writes into another object, and after the last one.
class WrittenObjectTracker
{
public:
    // Only a change of object triggers the call, so curves of one object should be adjacent to
    // keep the calls few. Targets in the order A, A, B, A give three calls: A, B and, from Finish,
    // A. Material and transform curves in between do not break a run.
    void Wrote(const BoundCurve& bound)
    {
        const int kind = bound.GetKind();
        if (kind != kBindFloat && kind != kBindFloatToBool && kind != kBindBlendShape)
            return;
        if (m_Last != nullptr && m_Last != bound.targetObject)
            m_Last->AwakeFromLoad(kDefaultAwakeFromLoad);
        m_Last = bound.targetObject;
    }
    void Finish()
    {
        if (m_Last != nullptr)
            m_Last->AwakeFromLoad(kDefaultAwakeFromLoad);
        m_Last = nullptr;
    }

private:
    Object* m_Last = nullptr;
};

// Accumulates one bound curve over states with weights; false when nothing contributed.
bool BlendBoundCurve(const AnimatedMaterials& materials, const BoundCurve& bound, int curveIndex,
                     AnimationState* const* states, const float* weights, int count, bool skipSmall)
{
    // The kind decides both the curve type behind the state's untyped pointer and the type written
    // to the target, so the casts below hold only while curveIndex and bound describe the same
    // binding. When no state contributes, the target keeps its value.
    const int kind = bound.GetKind();
    bool contributed = false;
    if (kind == kBindTransformRotation)
    {
        Quaternionf q(0.0f, 0.0f, 0.0f, 0.0f);
        for (int i = 0; i < count; ++i)
        {
            // BlendGeneral asks for this skip and BlendCached does not. The test is on the
            // normalised weight, which can be tiny even for a state whose own weight passed
            // InNormalBlending.
            if (skipSmall && weights[i] <= 0.0001f)
                continue;
            // The const is cast away because EvaluateClamp writes the curve's cache. The state has
            // already wrapped the time, so clamping at the ends is enough here.
            auto* curve = static_cast<KeyframeCurveQuat*>(const_cast<void*>(states[i]->GetCurves()[curveIndex]));
            Quaternionf v = curve->EvaluateClamp(states[i]->GetWrappedTime());
            // A quaternion and its negative are the same rotation, yet summing them cancels: (0,
            // 0, 0, 1) and (0, 0, 0, -1) at 0.5 each would give zero. Flipping v to the side of
            // the running sum avoids that. The first state meets a zero sum, whose dot product is
            // 0, and is taken as it is.
            if (Dot(v, q) < 0.0f)
                v = v * -1.0f;
            q = Quaternionf(q.x + weights[i] * v.x, q.y + weights[i] * v.y, q.z + weights[i] * v.z, q.w + weights[i] * v.w);
            contributed = true;
        }
        if (!contributed)
            return false;
        // A weighted sum of unit quaternions is generally shorter than 1 and has to be rescaled. A
        // length near zero has no usable direction, so the identity is written rather than
        // dividing by it.
        const float length = Magnitude(q);
        *static_cast<Quaternionf*>(bound.targetPtr) = length < 0.00001f ? Quaternionf::identity() : q * (1.0f / length);
        return true;
    }
    if (kind == kBindTransformPosition || kind == kBindTransformScale)
    {
        Vector3f sum(0.0f, 0.0f, 0.0f);
        for (int i = 0; i < count; ++i)
        {
            if (skipSmall && weights[i] <= 0.0001f)
                continue;
            auto* curve = static_cast<KeyframeCurveVec3*>(const_cast<void*>(states[i]->GetCurves()[curveIndex]));
            sum += weights[i] * curve->EvaluateClamp(states[i]->GetWrappedTime());
            contributed = true;
        }
        if (!contributed)
            return false;
        *static_cast<Vector3f*>(bound.targetPtr) = sum;
        // The value goes straight into the Transform's memory, bypassing its methods, so the type
        // that depends on scale must be recomputed here.
        if (kind == kBindTransformScale)
            static_cast<Transform*>(bound.targetObject)->RecalculateTransformType();
        return true;
    }
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        if (skipSmall && weights[i] <= 0.0001f)
            continue;
        auto* curve = static_cast<AnimationCurve*>(const_cast<void*>(states[i]->GetCurves()[curveIndex]));
        sum += weights[i] * curve->EvaluateClamp(states[i]->GetWrappedTime());
        contributed = true;
    }
    if (contributed)
        WriteFloatTarget(materials, bound, sum);
    return contributed;
}
}  // namespace

// Puts higher layers first, which keeps each layer contiguous as CalculateLayerWeights needs.
// Within a layer, names run in descending byte order, and a longer name goes before its own
// prefix: "walk2", "walk", "run". Equal layers and names give false both ways, as std::sort
// requires.
bool AnimationStateSortsBefore(const AnimationState& a, const AnimationState& b)
{
    if (a.GetLayer() != b.GetLayer())
        return a.GetLayer() > b.GetLayer();
    const EngineString& x = a.GetName();
    const EngineString& y = b.GetName();
    const int order = std::memcmp(x.data(), y.data(), std::min(x.size(), y.size()));
    return order != 0 ? order > 0 : x.size() > y.size();
}

// Drops everything derived from the binding together, because the curves refer to entries of the
// materials array by index. Setting the rebuild flag makes the next sampling bind again.
void Animation::ClearBoundCurves()
{
    m_BoundCurves.clear();
    m_AnimatedMaterials.clear();
    m_AffectedTransforms.clear();
    m_AffectedTransformChannels = 0;
    m_DirtyMask |= kDirtyRebuild;
}

// Collects the bindings of every state's clip into one map, binds that map to the hierarchy, then
// gives each state a curve table of the map's size. Index c thus means the same target in
// m_BoundCurves and in all states, with null where a clip lacks that curve. Without a Transform it
// returns with the flag still set, so the next sampling tries again.
void Animation::RebuildInternalState()
{
    PROFILER_AUTO(gAnimationRebuildInternalState, this);
    Vorna::GameObject* go = GetGameObjectPtr();
    Transform* root = go != nullptr ? go->QueryComponentExactType<Transform>() : nullptr;
    if (root == nullptr)
        return;
    CurveBindingMap map;
    InitializeCurveBindingMap(map);
    int counter = 0;
    for (AnimationState* state : m_AnimationStates)
        if (state->GetClip() != nullptr)
            InsertClipCurveBindings(map, *state->GetClip(), counter);
    AnimationBinder::Get().BindCurves(map, *root, m_BoundCurves, m_AnimatedMaterials, m_AffectedTransforms,
                                      m_AffectedTransformChannels);
    for (AnimationState* state : m_AnimationStates)
    {
        state->AllocateCurves(int(map.size()));
        if (state->GetClip() != nullptr)
            AssignStateCurves(map, *state->GetClip(), m_BoundCurves, *state);
    }
    m_DirtyMask &= ~kDirtyRebuild;
    // The state masks live in the bound curves just replaced. A recorded size of 0 makes
    // RebuildActiveStates compute them again as soon as any state takes part.
    m_ActiveAnimationStatesSize = 0;
}

// Looks up each target by instance ID and compares the result with the stored pointer, without
// dereferencing that pointer, since the object may have been destroyed. One mismatch discards all
// bindings, and the loop has to stop there because the array it walks has been emptied.
bool Animation::ValidateBoundCurves()
{
    PROFILER_AUTO(gValidateBoundCurves, this);
    for (const BoundCurve& bound : m_BoundCurves)
        if (Object::IDToPointerNoThreadCheck(bound.targetInstanceID) != bound.targetObject)
        {
            PROFILER_AUTO(gAnimationDestroyAnimationClip, this);
            ClearBoundCurves();
            return false;
        }
    return true;
}

void Animation::SortAnimationStates()
{
    std::sort(m_AnimationStates.begin(), m_AnimationStates.end(),
              [](const AnimationState* a, const AnimationState* b) { return AnimationStateSortsBefore(*a, *b); });
    // Bit m of a state mask refers to the m-th active state, and a new order changes that meaning;
    // the zeroed size below forces the masks to be recomputed.
    m_DirtyMask &= ~kDirtySort;
    m_ActiveAnimationStatesSize = 0;
}

bool Animation::RebuildActiveStates()
{
    int count = 0;
    bool changed = false;
    size_t i = 0;
    for (; i < m_AnimationStates.size() && count < kMaxActiveStates; ++i)
    {
        AnimationState* state = m_AnimationStates[i];
        if (!InNormalBlending(*state))
            continue;
        changed = changed || m_ActiveAnimationStates[count] != state;
        m_ActiveAnimationStates[count++] = state;
    }
    // Any normal state left behind the 32 cached ones overflows the cache.
    for (; i < m_AnimationStates.size(); ++i)
        if (InNormalBlending(*m_AnimationStates[i]))
            return false;
    // The count is compared as well because a list that merely got shorter, from A, B to A,
    // matches in every entry looked at.
    if (!changed && count == m_ActiveAnimationStatesSize)
        return true;
    m_ActiveAnimationStatesSize = count;
    for (size_t c = 0; c < m_BoundCurves.size(); ++c)
    {
        // If the first and third active states have this curve, bits 0 and 2 are set and the mask
        // is 5. At most 32 states are cached, so each has a bit in the 32-bit mask.
        UInt32 mask = 0;
        for (int m = 0; m < count; ++m)
            if (int(c) < m_ActiveAnimationStates[m]->GetCurveCount() && m_ActiveAnimationStates[m]->GetCurves()[c] != nullptr)
                mask |= 1u << m;
        m_BoundCurves[c].stateMask = mask;
    }
    return true;
}

// Takes the contributing states of each curve from its mask and works out weights only when the
// mask differs from that of the last blended curve, since neighbouring curves often share one. The
// weights are normalised over those states alone, so a curve found in a single state takes its
// value in full.
void Animation::BlendCached()
{
    AnimationState* selected[kMaxActiveStates];
    float weights[kMaxActiveStates];
    int selectedCount = 0;
    // Zero is a usable start value because curves with an empty mask are skipped before the
    // comparison, so the first blended curve always fills selected and weights.
    UInt32 previousMask = 0;
    WrittenObjectTracker tracker;
    for (size_t c = 0; c < m_BoundCurves.size(); ++c)
    {
        const BoundCurve& bound = m_BoundCurves[c];
        const UInt32 mask = bound.stateMask;
        if (mask == 0)
            continue;
        if (mask != previousMask)
        {
            selectedCount = 0;
            for (int m = 0; m < m_ActiveAnimationStatesSize; ++m)
                if ((mask & (1u << m)) != 0)
                    selected[selectedCount++] = m_ActiveAnimationStates[m];
            CalculateLayerWeights(selected, selectedCount, weights);
            previousMask = mask;
        }
        if (BlendBoundCurve(m_AnimatedMaterials, bound, int(c), selected, weights, selectedCount, false))
            tracker.Wrote(bound);
    }
    tracker.Finish();
}

// The path for more than 32 participating states. It uses no masks but gathers the states and
// recomputes their weights for every curve, which costs more per curve; the scratch arrays are
// sized for all states, so no count can overrun them.
void Animation::BlendGeneral()
{
    const size_t stateCount = m_AnimationStates.size();
    AnimationScratch<AnimationState*> participating(stateCount);
    AnimationScratch<float> weights(stateCount);
    WrittenObjectTracker tracker;
    for (size_t c = 0; c < m_BoundCurves.size(); ++c)
    {
        int count = 0;
        for (AnimationState* state : m_AnimationStates)
            if (InNormalBlending(*state) && int(c) < state->GetCurveCount() && state->GetCurves()[c] != nullptr)
                participating[size_t(count++)] = state;
        if (count == 0)
            continue;
        CalculateLayerWeights(participating.data(), count, weights.data());
        if (BlendBoundCurve(m_AnimatedMaterials, m_BoundCurves[c], int(c), participating.data(), weights.data(), count, true))
            tracker.Wrote(m_BoundCurves[c]);
    }
    tracker.Finish();
}

// Adds each additive state's change since its first key to what the target holds after the normal
// pass. Weights are neither shared between layers nor normalised, so several states add up in
// full. Only rotation, position and scale are handled; float, bool, blend shape and material
// curves are passed over.
void Animation::BlendAdditive()
{
    AnimationScratch<AnimationState*> additive(m_AnimationStates.size());
    int count = 0;
    for (AnimationState* state : m_AnimationStates)
        if (state->GetBlendMode() == AnimationState::kAdditive && state->GetClip() != nullptr && state->GetEnabled() &&
            state->GetWeight() > 0.0001f)
            additive[size_t(count++)] = state;
    if (count == 0)
        return;
    for (size_t c = 0; c < m_BoundCurves.size(); ++c)
    {
        const BoundCurve& bound = m_BoundCurves[c];
        const UInt32 type = bound.targetType;
        if (type != kBindTransformRotation && type != kBindTransformPosition && type != kBindTransformScale)
            continue;
        bool contributed = false;
        if (type == kBindTransformRotation)
        {
            Quaternionf current = *static_cast<Quaternionf*>(bound.targetPtr);
            for (int i = 0; i < count; ++i)
            {
                AnimationState& s = *additive[size_t(i)];
                if (int(c) >= s.GetCurveCount() || s.GetCurves()[c] == nullptr)
                    continue;
                auto* curve = static_cast<KeyframeCurveQuat*>(const_cast<void*>(s.GetCurves()[c]));
                const float w = std::min(std::max(s.GetWeight(), 0.0f), 1.0f);
                // The conjugate inverts a unit quaternion, so d is the rotation from the first key
                // to the present one. It is scaled by blending from the identity and multiplied on
                // the right, which makes the result depend on the order of the states.
                const Quaternionf d = Conjugate(curve->GetKey(0).value) * curve->EvaluateClamp(s.GetWrappedTime());
                current = current * LerpQuaternion(Quaternionf::identity(), d, w);
                contributed = true;
            }
            if (contributed)
            {
                // Products of interpolated rotations drift from unit length, so the result is
                // rescaled once after all states.
                const float length = Magnitude(current);
                *static_cast<Quaternionf*>(bound.targetPtr) =
                    length < 0.00001f ? Quaternionf::identity() : current * (1.0f / length);
            }
            continue;
        }
        Vector3f current = *static_cast<Vector3f*>(bound.targetPtr);
        for (int i = 0; i < count; ++i)
        {
            AnimationState& s = *additive[size_t(i)];
            if (int(c) >= s.GetCurveCount() || s.GetCurves()[c] == nullptr)
                continue;
            auto* curve = static_cast<KeyframeCurveVec3*>(const_cast<void*>(s.GetCurves()[c]));
            const float w = std::min(std::max(s.GetWeight(), 0.0f), 1.0f);
            // With a first key at x = 2, a present value of x = 5 and weight 0.5, the target moves
            // by 1.5. At the time of the first key the state adds nothing.
            current += w * (curve->EvaluateClamp(s.GetWrappedTime()) - curve->GetKey(0).value);
            contributed = true;
        }
        if (!contributed)
            continue;
        *static_cast<Vector3f*>(bound.targetPtr) = current;
        if (type == kBindTransformScale)
            static_cast<Transform*>(bound.targetObject)->RecalculateTransformType();
    }
}

// The order matters: validation may request a rebuild, a rebuild or sort resets the active states,
// and the additive pass needs the normal result in place. The result of ValidateBoundCurves can be
// ignored because a failure sets the rebuild flag tested next.
void Animation::SampleInternal()
{
    PROFILER_AUTO(gAnimationSample, this);
    ValidateBoundCurves();
    if ((m_DirtyMask & kDirtyRebuild) != 0)
        RebuildInternalState();
    if ((m_DirtyMask & kDirtySort) != 0)
        SortAnimationStates();
    if (m_BoundCurves.empty())
        return;
    // False means too many states for the cache. True with no active states leaves nothing to
    // blend, yet additive states still run afterwards.
    if (!RebuildActiveStates())
        BlendGeneral();
    else if (m_ActiveAnimationStatesSize > 0)
        BlendCached();
    BlendAdditive();
    // Blending wrote through raw pointers without telling the Transforms, so each affected one is
    // notified here, once, after its final value is in place. Bit 0x10 is added when
    // m_AnimatePhysics is set.
    const int mask = m_AffectedTransformChannels | (m_AnimatePhysics ? 0x10 : 0);
    for (Transform* transform : m_AffectedTransforms)
        transform->SendTransformChanged(mask);
}
