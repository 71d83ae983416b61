#pragma once
// ShapeModule: where a new particle starts and where it flies: in or on a sphere or
// hemisphere, in a cone (from its base disc or its volume), in a box, or on the vertices,
// edges or triangles of a mesh. For meshes it keeps a vertex table and a triangle table
// weighted by area, rebuilt whenever the mesh changes.
//
// Threads: Start and CalculateProceduralBounds run in the owner's update (possibly on a job
// worker) and touch only this module's generator and tables; everything else is main thread.
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Filters/Mesh/MeshUserNodes.h"
#include "Runtime/Geometry/MinMaxBounds.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemState.h"

class Mesh;

enum ShapeModuleType
{
    kShapeSphere = 0,
    kShapeSphereShell = 1,
    kShapeHemisphere = 2,
    kShapeHemisphereShell = 3,
    kShapeCone = 4,
    kShapeBox = 5,
    kShapeMesh = 6,
    kShapeConeShell = 7,
    kShapeConeVolume = 8,
    kShapeConeVolumeShell = 9,
};

enum MeshPlacementMode
{
    kPlacementVertex = 0,
    kPlacementEdge = 1,
    kPlacementTriangle = 2,
};

struct ShapeMeshVertex
{
    Vector3f position;
    Vector3f normal;      // zero when the mesh has no normals
    PackedColor32 color;  // white when the mesh has no colours
};

struct ShapeMeshTriangle
{
    float area;
    UInt16 indices[3];
};

class ShapeModule : public ParticleSystemModule
{
public:
    ShapeModule();
    ~ShapeModule();

    // type into 0..9, placementMode into 0..2, angle into [0, 90], radius at least 0.01,
    // length and box sizes at least 0.
    void CheckConsistency();
    // Resolves the mesh, links into its user list (its messages reach owner), builds the mesh
    // tables and reseeds the generator.
    void AwakeFromLoad(Object* owner, const ParticleSystemReadOnlyState& roState);
    // The generator from randomSeed, or from NextGlobalRandomSeed when that is 0.
    void ResetSeed(const ParticleSystemReadOnlyState& roState);
    // Rebuilds the vertex and triangle tables from the mesh (on the mesh's modify message).
    // Meshes without positions, without triangles or of another topology count as absent.
    void BuildMeshData();
    // Forgets the mesh (on its delete message); the tables stay unused.
    void OnMeshDeleted();

    // Offsets, directions and, on meshes, colours of particles fromIndex..count-1, which hold
    // InitialModule's start values; the emission matrix takes them into the particles' space.
    void Start(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state, ParticleSystemParticles& ps,
               const Matrix4x4f& emission, size_t fromIndex);
    // The box that particles of this shape reach for travel distances minTravel..maxTravel.
    void CalculateProceduralBounds(MinMaxBounds& bounds, const Vector3f& emitterScale, float minTravel,
                                   float maxTravel) const;

    // Version 2: the module base, "type", "radius", "angle", "length", "boxX", "boxY", "boxZ",
    // "placementMode", "m_Mesh", "randomDirection", aligned to 4. Version-1 cones read with
    // randomDirection set.
    static const char* GetTypeString() { return "ShapeModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    int GetType() const { return type; }
    void SetType(int value) { type = value; }
    void SetRadius(float value) { radius = value; }
    float GetRadius() const { return radius; }
    void SetAngle(float value) { angle = value; }
    float GetAngle() const { return angle; }
    void SetLength(float value) { length = value; }
    void SetBox(const Vector3f& size)
    {
        boxX = size.x;
        boxY = size.y;
        boxZ = size.z;
    }
    Vector3f GetBox() const { return Vector3f(boxX, boxY, boxZ); }
    void SetPlacementMode(int value) { placementMode = value; }
    void SetRandomDirection(bool value) { randomDirection = value; }
    bool GetRandomDirection() const { return randomDirection; }
    void SetMesh(PPtr<Mesh> mesh) { m_Mesh = mesh; }
    PPtr<Mesh> GetMesh() const { return m_Mesh; }
    Mesh* GetCachedMesh() const { return cachedMesh; }
    const dynamic_array<ShapeMeshVertex>& GetVertices() const { return vertices; }
    const dynamic_array<ShapeMeshTriangle>& GetTriangles() const { return triangles; }
    float GetTotalArea() const { return totalArea; }
    Rand& GetRandom() { return random; }

private:
    void ClearMeshData();
    void BuildTriangleAreaTable(const dynamic_array<Vector3f>& positions, const UInt16* indices, size_t triangleCount);
    // Offset, normal and colour of a uniform point on the triangles or their edges.
    void GetRandomMeshPoint(Vector3f& offset, Vector3f& normal, PackedColor32& color);

    int type;
    float radius;
    float angle;
    float length;
    float boxX, boxY, boxZ;
    int placementMode;
    PPtr<Mesh> m_Mesh;
    Mesh* cachedMesh;
    dynamic_array<ShapeMeshVertex> vertices;
    dynamic_array<ShapeMeshTriangle> triangles;
    float totalArea;
    MeshUserNode meshUserNode;
    bool randomDirection;
    Rand random;
};
