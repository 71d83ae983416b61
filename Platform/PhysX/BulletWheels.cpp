#include "Platform/PhysX/BulletWheels.h"
#include <algorithm>
#include <cmath>
#include "Platform/PhysX/NxScene.h"
#include "Platform/PhysX/NxWheelShape.h"

namespace
{
btVector3 WheelToBt(const NxVec3& v) { return btVector3(v.x, v.y, v.z); }
NxVec3 Nx(const btVector3& v) { return NxVec3(v.x(), v.y(), v.z()); }

// The nearest shape under the wheel that the wheel may touch: not its own actor's, no trigger.
class GroundReport : public NxUserRaycastReport
{
public:
    GroundReport(const NxScene& scene, const NxWheelShape& wheel) : m_Scene(scene), m_Wheel(wheel) {}
    bool onHit(const NxRaycastHit& hit) override
    {
        const NxShape* shape = hit.shape;
        if (shape == nullptr || &shape->getActor() == &m_Wheel.getActor() || (shape->FlagsInternal() & NX_TRIGGER_ENABLE) ||
            !m_Scene.ShouldCollide(m_Wheel, *shape))
            return true;
        if (!found || hit.distance < nearest.distance)
        {
            nearest = hit;
            found = true;
        }
        return true;
    }
    NxRaycastHit nearest;
    bool found = false;

private:
    const NxScene& m_Scene;
    const NxWheelShape& m_Wheel;
};

btVector3 Flatten(const btVector3& direction, const btVector3& normal)
{
    btVector3 flat = direction - normal * direction.dot(normal);
    return flat.length2() > 1e-12f ? flat.normalized() : direction;
}

// A tire force against the slip, at most what takes out half the slip within the step
// (denominator: the slip's change per unit impulse, with the body's part counted once for
// every wheel of the body, since each of them pushes against the same slip), so that stiff
// curves stay stable.
btScalar TireForce(const NxTireFunctionDesc& function, btScalar slip, btScalar denominator, btScalar dt)
{
    const btScalar curve = function.stiffnessFactor * function.hermiteEval(slip);
    const btScalar cap = denominator > 0.0f ? 0.5f * std::fabs(slip) / (dt * denominator) : curve;
    return std::copysign(std::min(curve, cap), slip);
}

// A wheel's state between its ray and its forces.
struct WheelProbe
{
    NxWheelShape* wheel = nullptr;
    btVector3 up, forward, sideways;
    btScalar spin = 0.0f;
    bool held = false;              // the brake holds the axle still
    btScalar brakeLeft = 0.0f;      // the spin the holding brake can still take out this step
    NxRaycastHit hit;
    bool touching = false;
    btRigidBody* ground = nullptr;  // a dynamic ground's body, else null
    btVector3 point, normal, r, rGround;
    btVector3 velocity;             // of the wheel's contact point relative to the ground
    btScalar compression = 0.0f, closing = 0.0f;
    btScalar damperImpulse = 0.0f;  // the damper's impulse over the step, before the limit
};

// The wheel's axle after motor and brake, its ray, and the closing speed at its contact.
void ProbeWheel(NxScene& scene, NxWheelShape& wheel, btRigidBody& body, NxReal dt, BulletBodyOfActor bodyOf,
                WheelProbe& p)
{
    const NxWheelShapeDesc& w = wheel.WheelDesc();
    const NxActor& actor = wheel.getActor();
    const NxMat34 pose = actor.m_Pose * wheel.LocalPoseInternal();
    p.wheel = &wheel;
    p.up = WheelToBt(pose.q.rotate(NxVec3(0, 1, 0)));
    const NxReal half = 0.5f * w.steerAngle;
    const NxQuat steer = pose.q * NxQuat(0.0f, std::sin(half), 0.0f, std::cos(half));
    p.forward = WheelToBt(steer.rotate(NxVec3(0, 0, 1)));
    p.sideways = WheelToBt(steer.rotate(NxVec3(1, 0, 0)));
    const btScalar wheelInertia = w.radius * w.radius / w.inverseWheelMass;
    // Motor and brake turn the axle first; the brake never reverses it.
    btScalar spin = wheel.m_AxleSpeed + w.motorTorque / wheelInertia * dt;
    const btScalar braking = w.brakeTorque / wheelInertia * dt;
    // A brake that stops the axle holds it for the rest of the step with what it has left.
    p.held = braking > 0.0f && std::fabs(spin) <= braking;
    p.brakeLeft = p.held ? braking - std::fabs(spin) : 0.0f;
    p.spin = p.held ? 0.0f : spin - std::copysign(braking, spin);

    GroundReport report(scene, wheel);
    const NxRay ray{pose.t, Nx(-p.up)};
    scene.raycastAllShapes(ray, report, NX_ALL_SHAPES, 0xFFFFFFFF, w.suspensionTravel + w.radius);
    p.touching = report.found;
    if (!p.touching)
        return;
    p.hit = report.nearest;
    btRigidBody* ground = bodyOf(p.hit.shape->getActor());
    p.ground = ground != nullptr && p.hit.shape->getActor().isDynamic() ? ground : nullptr;
    p.point = WheelToBt(p.hit.worldImpact);
    p.normal = WheelToBt(p.hit.worldNormal);
    p.r = p.point - body.getCenterOfMassPosition();
    p.rGround = p.ground != nullptr ? p.point - p.ground->getCenterOfMassPosition() : btVector3(0, 0, 0);
    p.velocity = body.getVelocityInLocalPoint(p.r);
    if (p.ground != nullptr)
        p.velocity -= p.ground->getVelocityInLocalPoint(p.rGround);
    // Compression from full extension, and the speed at which it grows.
    p.compression = w.suspensionTravel + w.radius - p.hit.distance;
    p.closing = -p.velocity.dot(p.up);
    p.damperImpulse = w.suspension.damper * p.closing * dt;
}

// The share of the dampers' impulses the step applies: all of them, unless together they
// would take out more than the closing motion along them (the fraction that leaves the least
// kinetic energy of that motion), which an explicit damper does once damper x step x the
// response of the bodies at the wheels passes 1. The dampers then stop the closing within the
// step and never add energy, whatever their values.
btScalar DamperShare(const btRigidBody& body, const WheelProbe* probes, int count)
{
    btScalar removed = 0.0f;  // the sum of impulse x closing speed: the work the dampers take out
    btVector3 linear(0, 0, 0), angular(0, 0, 0);
    for (int i = 0; i < count; ++i)
        if (probes[i].touching)
        {
            removed += probes[i].damperImpulse * probes[i].closing;
            linear += probes[i].up * probes[i].damperImpulse;
            angular += probes[i].r.cross(probes[i].up) * probes[i].damperImpulse;
        }
    // Twice the kinetic energy the impulses alone would give the body (and each moving ground).
    btScalar response = linear.length2() * body.getInvMass() + angular.dot(body.getInvInertiaTensorWorld() * angular);
    for (int i = 0; i < count; ++i)
    {
        const btRigidBody* ground = probes[i].ground;
        if (!probes[i].touching || ground == nullptr)
            continue;
        bool seen = false;
        for (int j = 0; j < i; ++j)
            seen = seen || (probes[j].touching && probes[j].ground == ground);
        if (seen)
            continue;
        btVector3 groundLinear(0, 0, 0), groundAngular(0, 0, 0);
        for (int j = i; j < count; ++j)
            if (probes[j].touching && probes[j].ground == ground)
            {
                groundLinear -= probes[j].up * probes[j].damperImpulse;
                groundAngular -= probes[j].rGround.cross(probes[j].up) * probes[j].damperImpulse;
            }
        response += groundLinear.length2() * ground->getInvMass() +
                    groundAngular.dot(ground->getInvInertiaTensorWorld() * groundAngular);
    }
    if (!(removed > 0.0f) || !(response > removed))
        return 1.0f;
    return removed / response;
}

void ApplyWheel(btRigidBody& body, int wheelCount, NxReal dt, btScalar damperShare, WheelProbe& p)
{
    NxWheelShape& wheel = *p.wheel;
    const NxWheelShapeDesc& w = wheel.WheelDesc();
    btScalar spin = p.spin;
    if (!p.touching)
    {
        wheel.m_AxleSpeed = spin;
        wheel.m_ContactShape = nullptr;
        wheel.m_LastCompression = -1.0f;
        wheel.m_Contact = NxWheelContactData();
        return;
    }
    const NxRaycastHit& hit = p.hit;
    btRigidBody* ground = p.ground;
    const btVector3 &point = p.point, &normal = p.normal, &r = p.r, &rGround = p.rGround, &up = p.up;

    // Suspension: the spring against the target's compression, the damper by the closing speed.
    const btScalar push = std::max<btScalar>(
        0.0f, w.suspension.spring * (p.compression - w.suspension.targetValue * w.suspensionTravel) +
                  p.damperImpulse * damperShare / dt);
    body.applyForce(up * push, r);
    if (ground != nullptr)
        ground->applyForce(up * -push, rGround);

    // Tires: slips as speeds (the wheel flags ask for slip velocities).
    const btScalar radius = w.radius;
    const btVector3 along = Flatten(p.forward, normal), across = Flatten(p.sideways, normal);
    auto denominator = [&](const btVector3& direction) {
        return btScalar(wheelCount) * (body.computeImpulseDenominator(point, direction) +
                                       (ground != nullptr ? ground->computeImpulseDenominator(point, direction) : 0.0f));
    };
    const btScalar longitudinalSlip = spin * radius - p.velocity.dot(along);
    const btScalar lateralSlip = p.velocity.dot(across);
    // A held axle does not turn under the tire's force: only the bodies answer the slip.
    const btScalar longitudinal = TireForce(w.longitudalTireForceFunction, longitudinalSlip,
                                            denominator(along) + (p.held ? 0.0f : w.inverseWheelMass), dt);
    const btScalar lateral = -TireForce(w.lateralTireForceFunction, lateralSlip, denominator(across), dt);
    const btVector3 tire = along * longitudinal + across * lateral;
    body.applyForce(tire, r);
    if (ground != nullptr)
        ground->applyForce(-tire, rGround);
    spin -= longitudinal * w.inverseWheelMass / radius * dt;
    if (p.held)
        spin = std::fabs(spin) <= p.brakeLeft ? 0.0f : spin - std::copysign(p.brakeLeft, spin);

    wheel.m_AxleSpeed = spin;
    wheel.m_ContactShape = hit.shape;
    wheel.m_LastCompression = p.compression;
    NxWheelContactData& contact = wheel.m_Contact;
    contact.contactPoint = hit.worldImpact;
    contact.contactNormal = hit.worldNormal;
    contact.longitudalDirection = Nx(along);
    contact.lateralDirection = Nx(across);
    contact.contactForce = push;
    contact.longitudalSlip = longitudinalSlip;
    contact.lateralSlip = lateralSlip;
    contact.longitudalImpulse = longitudinal * dt;
    contact.lateralImpulse = lateral * dt;
    contact.otherShapeMaterialIndex = hit.shape->MaterialInternal();
    contact.contactPosition = hit.distance - w.radius;
}
}

void StepBulletWheels(NxScene& scene, NxReal dt, BulletBodyOfActor bodyOf)
{
    if (dt <= 0.0f)
        return;
    // An actor's wheels are few: their probes live here, and only an actor with more than
    // these takes an array, so that a steady step allocates nothing.
    constexpr size_t kInlineProbes = 8;
    WheelProbe inlineProbes[kInlineProbes];
    KitVector<WheelProbe> moreProbes;
    for (NxActor* actor : scene.Actors())
    {
        if (!actor->isDynamic() || actor->m_Sleeping || (actor->m_BodyFlags & NX_BF_KINEMATIC))
            continue;
        btRigidBody* body = bodyOf(*actor);
        if (body == nullptr)
            continue;
        size_t wheels = 0;
        for (NxShape* shape : actor->m_Shapes)
            if (shape->isWheel() != nullptr)
                ++wheels;
        if (wheels == 0)
            continue;
        WheelProbe* probes = inlineProbes;
        if (wheels > kInlineProbes)
        {
            moreProbes.assign(wheels, WheelProbe());
            probes = moreProbes.data();
        }
        // Every wheel probes before any pushes, so that the dampers' share sees the same speeds.
        size_t count = 0;
        for (NxShape* shape : actor->m_Shapes)
            if (NxWheelShape* wheel = shape->isWheel())
            {
                probes[count] = WheelProbe();
                ProbeWheel(scene, *wheel, *body, dt, bodyOf, probes[count++]);
            }
        const btScalar share = DamperShare(*body, probes, int(count));
        for (size_t i = 0; i < count; ++i)
            ApplyWheel(*body, int(count), dt, share, probes[i]);
    }
}
