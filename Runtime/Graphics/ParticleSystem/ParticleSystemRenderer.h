#pragma once
// ParticleSystemRenderer (class 199, renderer type 7): draws the ParticleSystem of its GameObject
// together with the particles of child GameObjects whose systems have no renderer of their own.
// It keeps the drawing settings, the index lists of up to four particle meshes and the bounds the
// system hands over after each update; it sorts particles and builds the vertices of
// ParticleSystemGeometry into the device's dynamic buffer, alone (Render) or for a run of
// consecutive particle renderers in one chunk (RenderMultiple). Main thread only; every entry that
// reads particles waits for the particle jobs first.
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/PackedColor32.h"
#include "Runtime/Utilities/dynamic_array.h"

class Mesh;
class ParticleSystem;
struct BatchInstanceData;
struct ParticleSystemParticles;

// Render modes and sort modes of m_RenderMode and m_SortMode.
enum ParticleSystemRenderMode
{
    kParticleRenderBillboard = 0,
    kParticleRenderStretch,
    kParticleRenderHorizontalBillboard,
    kParticleRenderVerticalBillboard,
    kParticleRenderMesh
};
enum ParticleSystemSortMode { kParticleSortNone = 0, kParticleSortByDistance, kParticleSortYoungestFirst, kParticleSortOldestFirst };

// Particles of one dynamic-buffer chunk (4 vertices each).
enum { kParticleSystemMaxBatchParticles = 5333 };

// The per-particle values drawn, one entry per particle (frames only when some system animates
// its texture sheet).
struct ParticleSystemRenderData
{
    PackedColor32* color = nullptr;
    float* size = nullptr;
    float* frames = nullptr;
};

class ParticleSystemRenderer : public Renderer
{
    REGISTER_DERIVED_CLASS(ParticleSystemRenderer, Renderer)
public:
    enum { kMaxMeshes = 4 };
    typedef dynamic_array<UInt16> IndexList;

    ParticleSystemRenderer(MemLabelId label, ObjectCreationMode mode);

    // The Renderer fields, then the drawing settings and the four meshes.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // The Renderer's check, then m_MaxParticleSize 0 unless positive and m_NormalDirection in [0, 1].
    void CheckConsistency() override;
    void Reset() override;
    // Visible with its bounds marked changed while the GameObject has a ParticleSystem; otherwise
    // it leaves the renderer list. Then the Renderer's own step.
    void UpdateSceneRegistration() override;

    void UpdateLocalAABB() override;
    void UpdateTransformInfo() override;
    void BecameVisible() override;
    void BecameInvisible() override;
    float GetSortBias() const override { return m_SortingFudge; }
    int GetStaticBatchIndex() const override { return 0; }

    // Single drawing: nothing without a ParticleSystem or particles.
    void Render(int subsetIndex, const ShaderChannelBindings& channels) override;
    // Batched drawing of consecutive particle renderers (not in mesh mode): groups of at most 5333
    // particles share one chunk; a larger renderer draws alone in its own chunks.
    static void RenderMultiple(const BatchInstanceData* entries, size_t count, const ShaderChannelBindings& channels);

    // The box the particle system hands over after its update (local space); marks the bounds changed.
    void SetLocalAABB(const AABB& box);
    const AABB& GetLocalAABB() const { return m_LocalAABB; }
    AABB GetWorldAABB() const;

    // Rebuilds the cached meshes and their triangle lists from m_Mesh .. m_Mesh3.
    void UpdateCachedMeshes();
    Mesh* GetCachedMesh(int slot) const { return m_CachedMeshes[slot]; }
    const IndexList& GetCachedMeshIndices(int slot) const { return m_CachedMeshIndices[slot]; }

    // Sorts particles (and with permuteRenderData their colours, sizes and frames) by mode:
    // 1 farthest first in the matrix's view depth, 2 youngest first, 3 oldest first.
    static void SortParticles(const Matrix4x4f& matrix, ParticleSystemParticles& ps, int sortMode,
                              ParticleSystemRenderData* renderData, bool permuteRenderData);
    // The system's particles plus, recursively, those of child systems that have no renderer.
    static size_t CalculateTotalParticleCount(const ParticleSystem& system, bool root);
    // Mesh mode: the system and, recursively, its renderer-less child systems carry axes of rotation.
    static void EnableAxesOfRotationRec(ParticleSystem& system);
    // The system's bounds (and its renderer-less children's) in the space of the drawing renderer.
    static void CombineBoundsRec(const ParticleSystem& system, MinMaxBounds& box, const Transform& rendererTransform,
                                 bool root);

    int GetRenderMode() const { return m_RenderMode; }
    void SetRenderMode(int mode) { m_RenderMode = mode; }
    int GetSortMode() const { return m_SortMode; }
    void SetSortMode(int mode) { m_SortMode = mode; }
    float GetMaxParticleSize() const { return m_MaxParticleSize; }
    void SetMaxParticleSize(float value) { m_MaxParticleSize = value; }
    float GetCameraVelocityScale() const { return m_CameraVelocityScale; }
    void SetCameraVelocityScale(float value) { m_CameraVelocityScale = value; }
    float GetVelocityScale() const { return m_VelocityScale; }
    void SetVelocityScale(float value) { m_VelocityScale = value; }
    float GetLengthScale() const { return m_LengthScale; }
    void SetLengthScale(float value) { m_LengthScale = value; }
    float GetNormalDirection() const { return m_NormalDirection; }
    void SetNormalDirection(float value) { m_NormalDirection = value; }
    PPtr<Mesh> GetMesh(int slot = 0) const { return m_Mesh[slot]; }
    // Stores the mesh of the slot and rebuilds the cached meshes.
    void SetMesh(PPtr<Mesh> mesh, int slot = 0);

private:
    // Draws total particles of the system (and its renderer-less children) into destination, or in
    // chunks of its own when destination is null.
    // passChannels: the channels the shader pass reads (mesh mode writes normals and tangents
    // only when asked).
    void RenderInternal(ParticleSystem& system, void* destination, size_t total, const ShaderChannelBindings& channels);
    // Draws entries [0, n) holding total particles, one shared chunk when total fits.
    static void RenderBatch(const BatchInstanceData* entries, size_t n, size_t total,
                            const ShaderChannelBindings& channels);

    int m_RenderMode;
    int m_SortMode;
    float m_MaxParticleSize;
    float m_CameraVelocityScale;
    float m_VelocityScale;
    float m_LengthScale;
    float m_SortingFudge;
    float m_NormalDirection;
    Mesh* m_CachedMeshes[kMaxMeshes];
    IndexList m_CachedMeshIndices[kMaxMeshes];
    PPtr<Mesh> m_Mesh[kMaxMeshes];
    AABB m_LocalAABB;
};

// Installs the particle entries of the renderer batcher (render mode and batch drawing).
void InstallParticleSystemRendererBatcherServices();
void RegisterParticleSystemRendererClass();

template<class TransferFunction>
void ParticleSystemRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
    transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(m_LengthScale, "m_LengthScale");
    transfer.Transfer(m_SortingFudge, "m_SortingFudge");
    transfer.Transfer(m_NormalDirection, "m_NormalDirection");
    transfer.Transfer(m_SortMode, "m_SortMode");
    transfer.Transfer(m_Mesh[0], "m_Mesh");
    transfer.Transfer(m_Mesh[1], "m_Mesh1");
    transfer.Transfer(m_Mesh[2], "m_Mesh2");
    transfer.Transfer(m_Mesh[3], "m_Mesh3");
}
