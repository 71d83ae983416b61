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

void StepWheel(NxScene& scene, NxWheelShape& wheel, btRigidBody& body, int wheelCount, NxReal dt, BulletBodyOfActor bodyOf)
{
    const NxWheelShapeDesc& w = wheel.WheelDesc();
    const NxActor& actor = wheel.getActor();
    const NxMat34 pose = actor.m_Pose * wheel.LocalPoseInternal();
    const btVector3 up = WheelToBt(pose.q.rotate(NxVec3(0, 1, 0)));
    const NxReal half = 0.5f * w.steerAngle;
    const NxQuat steer = pose.q * NxQuat(0.0f, std::sin(half), 0.0f, std::cos(half));
    const btVector3 forward = WheelToBt(steer.rotate(NxVec3(0, 0, 1))), sideways = WheelToBt(steer.rotate(NxVec3(1, 0, 0)));
    const btScalar radius = w.radius;
    const btScalar wheelInertia = radius * radius / w.inverseWheelMass;
    // Motor and brake turn the axle first; the brake never reverses it.
    btScalar spin = wheel.m_AxleSpeed + w.motorTorque / wheelInertia * dt;
    const btScalar braking = w.brakeTorque / wheelInertia * dt;
    spin = std::fabs(spin) <= braking ? 0.0f : spin - std::copysign(braking, spin);

    GroundReport report(scene, wheel);
    const NxRay ray{pose.t, Nx(-up)};
    scene.raycastAllShapes(ray, report, NX_ALL_SHAPES, 0xFFFFFFFF, w.suspensionTravel + w.radius);
    if (!report.found)
    {
        wheel.m_AxleSpeed = spin;
        wheel.m_ContactShape = nullptr;
        wheel.m_LastCompression = -1.0f;
        wheel.m_Contact = NxWheelContactData();
        return;
    }
    const NxRaycastHit& hit = report.nearest;
    btRigidBody* ground = bodyOf(hit.shape->getActor());
    const bool groundMoves = ground != nullptr && hit.shape->getActor().isDynamic();
    const btVector3 point = WheelToBt(hit.worldImpact), normal = WheelToBt(hit.worldNormal);
    const btVector3 r = point - body.getCenterOfMassPosition();
    const btVector3 rGround = groundMoves ? point - ground->getCenterOfMassPosition() : btVector3(0, 0, 0);
    btVector3 velocity = body.getVelocityInLocalPoint(r);
    if (groundMoves)
        velocity -= ground->getVelocityInLocalPoint(rGround);

    // Suspension: compression from full extension against the target's, damped by the closing speed.
    const btScalar compression = w.suspensionTravel + w.radius - hit.distance;
    const btScalar closing = -velocity.dot(up);
    const btScalar push = std::max<btScalar>(
        0.0f, w.suspension.spring * (compression - w.suspension.targetValue * w.suspensionTravel) + w.suspension.damper * closing);
    body.applyForce(up * push, r);
    if (groundMoves)
        ground->applyForce(up * -push, rGround);

    // Tires: slips as speeds (the wheel flags ask for slip velocities).
    const btVector3 along = Flatten(forward, normal), across = Flatten(sideways, normal);
    auto denominator = [&](const btVector3& direction) {
        return btScalar(wheelCount) * (body.computeImpulseDenominator(point, direction) +
                                       (groundMoves ? ground->computeImpulseDenominator(point, direction) : 0.0f));
    };
    const btScalar longitudinalSlip = spin * radius - velocity.dot(along);
    const btScalar lateralSlip = velocity.dot(across);
    const btScalar longitudinal = TireForce(w.longitudalTireForceFunction, longitudinalSlip,
                                            denominator(along) + w.inverseWheelMass, dt);
    const btScalar lateral = -TireForce(w.lateralTireForceFunction, lateralSlip, denominator(across), dt);
    const btVector3 tire = along * longitudinal + across * lateral;
    body.applyForce(tire, r);
    if (groundMoves)
        ground->applyForce(-tire, rGround);
    spin -= longitudinal * w.inverseWheelMass / radius * dt;

    wheel.m_AxleSpeed = spin;
    wheel.m_ContactShape = hit.shape;
    wheel.m_LastCompression = compression;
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
    for (NxActor* actor : scene.Actors())
    {
        if (!actor->isDynamic() || actor->m_Sleeping || (actor->m_BodyFlags & NX_BF_KINEMATIC))
            continue;
        btRigidBody* body = bodyOf(*actor);
        if (body == nullptr)
            continue;
        int wheelCount = 0;
        for (NxShape* shape : actor->m_Shapes)
            wheelCount += shape->getType() == NX_SHAPE_WHEEL ? 1 : 0;
        for (NxShape* shape : actor->m_Shapes)
            if (NxWheelShape* wheel = shape->isWheel())
                StepWheel(scene, *wheel, *body, wheelCount, dt, bodyOf);
    }
}
