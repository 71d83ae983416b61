// The cloth's calls (range checks, recording) and its step:
//   1. waking: an idle sleeper wakes when an attached shape moved;
//   2. prediction: gravity, the external acceleration and forces move each free particle;
//   3. the solver's iterations: stretching and bending edges, pressure, skinning constraints,
//      the scene's shapes (thickness, friction on the last pass), self-collision, attachments;
//   4. velocities from the moves, damping, two-way pushes, tearing, sleep, normals, results.
#include "Platform/PhysX/NxCloth.h"
#include <algorithm>
#include <cfloat>
#include <cstring>
#include "Platform/PhysX/NxScene.h"
#include "Platform/PhysX/NxShape.h"
#include "Platform/PhysX/NxTriangleMesh.h"

namespace
{
// Used wherever m_SleepVelocity is negative, which is how a description or a setter asks for the
// default.
const NxReal kDefaultSleepVelocity = 0.15f;
// Seconds of slow motion a cloth gets after waking by itself. Step takes dt off the counter at
// each slow step, so at dt 0.02 this lasts about 20 steps.
const NxReal kClothDefaultWakeCounter = 0.4f;

bool InRange(NxReal v, NxReal low, NxReal high) { return std::isfinite(v) && v >= low && v <= high; }

// The fallback covers vectors too short to carry a direction and avoids a division by zero.
// Callers pass a unit axis where some direction is needed, or a zero vector where a degenerate
// triangle should add nothing.
NxVec3 Normalized(const NxVec3& v, const NxVec3& fallback)
{
    const NxReal length = v.magnitude();
    return length > 1e-12f ? v * (1.0f / length) : fallback;
}

// Distance of p from the shape's surface (negative inside), with the outward normal there.
// previous decides the side of a mesh's open surface. False for shapes the cloth does not meet.
bool ShapeDistance(const NxShape& shape, const NxMat34& pose, const NxVec3& p, const NxVec3& previous,
                   NxReal& distance, NxVec3& normal)
{
    // The tests run in the shape's own space, where boxes and capsules are aligned with the axes.
    // A rigid pose keeps lengths, so distance needs no conversion and the normal alone is rotated
    // back at the end.
    const NxVec3 q = pose.inverseTransform(p);
    NxVec3 localNormal;
    switch (shape.getType())
    {
    case NX_SHAPE_SPHERE:
    {
        // A particle exactly at the centre has no outward direction; it gets distance -radius and
        // leaves upwards.
        const NxReal length = q.magnitude();
        distance = length - shape.m_Dimensions.x;
        localNormal = Normalized(q, NxVec3(0.0f, 1.0f, 0.0f));
        break;
    }
    case NX_SHAPE_BOX:
    {
        const NxVec3& h = shape.m_Dimensions;
        // Signed distance past each pair of faces. With h = (1, 1, 1) and q = (2, 0, 0), d is (1,
        // -1, -1): outside, the nearest box point is (1, 0, 0) and the distance is 1.
        const NxVec3 d(std::fabs(q.x) - h.x, std::fabs(q.y) - h.y, std::fabs(q.z) - h.z);
        if (d.x > 0.0f || d.y > 0.0f || d.z > 0.0f)
        {
            const NxVec3 clamped(std::max(-h.x, std::min(h.x, q.x)), std::max(-h.y, std::min(h.y, q.y)),
                                 std::max(-h.z, std::min(h.z, q.z)));
            const NxVec3 out = q - clamped;
            distance = out.magnitude();
            localNormal = Normalized(out, NxVec3(0.0f, 1.0f, 0.0f));
        }
        else
        {
            // Inside, or exactly on the surface, the largest d belongs to the nearest face. With h
            // = (1, 1, 1) and q = (0.2, -0.9, 0), d is (-0.8, -0.1, -1), so y wins with distance
            // -0.1 and normal -y. On a tie the earlier axis is kept.
            int axis = 0;
            if (d.y > d[axis])
                axis = 1;
            if (d.z > d[axis])
                axis = 2;
            distance = d[axis];
            localNormal = NxVec3();
            localNormal[axis] = q[axis] < 0.0f ? -1.0f : 1.0f;
        }
        break;
    }
    case NX_SHAPE_CAPSULE:
    {
        // The capsule lies along local y: m_Dimensions.y is the length between the cap centres and
        // x the radius. With half 1, radius 0.5 and q = (0, 2, 0), the nearest axis point is (0,
        // 1, 0) and the distance 0.5.
        const NxReal half = shape.m_Dimensions.y * 0.5f;
        const NxVec3 axisPoint(0.0f, std::max(-half, std::min(half, q.y)), 0.0f);
        const NxVec3 out = q - axisPoint;
        distance = out.magnitude() - shape.m_Dimensions.x;
        // A point on the axis itself is sent along x, which is perpendicular to the axis and so a
        // way out through the side.
        localNormal = Normalized(out, NxVec3(1.0f, 0.0f, 0.0f));
        break;
    }
    case NX_SHAPE_CONVEX:
    {
        // The hull's faces as planes: the largest plane distance (exact inside, a bound outside).
        const KitMeshGeometry& g = shape.m_Geometry;
        if (g.points == nullptr || g.triangles == nullptr || g.triangles->empty())
            return false;
        // Starting at the lowest float lets the first face with a usable distance take over.
        // Outside a corner the result is smaller than the true distance: for a cube of half size 1
        // and q = (1.5, 2, 0) the planes give 0.5 and 1, so 1 is returned where the real distance
        // is about 1.12.
        distance = -FLT_MAX;
        for (size_t t = 0; t + 2 < g.triangles->size(); t += 3)
        {
            const NxVec3& a = (*g.points)[(*g.triangles)[t]];
            NxVec3 n = ((*g.points)[(*g.triangles)[t + 1]] - a).cross((*g.points)[(*g.triangles)[t + 2]] - a);
            // flip marks a winding whose cross product points inwards. The normals must point
            // outwards here, since the sign of the plane distance tells inside from outside.
            if (g.flip)
                n = -n;
            n = Normalized(n, NxVec3());
            const NxReal d = n.dot(q - a);
            if (d > distance)
            {
                distance = d;
                localNormal = n;
            }
        }
        break;
    }
    case NX_SHAPE_MESH:
    case NX_SHAPE_HEIGHTFIELD:
    {
        // The nearest triangle; the particle is kept on the side it came from.
        const KitMeshGeometry& g = shape.m_Geometry;
        if (g.points == nullptr || g.triangles == nullptr)
            return false;
        // The earlier position is brought into the shape's current pose, so the side test below
        // compares both points with the same triangle.
        const NxVec3 from = pose.inverseTransform(previous);
        NxReal best = FLT_MAX;
        NxVec3 bestPoint, bestFace;
        for (size_t t = 0; t + 2 < g.triangles->size(); t += 3)
        {
            const NxVec3& a = (*g.points)[(*g.triangles)[t]];
            const NxVec3& b = (*g.points)[(*g.triangles)[t + 1]];
            const NxVec3& c = (*g.points)[(*g.triangles)[t + 2]];
            const NxVec3 closest = KitClosestOnTriangle(q, a, b, c);
            const NxReal d = (q - closest).magnitudeSquared();
            // The strict comparison keeps the first of equally near triangles, such as two that
            // share the closest edge. The face vector stays unnormalised here, so a square root is
            // spent on the winner alone.
            if (d < best)
            {
                best = d;
                bestPoint = closest;
                bestFace = (b - a).cross(c - a);
            }
        }
        // Reached with no triangles, or when no distance compared as smaller, as with a NaN
        // position.
        if (best == FLT_MAX)
            return false;
        NxVec3 face = Normalized(bestFace, NxVec3(0.0f, 1.0f, 0.0f));
        // An open surface has no inside, so the winding is ignored and the normal is turned
        // towards the side the particle started from.
        if (face.dot(from - bestPoint) < 0.0f)
            face = -face;
        // Negative means the particle has crossed the surface; the plane distance then tells how
        // far to bring it back. On its own side the full distance to the triangle counts: a point
        // 4 above the plane and 3 beyond the edge gets 5, not 4, and so is not pushed by a
        // triangle it is merely beside.
        const NxReal signedDistance = face.dot(q - bestPoint);
        distance = signedDistance < 0.0f ? signedDistance : std::sqrt(best);
        localNormal = face;
        break;
    }
    default:
        // After a false result distance and normal may be unset or half set, so callers must test
        // the result before reading either.
        return false;
    }
    normal = pose.q.rotate(localNormal);
    return true;
}
}  // namespace

bool NxClothDesc::isValid() const
{
    // The first test also guards the constructor, which dereferences clothMesh at once and does
    // not repeat these checks.
    if (clothMesh == nullptr || !globalPose.isFinite() || !externalAcceleration.isFinite())
        return false;
    if (!KitFinitePositive(thickness) || !KitFiniteNonNegative(selfCollisionThickness) || !KitFinitePositive(density))
        return false;
    if (!InRange(bendingStiffness, 0.0f, 1.0f) || !InRange(dampingCoefficient, 0.0f, 1.0f) ||
        !InRange(friction, 0.0f, 1.0f) || !InRange(attachmentResponseCoefficient, 0.0f, 1.0f))
        return false;
    // Zero is excluded here, unlike for the coefficients above. Written as a negated range so that
    // a NaN, which fails both comparisons, is refused too.
    if (!(stretchingStiffness > 0.0f && stretchingStiffness <= 1.0f))
        return false;
    // A stretch ratio of 1 is the rest length, so tear factors must lie above it or a cloth at
    // rest would already tear. The wake counter may be zero or negative, which creates the cloth
    // asleep, and a negative sleep velocity selects the default.
    if (!KitFiniteNonNegative(pressure) || !(std::isfinite(tearFactor) && tearFactor > 1.0f) ||
        !(std::isfinite(attachmentTearFactor) && attachmentTearFactor > 1.0f) ||
        !KitFiniteNonNegative(collisionResponseCoefficient) || !std::isfinite(wakeUpCounter) ||
        !std::isfinite(sleepLinearVelocity))
        return false;
    return solverIterations >= 1 && collisionGroup < 32;
}

NxCloth::NxCloth(NxScene* scene, const NxClothDesc& desc)
    : m_Scene(scene), m_Mesh(desc.clothMesh), m_Name(desc.name), m_Thickness(desc.thickness),
      m_SelfCollisionThickness(desc.selfCollisionThickness), m_Density(desc.density), m_Bending(desc.bendingStiffness),
      m_Stretching(desc.stretchingStiffness), m_Damping(desc.dampingCoefficient), m_Friction(desc.friction),
      m_Pressure(desc.pressure), m_TearFactor(desc.tearFactor), m_CollisionResponse(desc.collisionResponseCoefficient),
      m_AttachmentResponse(desc.attachmentResponseCoefficient), m_AttachmentTearFactor(desc.attachmentTearFactor),
      m_SolverIterations(desc.solverIterations), m_ExternalAcceleration(desc.externalAcceleration),
      m_WakeCounter(desc.wakeUpCounter), m_SleepVelocity(desc.sleepLinearVelocity), m_MeshData(desc.meshData),
      m_Group(desc.collisionGroup), m_Flags(desc.flags)
{
    // The order below matters: positions, rest positions and triangles must be in place before
    // BuildTopology measures edges and masses, and the normals must be sized before ComputeNormals
    // fills them.
    userData = desc.userData;
    m_MeshTearable = (m_Mesh->Desc().flags & NX_CLOTH_MESH_TEARABLE) != 0;
    const KitVector<NxVec3>& points = m_Mesh->Points();
    m_Positions.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i)
        m_Positions[i] = desc.globalPose.transform(points[i]);
    // The rest shape is measured after the global pose is applied, so later rest lengths, areas
    // and the rest volume are all in world units. setPositions moves the particles without
    // touching it.
    m_RestPositions = m_Positions;
    m_Predicted = m_Positions;
    m_Velocities.assign(points.size(), NxVec3());
    m_Forces.assign(points.size(), NxVec3());
    m_Normals.assign(points.size(), NxVec3());
    m_Scratch.assign(points.size(), NxVec3());
    m_Pinned.assign(points.size(), 0);
    // An original particle is its own parent; SplitVertex appends the index of the particle that a
    // torn-off copy came from.
    m_Parents.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i)
        m_Parents[i] = NxU32(i);
    // The cloth needs its own index list because tearing redirects triangle corners to new
    // particles, while the mesh may serve other cloths.
    m_Triangles = m_Mesh->Triangles();
    BuildTopology();
    // Rest volume of a closed mesh, for pressure.
    NxReal volume = 0.0f;
    // Each term is six times the signed volume of the tetrahedron between the origin and a
    // triangle; on a closed mesh the parts outside cancel. The sign follows the winding, and
    // SolvePressure uses the same sum, so both volumes carry the same sign.
    for (size_t t = 0; t + 2 < m_Triangles.size(); t += 3)
        volume += m_Positions[m_Triangles[t]].dot(m_Positions[m_Triangles[t + 1]].cross(m_Positions[m_Triangles[t + 2]]));
    m_RestVolume = volume / 6.0f;
    m_Sleeping = m_WakeCounter <= 0.0f;
    ComputeNormals();
}

// ---------------------------------------------------------------- calls

NxU32 NxCloth::getNumberOfParticles() const { NX_CHECK_LIVE(0u); return NxU32(m_Positions.size()); }

// Shared gate of the setters below: false means the object was not live or the value was refused,
// and the field must stay as it is. lowOpen excludes the lower bound itself, so a tear factor of
// exactly 1 is refused while a friction of 0 passes.
bool NxCloth::CheckRange(NxReal value, NxReal low, NxReal high, bool lowOpen, const char* call) const
{
    if (!KitCheckLive(this, call))
        return false;
    const bool ok = std::isfinite(value) && (lowOpen ? value > low : value >= low) && value <= high;
    if (!ok)
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxCloth::%s: value out of range", call);
    return ok;
}

// Inside the generated method __func__ is the setter's own name, which the error message needs. A
// refused value is neither recorded nor stored, whereas setSolverIterations and setGroup record
// the call before checking it.
#define NX_CLOTH_SETTER(Name, field, low, high, lowOpen)                     \
    void NxCloth::set##Name(NxReal value)                                     \
    {                                                                         \
        if (!CheckRange(value, low, high, lowOpen, __func__))                 \
            return;                                                           \
        NX_RECORD("NxCloth::set" #Name "(%.9g)", value);                      \
        field = value;                                                        \
    }
// The bounds agree with NxClothDesc::isValid, so a value refused at creation cannot be set later;
// keep the two in step. FLT_MAX as the upper bound admits every finite value.
NX_CLOTH_SETTER(BendingStiffness, m_Bending, 0.0f, 1.0f, false)
NX_CLOTH_SETTER(StretchingStiffness, m_Stretching, 0.0f, 1.0f, true)
NX_CLOTH_SETTER(DampingCoefficient, m_Damping, 0.0f, 1.0f, false)
NX_CLOTH_SETTER(Thickness, m_Thickness, 0.0f, FLT_MAX, true)
NX_CLOTH_SETTER(SelfCollisionThickness, m_SelfCollisionThickness, 0.0f, FLT_MAX, false)
NX_CLOTH_SETTER(Friction, m_Friction, 0.0f, 1.0f, false)
NX_CLOTH_SETTER(Pressure, m_Pressure, 0.0f, FLT_MAX, false)
NX_CLOTH_SETTER(TearFactor, m_TearFactor, 1.0f, FLT_MAX, true)
NX_CLOTH_SETTER(AttachmentTearFactor, m_AttachmentTearFactor, 1.0f, FLT_MAX, true)
NX_CLOTH_SETTER(AttachmentResponseCoefficient, m_AttachmentResponse, 0.0f, 1.0f, false)
NX_CLOTH_SETTER(CollisionResponseCoefficient, m_CollisionResponse, 0.0f, FLT_MAX, false)
#undef NX_CLOTH_SETTER

NxReal NxCloth::getBendingStiffness() const { NX_CHECK_LIVE(0.0f); return m_Bending; }
NxReal NxCloth::getStretchingStiffness() const { NX_CHECK_LIVE(0.0f); return m_Stretching; }
NxReal NxCloth::getDampingCoefficient() const { NX_CHECK_LIVE(0.0f); return m_Damping; }
NxReal NxCloth::getThickness() const { NX_CHECK_LIVE(0.0f); return m_Thickness; }
NxReal NxCloth::getSelfCollisionThickness() const { NX_CHECK_LIVE(0.0f); return m_SelfCollisionThickness; }
NxReal NxCloth::getFriction() const { NX_CHECK_LIVE(0.0f); return m_Friction; }
NxReal NxCloth::getPressure() const { NX_CHECK_LIVE(0.0f); return m_Pressure; }
NxReal NxCloth::getTearFactor() const { NX_CHECK_LIVE(0.0f); return m_TearFactor; }
NxReal NxCloth::getAttachmentTearFactor() const { NX_CHECK_LIVE(0.0f); return m_AttachmentTearFactor; }
NxReal NxCloth::getAttachmentResponseCoefficient() const { NX_CHECK_LIVE(0.0f); return m_AttachmentResponse; }
NxReal NxCloth::getCollisionResponseCoefficient() const { NX_CHECK_LIVE(0.0f); return m_CollisionResponse; }
NxReal NxCloth::getDensity() const { NX_CHECK_LIVE(0.0f); return m_Density; }

void NxCloth::setSolverIterations(NxU32 iterations)
{
    NX_CHECK_LIVE();
    NX_RECORD("NxCloth::setSolverIterations(%u)", iterations);
    // Step takes the reciprocal of the count and recognises its last pass by it, so zero is
    // refused and the old count stays.
    if (iterations == 0)
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxCloth::setSolverIterations: at least one iteration");
        return;
    }
    m_SolverIterations = iterations;
}
NxU32 NxCloth::getSolverIterations() const { NX_CHECK_LIVE(0u); return m_SolverIterations; }

void NxCloth::setFlags(NxU32 flags)
{
    NX_CHECK_LIVE();
    NX_RECORD("NxCloth::setFlags(0x%x)", flags);
    // Self-collision turned on or off changes where the particles rest: a cloth that fell
    // asleep by itself wakes so that the change acts at the next step.
    if (((flags ^ m_Flags) & NX_CLF_SELFCOLLISION) != 0 && m_Sleeping && !m_HeldAsleep)
    {
        m_Sleeping = false;
        m_WakeCounter = kClothDefaultWakeCounter;
    }
    m_Flags = flags;
}
NxU32 NxCloth::getFlags() const { NX_CHECK_LIVE(0u); return m_Flags; }

void NxCloth::setGroup(NxCollisionGroup group)
{
    NX_CHECK_LIVE();
    NX_RECORD("NxCloth::setGroup(%u)", unsigned(group));
    if (group >= 32)
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxCloth::setGroup: group must be below 32");
        return;
    }
    m_Group = group;
}
NxCollisionGroup NxCloth::getGroup() const { NX_CHECK_LIVE(NxCollisionGroup(0)); return m_Group; }

void NxCloth::setExternalAcceleration(const NxVec3& acceleration)
{
    NX_CHECK_LIVE();
    NX_RECORD("NxCloth::setExternalAcceleration(%.9g, %.9g, %.9g)", acceleration.x, acceleration.y, acceleration.z);
    if (!acceleration.isFinite())
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxCloth::setExternalAcceleration: acceleration must be finite");
        return;
    }
    // The sleep state is left alone: a sleeping cloth takes the new acceleration into account once
    // something else wakes it.
    m_ExternalAcceleration = acceleration;
}
NxVec3 NxCloth::getExternalAcceleration() const { NX_CHECK_LIVE(NxVec3()); return m_ExternalAcceleration; }

void NxCloth::wakeUp(NxReal wakeCounterValue)
{
    NX_CHECK_LIVE();
    NX_RECORD("NxCloth::wakeUp(%.9g)", wakeCounterValue);
    m_WakeCounter = wakeCounterValue;
    // Zero, a negative value and NaN all leave the cloth asleep. The hold is cleared in each case,
    // so even wakeUp(0) turns a forced sleep into an idle one that a moving attached shape can
    // end.
    m_Sleeping = !(wakeCounterValue > 0.0f);
    m_HeldAsleep = false;
}

void NxCloth::putToSleep()
{
    NX_CHECK_LIVE();
    NX_RECORD("NxCloth::putToSleep()");
    m_WakeCounter = 0.0f;
    m_Sleeping = true;
    // The hold separates a requested sleep from one the cloth fell into. Moving anchors, new pins,
    // forces and changed constraint targets do not wake a held cloth; wakeUp releases it.
    m_HeldAsleep = true;
    // Clearing the velocities keeps the old motion from resuming at the next wake.
    std::fill(m_Velocities.begin(), m_Velocities.end(), NxVec3());
}

bool NxCloth::isSleeping() const { NX_CHECK_LIVE(true); return m_Sleeping; }
NxReal NxCloth::getWakeUpCounter() const { NX_CHECK_LIVE(0.0f); return m_WakeCounter; }

void NxCloth::setSleepLinearVelocity(NxReal threshold)
{
    NX_CHECK_LIVE();
    NX_RECORD("NxCloth::setSleepLinearVelocity(%.9g)", threshold);
    // A value that is not finite is dropped without an error. Negative values are stored as they
    // are and read back as the default.
    if (std::isfinite(threshold))
        m_SleepVelocity = threshold;
}
NxReal NxCloth::getSleepLinearVelocity() const
{
    NX_CHECK_LIVE(0.0f);
    return m_SleepVelocity < 0.0f ? kDefaultSleepVelocity : m_SleepVelocity;
}

void NxCloth::attachToShape(const NxShape* shape, NxU32 attachmentFlags)
{
    NX_CHECK_LIVE();
    NX_RECORD("NxCloth::attachToShape(%s, %u)", shape != nullptr && shape->getName() ? shape->getName() : "",
              attachmentFlags);
    // The order of the tests is needed: the shape's actor and scene are looked up after the null
    // and live tests have passed.
    if (shape == nullptr || !KitCheckLive(shape, __func__) || &shape->getActor().getScene() != m_Scene)
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxCloth::attachToShape: the shape is not in the cloth's scene");
        return;
    }
    const NxMat34 pose = shape->getActor().m_Pose * shape->LocalPoseInternal();
    for (NxU32 i = 0; i < NxU32(m_Positions.size()); ++i)
    {
        NxReal distance;
        NxVec3 normal;
        // Takes every particle inside the shape or within the cloth's thickness of it. Passing the
        // same point as previous makes a mesh's normal face the particle, so both sides of an open
        // surface attach alike.
        if (!ShapeDistance(*shape, pose, m_Positions[i], m_Positions[i], distance, normal) || distance > m_Thickness)
            continue;
        // A particle already attached to this shape keeps its first anchor.
        bool known = false;
        for (const Attachment& a : m_Attachments)
            known = known || (a.shape == shape && a.vertex == i);
        if (known)
            continue;
        // The anchor is kept in the shape's space so that it follows the shape. Storing the
        // present pose as the last one keeps the next Step from taking the attachment itself for a
        // movement of the shape.
        m_Attachments.push_back(Attachment{shape, i, pose.inverseTransform(m_Positions[i]), attachmentFlags,
                                           m_Positions[i], pose});
        m_Pinned[i] = 1;
    }
}

void NxCloth::detachFromShape(const NxShape* shape)
{
    NX_CHECK_LIVE();
    NX_RECORD("NxCloth::detachFromShape(%s)", shape != nullptr && shape->getName() ? shape->getName() : "");
    if (shape != nullptr)
        ForgetShape(*shape);
}

// Drops the shape's anchors by comparing addresses alone, so nothing is read from the shape
// itself.
void NxCloth::ForgetShape(const NxShape& shape)
{
    m_Attachments.erase(std::remove_if(m_Attachments.begin(), m_Attachments.end(),
                                       [&](const Attachment& a) { return a.shape == &shape; }),
                        m_Attachments.end());
    // m_Pinned must be 1 exactly for particles in m_Attachments or m_Pins. It is rebuilt rather
    // than cleared for the removed entries because a particle may still be held by another shape
    // or by a pin.
    std::fill(m_Pinned.begin(), m_Pinned.end(), NxU8(0));
    for (const Attachment& a : m_Attachments)
        m_Pinned[a.vertex] = 1;
    for (const Pin& pin : m_Pins)
        m_Pinned[pin.vertex] = 1;
}

void NxCloth::attachVertexToGlobalPosition(NxU32 vertexId, const NxVec3& position)
{
    NX_CHECK_LIVE();
    NX_RECORD("NxCloth::attachVertexToGlobalPosition(%u, %.9g, %.9g, %.9g)", vertexId, position.x, position.y,
              position.z);
    if (vertexId >= m_Positions.size() || !position.isFinite())
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxCloth::attachVertexToGlobalPosition: no such vertex");
        return;
    }
    // A vertex has at most one pin, so a repeated call moves the existing one.
    for (Pin& pin : m_Pins)
        if (pin.vertex == vertexId)
        {
            pin.position = position;
            return;
        }
    m_Pins.push_back(Pin{vertexId, position});
    m_Pinned[vertexId] = 1;
    // The comma makes both assignments depend on the test. A held cloth keeps the pin but does not
    // move to it until it is woken; otherwise the counter is raised to the default and a longer
    // one is kept.
    if (!m_HeldAsleep)
        m_Sleeping = false, m_WakeCounter = std::max(m_WakeCounter, kClothDefaultWakeCounter);
}

void NxCloth::freeVertex(NxU32 vertexId)
{
    NX_CHECK_LIVE();
    NX_RECORD("NxCloth::freeVertex(%u)", vertexId);
    m_Pins.erase(std::remove_if(m_Pins.begin(), m_Pins.end(), [&](const Pin& p) { return p.vertex == vertexId; }),
                 m_Pins.end());
    m_Attachments.erase(std::remove_if(m_Attachments.begin(), m_Attachments.end(),
                                       [&](const Attachment& a) { return a.vertex == vertexId; }),
                        m_Attachments.end());
    // With the vertex's pin and all its attachments gone, clearing the single mark is enough. An
    // index out of range matched nothing above and is skipped here.
    if (vertexId < m_Pinned.size())
        m_Pinned[vertexId] = 0;
}

bool NxCloth::isAttached(NxU32 vertexId) const
{
    NX_CHECK_LIVE(false);
    return vertexId < m_Pinned.size() && m_Pinned[vertexId] != 0;
}

void NxCloth::addDirectedForceAtPos(const NxVec3& position, const NxVec3& force, NxReal radius, NxForceMode mode)
{
    NX_CHECK_LIVE();
    NX_RECORD("NxCloth::addDirectedForceAtPos(%.9g, %.9g, %.9g, %.9g, %.9g, %.9g, %.9g, %d)", position.x, position.y,
              position.z, force.x, force.y, force.z, radius, int(mode));
    if (!position.isFinite() || !force.isFinite() || !std::isfinite(radius))
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxCloth::addDirectedForceAtPos: values must be finite");
        return;
    }
    // Squared to spare a root per particle; a negative radius therefore acts like its positive
    // value.
    const NxReal radiusSquared = radius * radius;
    for (size_t i = 0; i < m_Positions.size(); ++i)
    {
        if ((m_Positions[i] - position).magnitudeSquared() > radiusSquared)
            continue;
        // Forces wait in m_Forces for the next Step, which multiplies them by the inverse mass;
        // impulses and velocity changes act on the velocity at once. An acceleration is therefore
        // stored times the mass: 3 on a mass of 2 is kept as 6, and Step turns it back into 3.
        const NxReal w = m_InverseMasses[i];
        switch (mode)
        {
        case NX_FORCE: m_Forces[i] += force; break;
        case NX_ACCELERATION: m_Forces[i] += force * (w > 0.0f ? 1.0f / w : 0.0f); break;
        case NX_IMPULSE: case NX_SMOOTH_IMPULSE: m_Velocities[i] += force * w; break;
        case NX_VELOCITY_CHANGE: case NX_SMOOTH_VELOCITY_CHANGE: m_Velocities[i] += force; break;
        }
    }
    if (!m_HeldAsleep)
        m_Sleeping = false, m_WakeCounter = std::max(m_WakeCounter, kClothDefaultWakeCounter);
}

void NxCloth::setPositions(const void* buffer, NxU32 byteStride)
{
    NX_CHECK_LIVE();
    NX_RECORD("NxCloth::setPositions(%u)", byteStride);
    if (buffer == nullptr)
        return;
    const NxU8* from = static_cast<const NxU8*>(buffer);
    // The buffer must hold an entry for each current particle, a number that tearing raises. The
    // prediction is moved along and the velocity cleared so that the jump does not turn into
    // speed.
    for (size_t i = 0; i < m_Positions.size(); ++i)
    {
        std::memcpy(&m_Positions[i], from + i * byteStride, sizeof(NxVec3));
        m_Predicted[i] = m_Positions[i];
        m_Velocities[i] = NxVec3();
    }
}

void NxCloth::getPositions(void* buffer, NxU32 byteStride) const
{
    NX_CHECK_LIVE();
    if (buffer == nullptr)
        return;
    NxU8* to = static_cast<NxU8*>(buffer);
    for (size_t i = 0; i < m_Positions.size(); ++i)
        std::memcpy(to + i * byteStride, &m_Positions[i], sizeof(NxVec3));
}

namespace
{
// Copies one entry per particle; a skinned cloth with particles but no buffer drops its constraints.
template<class T>
bool CopyPerParticle(KitVector<T>& to, const void* buffer, NxU32 byteStride, size_t count)
{
    // An empty array is how SolveConstraints recognises missing data. The result is false, so
    // taking the targets away does not wake a sleeper.
    if (buffer == nullptr)
    {
        to.clear();
        return false;
    }
    bool changed = to.size() != count;
    to.resize(count);
    const NxU8* from = static_cast<const NxU8*>(buffer);
    for (size_t i = 0; i < count; ++i)
    {
        T value;
        std::memcpy(&value, from + i * byteStride, sizeof(T));
        // Compared byte by byte, so any difference in bits counts as a change, even 0 against -0.
        // Sending the same targets each frame reports no change and lets the cloth sleep on.
        changed = changed || std::memcmp(&value, &to[i], sizeof(T)) != 0;
        to[i] = value;
    }
    return changed;
}
}  // namespace

void NxCloth::setConstrainPositions(const void* buffer, NxU32 byteStride)
{
    NX_CHECK_LIVE();
    NX_RECORD("NxCloth::setConstrainPositions(%u)", byteStride);
    // Moving targets wake an idle sleeper.
    if (CopyPerParticle(m_ConstrainPositions, buffer, byteStride, m_Positions.size()) && m_Sleeping && !m_HeldAsleep)
    {
        m_Sleeping = false;
        m_WakeCounter = kClothDefaultWakeCounter;
    }
}

void NxCloth::setConstrainNormals(const void* buffer, NxU32 byteStride)
{
    NX_CHECK_LIVE();
    NX_RECORD("NxCloth::setConstrainNormals(%u)", byteStride);
    CopyPerParticle(m_ConstrainNormals, buffer, byteStride, m_Positions.size());
}

void NxCloth::setConstrainCoefficients(const NxClothConstrainCoefficients* coefficients, NxU32 byteStride)
{
    NX_CHECK_LIVE();
    NX_RECORD("NxCloth::setConstrainCoefficients(%u)", byteStride);
    CopyPerParticle(m_Coefficients, coefficients, byteStride, m_Positions.size());
}

void NxCloth::setMeshData(const NxMeshData& meshData)
{
    NX_CHECK_LIVE();
    NX_RECORD("NxCloth::setMeshData(%u, %u)", meshData.maxVertices, meshData.maxIndices);
    // WriteResults writes through these pointers at the end of each full step, so the caller's
    // buffers must stay alive for as long as the cloth uses them.
    m_MeshData = meshData;
}
NxMeshData NxCloth::getMeshData() const { NX_CHECK_LIVE(NxMeshData()); return m_MeshData; }

// ---------------------------------------------------------------- topology

void NxCloth::BuildTopology()
{
    // Edges once each (with the triangles' opposite corners for bending), rest lengths from the
    // rest positions that torn-off particles share with their parents.
    struct HalfEdge { NxU32 a, b, opposite; };
    KitVector<HalfEdge> halves;
    halves.reserve(m_Triangles.size());
    for (size_t t = 0; t + 2 < m_Triangles.size(); t += 3)
        for (int k = 0; k < 3; ++k)
        {
            NxU32 a = m_Triangles[t + k], b = m_Triangles[t + (k + 1) % 3];
            // With the lower index first, the two triangles along an edge produce the same key
            // whichever way they run. Triangle (0, 1, 2) gives (0, 1) opposite 2, (1, 2) opposite
            // 0 and (0, 2) opposite 1.
            if (a > b)
                std::swap(a, b);
            halves.push_back(HalfEdge{a, b, m_Triangles[t + (k + 2) % 3]});
        }
    // Sorting brings the entries of one edge together. The opposite corner takes part to give a
    // complete order, which keeps the edge lists repeatable; the solver works through them in
    // sequence, so their order affects its result.
    std::sort(halves.begin(), halves.end(),
              [](const HalfEdge& x, const HalfEdge& y) { return x.a != y.a ? x.a < y.a : (x.b != y.b ? x.b < y.b : x.opposite < y.opposite); });
    m_Edges.clear();
    m_Bends.clear();
    for (size_t i = 0; i < halves.size();)
    {
        size_t j = i + 1;
        while (j < halves.size() && halves[j].a == halves[i].a && halves[j].b == halves[i].b)
            ++j;
        const HalfEdge& h = halves[i];
        // A triangle that names a particle twice yields an edge from it to itself, which has no
        // length to hold.
        if (h.a != h.b)
            m_Edges.push_back(Edge{h.a, h.b, (m_RestPositions[h.a] - m_RestPositions[h.b]).magnitude()});
        // A bending edge needs exactly two triangles with different far corners. Border edges have
        // one triangle, edges shared by three or more are left out, and two triangles over the
        // same corners have nothing to fold. Along a tear the sides no longer share particles, so
        // the bend across it disappears.
        if (j - i == 2 && halves[i].opposite != halves[i + 1].opposite)
        {
            const NxU32 c = halves[i].opposite, d = halves[i + 1].opposite;
            m_Bends.push_back(Edge{c, d, (m_RestPositions[c] - m_RestPositions[d]).magnitude()});
        }
        i = j;
    }
    // Across each particle, neighbours that lie on a nearly straight line at rest are held at
    // their rest distance: the cloth resists folding along its lines.
    KitVector<KitVector<NxU32> > neighbours(m_Positions.size());
    for (const Edge& e : m_Edges)
    {
        neighbours[e.a].push_back(e.b);
        neighbours[e.b].push_back(e.a);
    }
    // The neighbour lists are packed into one array: those of particle v run from m_JoinedStart[v]
    // up to, not including, m_JoinedStart[v + 1]. Two neighbours for particle 0 and three for
    // particle 1 give starts 0, 2, 5. There is one start more than there are particles.
    m_JoinedStart.assign(1, 0u);
    m_Joined.clear();
    for (KitVector<NxU32>& around : neighbours)
    {
        // Joined searches each list by halving, which requires it sorted.
        std::sort(around.begin(), around.end());
        m_Joined.insert(m_Joined.end(), around.begin(), around.end());
        m_JoinedStart.push_back(NxU32(m_Joined.size()));
    }
    for (NxU32 b = 0; b < NxU32(neighbours.size()); ++b)
    {
        const KitVector<NxU32>& around = neighbours[b];
        for (size_t x = 0; x < around.size(); ++x)
            for (size_t y = x + 1; y < around.size(); ++y)
            {
                const NxVec3 u = m_RestPositions[around[x]] - m_RestPositions[b];
                const NxVec3 v = m_RestPositions[around[y]] - m_RestPositions[b];
                const NxReal lengths = u.magnitude() * v.magnitude();
                // A cosine under -0.9 means an angle above about 154 degrees. Left and right
                // neighbours (-1, 0, 0) and (1, 0, 0) give -1 and are held at distance 2;
                // neighbours at a right angle give 0 and are left alone. The first test drops
                // neighbours that coincide with the particle at rest.
                if (lengths > 0.0f && u.dot(v) < -0.9f * lengths)
                    m_Bends.push_back(Edge{around[x], around[y], (u - v).magnitude()});
            }
    }
    // The masses depend on which triangles meet at a particle, and tearing changes that, so they
    // are renewed with the edges.
    ComputeMasses();
}

void NxCloth::ComputeMasses()
{
    KitVector<NxReal> mass(m_Positions.size(), 0.0f);
    for (size_t t = 0; t + 2 < m_Triangles.size(); t += 3)
    {
        const NxVec3& a = m_RestPositions[m_Triangles[t]];
        // Each triangle gives a third of its mass to each corner: at density 1, a right triangle
        // with legs of 1 has area 0.5 and adds 1/6 per corner. Areas come from the rest shape, so
        // stretching does not change the mass.
        const NxReal area = 0.5f * (m_RestPositions[m_Triangles[t + 1]] - a).cross(m_RestPositions[m_Triangles[t + 2]] - a).magnitude();
        for (int k = 0; k < 3; ++k)
            mass[m_Triangles[t + k]] += m_Density * area / 3.0f;
    }
    m_InverseMasses.resize(m_Positions.size());
    // A particle with practically no triangle area gets a huge inverse mass instead of a division
    // by zero. It stays movable and yields almost completely to heavier neighbours.
    for (size_t i = 0; i < mass.size(); ++i)
        m_InverseMasses[i] = mass[i] > 1e-12f ? 1.0f / mass[i] : 1e12f;
}

// ---------------------------------------------------------------- step

bool NxCloth::Attached(NxU32 vertex) const { return m_Pinned[vertex] != 0; }

// Moves both ends along their line towards the rest length, each in proportion to its inverse
// mass. With rest 1, length 1.5, stiffness 1 and equal masses, each end moves 0.25 inwards; an
// edge that is too short is pushed apart the same way. An attached end counts as infinitely heavy,
// so the other takes the whole correction.
void NxCloth::SolveDistance(const Edge& e, NxReal stiffness)
{
    const NxReal wa = Attached(e.a) ? 0.0f : m_InverseMasses[e.a];
    const NxReal wb = Attached(e.b) ? 0.0f : m_InverseMasses[e.b];
    if (wa + wb <= 0.0f)
        return;
    const NxVec3 d = m_Predicted[e.b] - m_Predicted[e.a];
    const NxReal length = d.magnitude();
    // Coincident ends give no direction to move along.
    if (length < 1e-9f)
        return;
    const NxVec3 correction = d * (stiffness * (length - e.rest) / (length * (wa + wb)));
    m_Predicted[e.a] += correction * wa;
    m_Predicted[e.b] -= correction * wb;
}

void NxCloth::SolvePressure()
{
    // The enclosed volume driven to pressure x rest volume along its gradient.
    std::fill(m_Scratch.begin(), m_Scratch.end(), NxVec3());
    NxReal volume = 0.0f;
    for (size_t t = 0; t + 2 < m_Triangles.size(); t += 3)
    {
        const NxU32 a = m_Triangles[t], b = m_Triangles[t + 1], c = m_Triangles[t + 2];
        const NxVec3 &pa = m_Predicted[a], &pb = m_Predicted[b], &pc = m_Predicted[c];
        // The volume changes with corner a along pb x pc, and likewise for the others, so one loop
        // collects both the volume and its gradient. Both still need the factor 1/6 that is
        // applied below.
        volume += pa.dot(pb.cross(pc));
        m_Scratch[a] += pb.cross(pc);
        m_Scratch[b] += pc.cross(pa);
        m_Scratch[c] += pa.cross(pb);
    }
    volume /= 6.0f;
    NxReal denominator = 0.0f;
    for (size_t i = 0; i < m_Scratch.size(); ++i)
    {
        m_Scratch[i] = m_Scratch[i] * (1.0f / 6.0f);
        if (!Attached(NxU32(i)))
            denominator += m_InverseMasses[i] * m_Scratch[i].magnitudeSquared();
    }
    // Zero when every particle is attached or the gradient has vanished, as in a fully collapsed
    // mesh; there is then no way to change the volume.
    if (denominator < 1e-12f)
        return;
    // Too small a volume makes s negative, which moves particles along the gradient and so
    // enlarges the volume. With volume 0.8, rest volume 1, pressure 1 and denominator 0.5, s is
    // -0.4. This is a linear estimate, which the solver's passes refine.
    const NxReal s = (volume - m_Pressure * m_RestVolume) / denominator;
    for (size_t i = 0; i < m_Scratch.size(); ++i)
        if (!Attached(NxU32(i)))
            m_Predicted[i] -= m_Scratch[i] * (s * m_InverseMasses[i]);
}

void NxCloth::SolveConstraints()
{
    // The sizes differ when no targets were given, and also once tearing has added particles.
    // Targets then rest until they are supplied for the new count.
    if (m_ConstrainPositions.size() != m_Positions.size())
        return;
    const bool normals = m_ConstrainNormals.size() == m_Positions.size();
    const bool coefficients = m_Coefficients.size() == m_Positions.size();
    for (size_t i = 0; i < m_Positions.size(); ++i)
    {
        if (!coefficients)
            break;
        const NxClothConstrainCoefficients& c = m_Coefficients[i];
        const NxVec3& target = m_ConstrainPositions[i];
        const NxVec3 normal = normals ? m_ConstrainNormals[i] : NxVec3();
        // A negative distance is treated as 0, which holds the particle at the centre itself.
        const NxReal maxDistance = std::max(0.0f, c.maxDistance);
        // The bias moves the allowed sphere along the normal in units of its radius: with
        // maxDistance 2 and bias -0.5 its centre lies 1 behind the target. Without normals the
        // bias has no effect.
        const NxVec3 centre = target + normal * (c.maxDistanceBias * maxDistance);
        NxVec3 d = m_Predicted[i] - centre;
        const NxReal length = d.magnitude();
        if (length > maxDistance)
            m_Predicted[i] = length > 0.0f ? centre + d * (maxDistance / length) : centre;
        if (c.collisionSphereRadius > 0.0f && normal.magnitudeSquared() > 0.0f)
        {
            // A second sphere behind the target keeps the particle from sinking in. With a unit
            // normal, distance 0.1 and radius 1, its centre is 1.1 behind the target and its
            // surface 0.1 behind. It comes after the distance limit and so prevails where the two
            // conflict.
            const NxVec3 sphere = target - normal * (c.collisionSphereDistance + c.collisionSphereRadius);
            d = m_Predicted[i] - sphere;
            const NxReal inside = d.magnitude();
            if (inside < c.collisionSphereRadius && inside > 0.0f)
                m_Predicted[i] = sphere + d * (c.collisionSphereRadius / inside);
        }
    }
}

void NxCloth::SolveCollisions()
{
    // Every pass pushes particles out to the thickness and remembers the contact.
    for (size_t i = 0; i < m_Predicted.size(); ++i)
    {
        if (Attached(NxU32(i)))
            continue;
        // Each push takes effect at once, so the next shape tests the particle where the previous
        // one left it.
        for (size_t k = 0; k < m_Candidates.size(); ++k)
        {
            Candidate& c = m_Candidates[k];
            NxReal distance;
            NxVec3 normal;
            // The position at the start of the step decides the side of a mesh, so a particle that
            // went through during the prediction is brought back.
            if (!ShapeDistance(*c.shape, c.pose, m_Predicted[i], m_Positions[i], distance, normal) ||
                distance >= m_Thickness)
                continue;
            // With thickness 0.02 and distance -0.01 the depth is 0.03, which leaves the particle
            // 0.02 outside.
            const NxReal depth = m_Thickness - distance;
            m_Predicted[i] += normal * depth;
            // One contact is kept per particle, that of the last shape to push it. Repeated pushes
            // by the same shape add up over the passes, so ApplyContacts sees their total; another
            // shape starts the sum afresh.
            m_Contacts[i] = Contact{NxI32(k), normal, m_Contacts[i].shape == NxI32(k) ? m_Contacts[i].depth + depth : depth};
        }
    }
}

// Particles sharing an edge are exempt from self-collision: their rest length may be below the
// thickness, and pushing them apart would work against the stretching edges.
bool NxCloth::Joined(NxU32 a, NxU32 b) const
{
    const auto first = m_Joined.begin() + m_JoinedStart[a], last = m_Joined.begin() + m_JoinedStart[a + 1];
    return std::binary_search(first, last, b);
}

// Finds near pairs through a hashed grid whose cells are as wide as the thickness, so two
// particles closer than that are at most one cell apart on each axis. The grid is built once per
// call and pushes do not update it; a further call sees the new places. The result tells the
// caller whether another sweep may be worthwhile.
bool NxCloth::SolveSelfCollisions()
{
    const NxReal h = m_SelfCollisionThickness;
    const NxU32 n = NxU32(m_Predicted.size());
    // The last test makes sure the neighbour lists match the particle count before Joined indexes
    // them.
    if (!(h > 0.0f) || n < 2 || m_JoinedStart.size() != size_t(n) + 1)
        return false;
    bool pushed = false;
    // Buckets: a power of two at least twice the particle count, so most cells have their own.
    NxU32 buckets = 1;
    // 100 particles get 256 buckets. A power of two lets bucketOf use a mask in place of a
    // division.
    while (buckets < 2 * n)
        buckets <<= 1;
    const NxReal inverse = 1.0f / h;
    auto cellOf = [&](const NxVec3& p, int64_t* cell) {
        for (int k = 0; k < 3; ++k)
        {
            // Far-off or non-finite coordinates share the outermost cells; they still get a bucket.
            const NxReal c = std::floor(p[k] * inverse);
            cell[k] = c >= -1e15f && c <= 1e15f ? int64_t(c) : (c > 0.0f ? int64_t(1e15) : int64_t(-1e15));
        }
    };
    auto bucketOf = [&](const int64_t* cell) {
        // The products wrap in unsigned arithmetic, which is well defined. The shift mixes high
        // bits into the low ones that the mask keeps. Different cells may share a bucket; that
        // costs extra distance tests and does not change which pairs are pushed.
        const uint64_t key = uint64_t(cell[0]) * 73856093u ^ uint64_t(cell[1]) * 19349663u ^ uint64_t(cell[2]) * 83492791u;
        return NxU32((key ^ (key >> 29)) & (buckets - 1));
    };
    m_ParticleBucket.resize(n);
    m_BucketStart.assign(size_t(buckets) + 1, 0u);
    for (NxU32 i = 0; i < n; ++i)
    {
        int64_t cell[3];
        cellOf(m_Predicted[i], cell);
        m_ParticleBucket[i] = bucketOf(cell);
        // Counted one place further on, so that the running sum turns counts into starts: bucket
        // counts 2, 0, 3 stand as 0, 2, 0, 3 and become 0, 2, 2, 5.
        ++m_BucketStart[m_ParticleBucket[i] + 1];
    }
    for (NxU32 b = 0; b < buckets; ++b)
        m_BucketStart[b + 1] += m_BucketStart[b];
    // Counting sort: each particle after those of lower buckets, in particle order within one.
    m_BucketParticles.resize(n);
    // The cursors advance as the particles are placed, so they are a copy; the starts are still
    // needed for the lookups.
    m_BucketCursor.assign(m_BucketStart.begin(), m_BucketStart.end() - 1);
    for (NxU32 i = 0; i < n; ++i)
        m_BucketParticles[m_BucketCursor[m_ParticleBucket[i]]++] = i;

    const NxReal h2 = h * h;
    for (NxU32 i = 0; i < n; ++i)
    {
        const NxReal wi = Attached(i) ? 0.0f : m_InverseMasses[i];
        int64_t cell[3];
        cellOf(m_Predicted[i], cell);
        // The buckets of the 27 cells around, each once even where cells share a bucket.
        NxU32 near[27];
        int count = 0;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz)
                {
                    const int64_t around[3] = {cell[0] + dx, cell[1] + dy, cell[2] + dz};
                    near[count++] = bucketOf(around);
                }
        std::sort(near, near + count);
        count = int(std::unique(near, near + count) - near);
        for (int k = 0; k < count; ++k)
            for (NxU32 at = m_BucketStart[near[k]]; at < m_BucketStart[near[k] + 1]; ++at)
            {
                // Each pair once: from its lower particle.
                const NxU32 j = m_BucketParticles[at];
                // Skips the particle itself as well.
                if (j <= i)
                    continue;
                NxVec3 d = m_Predicted[j] - m_Predicted[i];
                const NxReal d2 = d.magnitudeSquared();
                // The negated form also passes over pairs whose distance is NaN.
                if (!(d2 < h2))
                    continue;
                const NxReal wj = Attached(j) ? 0.0f : m_InverseMasses[j];
                if (wi + wj <= 0.0f || Joined(i, j))
                    continue;
                NxReal length = std::sqrt(d2);
                if (length < 1e-9f)
                {
                    // Coincident: apart along the way they came, else straight up and down.
                    d = (m_Positions[j] - m_Positions[i]);
                    length = d.magnitude();
                    if (length < 1e-9f)
                    {
                        d = NxVec3(0.0f, 1.0f, 0.0f);
                        length = 1.0f;
                    }
                    m_Predicted[i] -= d * (h * wi / ((wi + wj) * length));
                    m_Predicted[j] += d * (h * wj / ((wi + wj) * length));
                    pushed = true;
                    continue;
                }
                // With thickness 0.1, length 0.06 and equal masses, each particle moves 0.02 and
                // the pair ends 0.1 apart.
                const NxVec3 push = d * ((h - length) / (length * (wi + wj)));
                m_Predicted[i] -= push * wi;
                m_Predicted[j] += push * wj;
                // Pairs within a thousandth of the thickness do not ask for another sweep;
                // rounding would otherwise keep the sweeps going.
                pushed = pushed || length < 0.999f * h;
            }
    }
    return pushed;
}

void NxCloth::ApplyContacts(NxReal dt)
{
    // Friction removes part of the move along the surface relative to the shape; two-way shapes
    // take the push the particles received.
    for (size_t i = 0; i < m_Contacts.size(); ++i)
    {
        const Contact& contact = m_Contacts[i];
        if (contact.shape < 0)
            continue;
        // contact.shape is an index into m_Candidates, so that list must stay unchanged from
        // SolveCollisions until the impulses are handed out in Step.
        Candidate& c = m_Candidates[size_t(contact.shape)];
        // Taking off the shape's own movement lets friction carry particles along with a moving
        // body. The body's linear velocity is used; its spin is not counted.
        const NxVec3 move = m_Predicted[i] - m_Positions[i] - c.velocity * dt;
        const NxVec3 tangential = move - contact.normal * move.dot(contact.normal);
        // Friction 1 removes all sliding and 0.25 leaves three quarters of it. Step derives the
        // velocities from these positions afterwards, so the slowing lasts into the next step.
        m_Predicted[i] -= tangential * m_Friction;
        if (c.body != nullptr)
        {
            const NxReal mass = m_InverseMasses[i] > 0.0f ? 1.0f / m_InverseMasses[i] : 0.0f;
            // Moving a mass by the depth within dt needs this impulse: mass 0.1, depth 0.02 and dt
            // 0.02 give 0.1. The normal points out of the shape, so the body receives the
            // opposite.
            const NxReal weight = contact.depth * mass / dt * m_CollisionResponse;
            c.impulse -= contact.normal * weight;
            // Points are summed by weight and divided by the total in Step: weight 1 at x = 0 and
            // 3 at x = 4 act together at x = 3. The body thus gets one impulse per shape instead
            // of one per particle.
            c.impulsePoint += m_Predicted[i] * weight;
            c.impulseWeight += weight;
        }
    }
}

void NxCloth::SolveAttachments()
{
    // Where several anchors hold one particle the last written prevails, so a pin overrides the
    // shapes.
    for (const Attachment& a : m_Attachments)
        m_Predicted[a.vertex] = a.world;
    for (const Pin& pin : m_Pins)
        m_Predicted[pin.vertex] = pin.position;
}

void NxCloth::Step(NxReal dt, const NxVec3& gravity)
{
    // A step without time would divide by zero further down, where moves are turned into
    // velocities.
    if ((m_Flags & NX_CLF_STATIC) != 0 || dt <= 0.0f || m_Positions.empty())
        return;
    // Attachment anchors at the shapes' poses after the bodies' step.
    bool anchorsMoved = false;
    for (Attachment& a : m_Attachments)
    {
        const NxMat34 pose = a.shape->getActor().m_Pose * a.shape->LocalPoseInternal();
        // The pose is compared exactly and then stored, even for a sleeping cloth, so the test
        // asks whether the shape moved since the previous call. The anchors' world positions must
        // be refreshed here before the solver uses them.
        anchorsMoved = anchorsMoved || std::memcmp(&pose, &a.lastPose, sizeof(pose)) != 0;
        a.world = pose.transform(a.local);
        a.lastPose = pose;
    }
    if (m_Sleeping)
    {
        if (m_HeldAsleep || !anchorsMoved)
            return;
        m_Sleeping = false;
        m_WakeCounter = kClothDefaultWakeCounter;
    }

    const size_t n = m_Positions.size();
    NxVec3 acceleration = m_ExternalAcceleration;
    if ((m_Flags & NX_CLF_GRAVITY) != 0)
        acceleration += gravity;
    NxBounds3 bounds{m_Positions[0], m_Positions[0]};
    for (size_t i = 0; i < n; ++i)
    {
        if (!Attached(NxU32(i)))
        {
            // The velocity is updated before the position: from rest, gravity -10 and dt 0.1 give
            // velocity -1 and a move of -0.1. Held particles skip this and are set to their
            // anchors before the first pass.
            m_Velocities[i] += (acceleration + m_Forces[i] * m_InverseMasses[i]) * dt;
            m_Predicted[i] = m_Positions[i] + m_Velocities[i] * dt;
        }
        else
            m_Predicted[i] = m_Positions[i];
        m_Forces[i] = NxVec3();
        for (int k = 0; k < 3; ++k)
        {
            // The bounds cover both the start and the predicted position, so a thin shape passed
            // over within the step is still found.
            bounds.min[k] = std::min(bounds.min[k], std::min(m_Positions[i][k], m_Predicted[i][k]));
            bounds.max[k] = std::max(bounds.max[k], std::max(m_Positions[i][k], m_Predicted[i][k]));
        }
    }

    // The shapes the cloth may meet this step.
    m_Candidates.clear();
    if ((m_Flags & NX_CLF_DISABLE_COLLISION) == 0)
    {
        // Leaves room for the thickness itself and for some movement by the solver after the
        // prediction.
        const NxVec3 margin(m_Thickness * 2.0f, m_Thickness * 2.0f, m_Thickness * 2.0f);
        bounds.min -= margin;
        bounds.max += margin;
        for (NxActor* actor : m_Scene->Actors())
        {
            if ((actor->m_ActorFlags & NX_AF_DISABLE_COLLISION) != 0)
                continue;
            for (NxShape* shape : actor->m_Shapes)
            {
                const NxU32 flags = shape->FlagsInternal();
                if ((flags & (NX_TRIGGER_ENABLE | NX_SF_DISABLE_COLLISION)) != 0 || shape->getType() == NX_SHAPE_WHEEL ||
                    !m_Scene->GroupsCollide(m_Group, shape->GroupInternal()))
                    continue;
                NxBounds3 shapeBounds;
                shape->BoundsInternal(shapeBounds);
                if (!shapeBounds.intersects(bounds))
                    continue;
                Candidate c;
                c.shape = shape;
                c.pose = actor->m_Pose * shape->LocalPoseInternal();
                // The push needs consent from both sides, the cloth's flag and the shape's, and a
                // body that can respond: static and kinematic actors have none. Kinematic ones
                // still pass on their velocity for friction.
                const bool pushes = (m_Flags & NX_CLF_COLLISION_TWOWAY) != 0 && (flags & NX_SF_CLOTH_TWOWAY) != 0 &&
                                    actor->isDynamic() && (actor->m_BodyFlags & NX_BF_KINEMATIC) == 0;
                c.body = pushes ? actor : nullptr;
                c.velocity = actor->isDynamic() ? actor->m_LinearVelocity : NxVec3();
                c.impulseWeight = 0.0f;
                m_Candidates.push_back(c);
            }
        }
    }

    // The solver.
    const NxReal iterations = NxReal(m_SolverIterations);
    // Spreads the stiffness over the passes so that their number changes it little. Stiffness 0.75
    // in two passes gives 0.5 each: the error halves twice and 0.25 of it remains. Stiffness 1
    // stays 1 for any count.
    const NxReal stretch = 1.0f - std::pow(1.0f - std::min(m_Stretching, 1.0f), 1.0f / iterations);
    const NxReal bend = 1.0f - std::pow(1.0f - std::min(m_Bending, 1.0f), 1.0f / iterations);
    const bool bending = (m_Flags & NX_CLF_BENDING) != 0 && bend > 0.0f;
    const bool pressure = (m_Flags & NX_CLF_PRESSURE) != 0 && m_RestVolume != 0.0f;
    const bool selfCollision = (m_Flags & NX_CLF_SELFCOLLISION) != 0;
    // Anchors are placed before the first pass so that the edges already feel where the shapes
    // have moved.
    SolveAttachments();
    // Cleared once per step, not per pass, because the contact depths are summed over the passes.
    m_Contacts.assign(n, Contact{-1, NxVec3(), 0.0f});
    for (NxU32 pass = 0; pass < m_SolverIterations; ++pass)
    {
        // Within a pass the later parts prevail: shapes come after edges and pressure so that
        // stretching does not leave particles inside them, and attachments come last because
        // SolveConstraints moves held particles as well.
        for (const Edge& e : m_Edges)
            SolveDistance(e, stretch);
        if (bending)
            for (const Edge& e : m_Bends)
                SolveDistance(e, bend);
        if (pressure)
            SolvePressure();
        SolveConstraints();
        SolveCollisions();
        // The last pass repeats until no pair is left closer than the thickness (a push can
        // bring a third particle nearer), at most a few times.
        for (int sweep = 0; selfCollision && sweep < (pass + 1 == m_SolverIterations ? 4 : 1); ++sweep)
            if (!SolveSelfCollisions())
                break;
        SolveAttachments();
    }
    ApplyContacts(dt);

    // Two-way attachments: the stretch of the edges at an anchored particle pulls the body;
    // tearable attachments let go past the attachment tear factor.
    std::fill(m_Scratch.begin(), m_Scratch.end(), NxVec3());
    KitVector<NxReal>& stretchRatio = m_StretchRatio;
    stretchRatio.assign(n, 0.0f);  // no allocation once sized
    for (const Edge& e : m_Edges)
    {
        if (!Attached(e.a) && !Attached(e.b))
            continue;
        const NxVec3 d = m_Predicted[e.b] - m_Predicted[e.a];
        const NxReal length = d.magnitude();
        if (e.rest <= 0.0f || length <= 0.0f)
            continue;
        // The excess length along the edge: rest 1 and length 1.2 give a pull of 0.2 towards the
        // other end. A compressed edge pushes instead.
        const NxVec3 pull = d * ((length - e.rest) / length);
        m_Scratch[e.a] += pull;
        m_Scratch[e.b] -= pull;
        // The greatest ratio among the particle's edges decides tearing, so a single overstretched
        // edge is enough.
        stretchRatio[e.a] = std::max(stretchRatio[e.a], length / e.rest);
        stretchRatio[e.b] = std::max(stretchRatio[e.b], length / e.rest);
    }
    bool released = false;
    for (size_t k = 0; k < m_Attachments.size();)
    {
        const Attachment& a = m_Attachments[k];
        NxActor& actor = a.shape->getActor();
        if ((a.flags & NX_CLOTH_ATTACHMENT_TWOWAY) != 0 && actor.isDynamic() &&
            (actor.m_BodyFlags & NX_BF_KINEMATIC) == 0)
        {
            const NxReal mass = m_InverseMasses[a.vertex] > 0.0f ? 1.0f / m_InverseMasses[a.vertex] : 0.0f;
            // Mass times stretch over dt is the impulse that would close the gap in one step,
            // scaled by the response coefficient. It is applied before the tear test, so a body
            // still feels the last pull of an attachment that lets go.
            actor.addForceAtPos(m_Scratch[a.vertex] * (mass / dt * m_AttachmentResponse), a.world, NX_IMPULSE, true);
        }
        if ((a.flags & NX_CLOTH_ATTACHMENT_TEARABLE) != 0 && stretchRatio[a.vertex] > m_AttachmentTearFactor)
        {
            // Erasing moves the next attachment into place k, so k does not advance; the reference
            // a must not be used after this.
            m_Attachments.erase(m_Attachments.begin() + long(k));
            released = true;
            continue;
        }
        ++k;
    }
    if (released)
    {
        // Rebuilt from both lists, as in ForgetShape, since a released particle may have another
        // hold.
        std::fill(m_Pinned.begin(), m_Pinned.end(), NxU8(0));
        for (const Attachment& a : m_Attachments)
            m_Pinned[a.vertex] = 1;
        for (const Pin& pin : m_Pins)
            m_Pinned[pin.vertex] = 1;
    }

    for (const Candidate& c : m_Candidates)
        if (c.body != nullptr && c.impulseWeight > 0.0f)
            c.body->addForceAtPos(c.impulse, c.impulsePoint * (1.0f / c.impulseWeight), NX_IMPULSE, true);

    // Velocities from the moves.
    const NxReal keep = (m_Flags & NX_CLF_DAMPING) != 0 ? std::max(0.0f, 1.0f - m_Damping * std::min(1.0f, dt * 10.0f)) : 1.0f;
    NxReal fastest = 0.0f;
    for (size_t i = 0; i < n; ++i)
    {
        // Replaces the predicted velocity with the move that really took place, so the solver's
        // corrections, contacts and friction all show in it. Held particles count too, and a
        // moving anchor therefore keeps the cloth awake.
        m_Velocities[i] = (m_Predicted[i] - m_Positions[i]) * (keep / dt);
        m_Positions[i] = m_Predicted[i];
        fastest = std::max(fastest, m_Velocities[i].magnitudeSquared());
    }

    // Tearing reads the new positions and must come before the normals and results, so that new
    // particles are included in both. From here on n may be less than the particle count.
    if ((m_Flags & NX_CLF_TEARABLE) != 0 && m_MeshTearable)
        Tear();

    // Sleep after the wake counter's time below the sleep velocity.
    const NxReal sleepVelocity = m_SleepVelocity < 0.0f ? kDefaultSleepVelocity : m_SleepVelocity;
    // Both sides are squares, so the default 0.15 is compared as 0.0225. The comparison is strict:
    // with a sleep velocity of 0 the cloth does not fall asleep here.
    if (fastest < sleepVelocity * sleepVelocity)
    {
        m_WakeCounter -= dt;
        if (m_WakeCounter <= 0.0f)
        {
            m_WakeCounter = 0.0f;
            m_Sleeping = true;
            std::fill(m_Velocities.begin(), m_Velocities.end(), NxVec3());
        }
    }
    else
        m_WakeCounter = std::max(m_WakeCounter, kClothDefaultWakeCounter);

    ComputeNormals();
    WriteResults();
}

NxU32 NxCloth::VertexLimit() const
{
    // Without a position buffer the cloth may grow to twice the mesh's particles. Each buffer
    // present can lower the limit, since a triangle must not refer to a particle that does not
    // fit.
    NxU32 limit = m_MeshData.verticesPosBegin != nullptr ? m_MeshData.maxVertices : NxU32(2 * m_Mesh->Points().size());
    if (m_MeshData.verticesNormalBegin != nullptr)
        limit = std::min(limit, m_MeshData.maxVertices);
    if (m_MeshData.parentIndicesBegin != nullptr)
        limit = std::min(limit, m_MeshData.maxParentIndices);
    // Keeps the index of every particle added by tearing within 16 bits, whichever index size the
    // buffers use.
    return std::min(limit, NxU32(0xFFFF));
}

void NxCloth::Tear()
{
    // An edge stretched past the tear factor splits one of its particles; no more particles
    // than the receive buffers hold.
    bool torn = false;
    const NxU32 limit = VertexLimit();
    // Marks the particles involved in a split during this call. Their edges are out of date until
    // BuildTopology runs, so other edges at them wait for a later step.
    KitVector<NxU8> split(m_Positions.size(), 0);
    for (size_t k = 0; k < m_Edges.size(); ++k)
    {
        if (m_Positions.size() >= limit)
            break;
        const Edge e = m_Edges[k];
        if (e.rest <= 0.0f || split[e.a] || split[e.b])
            continue;
        // With tear factor 1.5 and rest length 0.2 the edge tears beyond 0.3.
        if ((m_Positions[e.a] - m_Positions[e.b]).magnitude() <= m_TearFactor * e.rest)
            continue;
        // The second end is tried when the first cannot be split, as when its triangles all lie on
        // one side.
        if (SplitVertex(e.a, e.b) || SplitVertex(e.b, e.a))
        {
            split[e.a] = split[e.b] = 1;
            // The new particle needs an entry as well, so that the marks keep the same length as
            // m_Positions.
            split.push_back(1);
            torn = true;
        }
    }
    // Rebuilt once after the loop, which is still walking m_Edges while particles split.
    if (torn)
        BuildTopology();
}

bool NxCloth::SplitVertex(NxU32 vertex, NxU32 towards)
{
    // The triangles at the particle on the far side of the plane through it, across the stretched
    // edge, move to a copy of it.
    const NxVec3 axis = m_Positions[towards] - m_Positions[vertex];
    KitVector<size_t> moved;
    size_t stay = 0;
    for (size_t t = 0; t + 2 < m_Triangles.size(); t += 3)
    {
        int corner = -1;
        for (int k = 0; k < 3; ++k)
            if (m_Triangles[t + k] == vertex)
                corner = k;
        if (corner < 0)
            continue;
        const NxVec3 centroid = (m_Positions[m_Triangles[t]] + m_Positions[m_Triangles[t + 1]] + m_Positions[m_Triangles[t + 2]]) * (1.0f / 3.0f);
        // For a vertex at the origin stretched towards +x, triangles whose centre has positive x
        // go to the copy and the others stay. The place of the corner in m_Triangles is noted, so
        // it can be redirected without another search.
        if ((centroid - m_Positions[vertex]).dot(axis) > 0.0f)
            moved.push_back(t + size_t(corner));
        else
            ++stay;
    }
    // A split must leave triangles on both sides, or one of the two particles would belong to
    // none. Nothing has been changed at this point, so the caller can try the other end.
    if (moved.empty() || stay == 0)
        return false;
    const NxU32 copy = NxU32(m_Positions.size());
    // The per-particle arrays must grow together, because they share one index. The copy starts at
    // the same place with the same velocity, and the shared rest position keeps the rest lengths
    // of its edges unchanged.
    m_Positions.push_back(m_Positions[vertex]);
    m_Predicted.push_back(m_Predicted[vertex]);
    m_Velocities.push_back(m_Velocities[vertex]);
    m_RestPositions.push_back(m_RestPositions[vertex]);
    m_Normals.push_back(m_Normals[vertex]);
    m_Forces.push_back(NxVec3());
    m_Scratch.push_back(NxVec3());
    // A stand-by value: BuildTopology works out the real masses of both halves after Tear's loop.
    m_InverseMasses.push_back(m_InverseMasses[vertex]);
    // Anchors stay with the original particle, so the copy starts free.
    m_Pinned.push_back(0);
    // The parent is the particle just split, which may itself be an earlier copy.
    m_Parents.push_back(vertex);
    for (size_t index : moved)
        m_Triangles[index] = copy;
    return true;
}

void NxCloth::ComputeNormals()
{
    std::fill(m_Normals.begin(), m_Normals.end(), NxVec3());
    for (size_t t = 0; t + 2 < m_Triangles.size(); t += 3)
    {
        const NxVec3& a = m_Positions[m_Triangles[t]];
        // The cross product is twice the triangle's area long, so adding it unnormalised lets
        // larger triangles weigh more in the shared normal.
        const NxVec3 face = (m_Positions[m_Triangles[t + 1]] - a).cross(m_Positions[m_Triangles[t + 2]] - a);
        for (int k = 0; k < 3; ++k)
            m_Normals[m_Triangles[t + k]] += face;
    }
    for (NxVec3& normal : m_Normals)
        normal = Normalized(normal, NxVec3());
}

void NxCloth::WriteResults()
{
    const NxMeshData& d = m_MeshData;
    // The count is cut to what the receiver can hold and reported even when a buffer is absent. A
    // sleeping cloth returns from Step earlier, so its buffers keep the last results.
    const NxU32 vertices = std::min(NxU32(m_Positions.size()), d.maxVertices);
    if (d.verticesPosBegin != nullptr)
        for (NxU32 i = 0; i < vertices; ++i)
            std::memcpy(static_cast<NxU8*>(d.verticesPosBegin) + size_t(i) * size_t(d.verticesPosByteStride), &m_Positions[i], 12);
    if (d.verticesNormalBegin != nullptr)
        for (NxU32 i = 0; i < vertices; ++i)
            std::memcpy(static_cast<NxU8*>(d.verticesNormalBegin) + size_t(i) * size_t(d.verticesNormalByteStride), &m_Normals[i], 12);
    if (d.numVerticesPtr != nullptr)
        *d.numVerticesPtr = vertices;
    const bool small = (d.flags & NX_MDF_16_BIT_INDICES) != 0;
    // Tearing redirects indices but adds no triangles, so this number stays the same for the
    // cloth's whole life.
    const NxU32 indices = std::min(NxU32(m_Triangles.size()), d.maxIndices);
    if (d.indicesBegin != nullptr)
        for (NxU32 i = 0; i < indices; ++i)
        {
            NxU8* to = static_cast<NxU8*>(d.indicesBegin) + size_t(i) * size_t(d.indicesByteStride);
            if (small)
            {
                const NxU16 value = NxU16(m_Triangles[i]);
                std::memcpy(to, &value, 2);
            }
            else
                std::memcpy(to, &m_Triangles[i], 4);
        }
    if (d.numIndicesPtr != nullptr)
        *d.numIndicesPtr = indices;
    if (d.parentIndicesBegin != nullptr)
    {
        // Parents have a limit and a count of their own, but share the index size chosen for the
        // triangles.
        const NxU32 parents = std::min(NxU32(m_Parents.size()), d.maxParentIndices);
        for (NxU32 i = 0; i < parents; ++i)
        {
            NxU8* to = static_cast<NxU8*>(d.parentIndicesBegin) + size_t(i) * size_t(d.parentIndicesByteStride);
            if (small)
            {
                const NxU16 value = NxU16(m_Parents[i]);
                std::memcpy(to, &value, 2);
            }
            else
                std::memcpy(to, &m_Parents[i], 4);
        }
        if (d.numParentIndicesPtr != nullptr)
            *d.numParentIndicesPtr = parents;
    }
}
