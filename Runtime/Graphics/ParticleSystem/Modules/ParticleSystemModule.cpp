/*
 * Holds the shared decisions that modules make once before looping over particles.
 * GetCurveEvalMode picks the evaluation form for a group of curves, and the two space selectors
 * pick the matrices between module and simulation space. ProceduralCurveBounds turns integrated
 * curve ranges into a box, and NextGlobalRandomSeed hands out successive seeds from a process-wide
 * counter.
 */
#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/MinMaxBounds.h"

namespace
{
UInt32 s_GlobalRandomSeed = 0x1337;

Matrix4x4f InverseOfParticleSpace(const Matrix4x4f& m)
{
    Matrix4x4f inverse;
    InvertAffineMatrix4x4(m.m_Data, inverse.m_Data);
    return inverse;
}
}

UInt32 NextGlobalRandomSeed()
{
    // A plain increment without locking, so calls must not overlap between threads.
    return ++s_GlobalRandomSeed;
}

ParticleSystemCurveEvalMode GetCurveEvalMode(const MinMaxCurve* const* curves, int count)
{
    bool allScalar = true, allOptimized = true, allTwoCurves = true;
    for (int i = 0; i < count; ++i)
    {
        const int state = curves[i]->minMaxState;
        allScalar = allScalar && state == kMMCScalar;
        allOptimized = allOptimized && curves[i]->isOptimized;
        allTwoCurves = allTwoCurves && (state == kMMCTwoCurves || state == kMMCTwoConstants);
    }
    // Tested first, so constant curves take the cheapest form whatever their isOptimized flags
    // say. A count of 0 also ends here.
    if (allScalar)
        return kEMScalar;
    // One curve that is not optimized sends the whole group to the slow form, because the
    // remaining forms read polyCurves directly.
    if (!allOptimized)
        return kEMSlow;
    return allTwoCurves ? kEMOptimizedMinMax : kEMOptimized;
}

bool SelectModuleSpace(Matrix4x4f& out, bool simulateInWorld, bool moduleInWorldSpace, const Matrix4x4f& localToWorld)
{
    if (simulateInWorld == moduleInWorldSpace)
    {
        // The matrix is valid even when the result is false; the return value just lets callers
        // skip a multiplication that would change nothing.
        out.SetIdentity();
        return false;
    }
    out = simulateInWorld ? localToWorld : InverseOfParticleSpace(localToWorld);
    return true;
}

bool SelectModuleSpaceMatrices(Matrix4x4f& first, Matrix4x4f& second, bool simulateInWorld, bool moduleInWorldSpace,
                               const Matrix4x4f& localToWorld)
{
    if (simulateInWorld == moduleInWorldSpace)
    {
        first.SetIdentity();
        second.SetIdentity();
        return false;
    }
    // Both directions are needed in either case, so the inverse is computed once and the flag only
    // decides which comes first.
    const Matrix4x4f inverse = InverseOfParticleSpace(localToWorld);
    first = simulateInWorld ? localToWorld : inverse;
    second = simulateInWorld ? inverse : localToWorld;
    return true;
}

void ProceduralCurveBounds(const MinMaxCurve* const* curves, bool twice, bool inWorldSpace, MinMaxBounds& box,
                           const Matrix4x4f& localToWorld, float scale)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        const Vector2f range = twice ? curves[axis]->FindMinMaxDoubleIntegrated() : curves[axis]->FindMinMaxIntegrated();
        // A range of -1 to 2 with scale 4 becomes -4 to 8. The scale must not be negative, or
        // minimum and maximum would trade places.
        box.m_Min[axis] = range.x * scale;
        box.m_Max[axis] = range.y * scale;
    }
    if (!inWorldSpace)
        return;
    Matrix4x4f inverse;
    InvertAffineMatrix4x4(localToWorld.GetPtr(), inverse.GetPtr());
    AABB turned;
    // A turned box is no longer aligned to the axes, so the result is the aligned box around its
    // corners, which can be larger than the original.
    TransformAABBByCorners(AABB(box), inverse, turned);
    box.m_Min = turned.GetCenter() - turned.GetExtent();
    box.m_Max = turned.GetCenter() + turned.GetExtent();
}
