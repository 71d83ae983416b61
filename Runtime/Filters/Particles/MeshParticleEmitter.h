#pragma once
// MeshParticleEmitter (class 87): places new particles on the vertices or triangles of a mesh
// (in order or at random), pushed along the vertex normals. All mesh emitters draw from engine
// generator 4. The GameObject's MeshFilter hands its mesh over through the mesh emitter services.
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"

class Mesh;

class MeshParticleEmitter : public ParticleEmitter
{
    REGISTER_DERIVED_CLASS(MeshParticleEmitter, ParticleEmitter)
public:
    MeshParticleEmitter(MemLabelId label, ObjectCreationMode mode);

    // The emitter's fields, then the mesh fields.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Reset() override;

    void SetMesh(PPtr<Mesh> mesh) { m_Mesh = mesh; }
    PPtr<Mesh> GetMesh() const { return m_Mesh; }

    bool m_InterpolateTriangles = false;
    bool m_Systematic = false;
    float m_MinNormalVelocity = 0.0f;
    float m_MaxNormalVelocity = 0.0f;
    int systematicVertex = 0;  // next vertex of systematic emission, kept between frames

protected:
    void InitParticles(ParticleArray& particles, const Vector3f& velocity, const Matrix3x3f& rotation,
                       int firstIndex) override;

private:
    struct Placement;
    // Energy (unless the caller drew it before picking a triangle), position, velocities, rotation,
    // colour and size of a particle born at vertex with normal (none: no normal velocity).
    void SetupParticle(EmitterParticle& p, const Placement& placement, const Vector3f& vertex, const Vector3f* normal,
                       bool drawEnergy = true);

    PPtr<Mesh> m_Mesh;
};

// Installs the MeshFilter's seam: filters hand their mesh to the GameObject's mesh emitter.
void InstallMeshParticleEmitterServices();

template<class TransferFunction>
void MeshParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_InterpolateTriangles, "m_InterpolateTriangles");
    transfer.Transfer(m_Systematic, "m_Systematic");
    transfer.Align();
    transfer.Transfer(m_MinNormalVelocity, "m_MinNormalVelocity");
    transfer.Transfer(m_MaxNormalVelocity, "m_MaxNormalVelocity");
    transfer.Transfer(m_Mesh, "m_Mesh");
}
