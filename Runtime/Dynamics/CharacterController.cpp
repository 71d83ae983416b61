/*
 * Moves an upright capsule through the scene with the kit's character controller and writes the
 * result back to the Transform. Create turns the stored fields into a kit controller, which needs
 * CreateControllerManager to have run. Move runs the kit move, during which the shared report only
 * queues hits, then delivers them as messages and updates the flags, velocity and Transform.
 * SimpleMove and ApplyRootMotion add gravity to m_VerticalSpeed and go through Move. Setters store
 * their value first, so it also counts when no kit controller exists yet.
 */
#include "Runtime/Dynamics/CharacterController.h"
// Sections: the controller manager and the shared hit report; construction, reset and class
// start-up; the kit controller (capsule, create, clean-up, transform changes); moves; setters.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include "Platform/PhysX/NxMallocAllocator.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/RendererBounds.h"
#include "Runtime/Dynamics/ColliderLimits.h"
#include "Runtime/Dynamics/PhysicsConversions.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/ComponentTransform.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

IMPLEMENT_CLASS(CharacterController)
INSTANTIATE_TEMPLATE_TRANSFER(CharacterController)

namespace
{

// The kit allocator of the controller library: the C runtime heap, not the engine's labels.
typedef NxMallocAllocator ControllerAllocator;

// The report every controller shares: the hits of the move in progress, in the kit's order.
class ControllerHitReport : public NxUserControllerHitReport
{
public:
    typedef std::vector<ControllerHitRecord, stl_allocator<ControllerHitRecord, kMemPhysicsId> > Records;

    // Runs inside the kit's move, so it copies the hit by value and sends nothing: a handler could
    // destroy the controller the kit is still moving. Move delivers the queue once the kit has
    // returned.
    NxControllerAction onShapeHit(const NxControllerShapeHit& hit) override
    {
        // Create put the CharacterController into the descriptor's userData; this reads it back.
        CharacterController* controller = static_cast<CharacterController*>(hit.controller->userData);
        Vorna::GameObject* go = controller != nullptr ? controller->GetGameObjectPtr() : nullptr;
        // Another controller's shape carries a CharacterController too: hits between controllers are dropped.
        Collider* collider = static_cast<Collider*>(hit.shape->userData);
        // An object with no handler for the message queues nothing, so its moves skip the delivery
        // work. A shape without a collider still counts as a hit and is recorded with a null
        // collider.
        if (go == nullptr || !go->WillHandleMessage(kControllerColliderHit) ||
            (collider != nullptr && collider->IsDerivedFrom(ClassID(CharacterController))))
            return NX_ACTION_NONE;
        m_Pending.push_back(ControllerHitRecord{
            collider, Vector3f(float(hit.worldPos.x), float(hit.worldPos.y), float(hit.worldPos.z)),
            FromNx(hit.worldNormal), FromNx(hit.dir), hit.length});
        return NX_ACTION_NONE;
    }
    // The pending list, leaving in its place an empty one with the room of a list given back
    // earlier. A hit handler may start another move, which takes a list of its own.
    Records TakePending()
    {
        // Two swaps and no copying: out first picks up an empty list with capacity, then trades it
        // for the pending hits. With no spare, the pending list restarts without capacity.
        Records out;
        if (!m_Spare.empty())
        {
            out.swap(m_Spare.back());
            m_Spare.pop_back();
        }
        out.swap(m_Pending);
        return out;
    }
    // A taken list back, emptied, for a later move to fill: moves with hits keep their room.
    void GiveBack(Records& taken)
    {
        // clear keeps the capacity, and swapping into a fresh element moves the buffer instead of
        // copying the records.
        taken.clear();
        m_Spare.emplace_back();
        m_Spare.back().swap(taken);
    }

private:
    Records m_Pending;
    // One list comes back per finished move, so this grows to the deepest nesting of moves: a
    // handler that moves another controller leaves two lists here.
    std::vector<Records, stl_allocator<Records, kMemPhysicsId> > m_Spare;
};

// Lives on the heap from CreateControllerManager to ReleaseControllerManager. Each kit
// controller's descriptor points at the report in it, so the holder must not move or go away while
// controllers can still move.
struct ControllerManagerHolder
{
    NxControllerManager* manager;
    ControllerAllocator* allocator;
    ControllerHitReport report;
};

ControllerManagerHolder* s_ControllerManager = nullptr;
ControllerHitToScriptingFunction s_HitToScripting = nullptr;

// A move's hit list, taken from the shared report and given back when the move ends, on every
// way out of it (unless a hit handler shut the controllers down meanwhile).
class TakenHits
{
public:
    // Must be built after the kit move has returned, or the hits of that move are not yet in the
    // list. It needs a live manager.
    TakenHits() : m_Hits(s_ControllerManager->report.TakePending()) {}
    ~TakenHits()
    {
        if (s_ControllerManager != nullptr)
            s_ControllerManager->report.GiveBack(m_Hits);
    }
    // A copy would give a list back a second time.
    TakenHits(const TakenHits&) = delete;
    TakenHits& operator=(const TakenHits&) = delete;
    const ControllerHitReport::Records& Hits() const { return m_Hits; }

private:
    ControllerHitReport::Records m_Hits;
};

// The message receiver arrives as a void pointer to the Component, so it is cast back to that type
// before the step down to the derived class.
CharacterController* ControllerOf(void* receiver)
{
    return static_cast<CharacterController*>(static_cast<Vorna::Component*>(receiver));
}

// The record is changed in place: ApplyRootMotion sets its didApply. A message without a record is
// ignored.
void OnAnimatorMoveMessage(void* receiver, int, MessageData& data)
{
    if (AnimatorMoveRecord* record = static_cast<AnimatorMoveRecord*>(data.GetPointer()))
        ControllerOf(receiver)->ApplyRootMotion(*record);
}
}

// ---------------------------------------------------------------- the manager

void SetControllerHitToScripting(ControllerHitToScriptingFunction convert) { s_HitToScripting = convert; }

// A repeated call keeps the existing manager. The allocator comes first because the kit takes it
// when the manager is made.
void CreateControllerManager()
{
    if (s_ControllerManager != nullptr)
        return;
    s_ControllerManager = VORNA_NEW(ControllerManagerHolder, MemLabelId(kMemPhysicsId))();
    s_ControllerManager->allocator = VORNA_NEW(ControllerAllocator, MemLabelId(kMemPhysicsId))();
    s_ControllerManager->manager = NxCreateControllerManager(s_ControllerManager->allocator);
}

// The kit manager goes first, since it may still free memory through the allocator; the holder
// that carries both pointers goes last.
void ReleaseControllerManager()
{
    if (s_ControllerManager == nullptr)
        return;
    NxReleaseControllerManager(s_ControllerManager->manager);
    VORNA_DELETE(s_ControllerManager->allocator, MemLabelId(kMemPhysicsId));
    VORNA_DELETE(s_ControllerManager, MemLabelId(kMemPhysicsId));
    s_ControllerManager = nullptr;
}

NxControllerManager* GetControllerManager()
{
    return s_ControllerManager != nullptr ? s_ControllerManager->manager : nullptr;
}

// ---------------------------------------------------------------- construction

CharacterController::CharacterController(MemLabelId label, ObjectCreationMode mode)
    : Collider(label, mode), m_Controller(nullptr), m_MinMoveDistance(0.0f), m_SkinWidth(0.0f), m_SlopeLimit(0.0f),
      m_StepOffset(0.0f), m_Height(0.0f), m_Radius(0.0f), m_Center(0.0f, 0.0f, 0.0f), m_DetectCollisions(true),
      m_VerticalSpeed(0.0f), m_Velocity(0.0f, 0.0f, 0.0f), m_LastSimpleVelocity(0.0f, 0.0f, 0.0f), m_CollisionFlags(0)
{
}

// A second Cleanup does no harm, because the first one leaves m_Controller null.
CharacterController::~CharacterController()
{
    CharacterController::Cleanup();
}

// Registered for the class, so an animator's built-in move message reaches a controller without
// any set-up per object.
void CharacterController::InitializeClass()
{
    Vorna::GameObject::RegisterMessageHandler(ClassID(CharacterController), kAnimatorMoveBuiltin,
                                              &OnAnimatorMoveMessage, kAnimatorMoveBuiltinMessageParameter);
}

void CharacterController::Reset()
{
    Super::Reset();
    m_MinMoveDistance = 0.0f;
    m_SkinWidth = 0.08f;
    m_SlopeLimit = 45.0f;
    m_StepOffset = 0.3f;
    m_Height = 2.0f;
    m_Radius = 0.3f;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

// The fit measures from the local origin to the positive sides of the bounds, not the width of the
// box: bounds reaching up to (0.5, 1, 0.4) give radius 0.5 and height 2.
void CharacterController::SmartReset()
{
    Super::SmartReset();
    AABB bounds;
    const bool fitted = GetGameObjectPtr() != nullptr && CalculateLocalAABB(GetGameObject(), bounds);
    const Vector3f center = fitted ? bounds.GetCenter() : Vector3f();
    const Vector3f extent = fitted ? bounds.GetExtent() : Vector3f();
    m_Radius = fitted ? std::max(center.x + extent.x, center.z + extent.z) : 0.5f;
    HandKitCapsule();
    m_Height = fitted ? 2.0f * (center.y + extent.y) : 2.0f;
    HandKitCapsule();
}

// Create replaces a kit controller that already exists, so reloaded fields take effect here. An
// inactive component gets none.
void CharacterController::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (IsActive())
        Create(nullptr);
    Collider::AwakeFromLoad(mode);
}

// ---------------------------------------------------------------- the kit controller

void CharacterController::ComputeScaledCapsule(float& radius, float& height) const
{
    // m_Height is the total height, while the kit wants the cylinder between the two caps. Height
    // 2 and radius 0.3 under scale (2, 3, 1) give a scaled height of 6, radius 0.6 and a cylinder
    // of 4.8. The absolute values let mirrored, negative scales work.
    Transform* transform = TransformOf(*this);
    const Vector3f s = transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f(1.0f, 1.0f, 1.0f);
    const float h = std::max(std::fabs(m_Height * s.y), kMinimumSize);
    const float r = m_Radius * std::max(std::fabs(s.x), std::fabs(s.z));
    radius = std::max(r, kMinimumSize);
    // When the caps alone fill the height, as with height 1 and radius 0.5, the cylinder shrinks
    // to the minimum and the capsule is practically a ball.
    height = std::max(h - 2.0f * r, kMinimumSize);
}

void CharacterController::HandKitCapsule()
{
    if (m_Controller == nullptr)
        return;
    float radius, height;
    ComputeScaledCapsule(radius, height);
    m_Controller->setRadius(radius);
    m_Controller->setHeight(height);
}

// The box ignores the Transform's rotation because the capsule stays upright. Its Y half size is
// half the cylinder plus one cap: 0.7 + 0.3 = 1 for a cylinder of 1.4 and radius 0.3.
AABB CharacterController::GetBounds()
{
    Transform* transform = TransformOf(*this);
    if (m_Controller == nullptr || transform == nullptr)
        return Collider::GetBounds();
    const Vector3f c = transform->TransformPoint(m_Center);
    float r, h;
    ComputeScaledCapsule(r, h);
    return AABB(c, Vector3f(r, h * 0.5f + r, r));
}

// If the Transform, manager, scene or game object is missing, it returns before touching anything,
// so an existing kit controller stays. Pointers from GetController are stale after a successful
// call.
void CharacterController::Create(const Rigidbody*)
{
    Transform* transform = TransformOf(*this);
    NxControllerManager* manager = GetControllerManager();
    NxScene* scene = GetDynamicsScene();
    Vorna::GameObject* go = GetGameObjectPtr();
    if (transform == nullptr || manager == nullptr || scene == nullptr || go == nullptr)
        return;
    NxCapsuleControllerDesc desc;
    const Vector3f position = transform->TransformPoint(m_Center);
    desc.position = NxExtendedVec3(position.x, position.y, position.z);
    desc.upDirection = NX_Y;
    const float pi = 3.14159265358979323846f;
    // The kit takes the cosine of the steepest walkable angle: 45 degrees becomes about 0.707.
    // Limits above 90 degrees have a negative cosine and are held at 0.
    desc.slopeLimit = std::max(0.0f, float(std::cos(double(m_SlopeLimit) * double(pi) / 180.0)));
    desc.skinWidth = m_SkinWidth;
    desc.stepOffset = m_StepOffset;
    desc.callback = &s_ControllerManager->report;
    desc.interactionFlag = NXIF_INTERACTION_USE_FILTER;
    desc.userData = this;
    ComputeScaledCapsule(desc.radius, desc.height);
    desc.climbingMode = CLIMB_CONSTRAINED;
    // The old controller leaves the scene before the new one enters, so the two capsules do not
    // overlap at the same spot. Cleanup also nulls m_Shape, which covers a failed creation.
    if (m_Controller != nullptr)
        Cleanup();
    m_Controller = manager->createController(scene, desc);
    if (m_Controller == nullptr)
        return;
    // The shape belongs to the kit controller's actor and goes away with it. Its userData lets
    // onShapeHit recognise another controller and drop the hit.
    m_Shape = m_Controller->getActor()->getShapes()[0];
    m_Shape->userData = this;
    // The group is the layer, which matches the per-layer mask Move passes to the kit.
    m_Shape->setGroup(NxCollisionGroup(go->GetLayer()));
    // The descriptor does not carry this setting, so it is applied again after each creation.
    m_Controller->setCollision(m_DetectCollisions);
}

void CharacterController::Cleanup()
{
    if (m_Controller != nullptr)
    {
        // Once the manager has been released there is nothing to hand the controller back to; then
        // just the pointers are dropped.
        if (NxControllerManager* manager = GetControllerManager())
            manager->releaseController(*m_Controller);
    }
    m_Controller = nullptr;
    m_Shape = nullptr;
}

void CharacterController::ScaleChanged() { HandKitCapsule(); }

void CharacterController::TransformChanged(int mask)
{
    Collider::TransformChanged(mask);
    if (m_Controller == nullptr)
        return;
    if (mask & Transform::kScaleChanged)
        ScaleChanged();
    Transform* transform = TransformOf(*this);
    // A position set from outside is a teleport: the capsule jumps without a sweep or hits, and
    // the fall speed built up so far is discarded. Move blocks this message for its own write.
    if ((mask & Transform::kPositionChanged) && transform != nullptr)
    {
        const Vector3f position = transform->TransformPoint(m_Center);
        m_Controller->setPosition(NxExtendedVec3(position.x, position.y, position.z));
        m_VerticalSpeed = 0.0f;
    }
}

// ---------------------------------------------------------------- moves

int CharacterController::Move(const Vector3f& displacement)
{
    if (m_Controller == nullptr)
        return 0;
    // The start position is copied into p0 before the move, because the velocity below needs it
    // unchanged.
    const NxExtendedVec3& before = m_Controller->getPosition();
    const Vector3f p0(float(before.x), float(before.y), float(before.z));
    // Makes the kit drop its cached scene geometry, which would not notice objects that changed
    // since the last move.
    m_Controller->reportSceneChanged();
    PhysicsManager* physics = GetPhysicsManagerPtr();
    Vorna::GameObject& go = GetGameObject();
    // One bit per layer the capsule may hit, from the row of its own layer. Masking with 31 keeps
    // the index within 32 rows; without a physics manager it collides with all groups.
    const NxU32 groups = physics != nullptr ? physics->GetLayerCollisionMatrix()[size_t(go.GetLayer() & 31)] : 0xFFFFFFFFu;
    NxU32 flags = 0;
    m_Controller->move(ToNx(displacement), groups, m_MinMoveDistance, flags, 1.0f);

    // The earlier value is saved rather than assumed false, since a hit handler may call Move
    // again and the inner call must leave the block on for the outer one. The block keeps handlers
    // from destroying objects at once while the loop still uses them.
    const bool destruction = GetDisableImmediateDestruction();
    SetDisableImmediateDestruction(true);
    const TakenHits taken;
    for (const ControllerHitRecord& hit : taken.Hits())
    {
        // The message points straight at the record, which lasts until Move returns; a handler
        // that wants the hit later must copy it.
        MessageData data;
        data.SetPointer(&hit, kControllerColliderHitMessageParameter);
        data.scriptParameter = s_HitToScripting != nullptr ? s_HitToScripting(*this, hit) : nullptr;
        SendMessageAny(kControllerColliderHit, data);
        if (m_Controller == nullptr)
        {
            // A script disabled or destroyed the controller: the rest of the move's hits are dropped.
            SetDisableImmediateDestruction(destruction);
            // This move then writes no flags, velocity or Transform position.
            return int(flags);
        }
    }
    SetDisableImmediateDestruction(destruction);
    // Stored after the deliveries, so a handler asking IsGrounded still gets the result of an
    // earlier move.
    m_CollisionFlags = int(flags);
    // Landing ends the fall; otherwise gravity would pile up while standing. An upward speed is
    // kept.
    if ((flags & kCollidedBelow) && m_VerticalSpeed < 0.0f)
        m_VerticalSpeed = 0.0f;

    const NxExtendedVec3& after = m_Controller->getFilteredPosition();
    const Vector3f p1(float(after.x), float(after.y), float(after.z));
    TimeManager* time = GetTimeManagerPtr();
    // Speed actually achieved, not requested: a move of 0.5 stopped by a wall after 0.1 in a 0.02
    // second frame gives 5. Without a time manager it is zero.
    m_Velocity = (p1 - p0) * (time != nullptr ? time->GetInvDeltaTime() : 0.0f);

    // The Transform follows without this controller taking the change as a teleport.
    if (Transform* transform = TransformOf(*this))
    {
        MessageHandler& handler = Vorna::GameObject::GetMessageHandler();
        const int classID = ClassID(CharacterController);
        // The switch covers the class, so it is restored right after the write, to its earlier
        // state. If the message got through, TransformChanged would zero m_VerticalSpeed after
        // each move and falls would not accelerate.
        const bool delivered = handler.HasMessageCallback(classID, kTransformChanged.messageID);
        handler.SetMessageEnabled(classID, kTransformChanged.messageID, false);
        // p1 is the capsule's centre, so the local offset m_Center has to be taken out to get the
        // Transform's position.
        transform->SetPositionWithLocalOffset(p1, m_Center);
        handler.SetMessageEnabled(classID, kTransformChanged.messageID, delivered);
    }
    return int(flags);
}

bool CharacterController::SimpleMove(const Vector3f& speed)
{
    TimeManager* time = GetTimeManagerPtr();
    PhysicsManager* physics = GetPhysicsManagerPtr();
    const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    m_VerticalSpeed += (physics != nullptr ? physics->GetGravity().y : 0.0f) * dt;
    Vector3f velocity;
    // The flags are those of the last move. On the ground the caller steers; in the air speed is
    // ignored and the last grounded x and z carry on. Before any move the flags are 0, so the
    // first call drops straight down.
    if (m_CollisionFlags & kCollidedBelow)
    {
        velocity = Vector3f(speed.x, m_VerticalSpeed, speed.z);
        m_LastSimpleVelocity = velocity;
    }
    else
        velocity = Vector3f(m_LastSimpleVelocity.x, m_VerticalSpeed, m_LastSimpleVelocity.z);
    Move(velocity * dt);
    // Reads the flags Move has just stored, not the ones tested above.
    return (m_CollisionFlags & kCollidedBelow) != 0;
}

void CharacterController::ApplyRootMotion(AnimatorMoveRecord& data)
{
    if (!GetEnabled())
        return;
    TimeManager* time = GetTimeManagerPtr();
    PhysicsManager* physics = GetPhysicsManagerPtr();
    const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    m_VerticalSpeed += (physics != nullptr ? physics->GetGravity().y : 0.0f) * dt;
    // Blends the vertical step between gravity (1) and the animation (0). With weight 0.25, a
    // gravity step of -0.2 and an animated step of 0.4, the result is -0.05 + 0.3 = 0.25.
    const float w = std::min(std::max(data.gravityWeight, 0.0f), 1.0f);
    Move(Vector3f(data.deltaPosition.x, w * m_VerticalSpeed * dt + (1.0f - w) * data.deltaPosition.y,
                  data.deltaPosition.z));
    if (Transform* transform = TransformOf(*this))
        transform->SetRotation(data.targetRotation);
    // Set just when the motion was taken; a disabled controller returns earlier and leaves the
    // record as it came.
    data.didApply = true;
}

// ---------------------------------------------------------------- setters

void CharacterController::SetRadius(float radius)
{
    // The cylinder height depends on the radius too, so both go to the kit: at height 2, going
    // from radius 0.3 to 0.5 shortens the cylinder from 1.4 to 1.
    m_Radius = radius;
    HandKitCapsule();
}

void CharacterController::SetHeight(float height)
{
    m_Height = height;
    HandKitCapsule();
}

void CharacterController::SetSlopeLimit(float limit)
{
    m_SlopeLimit = limit;
    // The limit is passed through the descriptor, so a live controller is rebuilt at the
    // Transform's position. Without one, the value waits for the next Create.
    if (m_Controller != nullptr)
        Create(nullptr);
}

void CharacterController::SetCenter(const Vector3f& center)
{
    m_Center = center;
    if (m_Controller != nullptr)
        Create(nullptr);
}

void CharacterController::SetStepOffset(float offset)
{
    m_StepOffset = offset;
    if (m_Controller != nullptr)
        m_Controller->setStepOffset(offset);
}

void CharacterController::SetDetectCollisions(bool detect)
{
    m_DetectCollisions = detect;
    if (m_Controller != nullptr)
        m_Controller->setCollision(detect);
}
