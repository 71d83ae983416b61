/*
 * Keeps the mesh chosen on a filter in step with the renderer and the particle emitter of the same
 * game object. SetSharedMesh stores a mesh and pushes it at once, while loading and the
 * component-added message go through SyncToRenderers, which pushes only where the other side
 * differs. The emitter is reached through one file-wide set of function pointers shared by all
 * filters, and it is skipped while no setter is installed.
 */
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

IMPLEMENT_CLASS(MeshFilter)

namespace
{
MeshEmitterServices s_EmitterServices;

const int kClassMeshParticleEmitter = 87;

// Only a real filter syncs: objects of other classes may answer class 33 (test stand-ins).
void OnDidAddComponentMessage(void* receiver, int, MessageData&)
{
    if (MeshFilter* filter = dynamic_cast<MeshFilter*>(static_cast<Vorna::Component*>(receiver)))
        filter->SyncToRenderers();
}

// The first component derived from the mesh particle emitter; null without the emitter services.
Vorna::Component* FindMeshEmitter(Vorna::GameObject& go)
{
    // Checking setMesh here means that a non-null result can be passed to setMesh without a second
    // test. getMesh gets no such check and may still be null.
    if (s_EmitterServices.setMesh == nullptr || Object::ClassIDToRTTI(kClassMeshParticleEmitter) == nullptr)
        return nullptr;
    return go.QueryComponentImplementation(kClassMeshParticleEmitter);
}
}  // namespace

void SetMeshEmitterServices(const MeshEmitterServices& services) { s_EmitterServices = services; }
const MeshEmitterServices& GetMeshEmitterServices() { return s_EmitterServices; }

MeshFilter::MeshFilter(MemLabelId label, ObjectCreationMode mode) : Vorna::Component(label, mode) {}

void MeshFilter::InitializeClass()
{
    SafeBinaryRead::RegisterFieldNameConversion("MeshFilter", "m_LodMesh", "m_Mesh");
    SafeBinaryRead::RegisterAllowTypeNameConversion("PPtr<LodMesh>", "PPtr<Mesh>");
    Vorna::GameObject::RegisterMessageHandler(ClassID(MeshFilter), kDidAddComponent, &OnDidAddComponentMessage,
                                              kNoMessageParameter);
}

void MeshFilter::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Vorna::Component::AwakeFromLoad(mode);
    // Loading writes m_Mesh directly and bypasses SetSharedMesh, so the renderer and emitter have
    // to be told here.
    SyncToRenderers();
}

void MeshFilter::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    Vorna::GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return;
    if (MeshRenderer* renderer = go->QueryComponentExactType<MeshRenderer>())
        renderer->SetSharedMesh(m_Mesh);
    if (Vorna::Component* emitter = FindMeshEmitter(*go))
        s_EmitterServices.setMesh(*emitter, m_Mesh);
}

Mesh* MeshFilter::GetInstantiatedMesh()
{
    Mesh* instance = InstantiateMesh(m_Mesh, this);
    // When InstantiateMesh returns the mesh already held, nothing is pushed. A new copy goes
    // through SetSharedMesh, so the renderer draws the same copy the caller is about to edit.
    if (PPtr<Mesh>(instance) != m_Mesh)
        SetSharedMesh(instance);
    return instance;
}

void MeshFilter::SetInstantiatedMesh(Mesh* mesh) { SetSharedMesh(PPtr<Mesh>(mesh)); }

void MeshFilter::SyncToRenderers()
{
    Vorna::GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return;
    MeshRenderer* renderer = go->QueryComponentExactType<MeshRenderer>();
    if (renderer != nullptr && renderer->GetSharedMesh() != m_Mesh)
        renderer->SetSharedMesh(m_Mesh);
    Vorna::Component* emitter = FindMeshEmitter(*go);
    // Without a getter the emitter's current mesh is unknown, so it is set on every sync.
    if (emitter != nullptr && (s_EmitterServices.getMesh == nullptr || s_EmitterServices.getMesh(*emitter) != m_Mesh))
        s_EmitterServices.setMesh(*emitter, m_Mesh);
}

void RegisterMeshFilterClass() { SetClassRegistrationWithTransferSlots<MeshFilter>(&MeshFilter::InitializeClass); }
