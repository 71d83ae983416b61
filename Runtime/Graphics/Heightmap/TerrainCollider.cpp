// The terrain collider: the height-field shape, its tree capsules and the terrain's messages.
#include "Runtime/Graphics/Heightmap/TerrainCollider.h"
#include <algorithm>
#include <cmath>
#include "Platform/PhysX/NxPhysicsSDK.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsConversions.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Graphics/Heightmap/TerrainDataInterface.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(TerrainCollider)
INSTANTIATE_TEMPLATE_TRANSFER(TerrainCollider)

namespace
{
// The hole material of the height field; no sample carries it (see Create).
const NxMaterialIndex kTerrainHoleMaterial = 1;

// The flags are compared whole, not tested as a bit: 256 alone cleans up, while 257 (256 with the
// heights bit) would do nothing. The cleanup takes the shape and trees out of the scene and
// unlinks the node from the heightmap's list.
void OnTerrainChanged(void* receiver, int, MessageData& data)
{
    if (data.GetInt() == kTerrainDataDestroyed)
        static_cast<TerrainCollider*>(static_cast<Vorna::Component*>(receiver))->Cleanup();
}

// Null when the component has no game object or the object has no Transform; both callers check
// for it.
Transform* TerrainTransformOf(const Vorna::Component& component)
{
    Vorna::GameObject* go = component.GetGameObjectPtr();
    return go != nullptr ? go->QueryComponentExactType<Transform>() : nullptr;
}
}  // namespace

// Until the first creation the inverse size is 1 on each axis, so scaling by it leaves a point as
// it is.
TerrainCollider::TerrainCollider(MemLabelId label, ObjectCreationMode mode)
    : Collider(label, mode), m_CreateTreeColliders(true), m_Node(this), m_CachedInvSize(1.0f, 1.0f, 1.0f)
{
}

// The tree list holds bare shape pointers, so destroying the vector would leave the actors in the
// scene; they are released by hand. The node is a member of this object and must leave the
// heightmap's list before its memory goes.
TerrainCollider::~TerrainCollider()
{
    ReleaseTrees();
    m_Node.RemoveFromList();
}

void TerrainCollider::InitializeClass()
{
    Vorna::GameObject::RegisterMessageHandler(ClassID(TerrainCollider), kTerrainChanged, &OnTerrainChanged,
                                              kIntMessageParameter);
}

TerrainDataInterface* TerrainCollider::GetTerrainData() const { return CheckedPPtrCast<TerrainDataInterface>(m_TerrainData); }

void TerrainCollider::SetTerrainData(TerrainDataInterface* terrainData)
{
    // Assigning the same terrain data again keeps the present shape and trees; nothing is rebuilt.
    if (PPtr<TerrainDataInterface>(terrainData) == m_TerrainData)
        return;
    // Must precede Create, which reads the data back through GetTerrainData.
    m_TerrainData = terrainData;
    Create(nullptr);
}

void TerrainCollider::Create(const Rigidbody* excluded)
{
    // Cleaning up before the early returns means that a collider without terrain data or height
    // field ends with no shape and no trees, rather than keeping those of the previous data.
    Cleanup();
    TerrainDataInterface* terrainData = GetTerrainData();
    if (terrainData == nullptr)
        return;
    Heightmap& heightmap = terrainData->GetHeightmap();
    // The height field belongs to the heightmap, so one that is already there is reused and only
    // the first creation has to build it.
    if (heightmap.GetNxHeightField() == nullptr)
        heightmap.CreateNxHeightField();
    NxHeightField* field = heightmap.GetNxHeightField();
    if (field == nullptr)
        return;
    const Vector3f& scale = heightmap.GetScale();
    const PhysicMaterial* material = heightmap.GetDefaultPhysicMaterial();
    const UInt32 materialIndex = material != nullptr ? material->GetMaterialIndex() : 0u;
    NxHeightFieldShapeDesc desc;
    InitShapeDescriptor(desc);
    desc.heightField = field;
    // Samples are integers: one of kMaxHeight comes out at scale.y, one of half that at scale.y /
    // 2.
    desc.heightScale = scale.y / float(Heightmap::kMaxHeight);
    desc.rowScale = scale.x;
    desc.columnScale = scale.z;
    // A height-field sample has 7 bits for its material, so the rest of the index goes here: index
    // 300 is 2 * 128 + 44, which gives 2.
    desc.materialIndexHighBits = NxMaterialIndex(materialIndex >> 7);
    // Every sample carries the terrain's own material. Were that the hole material, the whole
    // terrain would be a hole that nothing meets; then 0, which no sample of it carries, is.
    desc.holeMaterial = materialIndex == kTerrainHoleMaterial ? 0 : kTerrainHoleMaterial;
    desc.meshFlags = NX_MESH_SMOOTH_SPHERE_COLLISIONS;
    // N samples span N - 1 cells: 513 samples spaced 2 apart cover 1024 units, so the x factor is
    // 1 / 1024.
    m_CachedInvSize = Vector3f(1.0f / (float(heightmap.GetWidth() - 1) * scale.x), 1.0f / scale.y,
                               1.0f / (float(heightmap.GetHeight() - 1) * scale.z));
    FinalizeCreate(desc, true, excluded);
    if (m_Shape != nullptr)
        heightmap.AddCollider(m_Node);
    if (m_CreateTreeColliders && IsWorldPlaying())
        CreateTrees();
}

// Adds to m_TreeColliders without clearing it, so the list must be empty on entry; Create sees to
// that through Cleanup.
void TerrainCollider::CreateTrees()
{
    TerrainDataInterface* terrainData = GetTerrainData();
    NxScene* scene = GetDynamicsScene();
    Transform* transform = TerrainTransformOf(*this);
    Vorna::GameObject* go = GetGameObjectPtr();
    if (terrainData == nullptr || scene == nullptr || transform == nullptr || go == nullptr)
        return;
    const Heightmap& heightmap = terrainData->GetHeightmap();
    const Vector3f& scale = heightmap.GetScale();
    const Vector3f size(float(heightmap.GetWidth() - 1) * scale.x, scale.y, float(heightmap.GetHeight() - 1) * scale.z);
    const Vector3f origin = transform->GetPosition();

    // One capsule and one actor descriptor serve all trees. The actor descriptor points at the
    // capsule, so changing the capsule's fields in the loop is enough to describe the next tree.
    // No body is set, which makes the actors static.
    NxCapsuleShapeDesc capsule;
    InitShapeDescriptor(capsule);
    capsule.materialIndex = NxMaterialIndex(GetMaterialIndex());
    capsule.userData = this;
    NxActorDesc actorDesc;
    actorDesc.density = 0.0f;
    actorDesc.shapes.push_back(&capsule);
    const uint32_t messages = go->GetSupportedMessages();
    // Stay messages take precedence: an object that supports both kinds gets group 2, one with
    // only enter and exit gets 1, the rest 0.
    actorDesc.group = messages & Vorna::kHasCollisionStay ? 2 : (messages & Vorna::kHasCollisionEnterExit ? 1 : 0);

    const TerrainDataInterface::TreePrototypes& prototypes = terrainData->GetTreePrototypes();
    for (const TreeInstance& tree : terrainData->GetTreeInstances())
    {
        // Unsigned, so that a negative index is missing too.
        if (unsigned(tree.index) >= prototypes.size())
        {
            ErrorStringObject("Prototype for tree missing.", GetInstanceID());
            continue;
        }
        Vorna::GameObject* prefab = CheckedPPtrCast<Vorna::GameObject>(prototypes[size_t(tree.index)].prefab);
        CapsuleCollider* collider = prefab != nullptr ? prefab->QueryComponent<CapsuleCollider>() : nullptr;
        // A tree whose prefab is unset or has no capsule is skipped without a message.
        if (collider == nullptr)
            continue;
        const float radius = std::max(std::fabs(tree.widthScale) * collider->GetRadius(), 0.00001f);
        // The collider's height includes both round ends, PhysX's only the part between the sphere
        // centres: height 4 with radius 0.5 gives 3. Height 0.8 would give -0.2 and is raised to
        // 0.00001. The absolute values let mirrored, negative scales through.
        const float height =
            std::max(std::max(std::fabs(tree.heightScale * collider->GetHeight()), 0.00001f) - 2.0f * radius, 0.00001f);
        capsule.radius = radius;
        capsule.height = height;
        capsule.group = NxCollisionGroup(prefab->GetLayer());
        const Vector3f& centre = collider->GetCenter();
        // Tree positions are fractions of the terrain: x = 0.25 on a terrain 1024 wide lies 256
        // from its origin. The capsule's centre offset is scaled like the tree, sign included.
        const Vector3f position(origin.x + tree.position.x * size.x + centre.x * tree.widthScale,
                                origin.y + tree.position.y * size.y + centre.y * tree.heightScale,
                                origin.z + tree.position.z * size.z + centre.z * tree.widthScale);
        actorDesc.globalPose = NxMat34(NxQuat(), ToNx(position));
        NxActor* actor = scene->createActor(actorDesc);
        if (actor == nullptr)
        {
            ErrorStringObject("Could not create tree colliders. Maybe there are more Trees then PhysX can handle?",
                              GetInstanceID());
            // All or nothing: when one actor fails, those already made are released too.
            ReleaseTrees();
            return;
        }
        m_TreeColliders.push_back(actor->getShapes()[0]);
    }
}

// Each shape has an actor of its own, so releasing the actor frees both. Clearing the list makes a
// repeated call harmless, as when the destructor follows Cleanup. Without a scene the pointers are
// only dropped.
void TerrainCollider::ReleaseTrees()
{
    NxScene* scene = GetDynamicsScene();
    for (NxShape* shape : m_TreeColliders)
        if (scene != nullptr)
            scene->releaseActor(shape->getActor());
    m_TreeColliders.clear();
}

void TerrainCollider::Cleanup()
{
    Collider::Cleanup();
    ReleaseTrees();
    m_Node.RemoveFromList();
}

void TerrainCollider::TransformChanged(int mask)
{
    Collider::TransformChanged(mask);
    // Through the override: the terrain never takes the Transform's rotation.
    if (m_Shape != nullptr)
        FetchPoseFromTransform();
}

void TerrainCollider::FetchPoseFromTransform()
{
    Transform* transform = TerrainTransformOf(*this);
    if (m_Shape == nullptr || transform == nullptr)
        return;
    m_Shape->getActor().setGlobalPose(NxMat34(NxQuat(), ToNx(transform->GetPosition())));
}
