#include "Platform/PhysX/KitSweep.h"
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <algorithm>
#include <cmath>
#include <optional>
#include "Platform/PhysX/KitContext.h"
#include "Platform/PhysX/NxActor.h"

namespace
{
btVector3 ToBullet(const NxVec3& v) { return btVector3(v.x, v.y, v.z); }
NxVec3 ToKit(const btVector3& v) { return NxVec3(NxReal(v.x()), NxReal(v.y()), NxReal(v.z())); }

// A volume as a Bullet convex shape with an exact surface: boxes carry no rounding margin;
// spheres and capsules are a point or segment with their radius as margin.
class ConvexVolume
{
public:
    explicit ConvexVolume(const KitSweptVolume& volume)
    {
        if (volume.type == NX_SHAPE_BOX)
        {
            m_Box.emplace(ToBullet(volume.dimensions));
            m_Box->setMargin(0.0f);
            m_Shape = &*m_Box;
        }
        else if (volume.type == NX_SHAPE_SPHERE)
        {
            m_Sphere.emplace(volume.dimensions.x);
            m_Shape = &*m_Sphere;
        }
        else
        {
            m_Capsule.emplace(volume.dimensions.x, volume.dimensions.y);
            m_Shape = &*m_Capsule;
        }
        m_Transform.setRotation(btQuaternion(volume.pose.q.x, volume.pose.q.y, volume.pose.q.z, volume.pose.q.w));
        m_Transform.setOrigin(ToBullet(volume.pose.t));
    }
    const btConvexShape* Shape() const { return m_Shape; }
    btTransform& Transform() { return m_Transform; }

private:
    std::optional<btBoxShape> m_Box;
    std::optional<btSphereShape> m_Sphere;
    std::optional<btCapsuleShape> m_Capsule;
    const btConvexShape* m_Shape = nullptr;
    btTransform m_Transform;
};

// Signed distance (negative: overlap), the nearest point on b and b's normal towards a.
bool Separation(const ConvexVolume& a, const btTransform& ta, const ConvexVolume& b, const btTransform& tb,
                btPointCollector& out)
{
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver penetration;
    btGjkPairDetector detector(a.Shape(), b.Shape(), &simplex, &penetration);
    btGjkPairDetector::ClosestPointInput input;
    input.m_transformA = ta;
    input.m_transformB = tb;
    detector.getClosestPoints(input, out, nullptr);
    return out.m_hasResult;
}
}

KitSweptVolume KitVolumeOfShape(const NxShape& shape)
{
    return KitSweptVolume{shape.getType(), shape.getActor().m_Pose * shape.LocalPoseInternal(), shape.m_Dimensions};
}

bool KitVolumeOfCapsule(const NxCapsule& capsule, KitSweptVolume& out)
{
    if (!capsule.p0.isFinite() || !capsule.p1.isFinite() || !KitFinitePositive(capsule.radius))
        return false;
    const NxVec3 axis = capsule.p1 - capsule.p0;
    const NxReal length = axis.magnitude();
    if (!std::isfinite(length))
        return false;
    // The rotation that takes the local y axis onto the segment (half-way quaternion).
    NxQuat q;
    if (length > 0.0f)
    {
        const NxVec3 d = axis * (1.0f / length);
        if (d.y < -0.999999f)
            q = NxQuat(1.0f, 0.0f, 0.0f, 0.0f);
        else
        {
            const NxVec3 c = NxVec3(0, 1, 0).cross(d);
            const NxReal w = 1.0f + d.y;
            const NxReal n = std::sqrt(c.magnitudeSquared() + w * w);
            q = NxQuat(c.x / n, c.y / n, c.z / n, w / n);
        }
    }
    out.type = NX_SHAPE_CAPSULE;
    out.pose = NxMat34(q, (capsule.p0 + capsule.p1) * 0.5f);
    out.dimensions = NxVec3(capsule.radius, length, 0.0f);
    return true;
}

NxBounds3 KitVolumeBounds(const KitSweptVolume& volume)
{
    const NxMat34& pose = volume.pose;
    const NxVec3& d = volume.dimensions;
    NxVec3 extent;
    if (volume.type == NX_SHAPE_BOX)
    {
        // Extent of a rotated box: the absolute rotation matrix times the half extents.
        const NxVec3 ax = pose.q.rotate(NxVec3(1, 0, 0)), ay = pose.q.rotate(NxVec3(0, 1, 0)),
                     az = pose.q.rotate(NxVec3(0, 0, 1));
        for (int i = 0; i < 3; ++i)
            extent[i] = std::fabs(ax[i]) * d.x + std::fabs(ay[i]) * d.y + std::fabs(az[i]) * d.z;
    }
    else if (volume.type == NX_SHAPE_SPHERE)
        extent = NxVec3(d.x, d.x, d.x);
    else
    {
        const NxVec3 axis = pose.q.rotate(NxVec3(0, d.y * 0.5f, 0));
        extent = NxVec3(std::fabs(axis.x) + d.x, std::fabs(axis.y) + d.x, std::fabs(axis.z) + d.x);
    }
    return NxBounds3{pose.t - extent, pose.t + extent};
}

bool KitVolumeSeparation(const KitSweptVolume& a, const KitSweptVolume& b, NxReal& distance, KitSweepContact& out)
{
    ConvexVolume va(a), vb(b);
    btPointCollector c;
    if (!Separation(va, va.Transform(), vb, vb.Transform(), c))
        return false;
    distance = NxReal(c.m_distance);
    out.t = 0.0f;
    out.point = ToKit(c.m_pointInWorld);
    out.normal = ToKit(c.m_normalOnBInWorld);
    return out.normal.isFinite() && std::isfinite(distance);
}

// Conservative advancement: under a translation the distance of two convex volumes is a convex
// function of t, so a Newton step from a separated position never passes the first touch.
bool KitSweepVolume(const KitSweptVolume& moving, const NxVec3& motion, const KitSweptVolume& target,
                    KitSweepContact& out)
{
    ConvexVolume a(moving), b(target);
    const btVector3 start = a.Transform().getOrigin();
    const btVector3 step = ToBullet(motion);
    // Touching within float resolution of the coordinates involved where the volumes are: the
    // length of the whole motion does not widen it (a sweep of a million units still meets a
    // face a unit away at its distance).
    const NxReal targetScale = std::max({1.0f, std::fabs(target.pose.t.x), std::fabs(target.pose.t.y),
                                         std::fabs(target.pose.t.z)});
    const int kMaxSteps = 64;
    NxReal t = 0.0f;
    for (int i = 0; i < kMaxSteps; ++i)
    {
        const btVector3 at = start + step * t;
        a.Transform().setOrigin(at);
        const NxReal touch = 1e-5f * std::max({targetScale, NxReal(std::fabs(at.x())), NxReal(std::fabs(at.y())),
                                               NxReal(std::fabs(at.z()))});
        btPointCollector c;
        if (!Separation(a, a.Transform(), b, b.Transform(), c))
            return false;
        const NxReal distance = NxReal(c.m_distance);
        const NxReal closing = -NxReal(c.m_normalOnBInWorld.dot(step));
        if (i == 0 && distance < 0.0f)
        {
            const NxReal length = motion.magnitude();
            out.t = 0.0f;
            out.point = ToKit(c.m_pointInWorld);
            out.normal = length > 0.0f ? motion * (-1.0f / length) : ToKit(c.m_normalOnBInWorld);
            return true;
        }
        if (distance <= touch)
        {
            if (closing <= 0.0f)
                return false;  // touching at the start and moving apart
            out.t = t;
            out.point = ToKit(c.m_pointInWorld);
            out.normal = ToKit(c.m_normalOnBInWorld);
            return true;
        }
        if (closing <= 0.0f)
            return false;
        t += distance / closing;
        if (t > 1.0f)
            return false;
    }
    return false;  // still apart after the last step: a grazing motion that never closes
}
