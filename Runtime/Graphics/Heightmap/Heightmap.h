#pragma once
// Heightmap: the elevation grid of a TerrainData. Samples 0..32766 (sample (x, y) at index
// x * m_Height + y), the world scale of the grid, the per-patch error and min/max tables of
// every level, the terrain colliders built on it and the kit height field they share. The
// field is made on first need and reloaded after every change; the colliders are made again,
// because a shape keeps the scales it was made with. Main thread.
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/BaseTypes.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/dynamic_array.h"

class NxHeightField;
struct NxHeightFieldDesc;
class Mesh;
class PhysicMaterial;
class TerrainDataInterface;
class TerrainCollider;
class Heightmap;

// The terrains beside one terrain, as its renderer links them: patch-mesh normals on the edges
// read the samples beyond the edge from them.
class HeightmapNeighbors
{
public:
    enum { kTop = 0, kRight = 1, kBottom = 2, kLeft = 3 };  // +z, +x, -z, -x
    // The heightmap of the terrain on that side, null when none.
    virtual const Heightmap* GetNeighborHeightmap(int side) const = 0;

protected:
    ~HeightmapNeighbors() {}
};

// The node through which a terrain collider links into its heightmap's list while it has a shape.
class TerrainColliderNode : public ListNode
{
public:
    explicit TerrainColliderNode(TerrainCollider* owner) : m_Owner(owner) {}
    TerrainCollider* GetOwner() const { return m_Owner; }

private:
    TerrainCollider* m_Owner;
};

class Heightmap
{
public:
    enum { kMaxHeight = 32766, kPatchSamples = 17, kPatchHeights = 17 * 17 };
    typedef dynamic_array<int> PatchIndices;

    explicit Heightmap(TerrainDataInterface* owner);
    // Cleans up the colliders still on it, then has the SDK release the kit height field.
    ~Heightmap();
    Heightmap(const Heightmap&) = delete;
    Heightmap& operator=(const Heightmap&) = delete;

    static const char* GetTypeString() { return "Heightmap"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // After loading: arrays that do not fit m_Width, m_Height and m_Levels log an error and are
    // cleared (no height field is built from them); otherwise the kit field is reloaded when it exists.
    void AwakeFromLoad();

    // ---------------------------------------------------------------- reading
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetLevels() const { return m_Levels; }
    const Vector3f& GetScale() const { return m_Scale; }
    Vector3f GetSize() const;
    int GetRawHeight(int sample) const { return m_Heights[sample]; }
    // World height of a sample, coordinates clamped to the grid; 0 for an empty grid.
    float GetHeight(int x, int y) const;
    // Normalized heights (0..1) of a block, out[j * width + i] = sample (x + i, y + j); false,
    // with an error and nothing written, for a block outside the grid.
    bool GetHeights(int x, int y, int width, int height, float* out) const;
    // The 17 x 17 world heights of a patch: out[r * 17 + c] = sample (2^l (16x + r), 2^l (16y + c)).
    void GetPatchHeights(int x, int y, int level, float* out) const;
    float GetPatchError(int x, int y, int level) const { return m_PrecomputedError[GetPatchIndex(x, y, level)]; }
    float GetPrecomputedError(int x, int y, int level) const { return GetPatchError(x, y, level); }
    // Local-space bounds of an existing patch from the min/max table (not validated).
    AABB GetPatchBounds(int x, int y, int level) const;
    // World height above the origin at normalized (u along x, v along z), over the two triangles
    // of the cell split along its (ix, iz)-(ix + 1, iz + 1) diagonal.
    float GetInterpolatedHeight(float u, float v) const;
    // Whether the patch tables were built for this grid (the renderers read them unchecked).
    bool HasPatchTables() const { return ArraysFitResolution(); }
    const dynamic_array<float>& GetPrecomputedErrors() const { return m_PrecomputedError; }
    const dynamic_array<float>& GetMinMaxPatchHeights() const { return m_MinMaxPatchHeights; }
    static float InterpolatePatchHeight(const float* values, float u, float v);
    Vector3f CalculateNormalSobel(int x, int y) const;
    Vector3f GetInterpolatedNormal(float u, float v) const;
    // Degrees between the interpolated normal and up.
    float GetSteepness(float u, float v) const;
    static int GetAdjustedSize(int size);
    int GetPatchIndex(int x, int y, int level) const;
    int GetPatchCount() const { return GetPatchIndex(0, 0, m_Levels) + 1; }

    // ---------------------------------------------------------------- writing
    // Stores floor(v * 32766 + 0.5) clamped to 0..32766 for every value of the block, writes
    // the block into the kit field and re-creates the colliders, refreshes the patch tables
    // (errors +infinity when delayLod) and notifies the owner with flags 4 (delayLod) or 1.
    // False, with an error and nothing changed, for a block outside the grid.
    bool SetHeights(int x, int y, int width, int height, const float* values, bool delayLod);
    void SetResolution(int size);
    void SetSize(const Vector3f& size);
    void UpdatePatchErrors(int x, int y, int width, int height, bool delay);
    // Computes every patch whose error is +infinity, listing their indices in order.
    void RecomputeInvalidPatches(PatchIndices& recomputed);
    float ComputeMaximumHeightError(int x, int y, int level) const;
    void RecalculatePatchMinMax(int x, int y, int level);

    // ---------------------------------------------------------------- patch meshes
    // The patch's 17 x 17 vertices (vertex 17 i + j, i along x, j along z) with local positions,
    // texture coordinates 0..1 over the terrain and normals that read past the edges from the
    // neighbours (clamped where there is none); the mesh bounds become the patch bounds.
    void UpdatePatchMesh(Mesh& mesh, int x, int y, int level, int edgeMask, const HeightmapNeighbors* neighbors) const;
    // The cached strip of the edge mask as sub-mesh 0 (16-bit triangle strip).
    void UpdatePatchIndices(Mesh& mesh, int x, int y, int level, int edgeMask) const;

    // ---------------------------------------------------------------- physics
    PhysicMaterial* GetDefaultPhysicMaterial() const;
    void SetDefaultPhysicMaterial(PhysicMaterial* material);
    // The kit sample of grid sample (x, y): s | m << 16 | 1 << 23 | m << 24, m the low 7 bits of
    // the default material's kit index (0 without one).
    UInt32 GetKitSample(int x, int y) const;
    // rows = m_Width, columns = m_Height, stride 4, a new sample block the caller frees with
    // FreeHeightFieldSamples, convex-edge threshold 4; format and the other fields are the caller's.
    void BuildHeightFieldDesc(NxHeightFieldDesc& desc) const;
    static void FreeHeightFieldSamples(NxHeightFieldDesc& desc);
    // Reloads the kit field from a fresh description, or has the SDK create one.
    void CreateNxHeightField();
    NxHeightField* GetNxHeightField() const { return m_NxHeightField; }
    // CreateNxHeightField, then every registered collider made again.
    void UpdatePhysics();
    void AddCollider(TerrainColliderNode& node) { m_Colliders.push_back(node); }
    TerrainDataInterface* GetOwner() const { return m_Owner; }

private:
    // Whether the levels, sides and heights agree with the resolution the heightmap claims.
    bool HeightsFitResolution() const;
    // Whether the heights and both patch tables fit that resolution.
    bool ArraysFitResolution() const;
    // Arrays read from a file: patch tables that do not fit beside fitting heights are rebuilt
    // from them (logged); heights that do not fit are dropped with all tables (logged). Once
    // repaired, nothing is changed or logged again.
    void RepairLoadedArrays();
    bool BlockInside(int x, int y, int width, int height) const;
    void RecreateColliders();
    void NotifyOwner(int flags);

    // World height of sample (x, z), reading past the edges from the neighbours.
    float GetHeightAcrossEdges(int x, int z, const HeightmapNeighbors* neighbors) const;
    Vector3f CalculateNormalAcrossEdges(int x, int z, const HeightmapNeighbors* neighbors) const;

    TerrainDataInterface* m_Owner;
    dynamic_array<SInt16> m_Heights;
    dynamic_array<float> m_PrecomputedError;
    dynamic_array<float> m_MinMaxPatchHeights;
    List m_Colliders;
    int m_Width;
    int m_Height;
    int m_Levels;
    Vector3f m_Scale;
    PPtr<PhysicMaterial> m_DefaultPhysicMaterial;
    NxHeightField* m_NxHeightField;
};

template<class TransferFunction>
void Heightmap::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Heights, "m_Heights");
    transfer.Align();
    transfer.Transfer(m_PrecomputedError, "m_PrecomputedError");
    transfer.Transfer(m_MinMaxPatchHeights, "m_MinMaxPatchHeights");
    transfer.Transfer(m_DefaultPhysicMaterial, "m_DefaultPhysicMaterial");
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Levels, "m_Levels");
    transfer.Transfer(m_Scale, "m_Scale");
}
