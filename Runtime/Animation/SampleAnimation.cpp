// Sampling a clip once onto a game object: the wrapped time, then each rotation, position,
// scale and float curve bound and written by its target kind.
#include "Runtime/Animation/SampleAnimation.h"
#include <algorithm>
#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Filters/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// Has the shared binder look up one curve's target, starting from root. The callers use bound only
// when this returns true and skip the curve otherwise.
bool SampleAnimationBind(Transform& root, const EngineString& path, int classID, const char* attribute, Object* script,
                         BoundCurve& bound)
{
    CurveBindingKey key;
    key.path = path.c_str();
    key.classID = classID;
    key.attribute = attribute;
    key.script = script;
    return AnimationBinder::Get().BindCurve(key, root, bound);
}

// Positions and scales share this code because both targets are written as a Vector3f.
template<class Records>
void SampleAnimationVector3Curves(Transform& root, Records& records, const char* attribute, float t)
{
    for (auto& record : records)
    {
        // The key count is tested first, so a curve with fewer than two keys costs no binding and
        // writes nothing, even if it has one key.
        BoundCurve bound;
        if (record.curve.GetKeyCount() < 2 || !SampleAnimationBind(root, record.path, ClassID(Transform), attribute, nullptr, bound))
            continue;
        *static_cast<Vector3f*>(bound.targetPtr) = record.curve.EvaluateClamp(t);
        // The value went straight into the object's memory, so the object is told afterwards
        // through AwakeFromLoad.
        bound.targetObject->AwakeFromLoad(kDefaultAwakeFromLoad);
    }
}

void SampleAnimationMaterial(const BoundCurve& bound, float value)
{
    Renderer* renderer = static_cast<Renderer*>(bound.targetObject);
    // For a material binding targetPtr holds the material's index, not an address, and must not be
    // dereferenced.
    const int materialIndex = int(reinterpret_cast<intptr_t>(bound.targetPtr));
    if (renderer == nullptr || materialIndex < 0 || materialIndex >= renderer->GetMaterialCount())
        return;
    if (Material* material = renderer->GetInstantiatedMaterial(materialIndex, false))
        SetAnimatedMaterialValue(*material, bound.targetType, value);
}
}  // namespace

float SampleAnimationWrapTime(float time, float start, float stop, int wrapMode)
{
    // The stop time is excluded, so with mode 2 a time exactly at stop wraps back to start.
    if (start <= time && time < stop)
        return time;
    const float nearer = time >= stop ? stop : start;
    // With a range of 1 to 3 and time 3.5, modes 1 and 8 give 3, mode 2 gives 1.5, mode 4 gives 1
    // + PingPong(2.5, 2) = 2.5, and other modes keep 3.5.
    switch (wrapMode)
    {
    case 1:
    case 8: return nearer;
    case 2: return Repeat(time, start, stop);
    case 4: return start + PingPong(time - start, stop - start);
    default: return time;
    }
}

void SampleAnimation(Vorna::GameObject& go, AnimationClip& clip, float time, int wrapMode)
{
    profiler_begin(&gGameObjectSampleAnimation, &go);
    const std::pair<float, float> range = clip.GetRange();
    // Wrapped once by the clip's range, so every curve is sampled at the same time whatever its
    // own length.
    const float t = SampleAnimationWrapTime(time, range.first, range.second, wrapMode);
    Transform* root = go.QueryComponentExactType<Transform>();
    if (root == nullptr)
    {
        // The early return has to close the profiler sample itself to keep begin and end paired.
        profiler_end();
        return;
    }
    // Interpolating components loses unit length: halfway between (0, 0, 0, 1) and (0, 0, 1, 0)
    // with flat slopes is (0, 0, 0.5, 0.5), of length 0.707. Hence the result is normalised before
    // it is stored.
    for (QuaternionCurve& record : clip.GetRotationCurves())
    {
        BoundCurve bound;
        if (record.curve.GetKeyCount() < 2 ||
            !SampleAnimationBind(*root, record.path, ClassID(Transform), "m_LocalRotation", nullptr, bound))
            continue;
        *static_cast<Quaternionf*>(bound.targetPtr) = NormalizeSafe(record.curve.EvaluateClamp(t));
        bound.targetObject->AwakeFromLoad(kDefaultAwakeFromLoad);
    }
    SampleAnimationVector3Curves(*root, clip.GetPositionCurves(), "m_LocalPosition", t);
    SampleAnimationVector3Curves(*root, clip.GetScaleCurves(), "m_LocalScale", t);
    for (FloatCurve& record : clip.GetFloatCurves())
    {
        if (record.curve.GetKeyCount() < 2)
            continue;
        Object* script = static_cast<MonoScript*>(record.script);
        BoundCurve bound;
        if (!SampleAnimationBind(*root, record.path, record.classID, record.attribute.c_str(), script, bound))
            continue;
        const float value = record.curve.EvaluateClamp(t);
        // The kind decides what targetPtr means: a float, a bool or, in the default case, a
        // material index.
        switch (bound.GetKind())
        {
        case kBindFloat:
            *static_cast<float*>(bound.targetPtr) = value;
            bound.targetObject->AwakeFromLoad(kDefaultAwakeFromLoad);
            break;
        // Values within 0.001 of zero count as false: 0.0005 gives false, −0.5 gives true.
        case kBindFloatToBool:
            *static_cast<bool*>(bound.targetPtr) = value > 0.001f || value < -0.001f;
            bound.targetObject->AwakeFromLoad(kDefaultAwakeFromLoad);
            break;
        // The shape index sits above the low four bits of targetType: 37 >> 4 is shape 2.
        case kBindBlendShape:
            static_cast<SkinnedMeshRenderer*>(bound.targetObject)->SetBlendShapeWeight(bound.targetType >> 4, value);
            break;
        // Every kind without a case lands here, so a kind with another meaning of targetPtr needs
        // its own case.
        default: SampleAnimationMaterial(bound, value); break;
        }
    }
    profiler_end();
}
