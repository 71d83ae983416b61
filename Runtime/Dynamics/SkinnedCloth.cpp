// SkinnedCloth: creation in a cloth scene, the per-frame accelerations and fade, the skinned
// upload before the cloth scenes' jobs and the write-back inside them.
#include "Runtime/Dynamics/SkinnedCloth.h"
#include <algorithm>
#include <cstring>
#include "Platform/PhysX/NxPhysicsSDK.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/SkinnedMeshRenderer.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

IMPLEMENT_CLASS(SkinnedCloth)
INSTANTIATE_TEMPLATE_TRANSFER(SkinnedCloth)

SkinnedCloth::SkinnedCloth(MemLabelId label, ObjectCreationMode mode)
    : Cloth(label, mode), m_WorldVelocityScale(0.5f), m_WorldAccelerationScale(1.0f), m_Fade(1.0f), m_FadeTarget(1.0f),
      m_FadeTime(0.1f), m_FirstUpload(true), m_OutputPositions(nullptr), m_OutputNormals(nullptr),
      m_OutputTangents(nullptr), m_OutputStride(0), m_InvisibleCount(0), m_LateUpdateNode(this)
{
    m_InverseRootRotation.SetIdentity();
}

SkinnedCloth::~SkinnedCloth()
{
    // The renderer would otherwise go on handing its skinned buffers to a destroyed cloth.
    if (SkinnedMeshRenderer* renderer = GetRenderer())
        renderer->SetCloth(nullptr);
    // The node is a member of this object, so it has to leave the late update list before its
    // memory goes.
    m_LateUpdateNode.RemoveFromList();
}

void SkinnedCloth::Reset()
{
    Cloth::Reset();
    m_WorldVelocityScale = 0.5f;
    m_WorldAccelerationScale = 1.0f;
}

void SkinnedCloth::AddToManager() { GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, 0); }
void SkinnedCloth::RemoveFromManager() { GetLateBehaviourManager().RemoveBehaviour(m_LateUpdateNode); }

SkinnedMeshRenderer* SkinnedCloth::GetRenderer() const
{
    Vorna::GameObject* go = GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<SkinnedMeshRenderer>() : nullptr;
}

Vector3f SkinnedCloth::RootPosition() const
{
    // Without a renderer the root counts as the origin, so LateUpdate then sees a root that does
    // not move.
    SkinnedMeshRenderer* renderer = GetRenderer();
    return renderer != nullptr ? renderer->GetActualRootBone().GetPosition() : Vector3f(0, 0, 0);
}

void SkinnedCloth::Cleanup()
{
    Cloth::Cleanup();
    if (SkinnedMeshRenderer* renderer = GetRenderer())
        renderer->SetCloth(nullptr);
}

void SkinnedCloth::Create()
{
    // Cleanup also detaches the cloth from the renderer, so SetCloth(this) has to come after it.
    Cleanup();
    SkinnedMeshRenderer* renderer = GetRenderer();
    Mesh* mesh = renderer != nullptr ? static_cast<Mesh*>(renderer->GetMesh()) : nullptr;
    if (mesh == nullptr)
        return;
    // The motion history starts at the present root. With a stale position of 0 and the root at x
    // = 100, the next LateUpdate at 50 frames per second would read a speed of 5000.
    m_LastRootPosition = RootPosition();
    m_LastRootVelocity = Vector3f(0, 0, 0);
    renderer->SetCloth(this);
    // Remembered so that SetUpSkinnedBuffers can tell when the renderer has been given another
    // mesh and rebuild.
    m_SourceMesh = renderer->GetMesh();
    if (!SetupMeshData(false, true, 1))
        return;
    NxClothDesc desc;
    SetupClothDesc(desc, false);
    if (desc.clothMesh == nullptr)
        return;
    desc.flags |= NX_CLF_DISABLE_COLLISION;
    NxScene* scene = GetPhysicsManager().GetClothScene();
    m_Cloth = scene != nullptr ? scene->createCloth(desc) : nullptr;
    if (m_Cloth == nullptr)
    {
        // No cloth took over the cloth mesh that SetupClothDesc put in the description, so it is
        // released here.
        if (NxPhysicsSDK* sdk = GetDynamicsSDK())
            sdk->releaseClothMesh(*desc.clothMesh);
        return;
    }
    m_ClothScene = scene;
    // Needs m_Cloth set, since ApplyCoefficients returns before reaching the kit without one.
    ApplyCoefficients();
    // A null position pointer makes WriteSkinnedBuffers return at once, so nothing is written
    // until the next SetUpSkinnedBuffers.
    m_OutputPositions = m_OutputNormals = m_OutputTangents = nullptr;
    m_OutputStride = 0;
}

void SkinnedCloth::SetCoefficients(const ClothConstrainCoefficients* records)
{
    // The count is the array's current size, taken before ApplyCoefficients resizes it. With null
    // or an empty array nothing is copied, and the present records are just sent again.
    if (records != nullptr && !m_Coefficients.empty())
        std::memcpy(static_cast<void*>(m_Coefficients.data()), records, m_Coefficients.size() * sizeof(ClothConstrainCoefficients));
    ApplyCoefficients();
}

void SkinnedCloth::ApplyCoefficients()
{
    // Records added by the resize get the struct's defaults, such as a maximum distance of 0.05;
    // surplus ones are dropped.
    m_Coefficients.resize(m_NumVertices);
    if (m_Cloth == nullptr || m_Coefficients.empty())
        return;
    static_assert(sizeof(NxClothConstrainCoefficients) == sizeof(ClothConstrainCoefficients), "same records");
    // At full fade the stored records go out unchanged, which saves the copy made below.
    if (m_Fade == 1.0f)
    {
        m_Cloth->setConstrainCoefficients(reinterpret_cast<const NxClothConstrainCoefficients*>(m_Coefficients.data()), 16);
        return;
    }
    // The fade is applied to a copy, because scaling m_Coefficients itself would compound from
    // frame to frame and end up in the serialized data. At a fade of 0.5, a maximum distance of
    // 0.05 goes out as 0.025.
    CoefficientArray faded(m_Coefficients);
    for (ClothConstrainCoefficients& c : faded)
        c.maxDistance *= m_Fade;
    m_Cloth->setConstrainCoefficients(reinterpret_cast<const NxClothConstrainCoefficients*>(faded.data()), 16);
}

void SkinnedCloth::SetEnabledFading(bool enabled, float interpolationTime)
{
    // Must come before the two assignments below, because SetEnabled sets its own fade target and
    // a fade time of 0.1.
    if (enabled && !GetEnabled())
        SetEnabled(true);
    m_FadeTarget = enabled ? 1.0f : 0.0f;
    m_FadeTime = interpolationTime;
}

void SkinnedCloth::SetEnabled(bool enabled)
{
    if (enabled == GetEnabled())
        return;
    Cloth::SetEnabled(enabled);
    SkinnedMeshRenderer* renderer = GetRenderer();
    if (!enabled)
    {
        if (renderer != nullptr)
            renderer->SetCloth(nullptr);
        return;
    }
    // The particles still hold the pose from before the cloth was disabled, so the next upload
    // moves them straight to the skinned one.
    m_FirstUpload = true;
    // Starting from 0 holds the particles on the skin; LateUpdate then widens their maximum
    // distances step by step.
    m_Fade = 0.0f;
    m_FadeTarget = 1.0f;
    m_FadeTime = 0.1f;
    if (renderer != nullptr)
        renderer->SetCloth(this);
    // Movement made while disabled must not count as speed in the first LateUpdate.
    m_LastRootPosition = RootPosition();
    m_LastRootVelocity = Vector3f(0, 0, 0);
}

void SkinnedCloth::LateUpdate()
{
    if (m_Cloth != nullptr)
    {
        Vector3f acceleration = GetExternalAcceleration() + RandomPointInsideCube(GetEngineRandomGenerator(1), GetRandomAcceleration());
        const Vector3f p = RootPosition();
        const float k = GetTimeManager().GetInvDeltaTime();
        // Old minus new position, so v points against the root's motion: a root moving at +2 along
        // x gives v.x = -2.
        const Vector3f v = (m_LastRootPosition - p) * k;
        const float s = Magnitude(v);
        // Drag that grows with the square of the speed: v.x = -2 and s = 2 give -4, and a scale of
        // 0.5 makes it -2.
        acceleration += v * s * m_WorldVelocityScale;
        // The inertia felt when the root changes speed. From rest to +2 along x with k = 50, (0 -
        // -2) * 50 = 100 is subtracted, so the cloth lags behind the root.
        acceleration -= (m_LastRootVelocity - v) * k * m_WorldAccelerationScale;
        m_LastRootPosition = p;
        m_LastRootVelocity = v;
        m_Cloth->setExternalAcceleration(NxVec3(acceleration.x, acceleration.y, acceleration.z));
    }
    if (m_Fade != m_FadeTarget)
    {
        // A fade time of 0 jumps to the target and avoids the division below.
        if (m_FadeTime == 0.0f)
            m_Fade = m_FadeTarget;
        else
        {
            // A frame of 0.02 s with a fade time of 0.1 s moves the fade by 0.2, so a full fade
            // takes about five frames.
            const float step = GetTimeManager().GetDeltaTime() / m_FadeTime;
            // The clamp makes the fade land exactly on its target, which the exact comparisons
            // here and in ApplyCoefficients rely on.
            m_Fade = m_Fade < m_FadeTarget ? std::min(m_FadeTarget, m_Fade + step) : std::max(m_FadeTarget, m_Fade - step);
        }
        ApplyCoefficients();
        // A finished fade-out ends in a real disable, which also detaches the cloth from the
        // renderer.
        if (m_Fade == 0.0f && m_FadeTarget == 0.0f)
            SetEnabled(false);
    }
}

void SkinnedCloth::SetUpSkinnedBuffers(const void* positions, const void* normals, const void* tangents, int stride)
{
    PROFILER_AUTO(gSkinnedClothSetUpSkinnedBuffers, this);
    SkinnedMeshRenderer* renderer = GetRenderer();
    Mesh* mesh = renderer != nullptr ? static_cast<Mesh*>(renderer->GetMesh()) : nullptr;
    if (mesh == nullptr || renderer->GetMesh() != m_SourceMesh || mesh->GetVertexCount() != GetRemap().size())
        Create();
    m_OutputPositions = m_OutputNormals = m_OutputTangents = nullptr;
    // Without a remap that matches the skinned vertices there is nothing to map either way.
    if (mesh == nullptr || positions == nullptr || stride <= 0 || mesh->GetVertexCount() != GetRemap().size())
        return;
    m_InverseRootRotation.SetIdentity();
    // The conjugate of a unit rotation is its inverse. It is captured here because
    // WriteSkinnedBuffers runs in the scene's job and then needs no access to the bone.
    QuaternionToMatrix3x3(Conjugate(renderer->GetActualRootBone().GetRotation()), m_InverseRootRotation);
    const dynamic_array<UInt16>& remap = GetRemap();
    Vector3f* simulated = const_cast<Vector3f*>(GetVertices().data());
    Vector3f* simulatedNormals = const_cast<Vector3f*>(GetNormals().data());
    const UInt8* in = static_cast<const UInt8*>(positions);
    const UInt8* inNormals = static_cast<const UInt8*>(normals);
    for (size_t i = 0; i < remap.size(); ++i)
    {
        if (remap[i] >= GetVertices().size())
            continue;
        // Mesh vertices welded together share one simulated vertex, and the last one copied wins:
        // with a remap of 0, 1, 0, mesh vertex 2 overwrites what vertex 0 stored.
        std::memcpy(&simulated[remap[i]], in + i * size_t(stride), 12);
        if (inNormals != nullptr)
            std::memcpy(&simulatedNormals[remap[i]], inNormals + i * size_t(stride), 12);
    }
    if (m_Cloth != nullptr)
    {
        // The particles themselves are placed only once; later uploads just move the targets, or
        // the simulated motion would be lost every frame.
        if (m_FirstUpload)
        {
            m_FirstUpload = false;
            m_Cloth->setPositions(simulated, 12);
        }
        m_Cloth->setConstrainPositions(simulated, 12);
        if (inNormals != nullptr)
            m_Cloth->setConstrainNormals(simulatedNormals, 12);
    }
    // These buffers are borrowed and written to later, so they have to stay valid and writable
    // until WriteSkinnedBuffers has run.
    m_OutputPositions = static_cast<UInt8*>(const_cast<void*>(positions));
    m_OutputNormals = static_cast<UInt8*>(const_cast<void*>(normals));
    m_OutputTangents = static_cast<UInt8*>(const_cast<void*>(tangents));
    m_OutputStride = stride;
}

void SkinnedCloth::WriteSkinnedBuffers()
{
    if (m_OutputPositions == nullptr)
        return;
    const dynamic_array<UInt16>& remap = GetRemap();
    Vector3f* simulated = const_cast<Vector3f*>(GetVertices().data());
    Vector3f* simulatedNormals = const_cast<Vector3f*>(GetNormals().data());
    const size_t count = GetVertices().size();
    for (size_t v = 0; v < std::min<size_t>(count, m_NumVertices); ++v)
    {
        // Turned in place, so a second call on the same vertices would rotate them again.
        simulated[v] = m_InverseRootRotation.MultiplyVector3(simulated[v]);
        simulatedNormals[v] = m_InverseRootRotation.MultiplyVector3(simulatedNormals[v]);
    }
    const size_t stride = size_t(m_OutputStride);
    for (size_t i = 0; i < remap.size(); ++i)
    {
        if (remap[i] >= count)
            continue;
        // The reverse of the upload: each mesh vertex reads its welded vertex, so duplicates along
        // a seam stay together.
        std::memcpy(m_OutputPositions + i * stride, &simulated[remap[i]], 12);
        if (m_OutputNormals != nullptr)
            std::memcpy(m_OutputNormals + i * stride, &simulatedNormals[remap[i]], 12);
        if (m_OutputTangents != nullptr)
        {
            Vector3f t;
            // Tangents are not simulated, only turned into the same space as the positions. Just
            // 12 bytes are touched, so anything stored after x, y and z survives.
            std::memcpy(&t, m_OutputTangents + i * stride, 12);
            t = m_InverseRootRotation.MultiplyVector3(t);
            std::memcpy(m_OutputTangents + i * stride, &t, 12);
        }
    }
}

void SkinnedCloth::BecameVisible()
{
    // An unmatched call must not lower the suspend count, which would undo a suspension made for
    // another reason.
    if (m_InvisibleCount == 0)
        return;
    --m_InvisibleCount;
    ChangeSuspendCount(false);
}

void SkinnedCloth::BecameInvisible()
{
    // Each call adds one suspension and BecameVisible takes one back, so the two counts move
    // together.
    ++m_InvisibleCount;
    ChangeSuspendCount(true);
}

void InstallSkinnedClothServices()
{
    // Only the cloth entries change; the others stay as installed.
    SkinnedMeshRendererServices services = GetSkinnedMeshRendererServices();
    // The entries receive the cloth as void* and cast it straight to SkinnedCloth, so no other
    // type may be registered as a renderer's cloth.
    services.clothInvisibleCount = [](void* cloth) { return static_cast<SkinnedCloth*>(cloth)->GetInvisibleCount(); };
    services.clothBecameVisible = [](void* cloth) { static_cast<SkinnedCloth*>(cloth)->BecameVisible(); };
    services.clothBecameInvisible = [](void* cloth) { static_cast<SkinnedCloth*>(cloth)->BecameInvisible(); };
    services.clothSetUpSkinnedBuffers = [](void* cloth, const void* positions, const void* normals, const void* tangents,
                                           int stride) {
        static_cast<SkinnedCloth*>(cloth)->SetUpSkinnedBuffers(positions, normals, tangents, stride);
    };
    SetSkinnedMeshRendererServices(services);
}
