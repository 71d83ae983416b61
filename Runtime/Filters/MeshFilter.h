#pragma once
// MeshFilter (class 33): names the Mesh of a game object and pushes it into the game object's
// MeshRenderer and first mesh particle emitter whenever either side is added, loaded or changed.
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"

class Mesh;

// The mesh of a mesh particle emitter (class 87 and derived), installed by the particle subsystem;
// until then emitters are left alone.
struct MeshEmitterServices
{
    PPtr<Mesh> (*getMesh)(Vorna::Component& emitter) = nullptr;
    void (*setMesh)(Vorna::Component& emitter, PPtr<Mesh> mesh) = nullptr;
};
void SetMeshEmitterServices(const MeshEmitterServices& services);
const MeshEmitterServices& GetMeshEmitterServices();

class MeshFilter : public Vorna::Component
{
    REGISTER_DERIVED_CLASS(MeshFilter, Component)
public:
    MeshFilter(MemLabelId label, ObjectCreationMode mode);

    // The component's fields, then "m_Mesh" (meta flags 0x800).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The kDidAddComponent handler and the "m_LodMesh" / "PPtr<LodMesh>" conversions of older data.
    static void InitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // Stores the mesh and hands it to the MeshRenderer and the first mesh particle emitter.
    void SetSharedMesh(PPtr<Mesh> mesh);
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    // The filter's own copy of the shared mesh (made on first use), which becomes the shared mesh.
    Mesh* GetInstantiatedMesh();
    void SetInstantiatedMesh(Mesh* mesh);
    // Hands the mesh to the renderer and emitter that hold another one.
    void SyncToRenderers();

private:
    PPtr<Mesh> m_Mesh;
};

template<class TransferFunction>
void MeshFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh", 0x800);
}

void RegisterMeshFilterClass();
