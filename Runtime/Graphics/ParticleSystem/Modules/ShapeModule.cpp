/*
 * Gives newly started particles their position and flight direction, and estimates the box they
 * can reach. AwakeFromLoad links the mesh, builds its tables through BuildMeshData and seeds the
 * generator; Start then samples the chosen shape once per particle and hands the sample to
 * InitShapeParticle. Mesh sampling depends on cachedMesh and both tables, and a null cachedMesh
 * marks the mesh as absent. Start advances the shared generator, so the number and order of draws
 * decide which particles a given seed produces. CalculateProceduralBounds repeats the shapes'
 * geometry without drawing, so a change to a shape in Start needs a matching change there.
 */
#include "Runtime/Graphics/ParticleSystem/Modules/ShapeModule.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Filters/LineBuilder.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/TriangleStrips.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

namespace
{
const float kShapeDegreesToRadians = 1.0f / 360.0f * 2.0f * 3.14159265358979323846f;

Vector3f ScaleShapeVector(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x * b.x, a.y * b.y, a.z * b.z);
}

Vector3f MinShapeVector(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
}

Vector3f MaxShapeVector(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
}

// Applies one sample: direction (replaced by a random one when honoured), offset scaled by
// the emitter, velocity turned to the direction with its length kept, axis of rotation.
void InitShapeParticle(const Matrix4x4f& emission, const Vector3f& emitterScale, ParticleSystemParticles& ps, size_t i,
                       Vector3f offset, Vector3f direction, Rand& random, bool honourRandomDirection)
{
    if (honourRandomDirection)
        direction = RandomUnitVector(random);
    // Callers pass directions of any length, and a mesh without normals passes zero, which a plain
    // normalization would divide by zero.
    direction = NormalizeSafe(direction);
    // Only the offset takes the emitter scale; the direction was passed separately, so a stretched
    // emitter moves the starting points without changing the speed.
    offset = ScaleShapeVector(offset, emitterScale);
    // Only the length of the start velocity survives: (0, 0, 5) with direction (1, 0, 0) becomes
    // (5, 0, 0) before the emission matrix is applied.
    const float speed = Magnitude(ps.velocity[i]);
    ps.velocity[i] = emission.MultiplyVector3(direction * speed);
    const Vector3f worldOffset = emission.MultiplyVector3(offset);
    ps.position[i] += worldOffset;
    if (ps.usesAxisOfRotation)
    {
        const Vector3f up(0.0f, 0.0f, 1.0f);
        // The cross product vanishes when the direction lies along z, as for a box. The 0.01 limit
        // on the squared length rejects directions within about 6 degrees of z; the offset is
        // tried next, then a fixed y axis.
        Vector3f axis = Cross(-direction, up);
        if (SqrMagnitude(axis) <= 0.01f)
            axis = Cross(-worldOffset, up);
        if (SqrMagnitude(axis) <= 0.01f)
            axis = Vector3f(0.0f, 1.0f, 0.0f);
        // The division cannot hit zero: the axis has a squared length above 0.01 here or is the
        // unit fallback.
        ps.axisOfRotation[i] = axis / Magnitude(axis);
    }
}

bool MeshHasShapeChannel(const Mesh& mesh, int channel)
{
    return (mesh.GetAvailableChannels() & (1u << channel)) != 0;
}
}

// The ownerless user node and the generator seed of 0 are placeholders until AwakeFromLoad sets
// both.
ShapeModule::ShapeModule()
    : ParticleSystemModule(true), type(kShapeCone), radius(1.0f), angle(25.0f), length(5.0f), boxX(1.0f), boxY(1.0f),
      boxZ(1.0f), placementMode(kPlacementVertex), cachedMesh(nullptr), vertices(kMemParticles), triangles(kMemParticles),
      totalArea(0.0f), meshUserNode(nullptr), randomDirection(false), random(0)
{
}

ShapeModule::~ShapeModule()
{
    // The mesh's user list would otherwise keep a link to a node that is destroyed with this
    // module.
    meshUserNode.RemoveFromList();
}

// The float tests are written so that a NaN fails the comparison and falls to the lower limit: a
// NaN radius becomes 0.01. Clamping the integers relies on both enums having no gaps, so a type of
// 12 becomes 9.
void ShapeModule::CheckConsistency()
{
    type = std::min(std::max(type, int(kShapeSphere)), int(kShapeConeVolumeShell));
    placementMode = std::min(std::max(placementMode, int(kPlacementVertex)), int(kPlacementTriangle));
    angle = angle > 0.0f ? (angle < 90.0f ? angle : 90.0f) : 0.0f;
    radius = radius > 0.01f ? radius : 0.01f;
    length = length > 0.0f ? length : 0.0f;
    boxX = boxX > 0.0f ? boxX : 0.0f;
    boxY = boxY > 0.0f ? boxY : 0.0f;
    boxZ = boxZ > 0.0f ? boxZ : 0.0f;
}

void ShapeModule::AwakeFromLoad(Object* owner, const ParticleSystemReadOnlyState& roState)
{
    // The node leaves the previous mesh's list before it joins another, since this can run again
    // after the mesh reference has changed.
    meshUserNode.RemoveFromList();
    meshUserNode.SetOwner(owner);
    // The reference is resolved once into a plain pointer, which BuildMeshData and Start use from
    // then on. It has to be set before the tables are built.
    cachedMesh = m_Mesh;
    if (cachedMesh != nullptr)
        cachedMesh->AddObjectUser(meshUserNode);
    BuildMeshData();
    ResetSeed(roState);
}

void ShapeModule::ResetSeed(const ParticleSystemReadOnlyState& roState)
{
    random.SetSeed(roState.randomSeed != 0 ? roState.randomSeed : NextGlobalRandomSeed());
}

void ShapeModule::OnMeshDeleted()
{
    // Start tests cachedMesh before it touches the tables, so the old entries are not sampled, and
    // the bounds of a mesh shape shrink to the origin before travel is added.
    cachedMesh = nullptr;
}

void ShapeModule::ClearMeshData()
{
    vertices.clear();
    triangles.clear();
    totalArea = 0.0f;
}

// Uses only the first submesh. Each early exit leaves both tables empty and cachedMesh null, so
// Start never sees a half-built mesh.
void ShapeModule::BuildMeshData()
{
    ClearMeshData();
    if (cachedMesh == nullptr)
        return;
    const Mesh& mesh = *cachedMesh;
    const UInt32 vertexCount = mesh.GetVertexCount();
    // Stays null without a submesh, which the next test treats like a mesh without positions.
    const UInt16* indices = mesh.GetSubMeshCount() > 0 ? mesh.GetSubMeshBuffer16(0) : nullptr;
    if (!MeshHasShapeChannel(mesh, kShaderChannelVertex) || vertexCount == 0 || indices == nullptr)
    {
        cachedMesh = nullptr;
        return;
    }
    const SubMesh& subMesh = mesh.GetSubMesh(0);
    const int indexCount = int(subMesh.indexCount);
    dynamic_array<UInt16> triangleList(kMemParticlesTemp);
    // Both topologies end up as a flat list of three indices per triangle. A strip is unrolled
    // into an array sized beforehand, because Destripify receives only a raw pointer; a plain list
    // loses any incomplete tail, so 8 indices keep 6.
    if (subMesh.topology == kTopologyTriangleStrip)
    {
        triangleList.resize_uninitialized(size_t(CountTrianglesInStrip(indices, indexCount)) * 3);
        Destripify(indices, indexCount, triangleList.data());
    }
    else if (subMesh.topology == kTopologyTriangles)
        triangleList.assign(indices, indices + (indexCount / 3) * 3);
    else
    {
        cachedMesh = nullptr;
        return;
    }

    dynamic_array<Vector3f> positions(kMemParticlesTemp);
    positions.resize_uninitialized(vertexCount);
    StrideIterator<Vector3f> vertex = mesh.GetVertexBegin();
    for (UInt32 i = 0; i < vertexCount; ++i, ++vertex)
        positions[i] = *vertex;
    // The triangles come before the vertex table, so a mesh whose triangles are all rejected
    // leaves early without filling it.
    BuildTriangleAreaTable(positions, triangleList.data(), triangleList.size() / 3);
    if (triangles.empty())
    {
        cachedMesh = nullptr;
        ClearMeshData();
        return;
    }

    const bool hasNormals = MeshHasShapeChannel(mesh, kShaderChannelNormal);
    const bool hasColors = MeshHasShapeChannel(mesh, kShaderChannelColor);
    vertices.resize_uninitialized(vertexCount);
    StrideIterator<Vector3f> normal = mesh.GetNormalBegin();
    StrideIterator<PackedColor32> color = mesh.GetColorBegin();
    for (UInt32 i = 0; i < vertexCount; ++i)
    {
        vertices[i].position = positions[i];
        // The normal and colour iterators are read and advanced only if their channel exists.
        // White is the neutral factor for the colour multiplication in Start.
        vertices[i].normal = hasNormals ? *normal : Vector3f(0.0f, 0.0f, 0.0f);
        vertices[i].color = hasColors ? *color : PackedColor32(255, 255, 255, 255);
        if (hasNormals)
            ++normal;
        if (hasColors)
            ++color;
    }
}

// Fills the table that GetRandomMeshPoint searches. Triangles with a bad index add neither a
// record nor area, so totalArea covers just the kept ones; triangles of zero area are kept.
void ShapeModule::BuildTriangleAreaTable(const dynamic_array<Vector3f>& positions, const UInt16* indices,
                                         size_t triangleCount)
{
    triangles.resize_uninitialized(0);
    triangles.reserve(triangleCount);
    totalArea = 0.0f;
    for (size_t t = 0; t < triangleCount; ++t)
    {
        const UInt16* tri = indices + t * 3;
        // Indices past the vertices (damaged data) would read outside the tables.
        if (tri[0] >= positions.size() || tri[1] >= positions.size() || tri[2] >= positions.size())
            continue;
        ShapeMeshTriangle record;
        record.indices[0] = tri[0];
        record.indices[1] = tri[1];
        record.indices[2] = tri[2];
        record.area = TriangleArea3D(positions[tri[0]], positions[tri[1]], positions[tri[2]]);
        totalArea += record.area;
        triangles.push_back(record);
    }
    // Largest first lets the linear search in GetRandomMeshPoint usually stop early. The stable
    // sort keeps equal areas in mesh order, so a given seed picks the same triangles.
    std::stable_sort(triangles.begin(), triangles.end(),
                     [](const ShapeMeshTriangle& a, const ShapeMeshTriangle& b) { return a.area > b.area; });
}

void ShapeModule::GetRandomMeshPoint(Vector3f& offset, Vector3f& normal, PackedColor32& color)
{
    // Picks a triangle with a chance proportional to its area by walking the running sum: with
    // areas 3 and 1, x = 2.5 takes the first and x = 3.5 the second.
    const float x = RangedRandom(random, 0.0f, totalArea);
    // Index 0, the largest triangle, also serves when no sum reaches x. That can happen through
    // rounding, because totalArea was added up in mesh order and this sum runs in sorted order.
    // The table must not be empty, which Start checks.
    size_t chosen = 0;
    float sum = 0.0f;
    for (size_t i = 0; i < triangles.size(); ++i)
    {
        sum += triangles[i].area;
        if (sum >= x)
        {
            chosen = i;
            break;
        }
    }
    // Edge points are also reached through a triangle chosen by area, so an edge's share does not
    // follow its own length.
    const Vector3f b = placementMode == kPlacementEdge ? RandomBarycentricCoordEdge(random) : RandomBarycentricCoord(random);
    const ShapeMeshVertex& v0 = vertices[triangles[chosen].indices[0]];
    const ShapeMeshVertex& v1 = vertices[triangles[chosen].indices[1]];
    const ShapeMeshVertex& v2 = vertices[triangles[chosen].indices[2]];
    offset = v0.position * b.x + v1.position * b.y + v2.position * b.z;
    // The blended normal is generally shorter than one; InitShapeParticle normalizes it.
    normal = v0.normal * b.x + v1.normal * b.y + v2.normal * b.z;
    for (int c = 0; c < 4; ++c)
    {
        // Channels blend as fractions: 255, 0 and 0 with weights 0.5, 0.25 and 0.25 give 0.5.
        const float blended = (float(v0.color[c]) / 255.0f) * b.x + (float(v1.color[c]) / 255.0f) * b.y +
                              (float(v2.color[c]) / 255.0f) * b.z;
        color[c] = NormalizedToByte(blended);
    }
}

// Needs velocities already set, since their lengths become the speeds, and positions already set,
// since the offsets are added to them. Particles before fromIndex are untouched.
void ShapeModule::Start(const ParticleSystemReadOnlyState&, const ParticleSystemState& state,
                        ParticleSystemParticles& ps, const Matrix4x4f& emission, size_t fromIndex)
{
    const float r = radius;
    const float a = angle * kShapeDegreesToRadians;
    const float sinA = std::sin(a);
    const float cosA = std::cos(a);
    const Vector3f& scale = state.emitterScale;
    const size_t count = ps.array_size();
    for (size_t i = fromIndex; i < count; ++i)
    {
        switch (type)
        {
            case kShapeSphere:
            case kShapeHemisphere:
            {
                // The point doubles as the direction, so particles fly straight away from the
                // centre. A hemisphere mirrors the lower half upwards, (0.2, 0, -0.5) to (0.2, 0,
                // 0.5), which keeps the density even without redrawing.
                Vector3f p = RandomPointInsideUnitSphere(random) * r;
                if (type == kShapeHemisphere)
                    p.z = std::fabs(p.z);
                InitShapeParticle(emission, scale, ps, i, p, p, random, randomDirection);
                break;
            }
            case kShapeSphereShell:
            case kShapeHemisphereShell:
            {
                Vector3f p = RandomUnitVector(random) * r;
                if (type == kShapeHemisphereShell)
                    p.z = std::fabs(p.z);
                InitShapeParticle(emission, scale, ps, i, p, p, random, randomDirection);
                break;
            }
            case kShapeCone:
            case kShapeConeShell:
            {
                const Vector2f c = type == kShapeCone ? RandomPointInsideUnitCircle(random)
                                                      : NormalizeSafe2D(RandomUnitCircle(random));
                // The disc point also sets the tilt: at 30 degrees the rim point (1, 0) flies
                // along (0.5, 0, 0.87), while the centre flies straight along z. With
                // randomDirection a second disc point sets the tilt, so the flight no longer
                // depends on the start but stays inside the cone. That is why InitShapeParticle is
                // told not to randomize.
                const Vector2f d = randomDirection ? RandomPointInsideUnitCircle(random) : c;
                InitShapeParticle(emission, scale, ps, i, Vector3f(c.x * r, c.y * r, 0.0f),
                                  Vector3f(d.x * sinA, d.y * sinA, cosA), random, false);
                break;
            }
            case kShapeConeVolume:
            case kShapeConeVolumeShell:
            {
                const Vector2f c = type == kShapeConeVolume ? RandomPointInsideUnitCircle(random)
                                                            : NormalizeSafe2D(RandomUnitCircle(random));
                const Vector3f direction(c.x * sinA, c.y * sinA, cosA);
                // Starts on the base disc and moves up to length along the cone's own direction,
                // normalized so that length is a true distance. A random direction replaces only
                // the flight, after this offset is fixed.
                const Vector3f offset = Vector3f(c.x * r, c.y * r, 0.0f) + NormalizeSafe(direction) * (random.GetFloat() * length);
                InitShapeParticle(emission, scale, ps, i, offset, direction, random, randomDirection);
                break;
            }
            case kShapeBox:
            {
                // Half sizes are passed because the box is centred on the emitter: boxX = 4 spans
                // -2 to 2, as in the bounds.
                const Vector3f p = RandomPointInsideCube(random, Vector3f(boxX * 0.5f, boxY * 0.5f, boxZ * 0.5f));
                InitShapeParticle(emission, scale, ps, i, p, Vector3f(0.0f, 0.0f, 1.0f), random, randomDirection);
                break;
            }
            case kShapeMesh:
            {
                // Leaves the whole loop, since the missing mesh would stop the remaining particles
                // too; they keep the position and velocity they came with.
                if (cachedMesh == nullptr || vertices.empty() || triangles.empty())
                    return;
                Vector3f offset, normal;
                PackedColor32 color;
                if (placementMode == kPlacementVertex)
                {
                    // Each table entry is equally likely whatever the area around it, so finely
                    // divided parts of a mesh emit more, and vertices that no triangle uses take
                    // part as well.
                    const ShapeMeshVertex& v = vertices[size_t(RandomIntRange(random, 0, int(vertices.size())))];
                    offset = v.position;
                    normal = v.normal;
                    color = v.color;
                }
                else
                    GetRandomMeshPoint(offset, normal, color);
                InitShapeParticle(emission, scale, ps, i, offset, normal, random, randomDirection);
                // The mesh colour tints the start colour instead of replacing it, so ps.color must
                // be set before Start.
                ps.color[i] = MultiplyColor32(color, ps.color[i]);
                break;
            }
            default:
                return;
        }
    }
}

// Works in the emitter's axes without the emission matrix: first the box of starting points, then
// the range of unit directions, then both combined with the travel distances.
void ShapeModule::CalculateProceduralBounds(MinMaxBounds& bounds, const Vector3f& emitterScale, float minTravel,
                                            float maxTravel) const
{
    const float r = radius;
    const float a = angle * kShapeDegreesToRadians;
    const float sinA = std::sin(a);
    Vector3f shapeMin(0.0f, 0.0f, 0.0f), shapeMax(0.0f, 0.0f, 0.0f);
    switch (type)
    {
        case kShapeSphere:
        case kShapeSphereShell:
            shapeMin = Vector3f(-r, -r, -r);
            shapeMax = Vector3f(r, r, r);
            break;
        case kShapeHemisphere:
        case kShapeHemisphereShell:
            shapeMin = Vector3f(-r, -r, 0.0f);
            shapeMax = Vector3f(r, r, r);
            break;
        // These cones start on the flat base disc, so the box has no height until travel is added.
        case kShapeCone:
        case kShapeConeShell:
            shapeMin = Vector3f(-r, -r, 0.0f);
            shapeMax = Vector3f(r, r, 0.0f);
            break;
        case kShapeBox:
            shapeMax = Vector3f(boxX, boxY, boxZ) * 0.5f;
            shapeMin = -shapeMax;
            break;
        case kShapeMesh:
            if (cachedMesh != nullptr)
            {
                shapeMin = cachedMesh->GetBounds().GetMin();
                shapeMax = cachedMesh->GetBounds().GetMax();
            }
            break;
        default:
        {
            // A start at the disc's centre travels the whole length along the axis, so the
            // volume reaches up to length, not only cos(angle)·length.
            const float big = r + sinA * length;
            // With radius 1, angle 30 and length 5, big is 1 + 0.5 x 5 = 3.5.
            shapeMin = Vector3f(-big, -big, 0.0f);
            shapeMax = Vector3f(big, big, length);
            break;
        }
    }
    // Scales the starting box but not the travel, just as InitShapeParticle scales only the
    // offset.
    shapeMin = ScaleShapeVector(shapeMin, emitterScale);
    shapeMax = ScaleShapeVector(shapeMax, emitterScale);

    Vector3f dmin, dmax;
    // Plain cones are left out because their random directions stay within the cone angle; the
    // other shapes may then fly anywhere.
    if (randomDirection && type != kShapeCone && type != kShapeConeShell)
    {
        dmin = Vector3f(-1.0f, -1.0f, -1.0f);
        dmax = Vector3f(1.0f, 1.0f, 1.0f);
        minTravel = std::fabs(minTravel);
        maxTravel = std::fabs(maxTravel);
    }
    else
    {
        switch (type)
        {
            case kShapeSphere:
            case kShapeSphereShell:
            case kShapeMesh:
                dmin = Vector3f(-1.0f, -1.0f, -1.0f);
                dmax = Vector3f(1.0f, 1.0f, 1.0f);
                break;
            case kShapeHemisphere:
            case kShapeHemisphereShell:
                dmin = Vector3f(-1.0f, -1.0f, 0.0f);
                dmax = Vector3f(1.0f, 1.0f, 1.0f);
                break;
            case kShapeBox:
                dmin = Vector3f(0.0f, 0.0f, 0.0f);
                dmax = Vector3f(0.0f, 0.0f, 1.0f);
                break;
            default:
                // Sideways, a unit direction in the cone reaches at most sin(angle), at the rim.
                // Along z it reaches 1, not cos(angle), because a start at the centre flies
                // straight up.
                dmin = Vector3f(-sinA, -sinA, 0.0f);
                dmax = Vector3f(sinA, sinA, 1.0f);
                break;
        }
    }
    const Vector3f lo = MinShapeVector(MinShapeVector(shapeMin, shapeMin + dmin * maxTravel),
                                       MinShapeVector(dmin * minTravel, dmax * minTravel));
    // A sphere of radius 1 with maxTravel 5 reaches 1 + 5 = 6 on each axis. Keeping shapeMax
    // itself in the comparison stops the box from shrinking below the starting points.
    const Vector3f hi = MaxShapeVector(MaxShapeVector(shapeMax, shapeMax + dmax * maxTravel),
                                       MaxShapeVector(dmin * minTravel, dmax * minTravel));
    bounds = MinMaxBounds(lo, hi);
}

// The names and their order form the stored layout. The version-1 step comes last because it tests
// type and overrides randomDirection, so both must have been read; it applies to kShapeCone alone.
template<class TransferFunction>
void ShapeModule::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(type, "type");
    transfer.Transfer(radius, "radius");
    transfer.Transfer(angle, "angle");
    transfer.Transfer(length, "length");
    transfer.Transfer(boxX, "boxX");
    transfer.Transfer(boxY, "boxY");
    transfer.Transfer(boxZ, "boxZ");
    transfer.Transfer(placementMode, "placementMode");
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(randomDirection, "randomDirection");
    transfer.Align();
    // Cones of version 1 always flew in random directions.
    if (transfer.IsOldVersion(1) && type == kShapeCone)
        randomDirection = true;
}

// The body of Transfer is in this source file, so its instantiations have to be made here.
INSTANTIATE_TEMPLATE_TRANSFER(ShapeModule)
