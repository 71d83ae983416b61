// The bodies of the math value types' internal calls: forwards to the core math routines,
// with the axis-angle conversions, the look rotation, the power-of-two functions and the
// noise scaling computed here.
#include "MathBindings.gen.h"
#include <cmath>
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Math/PerlinNoise.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
float Clamp01(float t) { return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t); }

Quaternionf AxisAngleToQuaternion(const Vector3f& axis, float radians)
{
    const float length = Magnitude(axis);
    if (!(length > 0.000001f))
        return Quaternionf::identity();
    const float half = radians * 0.5f;
    const float s = std::sin(half) / length;
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
}

// The smallest power of two not below the value (32-bit unsigned: 0 gives 0, above 2^31 gives 0).
uint32_t NextPower(uint32_t value)
{
    uint32_t v = value - 1u;
    v |= v >> 16;
    v |= v >> 8;
    v |= v >> 4;
    v |= v >> 2;
    v |= v >> 1;
    return v + 1u;
}
}

void Vector3_INTERNAL_CALL_Slerp(const Vector3f& a, const Vector3f& b, float t, Vector3f& value)
{
    value = Slerp(a, b, Clamp01(t));
}

void Vector3_INTERNAL_CALL_Internal_OrthoNormalize2(Vector3f& a, Vector3f& b) { OrthoNormalize(&a, &b); }

void Vector3_INTERNAL_CALL_Internal_OrthoNormalize3(Vector3f& a, Vector3f& b, Vector3f& c) { OrthoNormalize(&a, &b, &c); }

void Vector3_INTERNAL_CALL_RotateTowards(const Vector3f& current, const Vector3f& target, float maxRadiansDelta,
                                         float maxMagnitudeDelta, Vector3f& value)
{
    value = RotateTowards(current, target, maxRadiansDelta, maxMagnitudeDelta);
}

void Quaternion_INTERNAL_CALL_AngleAxis(float angle, const Vector3f& axis, Quaternionf& value)
{
    value = AxisAngleToQuaternion(axis, angle / 360.0f * 2.0f * 3.1415927f);
}

void Quaternion_INTERNAL_CALL_FromToRotation(const Vector3f& fromDirection, const Vector3f& toDirection,
                                             Quaternionf& value)
{
    value = FromToQuaternion(fromDirection, toDirection);
}

void Quaternion_INTERNAL_CALL_LookRotation(const Vector3f& forward, const Vector3f& upwards, Quaternionf& value)
{
    value = Quaternionf::identity();
    if (LookRotationToQuaternion(forward, upwards, &value))
        return;
    value = Quaternionf::identity();
    if (Magnitude(forward) > Vector3f::epsilon)
    {
        value = FromToQuaternion(Vector3f::zAxis, forward);
        return;
    }
    LogString("Look rotation viewing vector is zero");
}

void Quaternion_INTERNAL_CALL_Slerp(const Quaternionf& from, const Quaternionf& to, float t, Quaternionf& value)
{
    value = Slerp(from, to, Clamp01(t));
}

void Quaternion_INTERNAL_CALL_Lerp(const Quaternionf& from, const Quaternionf& to, float t, Quaternionf& value)
{
    value = LerpQuaternion(from, to, Clamp01(t));
}

void Quaternion_INTERNAL_CALL_UnclampedSlerp(const Quaternionf& from, const Quaternionf& to, float t, Quaternionf& value)
{
    value = Slerp(from, to, t);
}

void Quaternion_INTERNAL_CALL_Inverse(const Quaternionf& rotation, Quaternionf& value) { value = Conjugate(rotation); }

void Quaternion_INTERNAL_CALL_Internal_ToEulerRad(const Quaternionf& rotation, Vector3f& value)
{
    value = QuaternionToEuler(NormalizeSafe(rotation));
}

void Quaternion_INTERNAL_CALL_Internal_FromEulerRad(const Vector3f& euler, Quaternionf& value)
{
    value = EulerToQuaternion(euler);
}

void Quaternion_INTERNAL_CALL_Internal_ToAxisAngleRad(const Quaternionf& q, Vector3f& axis, float& angle)
{
    const Quaternionf n = NormalizeSafe(q);
    angle = 2.0f * std::acos(n.w);
    if (std::fabs(angle) < 0.000001f)
        axis = Vector3f::xAxis;
    else
        axis = Vector3f(n.x, n.y, n.z) * (1.0f / std::sqrt(1.0f - n.w * n.w));
}

void Quaternion_INTERNAL_CALL_AxisAngle(const Vector3f& axis, float angle, Quaternionf& value)
{
    value = AxisAngleToQuaternion(axis, angle);
}

// A singular matrix leaves in the copy whatever the inversion wrote; the flag is dropped.
void Matrix4x4_INTERNAL_CALL_Inverse(const Matrix4x4f& m, Matrix4x4f& value)
{
    value = m;
    InvertMatrix4x4Full(m.GetPtr(), value.GetPtr());
}

mono_byte Matrix4x4_INTERNAL_CALL_Invert(const Matrix4x4f& inMatrix, Matrix4x4f& dest)
{
    return InvertMatrix4x4Full(inMatrix.GetPtr(), dest.GetPtr());
}

void Matrix4x4_INTERNAL_CALL_Transpose(const Matrix4x4f& m, Matrix4x4f& value)
{
    value = m;
    value.Transpose();
}

mono_byte Matrix4x4_get_isIdentity(const Matrix4x4f& m) { return m.IsIdentity(0.00001f); }

void Matrix4x4_INTERNAL_CALL_TRS(const Vector3f& pos, const Quaternionf& q, const Vector3f& s, Matrix4x4f& value)
{
    value.SetTRS(pos, q, s);
}

void Matrix4x4_Ortho(float left, float right, float bottom, float top, float zNear, float zFar, Matrix4x4f& value)
{
    value.SetOrtho(left, right, bottom, top, zNear, zFar);
}

void Matrix4x4_Perspective(float fov, float aspect, float zNear, float zFar, Matrix4x4f& value)
{
    value.SetPerspective(fov, aspect, zNear, zFar);
}

mono_byte Bounds_INTERNAL_CALL_Internal_Contains(const AABB& m, const Vector3f& point)
{
    const Vector3f low = m.GetMin();
    const Vector3f high = m.GetMax();
    return low.x <= point.x && point.x <= high.x && low.y <= point.y && point.y <= high.y && low.z <= point.z &&
           point.z <= high.z;
}

float Bounds_INTERNAL_CALL_Internal_SqrDistance(const AABB& m, const Vector3f& point)
{
    return CalculateSqrDistance(point, m);
}

mono_byte Bounds_INTERNAL_CALL_Internal_IntersectRay(const Ray& ray, const AABB& bounds, float& distance)
{
    return IntersectRayAABB(ray, bounds, distance);
}

int32_t Mathf_ClosestPowerOfTwo(int32_t value)
{
    const uint32_t v = uint32_t(value);
    const uint32_t next = NextPower(v);
    const uint32_t half = next / 2u;
    return int32_t(v - half < next - v ? half : next);
}

int32_t Mathf_NextPowerOfTwo(int32_t value) { return int32_t(NextPower(uint32_t(value))); }

mono_byte Mathf_IsPowerOfTwo(int32_t value) { return (uint32_t(value) & (uint32_t(value) - 1u)) == 0u; }

float Mathf_GammaToLinearSpace(float value) { return GammaToLinearSpace(value); }

float Mathf_LinearToGammaSpace(float value) { return LinearToGammaSpace(value); }

float Mathf_PerlinNoise(float x, float y)
{
    return float((double(PerlinNoise2D(x, y)) + double(0.69f)) / double(1.483f));
}
