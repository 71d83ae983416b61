/*
 * Normalises, orthogonalises, moves and turns vectors, with a fallback wherever a length or cross
 * product gets too small to divide by. The turning functions treat direction and length
 * separately: they rotate a unit vector with an axis-angle matrix, then scale it. When the
 * directions almost agree they drop to straight-line movement, and when they are opposed they take
 * a perpendicular axis from OrthoNormalVectorFast.
 */
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Matrix3x3.h"

// 1 - epsilon formed in double precision from the float epsilon.
static const double kAlmostParallel = 1.0 - (double)0.00001f;

Vector3f NormalizeRobust(const Vector3f& v, float& inverseLength)
{
    float a[3];
    for (int i = 0; i < 3; ++i)
        a[i] = Abs(v[i]) < Vector3f::epsilon ? 0.0f : v[i];
    float ax = Abs(a[0]), ay = Abs(a[1]), az = Abs(a[2]);
    int major;
    if (ax < ay)
        major = ay >= az ? 1 : 2;
    else
        major = ax >= az ? 0 : 2;
    float largest = Abs(a[major]);
    // The negated test also catches a NaN in largest.
    if (!(largest > 0.0f))
    {
        inverseLength = 0.0f;
        return Vector3f(0.0f, 1.0f, 0.0f);
    }
    int i1 = (major + 1) % 3, i2 = (major + 2) % 3;
    // Dividing by the largest component keeps both ratios within -1 to 1, so their squares can't
    // overflow. For (3, 0, 4), largest is 4, u = 0.75 and p = 0.8. The result is (0.6, 0, 0.8)
    // with inverseLength 0.2.
    float u = a[i1] / largest;
    float w = a[i2] / largest;
    float p = 1.0f / Sqrt(u * u + w * w + 1.0f);
    Vector3f result;
    result[i1] = p * u;
    result[i2] = p * w;
    result[major] = a[major] < 0.0f ? -p : p;
    inverseLength = p / largest;
    return result;
}

Vector3f OrthoNormalVectorFast(const Vector3f& n)
{
    const float kSqrtHalf = 0.70710677f;
    // Picks the coordinate plane in which a unit n has at least about half its squared length, so
    // the square root stays well away from 0.
    if (Abs(n.z) > kSqrtHalf)
    {
        float k = 1.0f / Sqrt(n.y * n.y + n.z * n.z);
        return Vector3f(0.0f, -n.z * k, n.y * k);
    }
    float k = 1.0f / Sqrt(n.x * n.x + n.y * n.y);
    return Vector3f(-n.y * k, n.x * k, 0.0f);
}

// u keeps its direction and v gives up its part along u. The order matters: the projection is
// correct only once u has unit length. If v was parallel to u, almost nothing remains and a
// perpendicular replaces it.
static void OrthoNormalizePair(Vector3f* u, Vector3f* v)
{
    float uLength = Magnitude(*u);
    if (uLength > Vector3f::epsilon)
        *u /= uLength;
    else
        *u = Vector3f(1.0f, 0.0f, 0.0f);
    *v -= *u * Dot(*u, *v);
    float vLength = Magnitude(*v);
    if (vLength > Vector3f::epsilon)
        *v /= vLength;
    else
        *v = OrthoNormalVectorFast(*u);
}

void OrthoNormalize(Vector3f* inU, Vector3f* inV)
{
    OrthoNormalizePair(inU, inV);
}

void OrthoNormalize(Vector3f* inU, Vector3f* inV, Vector3f* inW)
{
    // u and v must be unit and perpendicular first, since both projections of w are subtracted in
    // one step.
    OrthoNormalizePair(inU, inV);
    *inW -= *inU * Dot(*inU, *inW) + *inV * Dot(*inV, *inW);
    float wLength = Magnitude(*inW);
    // A w lying in the plane of u and v leaves no remainder; the cross product of that pair is
    // already a unit vector.
    if (wLength > Vector3f::epsilon)
        *inW /= wLength;
    else
        *inW = Cross(*inU, *inV);
}

Vector3f MoveTowards(const Vector3f& current, const Vector3f& target, float maxDistance)
{
    Vector3f delta = target - current;
    float sqrDistance = SqrMagnitude(delta);
    // Comparing squares avoids a square root on arrival and returns target exactly, without
    // rounding drift.
    if (maxDistance * maxDistance >= sqrDistance)
        return target;
    float distance = Sqrt(sqrDistance);
    if (distance > Vector3f::epsilon)
        return current + delta / distance * maxDistance;
    return current;
}

Vector3f RotateTowards(const Vector3f& current, const Vector3f& target, float maxRadiansDelta, float maxMagnitudeDelta)
{
    float currentLength = Magnitude(current);
    float targetLength = Magnitude(target);
    if (!(currentLength > Vector3f::epsilon && targetLength > Vector3f::epsilon))
        return MoveTowards(current, target, maxMagnitudeDelta);

    Vector3f a = current / currentLength;
    Vector3f b = target / targetLength;
    float c = Dot(a, b);
    // Nearly parallel vectors have a cross product close to zero, which gives no usable axis.
    if (c > kAlmostParallel)
        return MoveTowards(current, target, maxMagnitudeDelta);

    Vector3f axis;
    float angle;
    if (c < -kAlmostParallel)
    {
        // Opposite directions define no single plane of rotation, so a perpendicular axis is
        // chosen.
        axis = OrthoNormalVectorFast(a);
        angle = maxRadiansDelta;
    }
    else
    {
        // Capping at the remaining angle stops the turn at target instead of passing it.
        angle = std::min(Acos(c), maxRadiansDelta);
        axis = Normalize(Cross(a, b));
    }
    Matrix3x3f m;
    m.SetAxisAngle(axis, angle);
    return m.MultiplyPoint3(a) * ClampedMove(currentLength, targetLength, maxMagnitudeDelta);
}

Vector3f Slerp(const Vector3f& a, const Vector3f& b, float t)
{
    float aLength = Magnitude(a);
    float bLength = Magnitude(b);
    if (aLength < Vector3f::epsilon || bLength < Vector3f::epsilon)
        return Lerp(a, b, t);

    // Length is blended apart from direction: halfway between lengths 2 and 4 it is 3, whatever
    // the angle.
    float length = aLength * (1.0f - t) + bLength * t;
    float c = Dot(a, b) / (aLength * bLength);
    if (c > kAlmostParallel)
        return Lerp(a, b, t);

    Vector3f axis;
    float angle;
    Vector3f aUnit = a / aLength;
    if (c < -kAlmostParallel)
    {
        axis = OrthoNormalVectorFast(aUnit);
        // Opposite vectors are half a turn apart, so t = 0.5 turns by 90 degrees.
        angle = t * kPI;
    }
    else
    {
        axis = Normalize(Cross(a, b));
        angle = t * Acos(c);
    }
    Matrix3x3f m;
    m.SetAxisAngle(axis, angle);
    return m.MultiplyPoint3(aUnit) * length;
}
