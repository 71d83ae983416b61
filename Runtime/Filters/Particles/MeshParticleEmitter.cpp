/*
 * Starts new particles on the surface or vertices of a mesh. InitParticles reads and checks
 * sub-mesh 0 once, then picks a point for each particle: the next vertex in turn, a random point
 * in a random triangle, or a random vertex. SetupParticle turns that point and its normal into
 * position and velocity. The random draws come from one shared generator, so adding, dropping or
 * reordering a draw changes the particles that follow.
 */
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

IMPLEMENT_CLASS(MeshParticleEmitter)
INSTANTIATE_TEMPLATE_TRANSFER(MeshParticleEmitter)

namespace
{
RandomGenerator& MeshEmitterGenerator() { return GetEngineRandomGenerator(4); }

// Callers pass a count as max and index with the result, so they rely on max itself being
// excluded.
int RangedRandomInt(RandomGenerator& generator, int min, int max)
{
    EngineRand rand(generator);
    return RandomIntRange(rand.Get(), min, max);
}

// Tests the strip triangle whose last corner is s[j], so j must be at least 2. In the strip 0 1 1
// 2 both triangles repeat an index and cover no area.
bool IsDegenerate(const UInt16* s, int j) { return s[j - 2] == s[j - 1] || s[j - 1] == s[j] || s[j - 2] == s[j]; }

// The part of a mesh that emission reads, or usable = false. Strips and triangle lists too short
// for one triangle, indices past the vertices and strips whose triangles are all degenerate
// make the mesh unusable (emission then starts on the emitter's path).
struct MeshSource
{
    bool usable = false;
    int vertexCount = 0;
    StrideIterator<Vector3f> vertices;
    StrideIterator<Vector3f> normals;
    bool hasNormals = false;
    const UInt16* indices = nullptr;
    int indexCount = 0;
    int topology = kTopologyTriangles;
};

MeshSource ReadMeshSource(const Mesh* mesh)
{
    MeshSource source;
    if (mesh == nullptr || mesh->GetSubMeshCount() < 1 || !mesh->GetVertexData().HasChannel(kShaderChannelVertex))
        return source;
    const SubMesh& sub = mesh->GetSubMesh(0);
    const Mesh::IndexContainer& buffer = mesh->GetIndexBuffer();
    // Indices take two bytes each: a sub-mesh at byte 12 with 6 indices needs a buffer of at least
    // 24 bytes. The sum is done in size_t, and the last test keeps the count within int for the
    // cast below.
    if (sub.indexCount < 1 || size_t(sub.firstByte) + size_t(sub.indexCount) * 2 > buffer.size() ||
        sub.indexCount > 0x7FFFFFFFu)
        return source;
    source.vertexCount = int(mesh->GetVertexCount());
    source.indices = mesh->GetSubMeshBuffer16(0);
    source.indexCount = int(sub.indexCount);
    source.topology = sub.topology;
    // Checks each index once here, so the emission loop can read vertices and normals through them
    // without further tests.
    for (int i = 0; i < source.indexCount; ++i)
        if (source.indices[i] >= source.vertexCount)
            return source;
    if (source.topology == kTopologyTriangles && source.indexCount < 3)
        return source;
    if (source.topology == kTopologyTriangleStrip)
    {
        // The strip search in InitParticles loops until it finds a whole triangle, so it would
        // never end on a strip without one.
        bool any = false;
        for (int j = 2; j < source.indexCount && !any; ++j)
            any = !IsDegenerate(source.indices, j);
        if (!any)
            return source;
    }
    source.vertices = mesh->GetVertexBegin();
    source.hasNormals = mesh->GetVertexData().HasChannel(kShaderChannelNormal);
    if (source.hasNormals)
        source.normals = mesh->GetNormalBegin();
    source.usable = true;
    return source;
}
}  // namespace

// Values shared by the particles of one InitParticles call, worked out once before the loop.
struct MeshParticleEmitter::Placement
{
    Vector3f velocity;
    Matrix3x3f rotation;
    Matrix4x4f scale;    // the Transform's scale-only matrix
    Matrix3x3f normals;  // inverse transpose of rotation x scale
    float deltaTime;
};

MeshParticleEmitter::MeshParticleEmitter(MemLabelId label, ObjectCreationMode mode) : ParticleEmitter(label, mode) {}

void MeshParticleEmitter::Reset()
{
    Super::Reset();
    m_InterpolateTriangles = m_Systematic = false;
    m_MinNormalVelocity = m_MaxNormalVelocity = 0.0f;
}

void MeshParticleEmitter::InitParticles(ParticleArray& particles, const Vector3f& velocity, const Matrix3x3f& rotation,
                                        int firstIndex)
{
    RandomGenerator& generator = MeshEmitterGenerator();
    Placement placement;
    placement.velocity = velocity;
    placement.rotation = rotation;
    placement.deltaTime = LegacyEmitterDeltaTime();
    Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<Transform>() : nullptr;
    if (transform != nullptr)
        transform->CalculateTransformMatrixScaleDelta(placement.scale);
    else
        placement.scale.SetIdentity();
    // The inverse transpose keeps normals perpendicular to a surface under uneven scale: with
    // scale (2, 1, 1) and no rotation, (1, 1, 0) becomes (0.5, 1, 0) before it is normalized.
    placement.normals = rotation;
    placement.normals *= Matrix3x3f(placement.scale);
    placement.normals.InvertTranspose();

    const MeshSource mesh = ReadMeshSource(m_Mesh);
    const size_t end = particles.size();
    for (size_t i = size_t(firstIndex); i < end; ++i)
    {
        EmitterParticle& p = particles[i];
        if (!mesh.usable)
            SetupParticle(p, placement, Vector3f::zero, nullptr);
        else if (m_Systematic && mesh.vertexCount > 0)
        {
            // The counter outlives the call and may come from a larger mesh, so it is checked
            // before use: 10 with an 8-vertex mesh restarts at 0.
            if (systematicVertex >= mesh.vertexCount || systematicVertex < 0)
                systematicVertex = 0;
            const int k = systematicVertex;
            SetupParticle(p, placement, mesh.vertices[k], mesh.hasNormals ? &mesh.normals[k] : nullptr);
            if (++systematicVertex >= mesh.vertexCount)
                systematicVertex = 0;
        }
        else if (!m_Systematic && m_InterpolateTriangles)
        {
            int i0, i1, i2;
            if (mesh.topology == kTopologyTriangles)
            {
                // Energy is drawn before the triangle here, so SetupParticle is later told not to
                // draw it again.
                InitParticleEnergy(p, generator, placement.deltaTime);
                // Integer division drops leftover indices: 7 indices give triangles 0 and 1, and
                // the last index is unused.
                const int t = RangedRandomInt(generator, 0, mesh.indexCount / 3);
                i0 = mesh.indices[3 * t];
                i1 = mesh.indices[3 * t + 1];
                i2 = mesh.indices[3 * t + 2];
            }
            else if (mesh.topology == kTopologyTriangleStrip)
            {
                InitParticleEnergy(p, generator, placement.deltaTime);
                const UInt16* s = mesh.indices;
                int j = RangedRandomInt(generator, 2, mesh.indexCount);
                bool found = !IsDegenerate(s, j);
                while (!found)
                {
                    // Redraw, then walk to the next whole triangle; past the strip's end draw again
                    // (the strip has one, so this ends).
                    j = RangedRandomInt(generator, 2, mesh.indexCount);
                    // The bound is tested first, so IsDegenerate never reads past the strip.
                    while (j < mesh.indexCount && IsDegenerate(s, j))
                        ++j;
                    found = j < mesh.indexCount;
                }
                i0 = s[j - 2];
                i1 = s[j - 1];
                i2 = s[j];
            }
            else
            {
                // The continue skips the shared call at the end of the loop, so the bounds must
                // grow here.
                GetPrivateInfo().aabb.Encapsulate(p.position);
                continue;  // other topologies leave the particle as Emit made it
            }
            Vector3f b;
            {
                EngineRand rand(generator);
                // The same weights blend positions and normals, so the normal belongs to the
                // chosen point. The blend may not have unit length; SetupParticle normalizes it.
                b = RandomBarycentricCoord(rand.Get());
            }
            const Vector3f vertex = mesh.vertices[i0] * b.x + mesh.vertices[i1] * b.y + mesh.vertices[i2] * b.z;
            Vector3f normal;
            if (mesh.hasNormals)
                normal = mesh.normals[i0] * b.x + mesh.normals[i1] * b.y + mesh.normals[i2] * b.z;
            SetupParticle(p, placement, vertex, mesh.hasNormals ? &normal : nullptr, false);
        }
        else if (mesh.vertexCount > 0)
        {
            const int k = RangedRandomInt(generator, 0, mesh.vertexCount);
            SetupParticle(p, placement, mesh.vertices[k], mesh.hasNormals ? &mesh.normals[k] : nullptr);
        }
        GetPrivateInfo().aabb.Encapsulate(p.position);
    }
}

// Pass drawEnergy as false only when the caller has already drawn the particle's energy. A null
// normal means no velocity along the normal.
void MeshParticleEmitter::SetupParticle(EmitterParticle& p, const Placement& placement, const Vector3f& vertex,
                                        const Vector3f* normal, bool drawEnergy)
{
    RandomGenerator& generator = MeshEmitterGenerator();
    if (drawEnergy)
        InitParticleEnergy(p, generator, placement.deltaTime);
    // Scale is applied here and rotation when the position is summed. The normals matrix already
    // holds both, so n must not be rotated again.
    const Vector3f local = placement.scale.MultiplyPoint3(vertex);
    const Vector3f n = normal != nullptr ? NormalizeOrZero(placement.normals * *normal) : Vector3f::zero;

    float r = GetFloat(generator);
    p.position = m_PrevEmitterPos + placement.velocity * ((1.0f - r) * placement.deltaTime);
    r = GetFloat(generator);
    p.position += (m_EmitterPos - m_PrevEmitterPos) * r;
    p.position += placement.rotation * local;

    r = GetFloat(generator);
    // With speeds 1 to 3 and r = 0.25, the particle leaves along its normal at 0.75 * 3 + 0.25 * 1
    // = 2.5, plus the emission velocity.
    p.velocity = n * ((1.0f - r) * m_MaxNormalVelocity + r * m_MinNormalVelocity) + placement.velocity;
    Vector3f random;
    {
        EngineRand rand(generator);
        random = RandomPointInsideUnitSphere(rand.Get());
    }
    p.velocity += placement.rotation * Scale(random, rndVelocity);

    InitParticleRotation(p, generator);
    p.color = PackedColor32::FromUInt32(0xFFFFFFFFu);
    r = GetFloat(generator);
    p.size = (1.0f - r) * maxSize + r * minSize;
}

// Hands out mesh access as two functions taking a plain Component. Their casts are unchecked, so
// the component passed must be a MeshParticleEmitter.
void InstallMeshParticleEmitterServices()
{
    MeshEmitterServices services;
    services.getMesh = [](Vorna::Component& emitter) { return static_cast<MeshParticleEmitter&>(emitter).GetMesh(); };
    services.setMesh = [](Vorna::Component& emitter, PPtr<Mesh> mesh) {
        static_cast<MeshParticleEmitter&>(emitter).SetMesh(mesh);
    };
    SetMeshEmitterServices(services);
}
