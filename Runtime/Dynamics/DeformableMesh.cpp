// Cloth: cooking, parameters, suspension, the mesh set-up and the take-over of tearing results.
#include "Runtime/Dynamics/DeformableMesh.h"
#include <algorithm>
#include <cstring>
#include "Platform/PhysX/NxPhysicsSDK.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Filters/Mesh/CollisionMeshData.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MemoryStream.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_ABSTRACT_CLASS(Cloth)
INSTANTIATE_TEMPLATE_TRANSFER(Cloth)

NxClothMeshDesc BuildClothMeshDesc(const Vector3f* positions, UInt32 vertexCount, const UInt16* indices,
                                   UInt32 indexCount, bool tearable)
{
    // The descriptor borrows the caller's arrays without copying them, so they must stay alive and
    // unchanged until cooking is done.
    NxClothMeshDesc desc;
    desc.numVertices = vertexCount;
    // Three indices make a triangle, and the integer division drops an incomplete one: 8 indices
    // give 2 triangles.
    desc.numTriangles = indexCount / 3;
    // The strides describe tightly packed data: three 4-byte floats per point, three 2-byte
    // indices per triangle. They must change together with the element types.
    desc.pointStrideBytes = 12;
    desc.triangleStrideBytes = 6;
    desc.points = positions;
    desc.triangles = indices;
    desc.flags = NX_MF_16_BIT_INDICES | (tearable ? NxU32(NX_CLOTH_MESH_TEARABLE) : 0u);
    // Null pointers with zero strides mean that no masses or flags are given per vertex.
    desc.vertexMassStrideBytes = 0;
    desc.vertexFlagStrideBytes = 0;
    desc.vertexMasses = nullptr;
    desc.vertexFlags = nullptr;
    // No welding here: SetupMeshData passes on vertices that are welded already, and its remap
    // relies on their numbering.
    desc.weldingDistance = 0.0f;
    return desc;
}

// Cooks into a memory stream and lets the SDK build the mesh from it. The result is null when
// cooking fails or there is no SDK. The caller owns the mesh; for a component's cloth, Cleanup
// releases it.
NxClothMesh* CookClothMesh(const Vector3f* positions, UInt32 vertexCount, const UInt16* indices, UInt32 indexCount,
                           bool tearable)
{
    const NxClothMeshDesc desc = BuildClothMeshDesc(positions, vertexCount, indices, indexCount, tearable);
    MemoryStream stream;
    if (!NxCookClothMesh(desc, stream))
    {
        ErrorString("Failed cooking cloth");
        return nullptr;
    }
    NxPhysicsSDK* sdk = GetDynamicsSDK();
    return sdk != nullptr ? sdk->createClothMesh(stream) : nullptr;
}

// 0x3ECCCCCC.
const float Cloth::kWakeCounter = 0.39999998f;

float Cloth::ClampAtLeastZero(float value)
{
    if (value < 0.0f)
    {
        ErrorString("value must be greater than or equal to 0");
        return 0.0f;
    }
    return value;
}

// Returns 0 for a rejected value, which is itself outside the valid range. The setters therefore
// test for a value above 0 again before they call the kit.
float Cloth::ClampAboveZero(float value)
{
    if (value <= 0.0f)
    {
        ErrorString("value must be greater than 0");
        return 0.0f;
    }
    return value;
}

float Cloth::ClampAtMostOne(float value)
{
    if (value > 1.0f)
    {
        ErrorString("value must be smaller than or equal to 1");
        return 1.0f;
    }
    return value;
}

Cloth::Cloth(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Cloth(nullptr), m_ClothScene(nullptr), m_ParametersChanged(false), m_NumVertices(0),
      m_NumVerticesFromKit(0), m_NumVerticesForRendering(0), m_NumIndices(0), m_NumIndicesFromKit(0),
      m_NumIndicesForRendering(0), m_BendingStiffness(0.0f), m_StretchingStiffness(1.0f), m_Damping(0.0f),
      m_Thickness(0.2f), m_UseGravity(true), m_SelfCollision(false), m_SuspendCount(0), m_AsleepBySuspension(false),
      m_NumParentIndices(0), m_Vertices(kMemVertexData), m_Normals(kMemVertexData), m_RenderVertices(kMemVertexData),
      m_RenderNormals(kMemVertexData), m_Indices(kMemVertexData), m_RenderIndices(kMemVertexData),
      m_CurrentVertices(&m_Vertices), m_CurrentNormals(&m_Normals), m_CurrentIndices(&m_Indices),
      m_Tangents(kMemVertexData), m_UV0(kMemVertexData), m_UV1(kMemVertexData), m_Colors(kMemVertexData),
      m_ParentIndices(kMemVertexData), m_Remap(kMemVertexData), m_FixedUpdateNode(this)
{
}

// Releases the kit objects, then unlinks the node so that the fixed-update list keeps no pointer
// into a destroyed component.
Cloth::~Cloth()
{
    Cleanup();
    m_FixedUpdateNode.RemoveFromList();
}

// Writes the members only; a live kit cloth keeps its old parameters until AwakeFromLoad or the
// setters push the new ones.
void Cloth::Reset()
{
    Super::Reset();
    m_BendingStiffness = 0.0f;
    m_StretchingStiffness = 1.0f;
    m_Damping = 0.0f;
    m_Thickness = 0.2f;
    m_UseGravity = true;
    m_SelfCollision = false;
    m_ExternalAcceleration = Vector3f(0.0f, 0.0f, 0.0f);
    m_RandomAcceleration = Vector3f(0.0f, 0.0f, 0.0f);
}

// ---------------------------------------------------------------- parameters

void Cloth::SetKitFlag(NxU32 flag, bool on)
{
    // Without a kit cloth there is nothing to switch; SetupClothDesc reads the stored members when
    // one is described later.
    if (m_Cloth == nullptr)
        return;
    // Reads the current flags first so that the other bits survive: 0101 with flag 0010 becomes
    // 0111 when on, and goes back to 0101 when off.
    const NxU32 flags = m_Cloth->getFlags();
    m_Cloth->setFlags(on ? flags | flag : flags & ~flag);
}

void Cloth::SetFlaggedCoefficient(NxU32 flag, float value, void (NxCloth::*set)(NxReal))
{
    if (m_Cloth == nullptr)
        return;
    // The coefficient goes in before its flag is switched on, so the effect does not start with an
    // old value. At 0 the flag is cleared and the kit's coefficient stays as it was, unused.
    if (value > 0.0f)
        (m_Cloth->*set)(value);
    SetKitFlag(flag, value > 0.0f);
}

void Cloth::SetBendingStiffness(float value)
{
    // An input of 1.5 is reported and becomes 1; -0.5 is reported and becomes 0, which turns
    // bending off through the flag.
    value = ClampAtMostOne(ClampAtLeastZero(value));
    StoreParameter(m_BendingStiffness, value);
    SetFlaggedCoefficient(NX_CLF_BENDING, value, &NxCloth::setBendingStiffness);
}

void Cloth::SetStretchingStiffness(float value)
{
    value = ClampAtMostOne(ClampAboveZero(value));
    StoreParameter(m_StretchingStiffness, value);
    // The kit refuses 0 (its range starts above it); the stored 0 waits for a valid value.
    if (m_Cloth != nullptr && value > 0.0f)
        m_Cloth->setStretchingStiffness(value);
}

void Cloth::SetDamping(float value)
{
    value = ClampAtMostOne(ClampAtLeastZero(value));
    StoreParameter(m_Damping, value);
    SetFlaggedCoefficient(NX_CLF_DAMPING, value, &NxCloth::setDampingCoefficient);
}

void Cloth::SetThickness(float value)
{
    value = ClampAboveZero(value);
    StoreParameter(m_Thickness, value);
    if (m_Cloth != nullptr && value > 0.0f)
    {
        // Both thicknesses follow the one setting, as they do in SetupClothDesc.
        m_Cloth->setThickness(value);
        m_Cloth->setSelfCollisionThickness(value);
    }
}

void Cloth::SetUseGravity(bool value)
{
    StoreParameter(m_UseGravity, value);
    SetKitFlag(NX_CLF_GRAVITY, value);
}

void Cloth::SetSelfCollision(bool value)
{
    StoreParameter(m_SelfCollision, value);
    SetKitFlag(NX_CLF_SELFCOLLISION, value);
}

void Cloth::SetExternalAcceleration(const Vector3f& value)
{
    // Only stored here: FixedUpdate sends the sum of the external and random parts to the kit on
    // each step.
    StoreParameter(m_ExternalAcceleration, value);
}

void Cloth::SetRandomAcceleration(const Vector3f& value)
{
    StoreParameter(m_RandomAcceleration, value);
}

// ---------------------------------------------------------------- suspension and steps

void Cloth::SetEnabled(bool enabled)
{
    // Only a real change may move the count. Disabling twice would otherwise add 2, and a single
    // enable could not bring it back to 0.
    if (enabled == GetEnabled())
        return;
    Behaviour::SetEnabled(enabled);
    m_SuspendCount += enabled ? -1 : 1;
    if (m_Cloth == nullptr)
        return;
    if (m_SuspendCount != 0)
        SuspendSimulation();
    else
        ResumeSimulation();
}

// Counts reasons to be asleep, with the disabled state as one of them. A disabled cloth (1) that
// is suspended as well (2) stays asleep after one resume (1) and wakes when it is enabled (0).
// Calls must therefore come in pairs.
void Cloth::ChangeSuspendCount(bool suspend)
{
    m_SuspendCount += suspend ? 1 : -1;
    if (m_Cloth == nullptr)
        return;
    if (m_SuspendCount != 0)
        SuspendSimulation();
    else
        ResumeSimulation();
}

void Cloth::SuspendSimulation()
{
    // A cloth that came to rest by itself is not marked, so a later resume leaves it at rest. A
    // repeated suspension also ends here and keeps the mark set by the first.
    if (m_Cloth == nullptr || m_Cloth->isSleeping())
        return;
    m_AsleepBySuspension = true;
    m_Cloth->putToSleep();
}

void Cloth::ResumeSimulation()
{
    // Undoes only a sleep that SuspendSimulation caused.
    if (!m_AsleepBySuspension)
        return;
    m_AsleepBySuspension = false;
    if (m_Cloth != nullptr)
        m_Cloth->wakeUp(kWakeCounter);
}

void Cloth::FixedUpdate()
{
    if (m_Cloth != nullptr)
    {
        // Drawn again on each step, so the acceleration flutters around the external one instead
        // of staying constant.
        const Vector3f random = RandomPointInsideCube(GetEngineRandomGenerator(1), m_RandomAcceleration);
        const Vector3f a = m_ExternalAcceleration + random;
        m_Cloth->setExternalAcceleration(NxVec3(a.x, a.y, a.z));
        // A sleeping cloth would not show a changed parameter, so it is woken, unless it sleeps
        // because of a suspension.
        if (m_ParametersChanged && !m_AsleepBySuspension)
            m_Cloth->wakeUp(kWakeCounter);
    }
    // Cleared for a suspended cloth too. Nothing is lost by that, since ResumeSimulation wakes the
    // cloth anyway.
    m_ParametersChanged = false;
}

void Cloth::AddToManager() { GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, 0); }
void Cloth::RemoveFromManager() { GetFixedBehaviourManager().RemoveBehaviour(m_FixedUpdateNode); }

// Releases the cloth and its mesh and returns to the state without a cloth. A repeated call finds
// null pointers and releases nothing twice. The vertex buffers keep their contents.
void Cloth::Cleanup()
{
    // Without an SDK the kit released the cloth, its mesh and its scene already.
    NxPhysicsSDK* sdk = GetDynamicsSDK();
    if (m_Cloth != nullptr && sdk != nullptr)
    {
        // The mesh has to be asked for while the cloth still exists, and released after the cloth
        // that uses it.
        NxClothMesh* mesh = m_Cloth->getClothMesh();
        if (m_ClothScene != nullptr)
            m_ClothScene->releaseCloth(*m_Cloth);
        if (mesh != nullptr)
            sdk->releaseClothMesh(*mesh);
    }
    m_Cloth = nullptr;
    m_ClothScene = nullptr;
    m_AsleepBySuspension = false;
    // SetupMeshData uses the last kit vertex count as a lower bound for its capacity, so an old
    // count would inflate the next set-up.
    m_NumVertices = m_NumVerticesFromKit = m_NumVerticesForRendering = 0;
    m_NumIndices = m_NumIndicesFromKit = m_NumIndicesForRendering = 0;
}

void Cloth::Deactivate(Vorna::DeactivateOperation operation)
{
    Behaviour::Deactivate(operation);
    // With the cloth gone, the next AwakeFromLoad on an active object takes the Create branch.
    Cleanup();
}

void Cloth::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // Loading writes the members directly. Running them through the setters again clamps them and
    // brings an existing kit cloth up to date.
    if (m_Cloth != nullptr)
    {
        SetThickness(m_Thickness);
        SetBendingStiffness(m_BendingStiffness);
        SetStretchingStiffness(m_StretchingStiffness);
        SetDamping(m_Damping);
        SetExternalAcceleration(m_ExternalAcceleration);
        SetRandomAcceleration(m_RandomAcceleration);
        // Booleans need no clamping, so the flags go straight to the kit.
        SetKitFlag(NX_CLF_GRAVITY, m_UseGravity);
        SetKitFlag(NX_CLF_SELFCOLLISION, m_SelfCollision);
    }
    Behaviour::AwakeFromLoad(mode);
    Vorna::GameObject* go = GetGameObjectPtr();
    // Three outcomes: an inactive object gives up its cloth, an existing cloth is marked so that
    // the next step wakes it, and an active object without one gets it from Create.
    if (go == nullptr || !go->IsActive())
        Cleanup();
    else if (m_Cloth != nullptr)
        m_ParametersChanged = true;
    else
        Create();
    // The count starts again from the enabled state alone: 0 when enabled, 1 when disabled. This
    // comes after Create so that a new cloth of a disabled component is put to sleep as well.
    m_SuspendCount = 0;
    if (!GetEnabled())
    {
        m_SuspendCount = 1;
        if (m_Cloth != nullptr)
            SuspendSimulation();
    }
}

// ---------------------------------------------------------------- mesh data

namespace
{
// Sizes a buffer to n entries, every entry zero (nothing of an earlier use survives).
template<class T>
void ZeroSized(dynamic_array<T>& buffer, size_t n)
{
    // Clearing first makes each entry count as new in the resize, which initializes only the
    // entries it adds.
    buffer.clear();
    buffer.resize_initialized(n);
}
}  // namespace

// Fills the simulation buffers from the welded mesh and decides whether renderers can share them
// or need vertices of their own. It must run before SetupClothDesc, which reads these buffers and
// counts. The false returns come before any member is changed, so a failed call leaves the earlier
// data in place.
bool Cloth::SetupMeshData(bool worldSpace, bool keepRemap, int capacityMultiplier)
{
    Mesh* mesh = CheckedPPtrCast<Mesh>(m_SourceMesh);
    if (mesh == nullptr)
        return false;
    dynamic_array<Vector3f> welded(kMemGeometryTemp);
    dynamic_array<UInt16> triangles(kMemGeometryTemp);
    dynamic_array<UInt16> remap(kMemGeometryTemp);
    if (!ExtractCollisionData(*mesh, welded, triangles, remap))
        return false;
    const UInt32 meshVertexCount = mesh->GetVertexCount();
    // The loops below index the remap by mesh vertex, so it needs exactly one entry for each.
    if (remap.size() != meshVertexCount)
        return false;
    m_NumVertices = UInt32(welded.size());
    m_NumIndices = UInt32(triangles.size());
    // At least 1, so that the unsigned (multiplier - 1) below cannot wrap around.
    const UInt32 multiplier = UInt32(std::max(1, capacityMultiplier));

    // The first mesh vertex of each welded vertex stands for it.
    dynamic_array<UInt16> first(kMemGeometryTemp);
    first.resize_initialized(m_NumVertices);
    dynamic_array<UInt8> seen(kMemGeometryTemp);
    seen.resize_initialized(m_NumVertices);
    // With a remap of 0, 1, 0, 2 the result is 0, 1, 3: mesh vertex 2 is a copy of vertex 0 and is
    // passed over.
    for (UInt32 i = 0; i < meshVertexCount; ++i)
        if (!seen[remap[i]])
        {
            seen[remap[i]] = 1;
            first[remap[i]] = UInt16(i);
        }

    const bool hasUV0 = mesh->GetUvBegin(0).GetPointer() != nullptr;
    const bool hasUV1 = mesh->GetUvBegin(1).GetPointer() != nullptr;
    const bool hasColors = mesh->GetColorBegin().GetPointer() != nullptr;
    const bool hasNormals = mesh->GetNormalBegin().GetPointer() != nullptr;
    const bool hasTangents = mesh->GetTangentBegin().GetPointer() != nullptr;

    // Render vertices are needed when a welded vertex has copies that differ in uv or colour.
    bool renderVerticesNeeded = false;
    if (!keepRemap)
    {
        for (UInt32 i = 0; i < meshVertexCount && !renderVerticesNeeded; ++i)
        {
            const UInt32 j = first[remap[i]];
            // The first vertex stands for itself. Comparing the other copies with it is enough, as
            // one difference settles the question.
            if (j == i)
                continue;
            if (hasUV0 && !(mesh->GetUvBegin(0)[i] == mesh->GetUvBegin(0)[j]))
                renderVerticesNeeded = true;
            else if (hasUV1 && !(mesh->GetUvBegin(1)[i] == mesh->GetUvBegin(1)[j]))
                renderVerticesNeeded = true;
            else if (hasColors && std::memcmp(&mesh->GetColorBegin()[i], &mesh->GetColorBegin()[j], 4) != 0)
                renderVerticesNeeded = true;
        }
    }

    // Capacities: room for what tearing adds; every entry zero.
    const UInt32 vertexCapacity = std::max(std::max(m_NumVertices * multiplier, m_NumVertices), m_NumVerticesFromKit);
    // With 100 welded vertices and a multiplier of 2 there is room for 200. The capacity is also
    // at least the vertex count the kit last reported.
    ZeroSized(m_Vertices, vertexCapacity);
    ZeroSized(m_Normals, vertexCapacity);
    ZeroSized(m_Indices, std::max(m_NumIndices, m_NumIndices * multiplier));
    std::copy(welded.begin(), welded.end(), m_Vertices.begin());
    std::copy(triangles.begin(), triangles.end(), m_Indices.begin());
    // Without room for tearing no vertex can be added, so parents are not recorded and
    // GetReceiveBuffers leaves their fields out.
    if (multiplier < 2)
        m_ParentIndices.clear_dealloc();
    else
        ZeroSized(m_ParentIndices, vertexCapacity);

    // Normals by the remap (later mesh vertices overwrite earlier ones).
    if (hasNormals)
        for (UInt32 i = 0; i < meshVertexCount; ++i)
            m_Normals[remap[i]] = mesh->GetNormalBegin()[i];
    else
        WarningStringObject("Cloth simulation requires normals!", GetInstanceID());

    UInt32 renderCapacity;
    const bool ownRenderVertices = renderVerticesNeeded && !keepRemap;
    if (!ownRenderVertices)
    {
        m_RenderVertices.clear_dealloc();
        m_RenderNormals.clear_dealloc();
        m_RenderIndices.clear_dealloc();
        // Renderers read through these three pointers. Here they show the simulation buffers
        // directly, so kit results need no copying; ProcessMeshForRenderer compares the first
        // pointer to tell the two modes apart.
        m_CurrentVertices = &m_Vertices;
        m_CurrentNormals = &m_Normals;
        m_CurrentIndices = &m_Indices;
        m_NumVerticesForRendering = m_NumVertices;
        m_NumIndicesForRendering = m_NumIndices;
        renderCapacity = vertexCapacity;
    }
    else
    {
        // The mesh's own triangles still refer to the unwelded vertices, which keeps uv and colour
        // seams intact.
        Mesh::TemporaryIndexContainer own(kMemGeometryTemp);
        mesh->GetTriangles(own);
        ZeroSized(m_RenderIndices, own.size() + (multiplier - 1) * m_NumIndices);
        for (size_t i = 0; i < own.size(); ++i)
            m_RenderIndices[i] = UInt16(own[i]);
        // Tearing adds one render vertex per new simulation vertex. With 120 mesh vertices, 100
        // welded ones and a multiplier of 2, that is 120 + 100 = 220.
        renderCapacity = meshVertexCount + (multiplier - 1) * m_NumVertices;
        ZeroSized(m_RenderVertices, renderCapacity);
        ZeroSized(m_RenderNormals, renderCapacity);
        m_NumVerticesForRendering = meshVertexCount;
        m_NumIndicesForRendering = UInt32(own.size());
        m_NumIndices = std::min(m_NumIndices, UInt32(m_Indices.size()));
        m_CurrentVertices = &m_RenderVertices;
        m_CurrentNormals = &m_RenderNormals;
        m_CurrentIndices = &m_RenderIndices;
    }
    if (ownRenderVertices || keepRemap)
        m_Remap.assign(remap.begin(), remap.end());
    else
        m_Remap.clear_dealloc();

    // Render attributes: per render vertex, from the mesh vertex it shows.
    if (!keepRemap)
    {
        // Valid only after the branches above, which set the count for either mode.
        const UInt32 shown = m_NumVerticesForRendering;
        // Own render vertices match the mesh vertices one to one; shared ones are welded and take
        // the attributes of their first mesh vertex.
        const auto source = [&](UInt32 v) { return ownRenderVertices ? v : UInt32(first[v]); };
        // One render attribute: copied per render vertex when the mesh has it, else dropped.
        const auto copyShown = [&](auto& buffer, bool has, auto meshValues) {
            if (!has)
            {
                buffer.clear_dealloc();
                return;
            }
            // Sized to the capacity, not to the shown count, so that vertices torn off later find
            // a slot for their inherited attributes.
            ZeroSized(buffer, renderCapacity);
            const auto values = meshValues();
            for (UInt32 v = 0; v < shown; ++v)
                buffer[v] = values[source(v)];
        };
        copyShown(m_UV0, hasUV0, [&] { return mesh->GetUvBegin(0); });
        copyShown(m_UV1, hasUV1, [&] { return mesh->GetUvBegin(1); });
        copyShown(m_Colors, hasColors, [&] { return mesh->GetColorBegin(); });
        copyShown(m_Tangents, hasTangents, [&] { return mesh->GetTangentBegin(); });
    }

    if (worldSpace)
    {
        Transform& transform = *GetGameObject().QueryComponent<Transform>();
        const Matrix4x4f toWorld = transform.GetLocalToWorldMatrix();
        // Directions use the matrix without scale, so scaling the object does not change the
        // length of the normals.
        const Matrix4x4f rotation = transform.GetLocalToWorldMatrixNoScale();
        for (UInt32 v = 0; v < m_NumVertices; ++v)
            m_Vertices[v] = toWorld.MultiplyPoint3(m_Vertices[v]);
        if (hasNormals)
            for (UInt32 v = 0; v < m_NumVertices; ++v)
                m_Normals[v] = rotation.MultiplyVector3(m_Normals[v]);
        if (hasTangents)
            for (Vector4f& t : m_Tangents)
            {
                Vector3f xyz = rotation.MultiplyVector3(Vector3f(t.x, t.y, t.z));
                const float length = Magnitude(xyz);
                // The loop also visits the spare entries at the end, which are zero and must not
                // be divided by their length. The w component is a sign, not a direction, and is
                // kept as it is.
                if (length > 0.0f)
                    xyz = xyz / length;
                t = Vector4f(xyz.x, xyz.y, xyz.z, t.w);
            }
    }
    // Equal counts mean that nothing is torn yet, so the call below adds no vertices and just
    // fills the render positions and normals.
    m_NumVerticesFromKit = m_NumVertices;
    m_NumIndicesFromKit = m_NumIndices;
    if (ownRenderVertices)
        ProcessMeshForRenderer();
    return true;
}

// Hands the kit raw pointers into the member buffers and counts, which it writes to as it
// simulates. The buffers must not be resized or freed, nor this component moved, while a cloth
// uses them.
void Cloth::GetReceiveBuffers(NxMeshData& data)
{
    data = NxMeshData();
    data.verticesPosBegin = m_Vertices.data();
    data.verticesPosByteStride = 12;
    if (!m_Normals.empty())
    {
        data.verticesNormalBegin = m_Normals.data();
        data.verticesNormalByteStride = 12;
    }
    data.maxVertices = NxU32(m_Vertices.size());
    // The kit writes its count to a separate member. m_NumVertices keeps the old one, and the
    // difference tells ProcessMeshForRenderer how many vertices tearing added.
    data.numVerticesPtr = &m_NumVerticesFromKit;
    data.indicesBegin = m_Indices.data();
    data.indicesByteStride = 2;
    data.maxIndices = NxU32(m_Indices.size());
    data.numIndicesPtr = &m_NumIndicesFromKit;
    data.flags = NX_MDF_16_BIT_INDICES;
    if (!m_ParentIndices.empty())
    {
        data.parentIndicesBegin = m_ParentIndices.data();
        data.parentIndicesByteStride = 2;
        data.maxParentIndices = NxU32(m_ParentIndices.size());
        data.numParentIndicesPtr = &m_NumParentIndices;
    }
}

NxClothMesh* Cloth::CookClothMesh(bool tearable)
{
    // The leading :: picks the free function, which this member would otherwise hide. The counts
    // passed are those in use, so the spare capacity is not cooked.
    return ::CookClothMesh(m_Vertices.data(), m_NumVertices, m_Indices.data(), m_NumIndices, tearable);
}

void Cloth::SetupClothDesc(NxClothDesc& desc, bool tearable)
{
    GetReceiveBuffers(desc.meshData);
    desc.collisionGroup = NxCollisionGroup(GetGameObject().GetLayer());
    // Null when cooking failed, so the caller has to check it before creating a cloth from the
    // descriptor.
    desc.clothMesh = CookClothMesh(tearable);
    // A zero coefficient leaves the descriptor's default in place; for bending and damping the
    // flag below is cleared then, so the default has no effect.
    if (m_BendingStiffness > 0.0f)
        desc.bendingStiffness = m_BendingStiffness;
    if (m_StretchingStiffness > 0.0f)
        desc.stretchingStiffness = m_StretchingStiffness;
    if (m_Damping > 0.0f)
        desc.dampingCoefficient = m_Damping;
    desc.thickness = desc.selfCollisionThickness = m_Thickness;
    desc.userData = this;
    // Clears as well as sets, because a new descriptor may already carry a flag by default.
    const auto flag = [&](NxU32 bit, bool on) { desc.flags = on ? desc.flags | bit : desc.flags & ~bit; };
    flag(NX_CLF_BENDING, m_BendingStiffness > 0.0f);
    flag(NX_CLF_DAMPING, m_Damping > 0.0f);
    flag(NX_CLF_GRAVITY, m_UseGravity);
    flag(NX_CLF_SELFCOLLISION, m_SelfCollision);
}

// ---------------------------------------------------------------- results for renderers

void Cloth::ProcessMeshForRenderer()
{
    // Brings the render data up to date with the kit's results: first the added vertices, then the
    // changed triangle corners, then positions and normals.
    const bool remapped = m_CurrentVertices == &m_RenderVertices;
    if (m_NumVerticesFromKit > m_NumVertices)
    {
        const UInt32 added = m_NumVerticesFromKit - m_NumVertices;
        UInt32 firstNew = m_NumVertices;
        if (remapped)
        {
            // New render vertices go behind the existing ones. With 120 render vertices and a kit
            // count that rises from 100 to 102, entries 120 and 121 of the remap become 100 and
            // 101.
            firstNew = UInt32(m_Remap.size());
            for (UInt32 k = 0; k < added; ++k)
                m_Remap.push_back(UInt16(m_NumVertices + k));
        }
        const auto inherit = [&](auto& buffer) {
            if (buffer.empty())
                return;
            for (UInt32 k = 0; k < added; ++k)
            {
                const UInt32 simulated = m_NumVertices + k;
                // Without a recorded parent, vertex 0 serves as the source.
                const UInt32 parent = simulated < m_ParentIndices.size() ? m_ParentIndices[simulated] : 0;
                // The parent's render vertex: the first that shows it.
                UInt32 from = parent;
                if (remapped)
                    for (UInt32 r = 0; r < m_Remap.size(); ++r)
                        if (m_Remap[r] == parent)
                        {
                            from = r;
                            break;
                        }
                // Vertices beyond the capacity get no attributes instead of being written past the
                // end.
                if (firstNew + k < buffer.size() && from < buffer.size())
                    buffer[firstNew + k] = buffer[from];
            }
        };
        inherit(m_UV0);
        inherit(m_UV1);
        inherit(m_Colors);
        inherit(m_Tangents);
        // The counts move on after the attributes are inherited, as the lambda still needs the old
        // m_NumVertices to number the added vertices.
        m_NumVerticesForRendering += added;
        m_NumVertices = m_NumVerticesFromKit;
    }
    if (!remapped)
    {
        // In shared mode the kit has already written the triangles into the buffer being drawn, so
        // only the counts follow.
        if (m_NumIndices < m_NumIndicesFromKit)
            m_NumIndices = m_NumIndicesForRendering = m_NumIndicesFromKit;
        return;
    }
    // Tearing moves triangles onto new simulation vertices: a render corner whose simulation
    // vertex changed shows the first render vertex of the new one (render and simulation
    // triangles come in the same order).
    if (m_NumIndicesForRendering == m_NumIndices)
        for (UInt32 j = 0; j < m_NumIndices && j < m_RenderIndices.size() && j < m_Indices.size(); ++j)
        {
            const UInt16 simulated = m_Indices[j];
            const UInt16 shownVertex = m_RenderIndices[j];
            if (shownVertex < m_Remap.size() && m_Remap[shownVertex] == simulated)
                continue;
            // If a corner now uses simulation vertex 100 and the remap holds 100 first at entry
            // 120, the corner is set to 120. Without a match it keeps its vertex.
            for (UInt32 r = 0; r < m_Remap.size(); ++r)
                if (m_Remap[r] == simulated)
                {
                    m_RenderIndices[j] = UInt16(r);
                    break;
                }
        }
    // The remap can grow past the render buffer, so the smaller size bounds the copy.
    const UInt32 shown = std::min(UInt32(m_Remap.size()), UInt32(m_RenderVertices.size()));
    for (UInt32 i = 0; i < shown; ++i)
    {
        // Copies of a welded vertex read the same simulation vertex, so they move together and uv
        // seams do not open.
        const UInt16 s = m_Remap[i];
        if (s < m_Vertices.size())
        {
            m_RenderVertices[i] = m_Vertices[s];
            m_RenderNormals[i] = m_Normals[s];
        }
    }
}
