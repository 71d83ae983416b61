/*
 * Builds a world-space kit cloth from the mesh and the stored parameters, and keeps the two in
 * step. Setters clamp, store, then update the live cloth; a change the live cloth cannot take,
 * such as density, mesh or tearability, goes through Create, which releases the old cloth and
 * starts again from the fields. The fixed update and the render pass both check whether the cloth
 * has torn, and a tear switches pressure off until the next rebuild.
 */
#include "Runtime/Dynamics/InteractiveCloth.h"
#include "Platform/PhysX/NxPhysicsSDK.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(InteractiveCloth)
INSTANTIATE_TEMPLATE_TRANSFER(InteractiveCloth)

InteractiveCloth::InteractiveCloth(MemLabelId label, ObjectCreationMode mode)
    : Cloth(label, mode), m_Friction(0.5f), m_Density(1.0f), m_Pressure(0.0f), m_CollisionResponse(0.0f),
      m_AttachmentTearFactor(0.5f), m_AttachmentResponse(0.2f), m_TearFactor(0.0f), m_Torn(false), m_MeshInUse(0),
      m_FixedUpdateNode(this)
{
}

// The mesh and the torn state are not parameters and stay as they are; the kit cloth is not
// rebuilt here.
void InteractiveCloth::Reset()
{
    Super::Reset();
    m_Friction = 0.5f;
    m_Density = 1.0f;
    m_Pressure = 0.0f;
    m_CollisionResponse = 0.0f;
    m_AttachmentTearFactor = 0.5f;
    m_AttachmentResponse = 0.2f;
    m_TearFactor = 0.0f;
    m_AttachedColliders.clear();
}

void InteractiveCloth::AddToManager() { GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, 0); }
void InteractiveCloth::RemoveFromManager() { GetFixedBehaviourManager().RemoveBehaviour(m_FixedUpdateNode); }

// ---------------------------------------------------------------- parameters

void InteractiveCloth::SetFriction(float value)
{
    // The clamps nest to give the range 0 to 1: -0.3 becomes 0 and 1.7 becomes 1.
    value = ClampAtMostOne(ClampAtLeastZero(value));
    StoreParameter(m_Friction, value);
    if (m_Cloth != nullptr)
        m_Cloth->setFriction(value);
}

void InteractiveCloth::SetDensity(float value)
{
    value = ClampAboveZero(value);
    StoreParameter(m_Density, value);
    // Compares with the kit cloth's own density, not the old field, so a value that loading wrote
    // straight into m_Density is still noticed when AwakeFromLoad passes it back in.
    if (m_Cloth != nullptr && m_Cloth->getDensity() != value)
        Create();
}

void InteractiveCloth::SetPressure(float value)
{
    value = ClampAtLeastZero(value);
    StoreParameter(m_Pressure, value);
    if (m_Cloth == nullptr)
        return;
    // A torn cloth still stores the new pressure, and a later Create, which clears m_Torn, applies
    // it.
    if (value > 0.0f && !m_Torn)
    {
        m_Cloth->setPressure(value);
        SetKitFlag(NX_CLF_PRESSURE, true);
    }
    else
        SetKitFlag(NX_CLF_PRESSURE, false);
}

void InteractiveCloth::SetCollisionResponse(float value)
{
    value = ClampAtLeastZero(value);
    StoreParameter(m_CollisionResponse, value);
    SetFlaggedCoefficient(NX_CLF_COLLISION_TWOWAY, value, &NxCloth::setCollisionResponseCoefficient);
}

void InteractiveCloth::SetTearFactor(float value)
{
    value = ClampAtLeastZero(value);
    StoreParameter(m_TearFactor, value);
    if (m_Cloth == nullptr)
        return;
    // Tearability needs the doubled buffers and a tearable flag: a change rebuilds.
    if ((value > 0.0f) != ((m_Cloth->getFlags() & NX_CLF_TEARABLE) != 0))
        Create();
    else if (value > 0.0f)
        m_Cloth->setTearFactor(value + 1.0f);
}

void InteractiveCloth::SetAttachmentTearFactor(float value)
{
    value = ClampAtLeastZero(value);
    StoreParameter(m_AttachmentTearFactor, value);
    if (m_Cloth != nullptr && value > 0.0f)
        m_Cloth->setAttachmentTearFactor(value + 1.0f);
}

void InteractiveCloth::SetAttachmentResponse(float value)
{
    value = ClampAtMostOne(ClampAtLeastZero(value));
    StoreParameter(m_AttachmentResponse, value);
    if (m_Cloth != nullptr)
        m_Cloth->setAttachmentResponseCoefficient(value);
}

void InteractiveCloth::SetMesh(PPtr<Mesh> mesh)
{
    // Compares with the mesh of the last Create, not with m_Mesh.
    if (mesh.GetInstanceID() == m_MeshInUse)
        return;
    m_Mesh = mesh;
    Create();
}

// ---------------------------------------------------------------- operations

void InteractiveCloth::AddForceAtPosition(const Vector3f& force, const Vector3f& position, float radius, int mode)
{
    if (m_Cloth == nullptr)
        return;
    // A cloth put to sleep by a suspension is not woken here, since waking it is
    // ResumeSimulation's task.
    if (!IsSuspendedAsleep())
        m_Cloth->wakeUp(kWakeCounter);
    m_Cloth->addDirectedForceAtPos(NxVec3(position.x, position.y, position.z), NxVec3(force.x, force.y, force.z),
                                   radius, NxForceMode(mode));
}

// The attachment lives only in the current kit cloth: a rebuild, for example from SetDensity,
// restores just the colliders listed in m_AttachedColliders.
void InteractiveCloth::AttachToCollider(Collider* collider, bool tearable, bool twoWayInteraction)
{
    if (m_Cloth == nullptr || collider == nullptr)
        return;
    NxShape* shape = collider->GetShape();
    if (shape == nullptr)
        return;
    m_Cloth->attachToShape(shape, (twoWayInteraction ? NxU32(NX_CLOTH_ATTACHMENT_TWOWAY) : 0u) |
                                      (tearable ? NxU32(NX_CLOTH_ATTACHMENT_TEARABLE) : 0u));
    m_ParametersChanged = true;
}

void InteractiveCloth::DetachFromCollider(Collider* collider)
{
    if (m_Cloth == nullptr || collider == nullptr || !collider->IsActive())
        return;
    if (NxShape* shape = collider->GetShapeIfExists())
        m_Cloth->detachFromShape(shape);
    m_ParametersChanged = true;
}

// The cloth counts as torn once the kit reports more vertices than it was given: 100 given and 101
// reported is a tear. Without a kit cloth Cleanup has left both counts at 0, so the test returns
// before it reaches the flag. Only Create clears m_Torn.
void InteractiveCloth::TornTest()
{
    if (m_NumVerticesFromKit <= m_NumVertices)
        return;
    m_Torn = true;
    SetKitFlag(NX_CLF_PRESSURE, false);
}

void InteractiveCloth::FixedUpdate()
{
    Cloth::FixedUpdate();
    TornTest();
}

void InteractiveCloth::ProcessMeshForRenderer()
{
    // The test goes first because it needs the counts as they are before Cloth takes over the
    // added vertices.
    TornTest();
    Cloth::ProcessMeshForRenderer();
}

void InteractiveCloth::SuspendSimulation()
{
    Cloth::SuspendSimulation();
    SetKitFlag(NX_CLF_STATIC | NX_CLF_DISABLE_COLLISION, true);
}

void InteractiveCloth::ResumeSimulation()
{
    Cloth::ResumeSimulation();
    SetKitFlag(NX_CLF_STATIC | NX_CLF_DISABLE_COLLISION, false);
}

// Loading writes the fields directly, so each one is passed through its setter to be clamped and
// sent to the kit cloth. A changed mesh is handled first. The two setters that may rebuild come
// last, so a Create they start reads friction, pressure and the responses already clamped.
void InteractiveCloth::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (m_Cloth != nullptr)
    {
        if (m_Mesh.GetInstanceID() != m_MeshInUse)
            Create();
        SetFriction(m_Friction);
        SetPressure(m_Pressure);
        SetCollisionResponse(m_CollisionResponse);
        SetAttachmentTearFactor(m_AttachmentTearFactor);
        SetAttachmentResponse(m_AttachmentResponse);
        SetTearFactor(m_TearFactor);
        SetDensity(m_Density);
    }
    Cloth::AwakeFromLoad(mode);
}

void InteractiveCloth::Create()
{
    // The old cloth goes first, so each early return below leaves the component without a kit
    // cloth.
    Cleanup();
    // Set before the checks, so it names the last mesh tried, even if no cloth came of it.
    m_MeshInUse = m_Mesh.GetInstanceID();
    m_SourceMesh = m_Mesh;
    Mesh* mesh = CheckedPPtrCast<Mesh>(m_Mesh);
    // Before the component joins its game object there is no place to put the cloth yet.
    if (mesh == nullptr || GetGameObjectPtr() == nullptr)
        return;
    m_Torn = false;
    // The last argument is the room for tearing: a tear factor of 0.5 asks for 2, a factor of 0
    // for 1.
    if (!SetupMeshData(true, false, m_TearFactor > 0.0f ? 2 : 1))
        return;
    NxScene* scene = GetDynamicsScene();
    if (scene == nullptr)
        return;
    NxClothDesc desc;
    SetupClothDesc(desc, true);
    if (desc.clothMesh == nullptr)
        return;
    desc.density = m_Density;
    desc.pressure = m_Pressure;
    desc.friction = m_Friction;
    if (m_TearFactor > 0.0f)
        desc.tearFactor = m_TearFactor + 1.0f;
    desc.collisionResponseCoefficient = m_CollisionResponse;
    // The stored factor counts from 0 and the kit's from 1, so the default 0.5 is sent as 1.5.
    desc.attachmentTearFactor = m_AttachmentTearFactor + 1.0f;
    desc.attachmentResponseCoefficient = m_AttachmentResponse;
    // Changes one bit at a time, so the flags SetupClothDesc has already put in the descriptor
    // survive.
    const auto flag = [&](NxU32 bit, bool on) { desc.flags = on ? desc.flags | bit : desc.flags & ~bit; };
    flag(NX_CLF_PRESSURE, m_Pressure > 0.0f);
    flag(NX_CLF_COLLISION_TWOWAY, m_CollisionResponse > 0.0f);
    flag(NX_CLF_TEARABLE, m_TearFactor > 0.0f);
    m_Cloth = scene->createCloth(desc);
    if (m_Cloth == nullptr)
    {
        // No cloth took over the cooked mesh, so it must be released here or it would leak.
        if (NxPhysicsSDK* sdk = GetDynamicsSDK())
            sdk->releaseClothMesh(*desc.clothMesh);
        return;
    }
    m_ClothScene = scene;
    // Entries without a collider or a shape are skipped and stay in the list, so a later rebuild
    // tries them again.
    for (ClothAttachment& attachment : m_AttachedColliders)
    {
        Collider* collider = CheckedPPtrCast<Collider>(attachment.m_Collider);
        if (collider == nullptr)
            continue;
        if (NxShape* shape = collider->GetShape())
        {
            m_Cloth->attachToShape(shape, (attachment.m_Tearable ? NxU32(NX_CLOTH_ATTACHMENT_TEARABLE) : 0u) |
                                              (attachment.m_TwoWayInteraction ? NxU32(NX_CLOTH_ATTACHMENT_TWOWAY) : 0u));
            m_ParametersChanged = true;
        }
    }
}
