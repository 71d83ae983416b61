#include "Platform/PhysX/KitSweep.h"
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include "Platform/PhysX/KitContext.h"
#include "Platform/PhysX/KitTriangleTree.h"
#include "Platform/PhysX/NxActor.h"
#include "Platform/PhysX/NxHeightField.h"

namespace
{
btVector3 ToBullet(const NxVec3& v) { return btVector3(v.x, v.y, v.z); }
NxVec3 ToKit(const btVector3& v) { return NxVec3(NxReal(v.x()), NxReal(v.y()), NxReal(v.z())); }

// A volume as a Bullet convex shape with an exact surface: boxes, triangles and hulls carry no
// rounding margin; spheres and capsules are a point or segment with their radius as margin.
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
        else if (volume.type == NX_SHAPE_MESH)
        {
            m_Triangle.emplace(ToBullet(volume.points[0]), ToBullet(volume.points[1]), ToBullet(volume.points[2]));
            m_Triangle->setMargin(0.0f);
            m_Shape = &*m_Triangle;
        }
        else if (volume.type == NX_SHAPE_CONVEX)
        {
            m_Hull.emplace(&volume.points[0].x, int(volume.pointCount), int(sizeof(NxVec3)));
            m_Hull->setMargin(0.0f);
            m_Shape = &*m_Hull;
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
    std::optional<btTriangleShape> m_Triangle;
    std::optional<btConvexHullShape> m_Hull;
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

void KitMovingVolumesOfShapes(const KitVector<NxShape*>& shapes, KitVector<KitSweptVolume>& volumes, KitVector<NxShape*>& owners,
                              KitVector<NxVec3>& corners)
{
    // The corners first, so that the volumes can point into them.
    corners.clear();
    for (const NxShape* shape : shapes)
        if (shape->getType() == NX_SHAPE_MESH && shape->m_Geometry.triangles != nullptr)
            corners.reserve(corners.size() + shape->m_Geometry.triangles->size());
    KitVector<std::pair<NxShape*, size_t>> faces;  // the shape and its first corner
    for (NxShape* shape : shapes)
    {
        const NxShapeType type = shape->getType();
        const KitMeshGeometry& g = shape->m_Geometry;
        if (type == NX_SHAPE_HEIGHTFIELD || type == NX_SHAPE_PLANE)
            continue;
        if (!shape->IsMesh())
        {
            volumes.push_back(KitVolumeOfShape(*shape));
            owners.push_back(shape);
            continue;
        }
        if (g.points == nullptr || g.points->empty())
            continue;
        const NxMat34 pose = shape->getActor().m_Pose * shape->LocalPoseInternal();
        if (type == NX_SHAPE_CONVEX)
        {
            volumes.push_back(KitSweptVolume{NX_SHAPE_CONVEX, pose, NxVec3(), g.points->data(), NxU32(g.points->size())});
            owners.push_back(shape);
            continue;
        }
        if (g.triangles == nullptr)
            continue;
        const KitVector<NxVec3>& points = *g.points;
        const KitVector<NxU32>& triangles = *g.triangles;
        for (size_t f = 0; f + 2 < triangles.size(); f += 3)
        {
            if (triangles[f] >= points.size() || triangles[f + 1] >= points.size() || triangles[f + 2] >= points.size())
                continue;
            const NxVec3 &a = points[triangles[f]], &b = points[triangles[f + 1]], &c = points[triangles[f + 2]];
            const NxVec3 e1 = b - a, e2 = c - a;
            if (!a.isFinite() || !b.isFinite() || !c.isFinite() ||
                !(e1.cross(e2).magnitudeSquared() > 1e-12f * e1.magnitudeSquared() * e2.magnitudeSquared()))
                continue;
            faces.push_back({shape, corners.size()});
            corners.push_back(a);
            corners.push_back(b);
            corners.push_back(c);
        }
    }
    for (const auto& face : faces)
    {
        const NxMat34 pose = face.first->getActor().m_Pose * face.first->LocalPoseInternal();
        volumes.push_back(KitSweptVolume{NX_SHAPE_MESH, pose, NxVec3(), corners.data() + face.second, 3});
        owners.push_back(face.first);
    }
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
    if (volume.type == NX_SHAPE_MESH || volume.type == NX_SHAPE_CONVEX)
    {
        NxBounds3 bounds{pose.t, pose.t};
        for (NxU32 i = 0; i < volume.pointCount; ++i)
        {
            const NxVec3 w = pose.transform(volume.points[i]);
            for (int k = 0; k < 3; ++k)
            {
                bounds.min[k] = std::min(i == 0 ? w[k] : bounds.min[k], w[k]);
                bounds.max[k] = std::max(i == 0 ? w[k] : bounds.max[k], w[k]);
            }
        }
        return bounds;
    }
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
            // At the touch the direction from a moving volume of points (a triangle or a hull)
            // may be the volume's own face normal; a centimetre before the touch (or twice the
            // touching distance) the separating direction is the target's normal there.
            const NxReal back = t - std::max(2.0f * touch, 0.01f) / closing;
            if ((moving.type == NX_SHAPE_MESH || moving.type == NX_SHAPE_CONVEX) && back > 0.0f)
            {
                a.Transform().setOrigin(start + step * back);
                btPointCollector before;
                if (Separation(a, a.Transform(), b, b.Transform(), before) && before.m_distance > 0.0f)
                    out.normal = ToKit(before.m_normalOnBInWorld);
            }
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

namespace
{
// The shape's world box made local to the shape (the box around the eight turned corners),
// widened by the rounding of its coordinates so that no touching part is passed over.
NxBounds3 LocalRegion(const NxMat34& pose, const NxBounds3& world)
{
    NxBounds3 local;
    for (int corner = 0; corner < 8; ++corner)
    {
        const NxVec3 w((corner & 1) ? world.max.x : world.min.x, (corner & 2) ? world.max.y : world.min.y,
                       (corner & 4) ? world.max.z : world.min.z);
        const NxVec3 p = pose.inverseTransform(w);
        for (int k = 0; k < 3; ++k)
        {
            local.min[k] = corner == 0 ? p[k] : std::min(local.min[k], p[k]);
            local.max[k] = corner == 0 ? p[k] : std::max(local.max[k], p[k]);
        }
    }
    for (int k = 0; k < 3; ++k)
    {
        const NxReal pad = 1e-4f * std::max({1.0f, std::fabs(local.min[k]), std::fabs(local.max[k])});
        local.min[k] -= pad;
        local.max[k] += pad;
    }
    return local;
}

// Calls visit(volume, face) for each convex part of a mesh, convex-mesh or height-field
// shape that may lie in the local region: the hull whole, or each triangle with a surface
// whose bounds meet the region (through the mesh's tree, or the field's cells under it).
template<class Visit>
void ForEachMeshPart(const NxShape& target, const NxMat34& pose, const NxBounds3& region, Visit&& visit)
{
    const KitMeshGeometry& g = target.m_Geometry;
    if (g.points == nullptr || g.triangles == nullptr)
        return;
    if (target.getType() == NX_SHAPE_CONVEX)
    {
        if (g.points->empty())
            return;
        KitSweptVolume hull{NX_SHAPE_CONVEX, pose, NxVec3(), g.points->data(), NxU32(g.points->size())};
        visit(hull, 0u);
        return;
    }
    const KitVector<NxVec3>& points = *g.points;
    const KitVector<NxU32>& triangles = *g.triangles;
    auto triangle = [&](NxU32 face) {
        if (size_t(face) * 3 + 2 >= triangles.size())
            return;
        const NxVec3 corners[3] = {points[triangles[size_t(face) * 3]], points[triangles[size_t(face) * 3 + 1]],
                                   points[triangles[size_t(face) * 3 + 2]]};
        if (!corners[0].isFinite() || !corners[1].isFinite() || !corners[2].isFinite())
            return;
        for (int k = 0; k < 3; ++k)
            if (std::max({corners[0][k], corners[1][k], corners[2][k]}) < region.min[k] ||
                std::min({corners[0][k], corners[1][k], corners[2][k]}) > region.max[k])
                return;
        // No surface: the sine of the corner angle below 1e-6 (collinear or coincident corners).
        const NxVec3 e1 = corners[1] - corners[0], e2 = corners[2] - corners[0];
        if (!(e1.cross(e2).magnitudeSquared() > 1e-12f * e1.magnitudeSquared() * e2.magnitudeSquared()))
            return;
        KitSweptVolume part{NX_SHAPE_MESH, pose, NxVec3(), corners, 3};
        visit(part, face);
    };
    if (target.getType() == NX_SHAPE_HEIGHTFIELD)
    {
        const NxHeightFieldShape& field = static_cast<const NxHeightFieldShape&>(target);
        NxU32 r0, r1, c0, c1;
        if (field.CellsUnder(region.min.x, region.min.z, region.max.x, region.max.z, r0, r1, c0, c1))
            for (NxU32 r = r0; r < r1; ++r)
                for (NxU32 c = c0; c < c1; ++c)
                {
                    const NxU32 first = 2 * (r * (field.Columns() - 1) + c);
                    triangle(first);
                    triangle(first + 1);
                }
    }
    else if (g.tree != nullptr)
        g.tree->Query(region, triangle);
    else
        for (NxU32 face = 0; face < NxU32(triangles.size() / 3); ++face)
            triangle(face);
}

// A triangle's sweep normal: its face normal, turned to the side the volume came from, when
// the touch lies on the face; the direction from the touched edge or corner otherwise.
void UseFaceNormal(const KitSweptVolume& triangle, KitSweepContact& contact)
{
    const NxVec3 e1 = triangle.points[1] - triangle.points[0], e2 = triangle.points[2] - triangle.points[0];
    NxVec3 n = triangle.pose.q.rotate(e1.cross(e2));
    const NxReal length = n.magnitude();
    if (!(length > 0.0f))
        return;
    n = n * (1.0f / length);
    const NxReal along = n.dot(contact.normal);
    if (std::fabs(along) > 0.999f)
        contact.normal = along > 0.0f ? n : -n;
}

// The part's contact for the controller's rule: an overlapped part stops only a motion further in.
bool SweepPart(const KitSweptVolume& moving, const NxVec3& motion, const KitSweptVolume& part, bool passLeavingOverlaps,
               KitSweepContact& out)
{
    if (passLeavingOverlaps)
    {
        NxReal distance;
        if (KitVolumeSeparation(moving, part, distance, out) && distance < 0.0f)
            return motion.dot(out.normal) < 0.0f;
    }
    return KitSweepVolume(moving, motion, part, out);
}

bool IsSweepTarget(const NxShape& target)
{
    const NxShapeType type = target.getType();
    return type != NX_SHAPE_WHEEL && type != NX_SHAPE_PLANE;
}
}

bool KitSweepShape(const KitSweptVolume& moving, const NxVec3& motion, const NxShape& target, bool passLeavingOverlaps,
                   KitSweepContact& out)
{
    if (!IsSweepTarget(target))
        return false;
    if (!target.IsMesh())
    {
        out.face = 0;
        return SweepPart(moving, motion, KitVolumeOfShape(target), passLeavingOverlaps, out);
    }
    const NxMat34 pose = target.getActor().m_Pose * target.LocalPoseInternal();
    NxBounds3 swept = KitVolumeBounds(moving);
    for (int k = 0; k < 3; ++k)
    {
        swept.min[k] += std::min(0.0f, motion[k]);
        swept.max[k] += std::max(0.0f, motion[k]);
    }
    bool met = false;
    ForEachMeshPart(target, pose, LocalRegion(pose, swept), [&](const KitSweptVolume& part, NxU32 face) {
        KitSweepContact contact;
        // Equal fractions keep the lower face, whatever order the tree gives the parts in.
        if (!SweepPart(moving, motion, part, passLeavingOverlaps, contact) ||
            (met && (contact.t > out.t || (contact.t == out.t && face > out.face))))
            return;
        if (part.type == NX_SHAPE_MESH && contact.t > 0.0f)
            UseFaceNormal(part, contact);
        contact.face = face;
        out = contact;
        met = true;
    });
    return met;
}

bool KitShapeSeparation(const KitSweptVolume& volume, const NxShape& target, NxReal& distance, KitSweepContact& out)
{
    if (!IsSweepTarget(target))
        return false;
    if (!target.IsMesh())
    {
        out.face = 0;
        return KitVolumeSeparation(volume, KitVolumeOfShape(target), distance, out);
    }
    const NxMat34 pose = target.getActor().m_Pose * target.LocalPoseInternal();
    bool found = false;
    ForEachMeshPart(target, pose, LocalRegion(pose, KitVolumeBounds(volume)), [&](const KitSweptVolume& part, NxU32 face) {
        NxReal d;
        KitSweepContact contact;
        if (!KitVolumeSeparation(volume, part, d, contact) || (found && d >= distance))
            return;
        if (part.type == NX_SHAPE_MESH && d > 0.0f)
            UseFaceNormal(part, contact);
        contact.face = face;
        distance = d;
        out = contact;
        found = true;
    });
    return found;
}
