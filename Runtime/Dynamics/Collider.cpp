/*
 * Gives a collider component its kit shape and keeps that shape in step with the component's
 * fields, its Transform and the body above it. A subclass's Create fills a descriptor and hands it
 * to FinalizeCreate, which attaches the shape to a body's actor or to a static actor. Later field
 * changes, moves and reparenting either adjust m_Shape in place or go through Cleanup and Create
 * again. The actor's user data steers much of this: when it is null the actor belongs to the
 * collider and goes with the shape, otherwise the actor is the body's and only the shape is taken
 * off.
 */
#include "Runtime/Dynamics/Collider.h"
// Sections: construction and class start-up; placement (finding the body, finalising the
// shape, clean-up); fields (enabled, trigger, material); poses; messages.
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsConversions.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/ComponentTransform.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_ABSTRACT_CLASS(Collider)
INSTANTIATE_TEMPLATE_TRANSFER(Collider)

namespace
{
const char* const kIllegalParameters =
    "This collider has some illegal parameters. Choose 'Reset' in the component popup menu to fix it.";
const char* const kCouldNotCreateActor =
    "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?";

// The cast goes back through Component before going down to Collider, because a void pointer
// carries no type from which the compiler could adjust the address between base and derived class.
Collider* ColliderOf(void* receiver) { return static_cast<Collider*>(static_cast<Vorna::Component*>(receiver)); }
void OnLayerChangedMessage(void* receiver, int, MessageData&) { ColliderOf(receiver)->OnLayerChanged(); }
void OnForceRecreateMessage(void* receiver, int, MessageData&) { ColliderOf(receiver)->OnForceRecreateCollider(); }
void OnColliderTransformChangedMessage(void* receiver, int, MessageData& data) { ColliderOf(receiver)->TransformChanged(data.GetInt()); }

bool IsFinitePose(const NxMat34& pose) { return pose.isFinite(); }

// Clamps each coordinate on its own, so a point already inside the box comes back unchanged. With
// a box from (0, 0, 0) to (1, 1, 1), the point (3, 0.5, -2) gives (1, 0.5, 0).
Vector3f ClosestPointInBox(const Vector3f& lo, const Vector3f& hi, const Vector3f& p)
{
    return Vector3f(std::min(std::max(p.x, lo.x), hi.x), std::min(std::max(p.y, lo.y), hi.y),
                    std::min(std::max(p.z, lo.z), hi.z));
}
}

void LogInvalidPhysicsParameter(int instanceID)
{
    ErrorStringObject("Invalid parameter because it was infinity or nan.", instanceID);
}

// Undoes the body's rotation on both the offset and the rotation, so the result is in the body's
// frame. With the body at (10, 0, 0) turned 90 degrees about z and a position of (10, 2, 0), the
// offset (0, 2, 0) becomes (2, 0, 0). The pose is written even when the function returns false, so
// callers must test the result before using it.
bool RelativePoseToBody(const Vector3f& position, const Quaternionf& rotation, Transform& bodyTransform, NxMat34& pose,
                        int instanceID)
{
    Vector3f bodyPosition;
    Quaternionf bodyRotation;
    bodyTransform.GetPositionAndRotation(bodyPosition, bodyRotation);
    const Quaternionf inverse = Conjugate(bodyRotation);
    pose = NxMat34(ToNx(inverse * rotation), ToNx(RotateVectorByQuat(inverse, position - bodyPosition)));
    if (IsFinitePose(pose))
        return true;
    LogInvalidPhysicsParameter(instanceID);
    return false;
}

// ---------------------------------------------------------------- construction

Collider::Collider(MemLabelId label, ObjectCreationMode mode)
    : Vorna::Component(label, mode), m_Shape(nullptr), m_IsTrigger(false), m_Enabled(true)
{
}

// By now the subclass part is already destroyed, so only this class's Cleanup can run here; the
// qualified call makes that plain.
Collider::~Collider()
{
    Collider::Cleanup();
}

void Collider::InitializeClass()
{
    Vorna::GameObject::RegisterMessageHandler(ClassID(Collider), kLayerChanged, &OnLayerChangedMessage, 0);
    Vorna::GameObject::RegisterMessageHandler(ClassID(Collider), kForceRecreateCollider, &OnForceRecreateMessage, 0);
    // This handler reads data.GetInt(), so it is registered with an int parameter; the two above
    // ignore their data and register with 0.
    Vorna::GameObject::RegisterMessageHandler(ClassID(Collider), kTransformChanged, &OnColliderTransformChangedMessage,
                                              kIntMessageParameter);
}

// Subclasses start from these values and then set their own. FinalizeCreate later overwrites the
// group and the user data, and the material index too when asked to assign the material.
void Collider::InitShapeDescriptor(NxShapeDesc& desc)
{
    desc.localPose = NxMat34();
    desc.shapeFlags = NX_SF_VISUALIZATION | NX_SF_CLOTH_TWOWAY | NX_SF_SOFTBODY_TWOWAY;
    desc.group = 0;
    desc.materialIndex = 0;
    desc.ccdSkeleton = nullptr;
    desc.density = 1.0f;
    desc.mass = -1.0f;
    desc.skinWidth = -1.0f;
    desc.userData = nullptr;
    desc.name = nullptr;
}

bool Collider::ShouldHaveShape() const { return m_Enabled && IsActive(); }

void Collider::RecordStaticModify() const
{
    // GetRigidbody returns null for a missing shape as well as for a static one, so the shape has
    // to be tested separately.
    if (m_Shape != nullptr && GetRigidbody() == nullptr)
        PROFILER_AUTO(gStaticColliderModifyExpensiveDelayedCost, this);
}

// ---------------------------------------------------------------- placement

Rigidbody* Collider::FindNewAttachedRigidbody(const Rigidbody* excluded) const
{
    // The walk starts at the collider's own Transform, so a body on the same game object wins over
    // one on a parent. A body that is excluded or inactive does not stop the search: with an
    // inactive body on the parent and an active one on the grandparent, the grandparent's is
    // returned.
    for (Transform* transform = TransformOf(*this); transform != nullptr; transform = transform->GetParent())
    {
        Vorna::GameObject* go = transform->GetGameObjectPtr();
        if (go == nullptr)
            continue;
        Rigidbody* body = go->QueryComponent<Rigidbody>();
        if (body != nullptr && body != excluded && go->IsActive())
            return body;
    }
    return nullptr;
}

Rigidbody* Collider::GetRigidbody() const
{
    return m_Shape != nullptr ? static_cast<Rigidbody*>(m_Shape->getActor().userData) : nullptr;
}

// Expects m_Shape to be null on entry: the body branch reads it afterwards to tell whether the
// shape was made, and a leftover shape would be overwritten without being released. On each early
// return no shape is stored, and GetShape may try again later.
void Collider::FinalizeCreate(NxShapeDesc& desc, bool assignMaterial, const Rigidbody* excluded)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    NxScene* scene = GetDynamicsScene();
    Vorna::GameObject* go = GetGameObjectPtr();
    if (manager == nullptr || scene == nullptr || go == nullptr)
        return;
    // Trigger settings go into the descriptor before the shape exists; SetIsTrigger applies the
    // same choice to a live shape.
    if (m_IsTrigger)
    {
        desc.shapeFlags |= NX_TRIGGER_ENABLE;
        if (!manager->GetRaycastsHitTriggers())
            desc.shapeFlags |= NX_SF_DISABLE_RAYCASTING;
    }
    Rigidbody* body = FindNewAttachedRigidbody(excluded);
    desc.userData = this;
    if (assignMaterial)
        desc.materialIndex = NxMaterialIndex(GetMaterialIndex());
    desc.group = NxCollisionGroup(go->GetLayer());
    // Checked before a skeleton or an actor is made, so a rejected descriptor leaves nothing to
    // release.
    if (!desc.isValid())
    {
        ErrorStringObject(kIllegalParameters, GetInstanceID());
        return;
    }
    if (body != nullptr)
    {
        PROFILER_AUTO(gDynamicColliderCreate, this);
        // Modes outside 0-2 (a script may store any int) build as discrete.
        const int detection = body->GetCollisionDetectionMode();
        // Both modes ask for a skeleton, but only mode 2 also sets the flag for continuous
        // detection between two moving bodies. The skeleton may still be null, since the base
        // CreateCCDSkeleton returns none.
        if (detection == 1 || detection == 2)
        {
            if (detection == 2)
                desc.shapeFlags |= NX_SF_DYNAMIC_DYNAMIC_CCD;
            desc.ccdSkeleton = CreateCCDSkeleton(0.5f);
        }
        // The actor is fetched only after this call, which gives the body the chance to make one;
        // a null actor afterwards is reported as an error.
        body->Create(true);
        NxActor* actor = body->GetActor();
        NxMat34 pose;
        Transform* colliderTransform = TransformOf(*this);
        Transform* bodyTransform = TransformOf(*body);
        if (actor == nullptr)
            ErrorStringObject(kCouldNotCreateActor, GetInstanceID());
        else if (colliderTransform != nullptr && bodyTransform != nullptr &&
                 GetRelativeToParentMatrix(*colliderTransform, *bodyTransform, pose))
        {
            desc.localPose = pose;
            m_Shape = actor->createShape(desc);
        }
        // Reached with null when there is no actor, when a Transform is missing, when the relative
        // pose is not finite or when the kit refuses the shape. No shape holds the skeleton then,
        // so Cleanup would never find it and it must be released here.
        if (m_Shape == nullptr)
        {
            if (desc.ccdSkeleton != nullptr)
                scene->getPhysicsSDK().releaseCCDSkeleton(*desc.ccdSkeleton);
            return;
        }
        // A density of 0 with the current mass as the total makes the kit spread the same mass
        // over the new set of shapes: a body of 5 stays at 5, while its centre of mass and inertia
        // may change. Triggers and raycast colliders leave the distribution alone.
        if (!m_IsTrigger && !IsDerivedFrom(CLASS_RaycastCollider))
            actor->updateMassFromShapes(0.0f, actor->getMass());
        return;
    }
    PROFILER_AUTO(gStaticColliderCreateExpensiveDelayedCost, this);
    // No body description is set, which makes the kit actor static. Its user data is left null
    // too, and GetRigidbody, Cleanup and SupportedMessagesDidChange depend on that. The descriptor
    // is stored by address, so it must outlive the createActor call.
    NxActorDesc actorDesc;
    actorDesc.density = 0.0f;
    actorDesc.shapes.push_back(&desc);
    NxActor* actor = scene->createActor(actorDesc);
    if (actor == nullptr)
    {
        ErrorStringObject(kCouldNotCreateActor, GetInstanceID());
        return;
    }
    // The actor was described with a single shape, so index 0 is this collider's. m_Shape must be
    // set before the next two calls, which return at once without it.
    m_Shape = actor->getShapes()[0];
    FetchPoseFromTransform();
    SupportedMessagesDidChange(int(go->GetSupportedMessages()));
}

void Collider::Cleanup()
{
    if (m_Shape == nullptr)
        return;
    // The skeleton, actor and SDK are read from the shape while it still exists, as none of them
    // can be reached through it after the release. The skeleton goes last, once the shape using it
    // is gone.
    NxShape* shape = m_Shape;
    m_Shape = nullptr;
    NxCCDSkeleton* skeleton = shape->getCCDSkeleton();
    NxActor& actor = shape->getActor();
    NxPhysicsSDK& sdk = actor.getScene().getPhysicsSDK();
    if (actor.userData != nullptr)
        actor.releaseShape(*shape);
    else
        actor.getScene().releaseActor(actor);
    if (skeleton != nullptr)
        sdk.releaseCCDSkeleton(*skeleton);
}

// Rebuilds an existing shape only; a collider without one stays without. Create receives null, so
// no body is excluded from the new search.
void Collider::ReCreate()
{
    if (m_Shape == nullptr)
        return;
    Cleanup();
    Create(nullptr);
}

// May still return null after trying to create, for example when the descriptor is invalid, so
// callers have to check.
NxShape* Collider::GetShape()
{
    if (m_Shape == nullptr && ShouldHaveShape())
        Create(nullptr);
    return m_Shape;
}

void Collider::CreateIfActive(const Rigidbody* excluded)
{
    if (ShouldHaveShape())
        Create(excluded);
}

// Shape types that do not override this get no skeleton, and their descriptor keeps a null one.
NxCCDSkeleton* Collider::CreateCCDSkeleton(float) { return nullptr; }

NxCCDSkeleton* Collider::CreateSkeleton(const NxVec3* points, NxU32 pointCount, const NxU32* triangles,
                                        NxU32 triangleCount)
{
    NxPhysicsSDK* sdk = GetDynamicsSDK();
    if (sdk == nullptr)
        return nullptr;
    NxSimpleTriangleMesh mesh;
    mesh.numVertices = pointCount;
    mesh.numTriangles = triangleCount;
    // Both strides are 12 bytes: three 4-byte floats for a point and three 4-byte indices for a
    // triangle. The zero flags tell the kit that the indices are 32-bit.
    mesh.pointStrideBytes = 12;
    mesh.triangleStrideBytes = 12;
    mesh.points = points;
    mesh.triangles = triangles;
    mesh.flags = 0;
    return sdk->createCCDSkeleton(mesh);
}

// ---------------------------------------------------------------- life cycle and fields

void Collider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (!ShouldHaveShape())
    {
        Cleanup();
        return;
    }
    // A shape that survived the load is kept and has the loaded material and trigger flag pushed
    // to it. A missing one is made by GetShape below, which reads both fields itself.
    if (m_Shape != nullptr)
    {
        SetMaterial(GetMaterial());
        SetIsTrigger(m_IsTrigger);
    }
    GetShape();
}

void Collider::Deactivate(Vorna::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    Cleanup();
}

void Collider::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    // Stored before ShouldHaveShape is asked, because that reads the field. Disabling therefore
    // ends after Cleanup, and enabling on an inactive game object makes no shape yet.
    m_Enabled = enabled;
    Cleanup();
    if (ShouldHaveShape())
        Create(nullptr);
}

void Collider::SetIsTrigger(bool trigger)
{
    m_IsTrigger = trigger;
    if (m_Shape == nullptr)
        return;
    // These three flags together are what NX_TRIGGER_ENABLE sets at creation, so they have to
    // change as a group.
    m_Shape->setFlag(NX_TRIGGER_ON_ENTER, trigger);
    m_Shape->setFlag(NX_TRIGGER_ON_LEAVE, trigger);
    m_Shape->setFlag(NX_TRIGGER_ON_STAY, trigger);
    PhysicsManager* manager = GetPhysicsManagerPtr();
    const bool hitTriggers = manager == nullptr || manager->GetRaycastsHitTriggers();
    // Raycasts are turned off only for a trigger while the manager says they should not hit
    // triggers. Without a manager they stay on.
    m_Shape->setFlag(NX_SF_DISABLE_RAYCASTING, trigger && !hitTriggers);
    UpdateRigidbodyMass();
}

PhysicMaterial* Collider::GetMaterial() const { return CheckedPPtrCast<PhysicMaterial>(m_Material); }

void Collider::SetMaterial(PPtr<PhysicMaterial> material)
{
    m_Material = material;
    if (m_Shape != nullptr)
        m_Shape->setMaterial(NxMaterialIndex(GetMaterialIndex()));
}

// Falls back to 0, the kit's default material, when there is no material or its kit side has not
// been made.
int Collider::GetMaterialIndex() const
{
    PhysicMaterial* material = GetMaterial();
    if (material == nullptr || material->GetKitMaterial() == nullptr)
        return 0;
    return int(material->GetMaterialIndex());
}

void Collider::UpdateRigidbodyMass()
{
    if (Rigidbody* body = GetRigidbody())
        body->UpdateMassDistribution();
}

void Collider::SupportedMessagesDidChange(int mask)
{
    if (m_Shape == nullptr || m_Shape->getActor().userData != nullptr)
        return;
    // Stay messages take precedence: a game object that handles both kinds gets group 2, one with
    // only enter or exit gets 1, and one with neither gets 0. Actors of bodies were ruled out
    // above, so their group is not touched from here.
    m_Shape->getActor().setGroup(mask & Vorna::kHasCollisionStay ? 2 : (mask & Vorna::kHasCollisionEnterExit ? 1 : 0));
}

// ---------------------------------------------------------------- poses

AABB Collider::GetBounds()
{
    if (m_Shape == nullptr)
    {
        Transform* transform = TransformOf(*this);
        return AABB(transform != nullptr ? transform->GetPosition() : Vector3f(), Vector3f());
    }
    NxBounds3 bounds;
    m_Shape->getWorldBounds(bounds);
    const Vector3f lo = FromNx(bounds.min), hi = FromNx(bounds.max);
    // AABB takes a centre and half sizes. A kit box from (0, 0, 0) to (2, 4, 6) gives centre (1,
    // 2, 3) and extent (1, 2, 3).
    return AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
}

Vector3f Collider::ClosestPointOnBounds(const Vector3f& position, float& sqrDistance)
{
    Vector3f point;
    if (m_Shape == nullptr)
    {
        Transform* transform = TransformOf(*this);
        point = transform != nullptr ? transform->GetPosition() : Vector3f();
    }
    else
    {
        NxBounds3 bounds;
        m_Shape->getWorldBounds(bounds);
        point = ClosestPointInBox(FromNx(bounds.min), FromNx(bounds.max), position);
    }
    // Zero when the position lies inside the bounds, since clamping then returns the position
    // itself.
    sqrDistance = SqrMagnitude(point - position);
    return point;
}

bool Collider::GetRelativeToParentMatrix(Transform& colliderTransform, Transform& bodyTransform, NxMat34& pose)
{
    // On the body's own game object the pose is exactly the identity, with no rounding from going
    // through world space.
    if (&colliderTransform == &bodyTransform)
    {
        pose = NxMat34();
        return true;
    }
    Vector3f position;
    Quaternionf rotation;
    colliderTransform.GetPositionAndRotation(position, rotation);
    return RelativePoseToBody(position, rotation, bodyTransform, pose, GetInstanceID());
}

bool Collider::GetRelativeToParentMatrixWithCenter(Transform& colliderTransform, Transform& bodyTransform,
                                                   const Vector3f& center, NxMat34& pose)
{
    // The centre is in the collider's local space and is taken to world space first, so the result
    // is the pose of the shape's centre and not of the Transform.
    return RelativePoseToBody(colliderTransform.TransformPoint(center), colliderTransform.GetRotation(), bodyTransform,
                              pose, GetInstanceID());
}

void Collider::FetchPoseFromTransform()
{
    Transform* transform = TransformOf(*this);
    if (m_Shape == nullptr || transform == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    // Moves the whole actor, so it suits a static shape; on a body it would drag the body and its
    // other shapes along.
    m_Shape->getActor().setGlobalPose(NxMat34(ToNx(rotation), ToNx(position)));
}

void Collider::FetchPoseFromTransformWithCenter(const Vector3f& center)
{
    Transform* transform = TransformOf(*this);
    if (m_Shape == nullptr || transform == nullptr)
        return;
    m_Shape->getActor().setGlobalPose(NxMat34(ToNx(transform->GetRotation()), ToNx(transform->TransformPoint(center))));
}

void Collider::TransformChanged(int mask)
{
    // Only reparenting can bring a different body here. When the search still finds the same one,
    // or still finds none for a static shape, the shape is kept.
    if (m_Shape != nullptr && (mask & Transform::kParentingChanged) && GetRigidbody() != FindNewAttachedRigidbody(nullptr))
        ReCreate();
}

// Needs an existing shape, as setLocalPose is called without a test; UpdateShapePose checks first.
// When the pose cannot be computed the shape keeps its old local pose, and the result is still
// true because it sits on a body.
bool Collider::PlaceShapeAtTransform()
{
    Rigidbody* body = GetRigidbody();
    if (body == nullptr)
    {
        PROFILER_AUTO(gStaticColliderMoveExpensiveDelayedCost, this);
        FetchPoseFromTransform();
        return false;
    }
    Transform* colliderTransform = TransformOf(*this);
    Transform* bodyTransform = TransformOf(*body);
    NxMat34 pose;
    if (colliderTransform != nullptr && bodyTransform != nullptr &&
        GetRelativeToParentMatrix(*colliderTransform, *bodyTransform, pose))
        m_Shape->setLocalPose(pose);
    return true;
}

void Collider::UpdateShapePose(int mask)
{
    if (m_Shape == nullptr)
        return;
    if (PlaceShapeAtTransform())
    {
        Rigidbody* body = GetRigidbody();
        // A collider on the body's own game object keeps an identity local pose as it moves, so a
        // plain move leaves the mass distribution alone. On a child object the shape shifts
        // relative to the body and the distribution has to follow.
        if (body->GetGameObjectPtr() != GetGameObjectPtr() || (mask & Transform::kScaleChanged) || (mask & kOwnShapeChanged))
            UpdateRigidbodyMass();
    }
    if (mask & Transform::kScaleChanged)
        ScaleChanged();
}

// ---------------------------------------------------------------- messages

void Collider::OnLayerChanged()
{
    if (m_Shape != nullptr)
        if (Vorna::GameObject* go = GetGameObjectPtr())
            m_Shape->setGroup(NxCollisionGroup(go->GetLayer()));
}

// Unlike ReCreate, this also builds a shape where there was none.
void Collider::OnForceRecreateCollider()
{
    if (ShouldHaveShape())
        Create(nullptr);
}
