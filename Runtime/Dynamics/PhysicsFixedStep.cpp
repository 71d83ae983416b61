// The physics manager's frame slots: the fixed step (simulation, pose write-back, trigger,
// contact and joint-break messages), interpolation between steps, the interpolation reset
// before the steps and the refresh while paused. Main thread.
#include <cmath>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsConversions.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/ComponentTransform.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Shortest-arc spherical interpolation; at a dot product of 0.95 or more a normalised linear one.
Quaternionf InterpolateRotation(const Quaternionf& from, const Quaternionf& to, float t)
{
    // A copy, because the sign may have to change below.
    Quaternionf target = to;
    float dot = Dot(from, to);
    // q and -q are the same rotation, but a negative dot means the blend would take the long way
    // round. Negating one end gives the short way: a dot of -0.8 becomes 0.8.
    if (dot < 0.0f)
    {
        dot = -dot;
        target = -to;
    }
    // Close rotations make sin(angle) small, and it reaches 0 for equal ones, so the division
    // below would break down. The linear blend is close enough here, but it shortens the
    // quaternion and so needs the normalisation.
    if (dot >= 0.95f)
        return NormalizeSafe(from * (1.0f - t) + target * t);
    const float angle = std::acos(dot);
    const float s = std::sin(angle);
    // The two weights follow the arc: with a dot of 0.5 the angle is 60 degrees, and t = 0.5 gives
    // each end sin(30) / sin(60), about 0.577.
    return from * (std::sin((1.0f - t) * angle) / s) + target * (std::sin(t * angle) / s);
}

// The rotation by |w| x d about w / |w|; the identity for |w| of 0.00001 or less.
Quaternionf RotationOfAngularVelocity(const Vector3f& w, float d)
{
    const float length = Magnitude(w);
    // Without this test a body that does not spin would divide by a length of zero for its axis.
    if (length <= 0.00001f)
        return Quaternionf();
    // A quaternion holds half the turning angle: 2 radians per second over 0.02 seconds is a turn
    // of 0.04, so half is 0.02.
    const float half = length * d * 0.5f;
    const Vector3f axis = w / length;
    const float s = std::sin(half);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
}

void SendColliderMessage(Vorna::Component& target, const MessageIdentifier& message, Collider* other)
{
    MessageData data;
    data.SetPointer(other, ClassID(Collider));
    target.SendMessageAny(message, data);
}

void SendCollisionMessage(Vorna::Component* target, const MessageIdentifier& message, Collision& collision)
{
    // A deleted actor, or one with neither a body nor a shape, leaves no party to tell.
    if (target == nullptr)
        return;
    MessageData data;
    data.SetPointer(&collision, kCollisionMessageParameter);
    target->SendMessageAny(message, data);
}
}

// Switches the transform-changed message per class, not per object, so a call with false silences
// every collider in the process until the matching call with true. Both calls need the same
// includeRigidbody, or the Rigidbody class stays switched off.
void PhysicsManager::SetTransformMessagesEnabled(bool enabled, bool includeRigidbody)
{
    MessageHandler& handler = Vorna::GameObject::GetMessageHandler();
    for (int classID : m_ColliderClasses)
        handler.SetMessageEnabled(classID, kTransformChanged.messageID, enabled);
    // The fixed step leaves Rigidbody listening while it writes poses back; interpolation silences
    // it too, because the poses it sets are only for display and must not reach the kit as real
    // moves.
    if (includeRigidbody)
        handler.SetMessageEnabled(ClassID(Rigidbody), kTransformChanged.messageID, enabled);
    m_PhysicsTransformMessages = enabled;
}

// Runs one simulation step. The order matters: start poses are saved before the kit moves
// anything, the fetch fills the three queues, the transforms are brought up to date, and only then
// do messages go out, so that handlers see the poses after the step.
void PhysicsManager::PhysicsFixedUpdate()
{
    PROFILER_AUTO(gPhysicsSimulate, nullptr);
    NxScene* scene = GetDynamicsScene();
    if (GetDynamicsSDK() == nullptr || scene == nullptr)
        return;
    // The pose before the step is the start point for PhysicsDynamicUpdate, so it has to be read
    // before simulate. Extrapolated bodies need no start pose.
    for (ListNode* n = m_InterpolatedBodies.front(); n != m_InterpolatedBodies.end(); n = n->GetNext())
    {
        InterpolationNode& node = *static_cast<InterpolationNode*>(n);
        // A new step ends any skip, so the body takes part in interpolation again.
        node.skip = 0;
        NxActor* actor = node.body->GetActor();
        if (node.body->GetInterpolation() == Rigidbody::kInterpolate && actor != nullptr)
        {
            node.previousPosition = FromNx(actor->getGlobalPosition());
            node.previousRotation = FromNx(actor->getGlobalOrientationQuat());
        }
    }
    if (NxScene* disabled = GetDisabledDynamicsScene())
        disabled->flushCaches();
    // simulate starts the step and fetchResults, told to block, waits for its end. The contact,
    // trigger and joint reports are called in between and only fill queues, since the kit's scene
    // should not be changed from inside a report.
    scene->simulate(GetTimeManager().GetFixedDeltaTime());
    scene->flushStream();
    scene->fetchResults(NX_RIGID_BODY_FINISHED, true);

    // The poses come from the kit, so colliders must not answer the transform change by handing
    // the same pose back to it.
    SetTransformMessagesEnabled(false, false);
    WriteBackPoses();
    SetTransformMessagesEnabled(true, false);

    // The queues hold plain pointers to colliders and bodies. A handler that destroyed one at once
    // would leave later entries pointing at freed memory, so immediate destruction stays off until
    // the three deliveries are done.
    SetDisableImmediateDestruction(true);
    DeliverTriggerMessages();
    DeliverContactMessages();
    DeliverJointBreakMessages();
    SetDisableImmediateDestruction(false);
}

void PhysicsManager::WriteBackPoses()
{
    // Shallow bodies go first. Moving a parent carries its children along, so a nested body has to
    // be placed after the body above it or its simulated pose would be shifted again.
    for (int depth = 0; depth < kDepthListCount; ++depth)
    {
        List& list = m_DepthLists[depth];
        for (ListNode* n = list.front(); n != list.end();)
        {
            Rigidbody* body = static_cast<RigidbodyListNode*>(n)->GetBody();
            // The next node is taken before the transform and the message can act on this one, so
            // the body may leave its list without ending the walk.
            n = n->GetNext();
            NxActor* actor = body->GetActor();
            // A sleeping actor has not moved, and a transform-driven body takes its pose from the
            // transform, not the other way round.
            if (actor == nullptr || actor->isSleeping() || body->IsTransformDriven())
                continue;
            Vorna::GameObject* go = body->GetGameObjectPtr();
            Transform* transform = TransformOf(*body);
            if (transform == nullptr)
                continue;
            transform->SetPositionAndRotationSafe(FromNx(actor->getGlobalPosition()),
                                                  FromNx(actor->getGlobalOrientationQuat()));
            // The mask saves the message for game objects on which nothing listens. The velocity
            // is passed by address from a local, so a receiver may use the pointer only during the
            // call.
            if (go->GetSupportedMessages() & Vorna::kHasVelocityChange)
            {
                Vector3f velocity = FromNx(actor->getLinearVelocity());
                MessageData data;
                data.SetPointer(&velocity, kVelocityChangeMessageParameter);
                go->SendMessageAny(kDidVelocityChange, data);
            }
        }
    }
}

// Per pair, with A the trigger's collider and B the other's, A' and B' their bodies (or the
// colliders themselves without one): A hears of B, B' of A, B of A when B is a trigger on
// another game object than B', and A' of B when it sits on another game object than A.
void PhysicsManager::DeliverTriggerMessages()
{
    for (size_t i = 0; i < m_TriggerQueue.size(); ++i)
    {
        // The entry is copied and the size is read again on each pass, so the loop holds no
        // reference into a queue that may grow during a message.
        const TriggerPair pair = m_TriggerQueue[i];
        Collider* a = pair.trigger;
        Collider* b = pair.other;
        if (a == nullptr || b == nullptr)
            continue;
        // A state that is neither enter nor leave is sent as stay.
        const MessageIdentifier& message =
            pair.state == NX_TRIGGER_ON_ENTER ? kEnterTrigger : (pair.state == NX_TRIGGER_ON_LEAVE ? kExitTrigger : kStayTrigger);
        // A collider without a body stands in for its own body. Its game object then equals
        // itself, which switches off the matching extra message below.
        Vorna::Component* aBody = a->GetRigidbody();
        Vorna::Component* bBody = b->GetRigidbody();
        if (aBody == nullptr)
            aBody = a;
        if (bBody == nullptr)
            bBody = b;
        // For example, a trigger on a child of its body's game object meets a ball with body and
        // collider on one object: the trigger hears of the ball, the ball's body hears of the
        // trigger, and the trigger's body hears of the ball, three messages in all.
        SendColliderMessage(*a, message, b);
        SendColliderMessage(*bBody, message, a);
        if (bBody->GetGameObjectPtr() != b->GetGameObjectPtr() && b->GetIsTrigger())
            SendColliderMessage(*b, message, a);
        if (aBody->GetGameObjectPtr() != a->GetGameObjectPtr())
            SendColliderMessage(*aBody, message, b);
    }
    m_TriggerQueue.clear();
}

void PhysicsManager::DeliverContactMessages()
{
    // The table order is the delivery order. Events of 10 (2 start touch plus 8 touch) send enter
    // first and then stay to both parties.
    static const struct
    {
        uint32_t bit;
        const MessageIdentifier* message;
    } kEvents[3] = {{NX_NOTIFY_ON_START_TOUCH, &kEnterContact},
                    {NX_NOTIFY_ON_END_TOUCH, &kExitContact},
                    {NX_NOTIFY_ON_TOUCH, &kStayContact}};
    for (size_t i = 0; i < m_ContactQueue.size(); ++i)
    {
        Collision& collision = m_ContactQueue[i];
        for (const auto& event : kEvents)
        {
            if ((collision.events & 0xFFu & event.bit) == 0)
                continue;
            // One record serves both parties, and flipped tells the receiver which side to read.
            // It has to be set before each send, and the record is reached by pointer, so it is
            // gone once the queue is cleared.
            collision.flipped = 0;
            SendCollisionMessage(collision.rigidbodyA != nullptr ? static_cast<Vorna::Component*>(collision.rigidbodyA)
                                                                 : collision.colliderA,
                                 *event.message, collision);
            collision.flipped = 1;
            SendCollisionMessage(collision.rigidbodyB != nullptr ? static_cast<Vorna::Component*>(collision.rigidbodyB)
                                                                 : collision.colliderB,
                                 *event.message, collision);
        }
    }
    m_ContactQueue.clear();
}

// Sends the break message for each record and then destroys the joint component. Expects immediate
// destruction to be disabled by the caller and leaves it disabled.
void PhysicsManager::DeliverJointBreakMessages()
{
    for (size_t i = 0; i < m_JointBreakQueue.size(); ++i)
    {
        const JointBreakRecord record = m_JointBreakQueue[i];
        // 0 marks a kit joint that had no engine joint.
        if (record.jointInstanceID == 0)
            continue;
        // The joint is looked up by ID because an earlier handler, or an earlier record, may
        // already have removed it.
        Object* object = Object::IDToPointer(record.jointInstanceID);
        if (object == nullptr || !object->IsDerivedFrom(ClassID(Component)))
            continue;
        Vorna::Component* joint = static_cast<Vorna::Component*>(object);
        // An inactive game object gets no message, but its broken joint is still destroyed below.
        if (Vorna::GameObject* go = joint->GetGameObjectPtr())
            if (go->IsActive())
            {
                MessageData data;
                data.SetFloat(record.impulse);
                go->SendMessageAny(kJointBreak, data);
            }
        // The message may have destroyed the joint (deferred destruction only) or its game object.
        object = Object::IDToPointer(record.jointInstanceID);
        if (object == nullptr || static_cast<Vorna::Component*>(object)->GetGameObjectPtr() == nullptr)
            continue;
        // Immediate destruction is allowed for this one call and blocked again before the next
        // message goes out.
        SetDisableImmediateDestruction(false);
        DestroyObjectImmediate(object);
        SetDisableImmediateDestruction(true);
    }
    m_JointBreakQueue.clear();
}

// Places the transforms of interpolated bodies for the current frame, which usually falls between
// two fixed steps. The kit's actors are only read, so the simulation does not depend on the frame
// rate through this method.
void PhysicsManager::PhysicsDynamicUpdate()
{
    PROFILER_AUTO(gPhysicsInterpolation, nullptr);
    if (GetDynamicsScene() == nullptr)
        return;
    SetTransformMessagesEnabled(false, true);
    const TimeManager& time = GetTimeManager();
    // Time since the last fixed step. With a step of 0.02, a current time of 1.03 and a fixed time
    // of 1.02, d is 0.01 and t is 0.5.
    const double d = time.GetCurTime() - time.GetFixedTime();
    const float fixedStep = time.GetFixedDeltaTime();
    // A step of zero gives t = 1, the newest pose, instead of a division by zero.
    float t = fixedStep > 0.0f ? float(d / double(fixedStep)) : 1.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    for (ListNode* n = m_InterpolatedBodies.front(); n != m_InterpolatedBodies.end(); n = n->GetNext())
    {
        InterpolationNode& node = *static_cast<InterpolationNode*>(n);
        NxActor* actor = node.body->GetActor();
        Transform* transform = TransformOf(*node.body);
        if (node.skip || actor == nullptr || actor->isSleeping() || transform == nullptr)
            continue;
        const Vector3f position = FromNx(actor->getGlobalPosition());
        const Quaternionf rotation = FromNx(actor->getGlobalOrientationQuat());
        const int mode = node.body->GetInterpolation();
        if (mode == Rigidbody::kInterpolate)
        {
            // Shows a pose between the last two simulated ones, so the body is drawn up to one
            // step late but never ahead of the simulation. With t = 0.25, a move from 0 to 1 shows
            // 0.25.
            transform->SetPositionAndRotationSafe(node.previousPosition * (1.0f - t) + position * t,
                                                  InterpolateRotation(node.previousRotation, rotation, t));
        }
        else if (mode == Rigidbody::kExtrapolate)
        {
            // Extrapolation uses the time d itself, not the clamped t: at a speed of 5 and d =
            // 0.01 the body is drawn 0.05 ahead of its simulated position.
            const float df = float(d);
            const Vector3f velocity = FromNx(actor->getLinearVelocity());
            const Vector3f angular = FromNx(actor->getAngularVelocity());
            // The spin is in world space, so its rotation goes on the left of the current one.
            transform->SetPositionAndRotationSafe(position + velocity * df,
                                                  NormalizeSafe(RotationOfAngularVelocity(angular, df) * rotation));
        }
    }
    SetTransformMessagesEnabled(true, true);
}

// Puts the simulated poses back into the transforms, so that what runs before the step does not
// work from a pose that was only for display. The setter without notification is used, so the
// message switches are not needed here.
void PhysicsManager::PhysicsResetInterpolatedTransformPosition()
{
    PROFILER_AUTO(gPhysicsInterpolation, nullptr);
    for (ListNode* n = m_InterpolatedBodies.front(); n != m_InterpolatedBodies.end(); n = n->GetNext())
    {
        InterpolationNode& node = *static_cast<InterpolationNode*>(n);
        NxActor* actor = node.body->GetActor();
        Transform* transform = TransformOf(*node.body);
        if (actor == nullptr || actor->isSleeping() || transform == nullptr)
            continue;
        transform->SetPositionAndRotationSafeWithoutNotification(FromNx(actor->getGlobalPosition()),
                                                                 FromNx(actor->getGlobalOrientationQuat()));
    }
}

// A step of zero length lets the scene take in changes made while paused without moving time on.
// No pose is written back and no queue is delivered; records the reports add stay queued for the
// next fixed step.
void PhysicsManager::PhysicsRefreshWhenPaused()
{
    NxScene* scene = GetDynamicsScene();
    if (GetDynamicsSDK() == nullptr || scene == nullptr)
        return;
    scene->simulate(0.0f);
    scene->flushCaches();
    scene->flushStream();
    scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
}

void PhysicsManager::IgnoreCollision(Collider& a, Collider& b, bool ignore)
{
    NxShape* shapeA = a.GetShape();
    NxShape* shapeB = b.GetShape();
    NxScene* scene = GetDynamicsScene();
    if (shapeA == nullptr || shapeB == nullptr || scene == nullptr)
    {
        ErrorString("Ignore collision failed. Both colliders need to be activated when calling this IgnoreCollision");
        return;
    }
    // The flag belongs to the pair of kit shapes, which is why both have to exist; 0 lifts it
    // again.
    scene->setShapePairFlags(*shapeA, *shapeB, ignore ? NxU32(NX_IGNORE_PAIR) : 0u);
}
