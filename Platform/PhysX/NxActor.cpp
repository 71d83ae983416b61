/*
 * Builds rigid actors from descriptors, owns their shapes and turns calls on them into state a
 * simulator can pick up. A typical setter checks that the actor is live (and has a body where one
 * is needed), validates its arguments, writes the fields and then calls Changed. Changed hands the
 * simulator the actor itself, so the write has to come first. Forces gather in m_Force and
 * m_Torque for the next step, while impulses and velocity changes go straight into the velocities.
 * Mass, centre and inertia come from the descriptor, or from updateMassFromShapes when mass or
 * inertia is left at zero.
 */
#include "Platform/PhysX/NxActor.h"
#include <cmath>
#include "Platform/PhysX/KitSimulator.h"
#include "Platform/PhysX/KitSweep.h"
#include "Platform/PhysX/NxPhysicsSDK.h"
#include "Platform/PhysX/NxHeightField.h"
#include "Platform/PhysX/NxTriangleMesh.h"
#include "Platform/PhysX/NxWheelShape.h"

namespace
{
// Negative values pass for maxAngularVelocity and the two sleep velocities, because below 0
// selects the SDK's value. A zero mass or inertia passes too, since it asks for the value to be
// computed from the shapes. NaN and infinity fail in each float tested here.
bool FiniteBody(const NxBodyDesc& b)
{
    return b.massLocalPose.isFinite() && b.massSpaceInertia.isFinite() && std::isfinite(b.mass) && b.mass >= 0.0f &&
           b.linearVelocity.isFinite() && b.angularVelocity.isFinite() && std::isfinite(b.wakeUpCounter) &&
           KitFiniteNonNegative(b.linearDamping) && KitFiniteNonNegative(b.angularDamping) &&
           std::isfinite(b.maxAngularVelocity) && std::isfinite(b.CCDMotionThreshold) &&
           std::isfinite(b.sleepLinearVelocity) && std::isfinite(b.sleepAngularVelocity) && b.massSpaceInertia.x >= 0.0f &&
           b.massSpaceInertia.y >= 0.0f && b.massSpaceInertia.z >= 0.0f;
}

// The casts trust desc.type, so a descriptor's type must match the struct it really is; a plain
// NxShapeDesc marked as a mesh would be read as a larger struct. Types without a case of their own
// become capsules.
NxShape* MakeShape(NxActor* actor, const NxShapeDesc& desc)
{
    switch (desc.type)
    {
    case NX_SHAPE_BOX: return KitNew<NxBoxShape>(actor, desc);
    case NX_SHAPE_SPHERE: return KitNew<NxSphereShape>(actor, desc);
    case NX_SHAPE_MESH: return KitNew<NxTriangleMeshShape>(actor, static_cast<const NxTriangleMeshShapeDesc&>(desc));
    case NX_SHAPE_CONVEX: return KitNew<NxConvexShape>(actor, static_cast<const NxConvexShapeDesc&>(desc));
    case NX_SHAPE_WHEEL: return KitNew<NxWheelShape>(actor, static_cast<const NxWheelShapeDesc&>(desc));
    case NX_SHAPE_HEIGHTFIELD: return KitNew<NxHeightFieldShape>(actor, static_cast<const NxHeightFieldShapeDesc&>(desc));
    default: return KitNew<NxCapsuleShape>(actor, desc);
    }
}

// Mirrors MakeShape case by case, so KitDelete receives the same concrete class that KitNew made.
// A new shape type needs a case in both switches, or it is built and destroyed as a capsule.
void DeleteShape(NxShape* shape)
{
    switch (shape->getType())
    {
    case NX_SHAPE_BOX: KitDelete(static_cast<NxBoxShape*>(shape)); break;
    case NX_SHAPE_SPHERE: KitDelete(static_cast<NxSphereShape*>(shape)); break;
    case NX_SHAPE_MESH: KitDelete(static_cast<NxTriangleMeshShape*>(shape)); break;
    case NX_SHAPE_CONVEX: KitDelete(static_cast<NxConvexShape*>(shape)); break;
    case NX_SHAPE_WHEEL: KitDelete(static_cast<NxWheelShape*>(shape)); break;
    case NX_SHAPE_HEIGHTFIELD: KitDelete(static_cast<NxHeightFieldShape*>(shape)); break;
    default: KitDelete(static_cast<NxCapsuleShape*>(shape)); break;
    }
}
}

bool NxActorDesc::isValid() const
{
    if (!globalPose.isFinite() || !std::isfinite(density) || density < 0.0f)
        return false;
    bool shapeMass = false;
    for (const NxShapeDesc* shape : shapes)
    {
        // The null test must stay first, as the other two read through the pointer. A height field
        // is refused as soon as there is a body, even a kinematic one, the same rule createShape
        // applies.
        if (shape == nullptr || !shape->isValid() || (body != nullptr && shape->type == NX_SHAPE_HEIGHTFIELD))
            return false;
        shapeMass = shapeMass || shape->mass > 0.0f || shape->density > 0.0f;
    }
    // A static actor needs no mass, so it is valid here even with an empty shape list.
    if (body == nullptr)
        return true;
    if (!FiniteBody(*body))
        return false;
    // One source of mass is enough: a body with mass 0 and density 0 still passes if a single
    // shape has density 2. Kinematic bodies may have none at all.
    return body->mass > 0.0f || density > 0.0f || shapeMass || (body->flags & NX_BF_KINEMATIC) != 0;
}

NxActor::NxActor(NxScene* scene, const NxActorDesc& desc)
    : m_Pose(desc.globalPose), m_ActorFlags(desc.flags), m_Group(desc.group), m_ContactReportFlags(desc.contactReportFlags),
      m_Scene(scene), m_IsDynamic(desc.body != nullptr), m_Name(desc.name)
{
    userData = desc.userData;
    KitContext* context = GetKitContext();
    // Has to precede the updateMassFromShapes call below, which begins with CheckBody and so with
    // a liveness check on this actor.
    context->Enter(this);
    if (const NxBodyDesc* body = desc.body)
    {
        m_MassLocalPose = body->massLocalPose;
        m_Inertia = body->massSpaceInertia;
        m_Mass = body->mass;
        m_LinearVelocity = body->linearVelocity;
        m_AngularVelocity = body->angularVelocity;
        m_WakeCounter = body->wakeUpCounter;
        // A counter of zero or less makes the body start asleep; the default of 0.4 starts it
        // awake.
        m_Sleeping = body->wakeUpCounter <= 0.0f;
        m_BodyFlags = body->flags;
        m_SolverIterations = body->solverIterationCount;
        m_LinearDamping = body->linearDamping;
        m_AngularDamping = body->angularDamping;
        m_MaxAngularVelocity = body->maxAngularVelocity;
        m_CCDMotionThreshold = body->CCDMotionThreshold;
        m_SleepLinearVelocity = body->sleepLinearVelocity;
        m_SleepAngularVelocity = body->sleepAngularVelocity;
    }
    for (const NxShapeDesc* shapeDesc : desc.shapes)
    {
        NxShape* shape = MakeShape(this, *shapeDesc);
        m_Shapes.push_back(shape);
        context->Enter(shape);
    }
    // Runs when either mass or inertia is missing. With mass 10, zero inertia and no density, the
    // shapes' masses are scaled to total 10 and supply the inertia. With a positive density, the
    // mass is recomputed from the volumes even if the body gave one.
    if (m_IsDynamic && (m_Mass <= 0.0f || m_Inertia.magnitudeSquared() == 0.0f) && !m_Shapes.empty())
    {
        const NxReal mass = m_Mass;
        updateMassFromShapes(desc.density, mass);
        // updateMassFromShapes overwrites m_Inertia, so an inertia given in the descriptor is put
        // back afterwards.
        if (desc.body->massSpaceInertia.magnitudeSquared() != 0.0f)
            m_Inertia = desc.body->massSpaceInertia;
    }
}

NxActor::~NxActor()
{
    DestroyShapes();
    GetKitContext()->Leave(this);
}

// Unlike releaseShape, this tells neither the scene nor the simulator. Clearing the list at the
// end lets the destructor call it again after an earlier call without deleting anything twice.
void NxActor::DestroyShapes()
{
    KitContext* context = GetKitContext();
    for (NxShape* shape : m_Shapes)
    {
        context->Leave(shape);
        DeleteShape(shape);
    }
    m_Shapes.clear();
}

// The argument is a set of bits. Only pose and shape changes invalidate the scene's shape tree,
// since velocity, mass, flag and sleep changes move no geometry. Without a simulator the change
// simply stays in the actor's fields.
void NxActor::Changed(int what)
{
    if (what & (kKitPoseChanged | kKitShapesChanged))
        m_Scene->InvalidateShapeTree();
    if (KitSimulator* simulator = m_Scene->GetSimulator())
        simulator->ActorChanged(*this, what);
}

// Lets code outside the class report a changed shape, as Changed is private.
void NxActor::ShapeChanged() { Changed(kKitShapesChanged); }

// Stands in for NX_CHECK_LIVE in methods that need a body. Callers pass __func__, which holds the
// bare method name, so the message adds the class name itself.
bool NxActor::CheckBody(const char* call) const
{
    if (!KitCheckLive(this, call))
        return false;
    if (!m_IsDynamic)
    {
        NX_KIT_ERROR(NXE_INVALID_OPERATION, "NxActor::%s: actor must be dynamic", call);
        return false;
    }
    return true;
}

// The argument of NX_CHECK_LIVE is the value handed back when the check fails; methods returning
// void leave it empty.
NxU32 NxActor::getNbShapes() const { NX_CHECK_LIVE(0u); return NxU32(m_Shapes.size()); }
// The result points into the actor's own array, so fetch it again after createShape or
// releaseShape, which can move or shift the entries.
NxShape* const* NxActor::getShapes() const { NX_CHECK_LIVE(nullptr); return m_Shapes.data(); }

NxShape* NxActor::createShape(const NxShapeDesc& desc)
{
    NX_CHECK_LIVE(nullptr);
    // Placed ahead of the validation, so rejected descriptors are recorded as well. The name falls
    // back to an empty string because a null pointer must not reach %s.
    NX_RECORD("NxActor::createShape(%s, type %d, group %u, flags 0x%X, material %u)", m_Name ? m_Name : "",
              int(desc.type), unsigned(desc.group), desc.shapeFlags, unsigned(desc.materialIndex));
    // Height fields only sit on static actors.
    if (!desc.isValid() || (m_IsDynamic && desc.type == NX_SHAPE_HEIGHTFIELD))
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxActor::createShape: shape descriptor is invalid");
        return nullptr;
    }
    NxShape* shape = MakeShape(this, desc);
    m_Shapes.push_back(shape);
    GetKitContext()->Enter(shape);
    Changed(kKitShapesChanged);
    return shape;
}

void NxActor::releaseShape(NxShape& shape)
{
    NX_CHECK_LIVE();
    NX_RECORD("NxActor::releaseShape(%s)", m_Name ? m_Name : "");
    for (size_t i = 0; i < m_Shapes.size(); ++i)
    {
        if (m_Shapes[i] != &shape)
            continue;
        // The order matters from here on: the scene forgets the shape and the list drops it before
        // Changed runs, so the simulator sees the actor without it. The memory is freed last, so
        // the pointer is still valid during those calls.
        m_Scene->ForgetShape(shape);
        // Later shapes move down one place and keep their order, so indices into getShapes above
        // this one change.
        m_Shapes.erase(m_Shapes.begin() + long(i));
        GetKitContext()->Leave(&shape);
        Changed(kKitShapesChanged);
        DeleteShape(&shape);
        return;
    }
    NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxActor::releaseShape: the shape is not one of the actor's");
}

void NxActor::setGlobalPose(const NxMat34& pose)
{
    NX_CHECK_LIVE();
    // Nine significant digits are enough to restore a 32-bit float exactly from its text.
    NX_RECORD("NxActor::setGlobalPose(%s, %.9g, %.9g, %.9g, %.9g, %.9g, %.9g, %.9g)", m_Name ? m_Name : "", pose.t.x,
              pose.t.y, pose.t.z, pose.q.x, pose.q.y, pose.q.z, pose.q.w);
    if (!pose.isFinite())
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxActor::setGlobalPose: pose must be finite");
        return;
    }
    m_Pose = pose;
    Changed(kKitPoseChanged);
}

// Goes through setGlobalPose with the current rotation, so the finite check, the record and the
// Changed call happen there; the orientation setter does the same with the current position.
void NxActor::setGlobalPosition(const NxVec3& position) { setGlobalPose(NxMat34(getGlobalOrientationQuat(), position)); }
void NxActor::setGlobalOrientationQuat(const NxQuat& rotation) { setGlobalPose(NxMat34(rotation, getGlobalPosition())); }
NxMat34 NxActor::getGlobalPose() const { NX_CHECK_LIVE(NxMat34()); return m_Pose; }
NxVec3 NxActor::getGlobalPosition() const { NX_CHECK_LIVE(NxVec3()); return m_Pose.t; }
NxQuat NxActor::getGlobalOrientationQuat() const { NX_CHECK_LIVE(NxQuat()); return m_Pose.q; }

void NxActor::moveGlobalPose(const NxMat34& pose)
{
    if (!CheckBody(__func__))
        return;
    if (!pose.isFinite() || !(m_BodyFlags & NX_BF_KINEMATIC))
    {
        NX_KIT_ERROR(NXE_INVALID_OPERATION, "NxActor::moveGlobalPose: needs a finite pose and a kinematic body");
        return;
    }
    // Only the target is stored and m_Pose stays as it is, so getGlobalPose still returns the old
    // pose right after this call. A second call before the target is used replaces the first.
    m_KinematicTarget = pose;
    m_HasKinematicTarget = true;
}

void NxActor::setLinearVelocity(const NxVec3& velocity)
{
    if (!CheckBody(__func__))
        return;
    NX_RECORD("NxActor::setLinearVelocity(%s, %.9g, %.9g, %.9g)", m_Name ? m_Name : "", velocity.x, velocity.y, velocity.z);
    if (!velocity.isFinite())
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxActor::setLinearVelocity: velocity must be finite");
        return;
    }
    m_LinearVelocity = velocity;
    Changed(kKitVelocityChanged);
}

NxVec3 NxActor::getLinearVelocity() const { NX_CHECK_LIVE(NxVec3()); return m_LinearVelocity; }

void NxActor::setAngularVelocity(const NxVec3& velocity)
{
    if (!CheckBody(__func__))
        return;
    if (!velocity.isFinite())
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxActor::setAngularVelocity: velocity must be finite");
        return;
    }
    m_AngularVelocity = velocity;
    Changed(kKitVelocityChanged);
}

NxVec3 NxActor::getAngularVelocity() const { NX_CHECK_LIVE(NxVec3()); return m_AngularVelocity; }

NxVec3 NxActor::getPointVelocity(const NxVec3& worldPoint) const
{
    NX_CHECK_LIVE(NxVec3());
    // Velocity of a rigid body at a point: v + w x r, with r measured from the centre of mass and
    // not from the actor's origin. Spinning at (0, 0, 2), a point 3 along x from the centre gains
    // (0, 6, 0).
    return m_LinearVelocity + m_AngularVelocity.cross(worldPoint - m_Pose.transform(m_MassLocalPose.t));
}

// Forces and accelerations accumulate for the next step (as forces); impulses and velocity
// changes, smooth or not, act at once.
NxVec3 NxActor::ToVelocityChange(const NxVec3& value, NxForceMode mode, bool& isForce) const
{
    isForce = mode == NX_FORCE || mode == NX_ACCELERATION;
    const bool massless = mode == NX_VELOCITY_CHANGE || mode == NX_SMOOTH_VELOCITY_CHANGE || mode == NX_ACCELERATION;
    // An acceleration becomes a force through the mass: 3 on a body of mass 2 adds 6 to m_Force.
    if (isForce)
        return massless ? value * m_Mass : value;
    // An impulse of 6 on mass 2 gives a velocity change of 3. With zero mass the result is zero,
    // which avoids dividing by it.
    return massless ? value : value * (m_Mass > 0.0f ? 1.0f / m_Mass : 0.0f);
}

void NxActor::addForce(const NxVec3& force, NxForceMode mode, bool wakeup)
{
    if (!CheckBody(__func__))
        return;
    NX_RECORD("NxActor::addForce(%s, %.9g, %.9g, %.9g, %d)", m_Name ? m_Name : "", force.x, force.y, force.z, int(mode));
    // The cast to unsigned turns a negative mode into a huge number, so one comparison rejects
    // values on both sides of the enum.
    if (!force.isFinite() || unsigned(mode) > NX_ACCELERATION)
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxActor::addForce: force must be finite and the mode known");
        return;
    }
    bool isForce;
    const NxVec3 value = ToVelocityChange(force, mode, isForce);
    // isForce was filled in by ToVelocityChange and decides the target: the accumulator for the
    // next step, or the velocity at once.
    if (isForce)
        m_Force += value;
    else
        m_LinearVelocity += value;
    if (wakeup)
        wakeUp();
    Changed(kKitVelocityChanged);
}

void NxActor::addTorque(const NxVec3& torque, NxForceMode mode, bool wakeup)
{
    if (!CheckBody(__func__))
        return;
    NX_RECORD("NxActor::addTorque(%s, %.9g, %.9g, %.9g, %d)", m_Name ? m_Name : "", torque.x, torque.y, torque.z, int(mode));
    if (!torque.isFinite() || unsigned(mode) > NX_ACCELERATION)
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxActor::addTorque: torque must be finite and the mode known");
        return;
    }
    const bool isForce = mode == NX_FORCE || mode == NX_ACCELERATION;
    const bool massless = mode == NX_VELOCITY_CHANGE || mode == NX_SMOOTH_VELOCITY_CHANGE || mode == NX_ACCELERATION;
    // World inertia about the centre: R I R^T with R the principal axes in the world.
    const NxQuat axes = m_Pose.q * m_MassLocalPose.q;
    // m_Inertia holds three values along the principal axes, so scaling by component is only right
    // in that frame. The torque is rotated in here and rotated back to world axes before it is
    // added.
    NxVec3 local = axes.rotateInverse(torque);
    if (isForce)
    {
        // Angular acceleration times inertia gives torque, just as ToVelocityChange multiplies by
        // mass for linear motion.
        if (massless)
            local = NxVec3(local.x * m_Inertia.x, local.y * m_Inertia.y, local.z * m_Inertia.z);
        m_Torque += axes.rotate(local);
    }
    else
    {
        // An axis with zero inertia gets no spin from an angular impulse, instead of a division by
        // zero. With inertia (2, 0, 4), an impulse of (6, 6, 6) changes the spin by (3, 0, 1.5).
        if (!massless)
            local = NxVec3(m_Inertia.x > 0 ? local.x / m_Inertia.x : 0, m_Inertia.y > 0 ? local.y / m_Inertia.y : 0,
                           m_Inertia.z > 0 ? local.z / m_Inertia.z : 0);
        m_AngularVelocity += axes.rotate(local);
    }
    if (wakeup)
        wakeUp();
    Changed(kKitVelocityChanged);
}

void NxActor::addForceAtPos(const NxVec3& force, const NxVec3& worldPosition, NxForceMode mode, bool wakeup)
{
    if (!CheckBody(__func__) || !worldPosition.isFinite())
        return;
    addForce(force, mode, wakeup);
    // The lever arm runs from the centre of mass, so a force aimed through the centre adds no
    // torque. A force of (0, 0, 10) applied 1 along x from it gives a torque of (0, -10, 0).
    addTorque((worldPosition - m_Pose.transform(m_MassLocalPose.t)).cross(force), mode, wakeup);
}

void NxActor::setMass(NxReal mass)
{
    if (!CheckBody(__func__))
        return;
    NX_RECORD("NxActor::setMass(%s, %.9g)", m_Name ? m_Name : "", mass);
    if (!KitFinitePositive(mass))
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxActor::setMass: mass must be finite and positive");
        return;
    }
    // The inertia is left alone; updateMassFromShapes is the call that sets both together.
    m_Mass = mass;
    Changed(kKitMassChanged);
}

NxReal NxActor::getMass() const { NX_CHECK_LIVE(0.0f); return m_IsDynamic ? m_Mass : 0.0f; }

void NxActor::setMassSpaceInertiaTensor(const NxVec3& inertia)
{
    if (!CheckBody(__func__))
        return;
    // Zero components are accepted, and addTorque then ignores angular impulses about those axes.
    if (!inertia.isFinite() || inertia.x < 0.0f || inertia.y < 0.0f || inertia.z < 0.0f)
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxActor::setMassSpaceInertiaTensor: inertia must be finite and not negative");
        return;
    }
    m_Inertia = inertia;
    Changed(kKitMassChanged);
}

NxVec3 NxActor::getMassSpaceInertiaTensor() const { NX_CHECK_LIVE(NxVec3()); return m_Inertia; }

void NxActor::setCMassOffsetLocalPosition(const NxVec3& offset)
{
    if (!CheckBody(__func__))
        return;
    if (!offset.isFinite())
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxActor::setCMassOffsetLocalPosition: offset must be finite");
        return;
    }
    // Only the offset changes; the rotation of the principal axes in m_MassLocalPose is kept.
    m_MassLocalPose.t = offset;
    Changed(kKitMassChanged);
}

NxVec3 NxActor::getCMassLocalPosition() const { NX_CHECK_LIVE(NxVec3()); return m_MassLocalPose.t; }
NxVec3 NxActor::getCMassGlobalPosition() const { NX_CHECK_LIVE(NxVec3()); return m_Pose.transform(m_MassLocalPose.t); }

bool NxActor::updateMassFromShapes(NxReal density, NxReal totalMass)
{
    if (!CheckBody(__func__))
        return false;
    NX_RECORD("NxActor::updateMassFromShapes(%s, %.9g, %.9g)", m_Name ? m_Name : "", density, totalMass);
    if (!std::isfinite(density) || !std::isfinite(totalMass) || m_Shapes.empty())
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxActor::updateMassFromShapes: needs shapes and finite values");
        return false;
    }
    // Each shape's mass: its own mass, else density x volume (the call's density, else the shape's).
    // Trigger shapes have none.
    KitVector<NxReal> masses;
    NxReal sum = 0.0f;
    for (const NxShape* shape : m_Shapes)
    {
        // A positive density argument wins over a shape's own mass. Otherwise the shape's mass is
        // used if above zero, and its density times volume if not. Triggers keep a zero entry so
        // that masses stays in step with m_Shapes.
        const NxReal m = (shape->FlagsInternal() & NX_TRIGGER_ENABLE) ? 0.0f
                         : density > 0.0f ? density * shape->Volume()
                                          : (shape->m_Mass > 0.0f ? shape->m_Mass : shape->m_Density * shape->Volume());
        masses.push_back(m);
        sum += m;
    }
    // Written as a negated comparison so that a NaN sum is refused as well as zero. An infinite
    // sum gets past it and is caught by the next test.
    if (!(sum > 0.0f))
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxActor::updateMassFromShapes: the shapes have no mass");
        return false;
    }
    if (!std::isfinite(sum))
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxActor::updateMassFromShapes: the shapes are too large for a finite mass");
        return false;
    }
    // totalMass counts only without a positive density. Shape masses 2 and 3 with totalMass 10
    // give a scale of 2, so the shapes weigh 4 and 6.
    const NxReal scale = density <= 0.0f && totalMass > 0.0f ? totalMass / sum : 1.0f;
    NxVec3 centre;
    for (size_t i = 0; i < m_Shapes.size(); ++i)
        centre += m_Shapes[i]->getLocalPose().t * (masses[i] * scale);
    const NxReal mass = sum * scale;
    // Turns the mass-weighted sum into the average position. Masses 4 and 6 at x = 0 and x = 5 put
    // the centre at x = 3.
    centre = centre * (1.0f / mass);
    // Inertia about the centre in the actor's axes (parallel axes); the diagonal is kept,
    // which is exact for shapes aligned with the actor.
    NxVec3 inertia;
    for (size_t i = 0; i < m_Shapes.size(); ++i)
    {
        const NxReal m = masses[i] * scale;
        const NxMat34 pose = m_Shapes[i]->getLocalPose();
        const NxVec3 own = m_Shapes[i]->LocalInertia(m);
        const NxVec3 ex = pose.q.rotate(NxVec3(1, 0, 0)), ey = pose.q.rotate(NxVec3(0, 1, 0)),
                     ez = pose.q.rotate(NxVec3(0, 0, 1));
        const NxVec3 r = pose.t - centre;
        // For each actor axis, the shape's own inertia is weighted by the squared components of
        // its rotated axes, then mass times squared distance from that axis is added. Masses 4 and
        // 6 at -3 and 2 along x from the centre add 4 x 9 + 6 x 4 = 60 about y and z, and nothing
        // about x.
        for (int a = 0; a < 3; ++a)
            inertia[a] += ex[a] * ex[a] * own.x + ey[a] * ey[a] * own.y + ez[a] * ez[a] * own.z +
                          m * (r.magnitudeSquared() - r[a] * r[a]);
    }
    // The products above can overflow even when the sum of masses is finite. No member has been
    // written yet, so a failed call leaves the old mass, centre and inertia intact.
    if (!std::isfinite(mass) || !centre.isFinite() || !inertia.isFinite())
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxActor::updateMassFromShapes: the shapes are too large for a finite mass");
        return false;
    }
    m_Mass = mass;
    // The inertia was worked out along the actor's own axes, so the mass frame is given an offset
    // and no rotation; any earlier principal axes are replaced.
    m_MassLocalPose = NxMat34(NxQuat(), centre);
    m_Inertia = inertia;
    Changed(kKitMassChanged);
    return true;
}

void NxActor::wakeUp(NxReal wakeCounterValue)
{
    if (!CheckBody(__func__))
        return;
    // A non-finite value falls back to the same 0.4 as the default argument.
    m_WakeCounter = std::isfinite(wakeCounterValue) ? wakeCounterValue : 0.4f;
    // Only a real change from asleep to awake is reported, so repeated calls, such as an addForce
    // each step, merely refresh the counter.
    if (m_Sleeping)
    {
        m_Sleeping = false;
        Changed(kKitSleepChanged);
    }
}

void NxActor::putToSleep()
{
    if (!CheckBody(__func__))
        return;
    m_WakeCounter = 0.0f;
    m_Sleeping = true;
    // Velocities and gathered forces are dropped together, so nothing left from before the sleep
    // moves the body when it wakes.
    m_LinearVelocity = m_AngularVelocity = NxVec3();
    m_Force = m_Torque = NxVec3();
    Changed(kKitSleepChanged);
}

bool NxActor::isSleeping() const { NX_CHECK_LIVE(false); return m_IsDynamic && m_Sleeping; }
NxReal NxActor::getWakeUpCounter() const { NX_CHECK_LIVE(0.0f); return m_WakeCounter; }

void NxActor::setSleepLinearVelocity(NxReal threshold)
{
    // Negative thresholds are accepted on purpose of the getter's rule: they hand the choice back
    // to the SDK's value. Non-finite ones are ignored without a kit error.
    if (CheckBody(__func__) && std::isfinite(threshold))
        m_SleepLinearVelocity = threshold;
}

NxReal NxActor::getSleepLinearVelocity() const
{
    NX_CHECK_LIVE(0.0f);
    // Zero counts as the actor's own threshold; only a negative one falls back to the SDK. That
    // parameter is stored squared, hence the root: 0.0225 there means 0.15 here.
    return m_SleepLinearVelocity >= 0.0f ? m_SleepLinearVelocity
                                         : std::sqrt(m_Scene->getPhysicsSDK().getParameter(NX_DEFAULT_SLEEP_LIN_VEL_SQUARED));
}

void NxActor::setSleepAngularVelocity(NxReal threshold)
{
    if (CheckBody(__func__) && std::isfinite(threshold))
        m_SleepAngularVelocity = threshold;
}

NxReal NxActor::getSleepAngularVelocity() const
{
    NX_CHECK_LIVE(0.0f);
    return m_SleepAngularVelocity >= 0.0f ? m_SleepAngularVelocity
                                          : std::sqrt(m_Scene->getPhysicsSDK().getParameter(NX_DEFAULT_SLEEP_ANG_VEL_SQUARED));
}

void NxActor::raiseBodyFlag(NxBodyFlag flag)
{
    if (!CheckBody(__func__))
        return;
    NX_RECORD("NxActor::raiseBodyFlag(%s, 0x%X)", m_Name ? m_Name : "", unsigned(flag));
    // Combined values work too: NX_BF_FROZEN_POS freezes all three position axes in one call.
    m_BodyFlags |= flag;
    Changed(kKitFlagsChanged);
}

void NxActor::clearBodyFlag(NxBodyFlag flag)
{
    if (!CheckBody(__func__))
        return;
    NX_RECORD("NxActor::clearBodyFlag(%s, 0x%X)", m_Name ? m_Name : "", unsigned(flag));
    m_BodyFlags &= ~NxU32(flag);
    Changed(kKitFlagsChanged);
}

// True when at least one bit of the argument is set. With only NX_BF_FROZEN_POS_X raised, asking
// for NX_BF_FROZEN_POS also answers true.
bool NxActor::readBodyFlag(NxBodyFlag flag) const { NX_CHECK_LIVE(false); return (m_BodyFlags & flag) != 0; }

void NxActor::raiseActorFlag(NxActorFlag flag)
{
    NX_CHECK_LIVE();
    m_ActorFlags |= flag;
    Changed(kKitFlagsChanged);
}

void NxActor::clearActorFlag(NxActorFlag flag)
{
    NX_CHECK_LIVE();
    m_ActorFlags &= ~NxU32(flag);
    Changed(kKitFlagsChanged);
}

bool NxActor::readActorFlag(NxActorFlag flag) const { NX_CHECK_LIVE(false); return (m_ActorFlags & flag) != 0; }

void NxActor::setGroup(NxActorGroup group)
{
    NX_CHECK_LIVE();
    NX_RECORD("NxActor::setGroup(%s, %u)", m_Name ? m_Name : "", unsigned(group));
    m_Group = group;
}

NxActorGroup NxActor::getGroup() const { NX_CHECK_LIVE(0); return m_Group; }

void NxActor::setSolverIterationCount(NxU32 count)
{
    if (!CheckBody(__func__))
        return;
    // Clamped to 1..255 without an error: 0 becomes 1 and 300 becomes 255.
    m_SolverIterations = count < 1 ? 1 : (count > 255 ? 255 : count);
}

NxU32 NxActor::getSolverIterationCount() const { NX_CHECK_LIVE(0u); return m_SolverIterations; }

void NxActor::setLinearDamping(NxReal damping)
{
    // Negative or non-finite damping is ignored without a kit error, and the old value stays.
    if (CheckBody(__func__) && KitFiniteNonNegative(damping))
    {
        m_LinearDamping = damping;
        Changed(kKitMassChanged);
    }
}

NxReal NxActor::getLinearDamping() const { NX_CHECK_LIVE(0.0f); return m_LinearDamping; }

void NxActor::setAngularDamping(NxReal damping)
{
    if (CheckBody(__func__) && KitFiniteNonNegative(damping))
    {
        m_AngularDamping = damping;
        Changed(kKitMassChanged);
    }
}

NxReal NxActor::getAngularDamping() const { NX_CHECK_LIVE(0.0f); return m_AngularDamping; }

void NxActor::setMaxAngularVelocity(NxReal velocity)
{
    if (CheckBody(__func__) && std::isfinite(velocity))
        m_MaxAngularVelocity = velocity;
}

NxReal NxActor::getMaxAngularVelocity() const
{
    NX_CHECK_LIVE(0.0f);
    // Resolves a negative setting as the sleep getters do, but this SDK parameter is not squared
    // and is returned as it is.
    return m_MaxAngularVelocity >= 0.0f ? m_MaxAngularVelocity : m_Scene->getPhysicsSDK().getParameter(NX_MAX_ANGULAR_VELOCITY);
}

void NxActor::setCCDMotionThreshold(NxReal threshold)
{
    if (CheckBody(__func__) && KitFiniteNonNegative(threshold))
    {
        m_CCDMotionThreshold = threshold;
        Changed(kKitFlagsChanged);
    }
}

NxReal NxActor::getCCDMotionThreshold() const { NX_CHECK_LIVE(0.0f); return m_CCDMotionThreshold; }
// The userData parameter hides the member of the same name, so the caller's pointer is passed on
// and not the actor's.
NxU32 NxActor::linearSweep(const NxVec3& motion, NxU32 flags, void* userData, NxU32 nbShapes, NxSweepQueryHit* hits)
{
    NX_CHECK_LIVE(0u);
    // nbShapes is the room in hits, so a null hits is allowed only when it is 0.
    if (!motion.isFinite() || (nbShapes > 0 && hits == nullptr))
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxActor::linearSweep: needs a finite motion and room for the hits");
        return 0;
    }
    KitVector<KitSweptVolume> volumes;
    KitVector<NxShape*> swept;
    KitVector<NxVec3> corners;
    KitMovingVolumesOfShapes(m_Shapes, volumes, swept, corners);
    // volumes and swept are passed side by side with a single count, so they must stay the same
    // length and order. Passing this lets the scene leave the actor's own shapes out of the hits.
    return m_Scene->SweepVolumes(volumes.data(), swept.data(), NxU32(volumes.size()), motion, flags, userData, nbShapes,
                                 hits, 0xFFFFFFFF, this);
}

void NxActor::setContactReportFlags(NxU32 flags) { NX_CHECK_LIVE(); m_ContactReportFlags = flags; }
NxU32 NxActor::getContactReportFlags() const { NX_CHECK_LIVE(0u); return m_ContactReportFlags; }
