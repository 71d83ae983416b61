/*
 * Builds an actor's collision shapes from descriptors and answers questions about one shape: world
 * bounds, ray hits, sphere and box overlap, volume and inertia. isValid tests what the
 * constructors rely on, such as a mesh pointer that is not null. A query carries the ray or sphere
 * into the shape's local space, runs a test chosen by the type tag on m_Dimensions or m_Geometry,
 * and for a ray turns the result back to world space. The public queries check that the shape is
 * live; the Internal versions do the work without that check. Setters of size, local pose, group
 * or shape flags store the value first and then call ShapeChanged on the actor.
 */
#include "Platform/PhysX/NxShape.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Platform/PhysX/KitSweep.h"
#include "Platform/PhysX/KitTriangleTree.h"
#include "Platform/PhysX/NxActor.h"
#include "Platform/PhysX/NxHeightField.h"
#include "Platform/PhysX/NxTriangleMesh.h"
#include "Platform/PhysX/NxWheelShape.h"

namespace
{
const NxReal kPi = 3.14159265358979f;

// The casts trust desc.type to name the descriptor's real class, which the descriptor constructors
// set. A plane, or an unknown type, falls to the default and is refused.
bool FiniteSizes(const NxShapeDesc& desc)
{
    switch (desc.type)
    {
    case NX_SHAPE_BOX:
    {
        const NxVec3& d = static_cast<const NxBoxShapeDesc&>(desc).dimensions;
        return KitFinitePositive(d.x) && KitFinitePositive(d.y) && KitFinitePositive(d.z);
    }
    case NX_SHAPE_SPHERE: return KitFinitePositive(static_cast<const NxSphereShapeDesc&>(desc).radius);
    case NX_SHAPE_CAPSULE:
    {
        const NxCapsuleShapeDesc& c = static_cast<const NxCapsuleShapeDesc&>(desc);
        // The height may be zero, which leaves a sphere, but the radius may not: RaycastInternal
        // divides by it to get the normal.
        return KitFinitePositive(c.radius) && KitFiniteNonNegative(c.height);
    }
    case NX_SHAPE_MESH: return static_cast<const NxTriangleMeshShapeDesc&>(desc).meshData != nullptr;
    case NX_SHAPE_CONVEX: return static_cast<const NxConvexShapeDesc&>(desc).meshData != nullptr;
    case NX_SHAPE_WHEEL: return static_cast<const NxWheelShapeDesc&>(desc).isWheelValid();
    case NX_SHAPE_HEIGHTFIELD: return KitHeightFieldShapeDescValid(desc);
    default: return false;
    }
}

// Nothing is range checked here: the triangle must be below TriangleCount, and both arrays must be
// present.
NxVec3 Corner(const KitMeshGeometry& g, NxU32 triangle, int corner)
{
    return (*g.points)[(*g.triangles)[size_t(triangle) * 3 + size_t(corner)]];
}

// A geometry without an index array counts as having no triangles, so loops over it simply do not
// run.
NxU32 TriangleCount(const KitMeshGeometry& g) { return g.triangles ? NxU32(g.triangles->size() / 3) : 0u; }

// The triangle's normal by its winding (reversed when the mesh flips normals); zero when degenerate.
NxVec3 FaceNormal(const KitMeshGeometry& g, NxU32 triangle)
{
    const NxVec3 a = Corner(g, triangle, 0), b = Corner(g, triangle, 1), c = Corner(g, triangle, 2);
    NxVec3 n = (b - a).cross(c - a);
    const NxReal length = n.magnitude();
    // Stops a division by zero for a triangle without area. InsideHull then sees a zero normal,
    // whose dot product is never above 0, so such a face excludes no point.
    if (length <= 0.0f)
        return NxVec3();
    n = n * (1.0f / length);
    return g.flip ? -n : n;
}

// Ray against one triangle from either side: distance and the barycentric weights of corners 1 and 2.
bool RayTriangle(const NxVec3& o, const NxVec3& d, const NxVec3& a, const NxVec3& b, const NxVec3& c, NxReal& t,
                 NxReal& u, NxReal& v)
{
    const NxVec3 e1 = b - a, e2 = c - a;
    const NxVec3 p = d.cross(e2);
    const NxReal det = e1.dot(p);
    // The determinant is near zero when the ray runs parallel to the triangle's plane or the
    // triangle has no area. Collapsed faces, such as the holes of a height field, are therefore
    // never hit by a ray.
    if (std::fabs(det) < 1e-12f)
        return false;
    const NxReal inv = 1.0f / det;
    const NxVec3 s = o - a;
    u = s.dot(p) * inv;
    // u and v are the weights of b and c, and a gets 1 - u - v. The point lies in the triangle
    // only if all three are at least 0. The out parameters may already be written when false is
    // returned, so callers must read them only on true.
    if (u < 0.0f || u > 1.0f)
        return false;
    const NxVec3 q = s.cross(e1);
    v = d.dot(q) * inv;
    if (v < 0.0f || u + v > 1.0f)
        return false;
    // t counts in lengths of d, so it is a distance only for a unit direction. Hits behind the
    // origin are dropped.
    t = e2.dot(q) * inv;
    return t >= 0.0f;
}

// The point of the triangle nearest to p.
NxVec3 ClosestOnTriangle(const NxVec3& p, const NxVec3& a, const NxVec3& b, const NxVec3& c)
{
    // Finds which part of the triangle faces p, trying corners and edges before the interior, and
    // reuses the same dot products throughout. The order matters: the final division is meant only
    // for points that no corner or edge has claimed.
    const NxVec3 ab = b - a, ac = c - a, ap = p - a;
    const NxReal d1 = ab.dot(ap), d2 = ac.dot(ap);
    // Three equal corners make both products 0, so a collapsed triangle ends here and returns a.
    if (d1 <= 0.0f && d2 <= 0.0f)
        return a;
    const NxVec3 bp = p - b;
    const NxReal d3 = ab.dot(bp), d4 = ac.dot(bp);
    if (d3 >= 0.0f && d4 <= d3)
        return b;
    // vc, vb and va are the unscaled weights of c, b and a; one that is not positive puts p beyond
    // the opposite edge. With a (0,0,0), b (1,0,0), c (0,1,0) and p (0.5,-1,0), d1 is 0.5, d3 is
    // -0.5 and vc is -1, so the answer is a + ab * 0.5 = (0.5,0,0).
    const NxReal vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f)
        return a + ab * (d1 / (d1 - d3));
    const NxVec3 cp = p - c;
    const NxReal d5 = ab.dot(cp), d6 = ac.dot(cp);
    if (d6 >= 0.0f && d5 <= d6)
        return c;
    const NxReal vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f)
        return a + ac * (d2 / (d2 - d6));
    const NxReal va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    // The projection of p falls inside the triangle, so the three weights are scaled to add up to
    // 1.
    const NxReal denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

// Inside a convex hull: behind every face plane.
bool InsideHull(const KitMeshGeometry& g, const NxVec3& p)
{
    const NxU32 count = TriangleCount(g);
    // Without faces the loop below would reject nothing and every point would count as inside.
    if (count == 0)
        return false;
    for (NxU32 i = 0; i < count; ++i)
    {
        const NxVec3 n = FaceNormal(g, i);
        // A point exactly on a face plane counts as inside. The test relies on the normals
        // pointing outwards, which FaceNormal takes from the winding and the flip flag.
        if (n.dot(p - Corner(g, i, 0)) > 0.0f)
            return false;
    }
    return true;
}

void LocalMeshBounds(const KitMeshGeometry& g, NxVec3& lo, NxVec3& hi)
{
    // Starts inverted, so the first point sets both ends. With no points the box stays inverted,
    // and callers must check for that before they subtract lo from hi.
    lo = NxVec3(3.4028235e38f, 3.4028235e38f, 3.4028235e38f);
    hi = -lo;
    if (g.points == nullptr)
        return;
    for (const NxVec3& p : *g.points)
        for (int k = 0; k < 3; ++k)
        {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
}

// Ray against a sphere at the origin: the entry distance (0 when the origin is inside).
bool RaySphere(const NxVec3& o, const NxVec3& d, NxReal r, NxReal& t)
{
    // Solves the quadratic with its leading term taken as 1, so d must have unit length. For o
    // (0,0,-5), d (0,0,1) and r 1, b is -5, c is 24 and disc is 1, which gives t = 5 - 1 = 4.
    const NxReal b = o.dot(d);
    const NxReal c = o.dot(o) - r * r;
    if (c <= 0.0f)
    {
        t = 0.0f;
        return true;
    }
    // The origin is outside the sphere by now, so a ray that points away from the centre can't
    // meet it.
    if (b > 0.0f)
        return false;
    const NxReal disc = b * b - c;
    if (disc < 0.0f)
        return false;
    t = -b - std::sqrt(disc);
    return true;
}

// Closest point of the segment (0, -h, 0)..(0, h, 0) to p: its y.
NxReal SegmentY(const NxVec3& p, NxReal halfHeight) { return std::max(-halfHeight, std::min(halfHeight, p.y)); }
}

// Gives other files access to the helper, which has internal linkage here.
NxVec3 KitClosestOnTriangle(const NxVec3& p, const NxVec3& a, const NxVec3& b, const NxVec3& c)
{
    return ClosestOnTriangle(p, a, b, c);
}

bool NxShapeDesc::isValid() const
{
    // Short-circuits from left to right. A negative skin width passes without the finite test
    // because it only selects the SDK's own width.
    return localPose.isFinite() && group < 32 && FiniteSizes(*this) && std::isfinite(density) && std::isfinite(mass) &&
           (skinWidth < 0.0f || std::isfinite(skinWidth));
}

// Only box, sphere and capsule sizes are copied here. The mesh constructors below fill in their
// geometry after this one has run. Name and skeleton are kept as bare pointers, so what they point
// to must stay alive as long as the shape uses them.
NxShape::NxShape(NxActor* actor, const NxShapeDesc& desc)
    : m_Density(desc.density), m_Mass(desc.mass), m_Actor(actor), m_Type(desc.type), m_LocalPose(desc.localPose),
      m_Flags(desc.shapeFlags), m_Group(desc.group), m_Material(desc.materialIndex), m_SkinWidth(desc.skinWidth),
      m_Name(desc.name), m_CCDSkeleton(desc.ccdSkeleton)
{
    userData = desc.userData;
    if (desc.type == NX_SHAPE_BOX)
        m_Dimensions = static_cast<const NxBoxShapeDesc&>(desc).dimensions;
    else if (desc.type == NX_SHAPE_SPHERE)
        m_Dimensions = NxVec3(static_cast<const NxSphereShapeDesc&>(desc).radius, 0.0f, 0.0f);
    else if (desc.type == NX_SHAPE_CAPSULE)
        m_Dimensions = NxVec3(static_cast<const NxCapsuleShapeDesc&>(desc).radius,
                              static_cast<const NxCapsuleShapeDesc&>(desc).height, 0.0f);
}

NxTriangleMeshShape::NxTriangleMeshShape(NxActor* actor, const NxTriangleMeshShapeDesc& desc) : NxShape(actor, desc)
{
    m_MeshData = desc.meshData;
    // meshData is dereferenced without a test, so a null mesh must be turned away beforehand, as
    // isValid does. m_Geometry holds pointers to the points and indices, which is why they must
    // outlive the shape.
    m_Geometry = desc.meshData->Geometry();
    m_MeshFlags = desc.meshFlags;
}

void NxTriangleMeshShape::saveToDesc(NxTriangleMeshShapeDesc& desc) const
{
    NX_CHECK_LIVE();
    // m_MeshData is a void pointer shared by several mesh kinds. The cast is right because this
    // class's constructor stored an NxTriangleMesh there.
    desc.meshData = static_cast<NxTriangleMesh*>(m_MeshData);
    desc.meshFlags = m_MeshFlags;
    SaveCommonToDesc(desc);
}

NxConvexShape::NxConvexShape(NxActor* actor, const NxConvexShapeDesc& desc) : NxShape(actor, desc)
{
    m_MeshData = desc.meshData;
    m_Geometry = desc.meshData->Geometry();
    m_MeshFlags = desc.meshFlags;
}

void NxConvexShape::saveToDesc(NxConvexShapeDesc& desc) const
{
    NX_CHECK_LIVE();
    desc.meshData = static_cast<NxConvexMesh*>(m_MeshData);
    desc.meshFlags = m_MeshFlags;
    SaveCommonToDesc(desc);
}

void NxShape::SaveCommonToDesc(NxShapeDesc& desc) const
{
    desc.localPose = m_LocalPose;
    desc.shapeFlags = m_Flags;
    desc.group = m_Group;
    desc.materialIndex = m_Material;
    desc.userData = userData;
}

NxTriangleMeshShape* NxShape::isTriangleMesh()
{
    // The type tag stands in for a runtime type check, here and in the is... methods below. It
    // holds only if the object was built as the class its descriptor type names, which the base
    // constructor does not verify.
    return m_Type == NX_SHAPE_MESH ? static_cast<NxTriangleMeshShape*>(this) : nullptr;
}
NxConvexShape* NxShape::isConvexMesh() { return m_Type == NX_SHAPE_CONVEX ? static_cast<NxConvexShape*>(this) : nullptr; }
NxHeightFieldShape* NxShape::isHeightField()
{
    return m_Type == NX_SHAPE_HEIGHTFIELD ? static_cast<NxHeightFieldShape*>(this) : nullptr;
}

NxBoxShape* NxShape::isBox() { return m_Type == NX_SHAPE_BOX ? static_cast<NxBoxShape*>(this) : nullptr; }
NxSphereShape* NxShape::isSphere() { return m_Type == NX_SHAPE_SPHERE ? static_cast<NxSphereShape*>(this) : nullptr; }
NxCapsuleShape* NxShape::isCapsule() { return m_Type == NX_SHAPE_CAPSULE ? static_cast<NxCapsuleShape*>(this) : nullptr; }
NxWheelShape* NxShape::isWheel() { return m_Type == NX_SHAPE_WHEEL ? static_cast<NxWheelShape*>(this) : nullptr; }

void NxShape::setGroup(NxCollisionGroup group)
{
    NX_CHECK_LIVE();
    // The name may be null, and a null pointer must not reach %s, hence the empty string.
    NX_RECORD("NxShape::setGroup(%s, %u)", m_Name ? m_Name : "", unsigned(group));
    // Groups run from 0 to 31. A refused value leaves the old group in place and does not notify
    // the actor.
    if (group >= 32)
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxShape::setGroup: group %u is above 31", unsigned(group));
        return;
    }
    m_Group = group;
    m_Actor->ShapeChanged();
}

NxCollisionGroup NxShape::getGroup() const { NX_CHECK_LIVE(0); return m_Group; }

void NxShape::setFlag(NxShapeFlag flag, bool value)
{
    NX_CHECK_LIVE();
    NX_RECORD("NxShape::setFlag(%s, 0x%X, %d)", m_Name ? m_Name : "", unsigned(flag), int(value));
    // A flag may hold several bits: NX_TRIGGER_ENABLE sets or clears all three trigger bits at
    // once.
    m_Flags = value ? (m_Flags | flag) : (m_Flags & ~NxU32(flag));
    m_Actor->ShapeChanged();
}

// Returns the masked bits, not 0 or 1. Asked for NX_TRIGGER_ENABLE with only NX_TRIGGER_ON_LEAVE
// set, it returns 2, so nonzero means at least one of the bits is set.
NxU32 NxShape::getFlag(NxShapeFlag flag) const { NX_CHECK_LIVE(0u); return m_Flags & flag; }
NxU32 NxShape::getFlags() const { NX_CHECK_LIVE(0u); return m_Flags; }

void NxShape::setMaterial(NxMaterialIndex index)
{
    NX_CHECK_LIVE();
    NX_RECORD("NxShape::setMaterial(%s, %u)", m_Name ? m_Name : "", unsigned(index));
    m_Material = index;
}

NxMaterialIndex NxShape::getMaterial() const { NX_CHECK_LIVE(0); return m_Material; }

void NxShape::setCCDSkeleton(NxCCDSkeleton* skeleton)
{
    NX_CHECK_LIVE();
    NX_RECORD("NxShape::setCCDSkeleton(%s, %s)", m_Name ? m_Name : "", skeleton ? "skeleton" : "none");
    m_CCDSkeleton = skeleton;
}

NxCCDSkeleton* NxShape::getCCDSkeleton() const { NX_CHECK_LIVE(nullptr); return m_CCDSkeleton; }

void NxShape::setLocalPose(const NxMat34& pose)
{
    NX_CHECK_LIVE();
    // A NaN or infinite pose would spread into every bound and query computed from it, so it is
    // refused before anything is stored.
    if (!pose.isFinite())
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxShape::setLocalPose: pose must be finite");
        return;
    }
    m_LocalPose = pose;
    m_Actor->ShapeChanged();
}

NxMat34 NxShape::getLocalPose() const { NX_CHECK_LIVE(NxMat34()); return m_LocalPose; }
// The local pose is applied first, then the actor's. The product is formed on each call, so it
// follows the actor without any update here.
NxMat34 NxShape::getGlobalPose() const { NX_CHECK_LIVE(NxMat34()); return m_Actor->m_Pose * m_LocalPose; }

void NxShape::setSkinWidth(NxReal width)
{
    NX_CHECK_LIVE();
    if (!std::isfinite(width))
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxShape::setSkinWidth: width must be finite");
        return;
    }
    m_SkinWidth = width;
}

NxReal NxShape::getSkinWidth() const { NX_CHECK_LIVE(0.0f); return m_SkinWidth; }

void NxShape::getWorldBounds(NxBounds3& bounds) const
{
    NX_CHECK_LIVE();
    BoundsInternal(bounds);
}

void NxShape::BoundsInternal(NxBounds3& bounds) const
{
    // Shapes with plain sizes are cheap to bound, so they are worked out afresh each time and
    // never touch the lock or the cache.
    if (!IsMesh())
    {
        bounds = KitVolumeBounds(KitVolumeOfShape(*this));
        return;
    }
    const NxMat34 pose = m_Actor->m_Pose * m_LocalPose;
    // A shape's points never change after it is made, so the box depends on the pose alone
    // (compared bit for bit: a pose that differs in any bit is walked again).
    std::lock_guard<std::mutex> lock(m_MeshBoundsLock);
    if (m_MeshBoundsValid && std::memcmp(&m_MeshBoundsPose, &pose, sizeof(pose)) == 0)
    {
        bounds = m_MeshBounds;
        return;
    }
    // Each point is transformed and then measured, which gives a tighter box than turning the
    // local box would.
    bounds.min = NxVec3(3.4028235e38f, 3.4028235e38f, 3.4028235e38f);
    bounds.max = -bounds.min;
    for (const NxVec3& p : *m_Geometry.points)
    {
        const NxVec3 w = pose.transform(p);
        for (int k = 0; k < 3; ++k)
        {
            bounds.min[k] = std::min(bounds.min[k], w[k]);
            bounds.max[k] = std::max(bounds.max[k], w[k]);
        }
    }
    // With no points the box would stay inverted, so it shrinks to the shape's world position
    // instead.
    if (m_Geometry.points->empty())
        bounds.min = bounds.max = pose.t;
    // Pose, box and valid flag are written together under the lock, so a concurrent reader never
    // pairs a new pose with an old box.
    m_MeshBoundsPose = pose;
    m_MeshBounds = bounds;
    m_MeshBoundsValid = true;
}

bool NxShape::raycast(const NxRay& worldRay, NxReal maxDist, NxU32 hintFlags, NxRaycastHit& hit, bool firstHit) const
{
    NX_CHECK_LIVE(false);
    return RaycastInternal(worldRay, maxDist, hintFlags, hit);
}

bool NxShape::RaycastInternal(const NxRay& worldRay, NxReal maxDist, NxU32 hintFlags, NxRaycastHit& hit) const
{
    // A wheel is met by nothing: its own ray is its collision.
    if (m_Type == NX_SHAPE_WHEEL)
        return false;
    const NxMat34 pose = m_Actor->m_Pose * m_LocalPose;
    // The pose only turns and moves, so lengths are kept and a t found in local space is also the
    // distance along the world ray. worldRay.dir must have unit length, since RaySphere and the
    // capsule test assume it.
    const NxVec3 o = pose.inverseTransform(worldRay.orig);
    const NxVec3 d = pose.q.rotateInverse(worldRay.dir);
    NxReal t = 0.0f;
    NxVec3 localNormal;
    NxU32 face = 0;
    NxReal hitU = 0.0f, hitV = 0.0f;
    if (IsMesh())
    {
        // The nearest triangle; a convex hull that holds the origin is hit at 0.
        if (m_Type == NX_SHAPE_CONVEX && InsideHull(m_Geometry, o))
        {
            t = 0.0f;
            localNormal = -d;
        }
        else
        {
            NxReal best = 3.4028235e38f;
            bool found = false;
            // Shared by the three ways of choosing candidates below. Because it settles ties by
            // face index, they agree on the face whatever order they visit it in.
            auto test = [&](NxU32 i) {
                NxReal ti, ui, vi;
                // Equal distances keep the lower face, in whatever order the faces are tried.
                if (RayTriangle(o, d, Corner(m_Geometry, i, 0), Corner(m_Geometry, i, 1), Corner(m_Geometry, i, 2), ti, ui, vi) &&
                    (ti < best || (ti == best && i < face)))
                {
                    best = ti;
                    face = i;
                    hitU = ui;
                    hitV = vi;
                    found = true;
                }
            };
            if (m_Type == NX_SHAPE_HEIGHTFIELD)
            {
                // Only the cells under the ray's span: a field has far too many faces to try them all.
                const NxHeightFieldShape& field = static_cast<const NxHeightFieldShape&>(*this);
                NxU32 r0, r1, c0, c1;
                if (field.CandidateCells(o, d, maxDist, r0, r1, c0, c1))
                    for (NxU32 r = r0; r < r1; ++r)
                        for (NxU32 c = c0; c < c1; ++c)
                        {
                            // Cells are numbered row by row with Columns() - 1 cells in a row and
                            // two triangles in each. With 5 columns, row 2 and column 3 give 2 *
                            // (2 * 4 + 3) = 22, so faces 22 and 23 are tried.
                            const NxU32 first = 2 * (r * (field.Columns() - 1) + c);
                            test(first);
                            test(first + 1);
                        }
            }
            else if (m_Geometry.tree != nullptr && maxDist < 1e30f)
            {
                // Only the triangles whose bounds meet the box around the ray's span.
                const NxVec3 end = o + d * maxDist;
                NxBounds3 span{o, o};
                for (int k = 0; k < 3; ++k)
                {
                    // Widened by the rounding of the end point.
                    const NxReal pad = 1e-5f * std::max({1.0f, std::fabs(o[k]), std::fabs(end[k])});
                    span.min[k] = std::min(o[k], end[k]) - pad;
                    span.max[k] = std::max(o[k], end[k]) + pad;
                }
                m_Geometry.tree->Query(span, test);
            }
            else
            {
                // Tries every triangle. This serves hulls, which carry no tree, and rays of 1e30
                // or longer, which get no span box.
                const NxU32 count = TriangleCount(m_Geometry);
                for (NxU32 i = 0; i < count; ++i)
                    test(i);
            }
            if (!found)
                return false;
            t = best;
            // The normal follows the winding and is not turned towards the ray, so a triangle hit
            // from behind reports a normal that points along the ray.
            localNormal = FaceNormal(m_Geometry, face);
        }
    }
    else if (m_Type == NX_SHAPE_BOX)
    {
        // Slabs: the last entry before the first exit.
        NxReal tEnter = -3.4028235e38f, tExit = 3.4028235e38f;
        int enterAxis = -1;
        NxReal enterSign = 0.0f;
        for (int i = 0; i < 3; ++i)
        {
            const NxReal e = m_Dimensions[i];
            // Parallel to this pair of faces: dividing by d[i] would be meaningless, so the ray
            // either lies between them for its whole length or misses the box.
            if (std::fabs(d[i]) < 1e-12f)
            {
                if (o[i] < -e || o[i] > e)
                    return false;
                continue;
            }
            // Entry and exit for this axis. With half extent 1, origin -3 and direction 1 they are
            // 2 and 4, and the entry face has normal -1. From 3 with direction -1 they come out as
            // 4 and 2, so they are swapped and the sign becomes 1.
            NxReal t0 = (-e - o[i]) / d[i], t1 = (e - o[i]) / d[i];
            NxReal sign = -1.0f;
            if (t0 > t1)
            {
                std::swap(t0, t1);
                sign = 1.0f;
            }
            if (t0 > tEnter)
            {
                tEnter = t0;
                enterAxis = i;
                enterSign = sign;
            }
            tExit = std::min(tExit, t1);
            if (tEnter > tExit || tExit < 0.0f)
                return false;
        }
        // An entry at or behind the origin means the ray starts inside or on the box, since boxes
        // wholly behind it were rejected in the loop. That is a hit at 0 with the reversed
        // direction.
        if (tEnter <= 0.0f || enterAxis < 0)
        {
            t = 0.0f;
            localNormal = -d;
        }
        else
        {
            t = tEnter;
            localNormal[enterAxis] = enterSign;
        }
    }
    else if (m_Type == NX_SHAPE_SPHERE)
    {
        if (!RaySphere(o, d, m_Dimensions.x, t))
            return false;
        // Dividing by the radius makes the normal unit length, as the hit point lies on a sphere
        // centred on the local origin.
        localNormal = t > 0.0f ? (o + d * t) * (1.0f / m_Dimensions.x) : -d;
    }
    else
    {
        // The stored height is the full distance between the cap centres, so it is halved here,
        // while a box already stores half extents.
        const NxReal r = m_Dimensions.x, h = m_Dimensions.y * 0.5f;
        const NxVec3 inside = o - NxVec3(0, SegmentY(o, h), 0);
        if (inside.magnitudeSquared() <= r * r)
        {
            t = 0.0f;
            localNormal = -d;
        }
        else
        {
            // The infinite cylinder around the axis, kept where the hit lies between the caps,
            // then the two cap spheres; the nearest wins.
            NxReal best = 3.4028235e38f;
            const NxReal a = d.x * d.x + d.z * d.z;
            // A ray along the axis can't cross the cylinder's side, and a would be a zero divisor.
            // The caps alone decide then.
            if (a > 1e-12f)
            {
                const NxReal b = o.x * d.x + o.z * d.z;
                const NxReal c = o.x * o.x + o.z * o.z - r * r;
                const NxReal disc = b * b - a * c;
                if (disc >= 0.0f)
                {
                    // With radius 0.5, height 2 and a ray from (-3,0,0) along x, a is 1, b is -3
                    // and c is 8.75. disc is then 0.25 and tc is 2.5, at y 0 between the caps,
                    // with normal (-1,0,0).
                    const NxReal tc = (-b - std::sqrt(disc)) / a;
                    const NxReal y = o.y + d.y * tc;
                    // tc is negative when the origin is within the endless cylinder but above or
                    // below the capsule. Such a ray can still enter through a cap.
                    if (tc >= 0.0f && y >= -h && y <= h)
                        best = tc;
                }
            }
            for (int cap = -1; cap <= 1; cap += 2)
            {
                NxReal ts;
                if (RaySphere(o - NxVec3(0, h * cap, 0), d, r, ts) && ts < best)
                    best = ts;
            }
            // The exact comparison is sound because best keeps its starting value untouched unless
            // a test succeeded.
            if (best == 3.4028235e38f)
                return false;
            t = best;
            const NxVec3 p = o + d * t;
            localNormal = (p - NxVec3(0, SegmentY(p, h), 0)) * (1.0f / r);
        }
    }
    // A hit at exactly maxDist counts. hit is written only after this point, so a miss leaves the
    // caller's struct as it was.
    if (t > maxDist)
        return false;
    hit.shape = const_cast<NxShape*>(this);
    hit.distance = t;
    hit.worldImpact = worldRay.orig + worldRay.dir * t;
    hit.worldNormal = pose.q.rotate(localNormal);
    hit.materialIndex = m_Material;
    // Stays 0 for shapes without triangles, and for a ray that starts inside a hull. Only mesh
    // types flag the face index and weights as valid.
    hit.faceID = hit.internalFaceID = face;
    hit.u = hitU;
    hit.v = hitV;
    NxU32 valid = NX_RAYCAST_SHAPE | NX_RAYCAST_IMPACT | NX_RAYCAST_NORMAL | NX_RAYCAST_DISTANCE | NX_RAYCAST_MATERIAL;
    if (IsMesh())
        valid |= NX_RAYCAST_FACE_INDEX | NX_RAYCAST_UV;
    // Reports only the fields the caller asked for, though the others are filled in too. The shape
    // bit is set regardless of the hints.
    hit.flags = valid & (hintFlags | NX_RAYCAST_SHAPE);
    return true;
}

bool NxShape::checkOverlapSphere(const NxSphere& worldSphere) const
{
    NX_CHECK_LIVE(false);
    return OverlapSphereInternal(worldSphere);
}

bool NxShape::OverlapSphereInternal(const NxSphere& worldSphere) const
{
    if (m_Type == NX_SHAPE_WHEEL)
        return false;
    const NxMat34 pose = m_Actor->m_Pose * m_LocalPose;
    const NxVec3 c = pose.inverseTransform(worldSphere.center);
    const NxReal r = worldSphere.radius;
    if (IsMesh())
    {
        // The face test below measures distance to the surface, so a small sphere deep inside a
        // hull would be missed without this. Triangle meshes and height fields have no inside and
        // are tested by surface alone.
        if (m_Type == NX_SHAPE_CONVEX && InsideHull(m_Geometry, c))
            return true;
        const KitVector<NxU32>& t = *m_Geometry.triangles;
        // A face whose three indices are equal must be skipped: ClosestOnTriangle would return its
        // corner, and the hole would act as a solid point.
        auto touches = [&](NxU32 i) {
            // Degenerate faces (a height field's holes) have no surface to touch.
            return !(t[size_t(i) * 3] == t[size_t(i) * 3 + 1] && t[size_t(i) * 3] == t[size_t(i) * 3 + 2]) &&
                   (c - ClosestOnTriangle(c, Corner(m_Geometry, i, 0), Corner(m_Geometry, i, 1), Corner(m_Geometry, i, 2)))
                           .magnitudeSquared() <= r * r;
        };
        if (m_Type == NX_SHAPE_HEIGHTFIELD)
        {
            // Only the cells under the sphere.
            const NxHeightFieldShape& field = static_cast<const NxHeightFieldShape&>(*this);
            NxU32 r0, r1, c0, c1;
            // The field lies in its local x and z, so the sphere's square footprint picks the
            // cells. If there are none, nothing is touched.
            if (field.CellsUnder(c.x - r, c.z - r, c.x + r, c.z + r, r0, r1, c0, c1))
                for (NxU32 row = r0; row < r1; ++row)
                    for (NxU32 column = c0; column < c1; ++column)
                    {
                        const NxU32 first = 2 * (row * (field.Columns() - 1) + column);
                        if (touches(first) || touches(first + 1))
                            return true;
                    }
            return false;
        }
        const NxU32 count = TriangleCount(m_Geometry);
        for (NxU32 i = 0; i < count; ++i)
            if (touches(i))
                return true;
        return false;
    }
    if (m_Type == NX_SHAPE_BOX)
    {
        // Clamping the centre to the box gives the nearest point of its volume. With half extents
        // 1 and centre (3,0,0) that is (1,0,0), so a radius of 2 just touches. A centre inside the
        // box is its own nearest point, at distance 0.
        NxVec3 closest;
        for (int i = 0; i < 3; ++i)
            closest[i] = std::max(-m_Dimensions[i], std::min(m_Dimensions[i], c[i]));
        return (c - closest).magnitudeSquared() <= r * r;
    }
    // A sphere is a point and a capsule a segment, both thickened by their radius. They overlap
    // the query sphere when its centre is within the sum of both radii of that point or segment.
    const NxReal own = m_Dimensions.x;
    const NxVec3 axisPoint = m_Type == NX_SHAPE_SPHERE ? NxVec3() : NxVec3(0, SegmentY(c, m_Dimensions.y * 0.5f), 0);
    return (c - axisPoint).magnitudeSquared() <= (r + own) * (r + own);
}

bool NxShape::checkOverlapAABB(const NxBounds3& worldBounds) const
{
    NX_CHECK_LIVE(false);
    NxBounds3 own;
    getWorldBounds(own);
    // Compares boxes only, so it can be true where the bounds meet but the shape itself does not
    // reach.
    return own.intersects(worldBounds);
}

NxReal NxShape::Volume() const
{
    switch (m_Type)
    {
    // Each side is twice its half extent, hence the factor 8.
    case NX_SHAPE_BOX: return 8.0f * m_Dimensions.x * m_Dimensions.y * m_Dimensions.z;
    case NX_SHAPE_SPHERE: return 4.0f / 3.0f * kPi * m_Dimensions.x * m_Dimensions.x * m_Dimensions.x;
    case NX_SHAPE_CAPSULE:
    {
        const NxReal r = m_Dimensions.x;
        // A cylinder plus two hemispheres that form one sphere. For radius 0.5 and height 2 this
        // is pi * 0.25 * (2 + 0.667), about 2.09.
        return kPi * r * r * (m_Dimensions.y + 4.0f / 3.0f * r);
    }
    case NX_SHAPE_CONVEX:
    {
        // The hull's box: a convex mesh's mass is spread over its bounds.
        NxVec3 lo, hi;
        LocalMeshBounds(m_Geometry, lo, hi);
        return m_Geometry.points->empty() ? 0.0f : (hi.x - lo.x) * (hi.y - lo.y) * (hi.z - lo.z);
    }
    // Triangle meshes, height fields and wheels have no volume, so density gives them no mass.
    default: return 0.0f;
    }
}

NxVec3 NxShape::LocalInertia(NxReal mass) const
{
    if (m_Type == NX_SHAPE_WHEEL)
        return NxVec3();
    if (IsMesh())
    {
        NxVec3 lo, hi;
        LocalMeshBounds(m_Geometry, lo, hi);
        if (m_Geometry.points->empty())
            return NxVec3();
        // Meshes are treated as a solid box of their bounds, matching Volume for hulls. The result
        // is about that box's centre, which need not be the mesh's local origin.
        const NxReal x = hi.x - lo.x, y = hi.y - lo.y, z = hi.z - lo.z;
        return NxVec3(mass / 12.0f * (y * y + z * z), mass / 12.0f * (x * x + z * z), mass / 12.0f * (x * x + y * y));
    }
    if (m_Type == NX_SHAPE_BOX)
    {
        const NxReal x = 2.0f * m_Dimensions.x, y = 2.0f * m_Dimensions.y, z = 2.0f * m_Dimensions.z;
        return NxVec3(mass / 12.0f * (y * y + z * z), mass / 12.0f * (x * x + z * z), mass / 12.0f * (x * x + y * y));
    }
    const NxReal r = m_Dimensions.x;
    if (m_Type == NX_SHAPE_SPHERE)
    {
        const NxReal i = 0.4f * mass * r * r;
        return NxVec3(i, i, i);
    }
    // Capsule: a cylinder and two hemispheres, split by volume.
    const NxReal h = m_Dimensions.y;
    const NxReal cylinderVolume = kPi * r * r * h, sphereVolume = 4.0f / 3.0f * kPi * r * r * r;
    const NxReal total = cylinderVolume + sphereVolume;
    // Density is taken as even, so each part gets mass in proportion to its volume. The total is
    // above zero because the radius is, even at height 0.
    const NxReal mc = mass * cylinderVolume / total, ms = mass * sphereVolume / total;
    const NxReal axial = mc * r * r * 0.5f + ms * 0.4f * r * r;
    // Around x or z the hemispheres sit away from the centre, which adds the terms in h. At height
    // 0 those terms and the cylinder's mass vanish, leaving 0.4 * mass * r * r, the same as a
    // sphere.
    const NxReal across = mc * (3.0f * r * r + h * h) / 12.0f +
                          ms * (0.4f * r * r + h * h * 0.25f + 3.0f / 8.0f * h * r);
    return NxVec3(across, axial, across);
}

// Common gate for size setters: it checks that the shape is live, records the call and then tests
// the value. The call is recorded even when the value is refused.
bool NxShape::CheckSize(NxReal value, const char* call)
{
    if (!KitCheckLive(this, call))
        return false;
    NX_RECORD("NxShape::%s(%s, %.9g)", call, m_Name ? m_Name : "", value);
    if (!KitFinitePositive(value))
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxShape::%s: size must be finite and positive", call);
        return false;
    }
    return true;
}

void NxBoxShape::setDimensions(const NxVec3& halfExtents)
{
    // All three sizes are tested before any is stored, so a bad one leaves the old box whole. A
    // valid call is recorded three times, once for each axis.
    if (!CheckSize(halfExtents.x, __func__) || !CheckSize(halfExtents.y, __func__) || !CheckSize(halfExtents.z, __func__))
        return;
    m_Dimensions = halfExtents;
    getActor().ShapeChanged();
}

NxVec3 NxBoxShape::getDimensions() const { NX_CHECK_LIVE(NxVec3()); return m_Dimensions; }

void NxSphereShape::setRadius(NxReal radius)
{
    if (!CheckSize(radius, __func__))
        return;
    m_Dimensions.x = radius;
    getActor().ShapeChanged();
}

NxReal NxSphereShape::getRadius() const { NX_CHECK_LIVE(0.0f); return m_Dimensions.x; }

void NxCapsuleShape::setRadius(NxReal radius)
{
    if (!CheckSize(radius, __func__))
        return;
    m_Dimensions.x = radius;
    getActor().ShapeChanged();
}

NxReal NxCapsuleShape::getRadius() const { NX_CHECK_LIVE(0.0f); return m_Dimensions.x; }

void NxCapsuleShape::setHeight(NxReal height)
{
    // CheckSize would refuse zero, which is a legal height, so the checks are made separately
    // here.
    if (!KitCheckLive(this, __func__))
        return;
    if (!KitFiniteNonNegative(height))
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxShape::setHeight: height must be finite and not negative");
        return;
    }
    m_Dimensions.y = height;
    getActor().ShapeChanged();
}

NxReal NxCapsuleShape::getHeight() const { NX_CHECK_LIVE(0.0f); return m_Dimensions.y; }

// Takes the base descriptor, so the type must be tested before the cast; any other type has no
// capsule flags to read and starts with 0.
NxCapsuleShape::NxCapsuleShape(NxActor* actor, const NxShapeDesc& desc)
    : NxShape(actor, desc), m_CapsuleFlags(desc.type == NX_SHAPE_CAPSULE ? static_cast<const NxCapsuleShapeDesc&>(desc).flags : 0u)
{
}

// These are the capsule's own flags, kept apart from the shape flags. NxCapsuleShape::getFlags
// hides the base method, so the same call through an NxShape reference returns the shape flags
// instead.
void NxCapsuleShape::setFlags(NxU32 flags)
{
    NX_CHECK_LIVE();
    NX_RECORD("NxCapsuleShape::setFlags(%s, %u)", getName() ? getName() : "", unsigned(flags));
    m_CapsuleFlags = flags;
}

NxU32 NxCapsuleShape::getFlags() const { NX_CHECK_LIVE(0u); return m_CapsuleFlags; }
