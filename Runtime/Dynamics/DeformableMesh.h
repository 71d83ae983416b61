#pragma once
// Cloth (class 183, abstract): the part the interactive and the skinned cloth share. It owns one
// kit cloth and the buffers the kit writes its results into (which must not move while the kit
// cloth lives), turns a Mesh into simulation data (welded positions, 16-bit triangles, render
// attributes), holds the shared parameters, and suspends and resumes the simulation. Also the
// cooking of a cloth's simulation mesh. Main thread, except that a skinned cloth's buffers are
// also read and written by its scene's job.
#include "Platform/PhysX/NxCloth.h"
#include "Platform/PhysX/NxCooking.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Math/PackedColor32.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/BaseTypes.h"
#include "Runtime/Utilities/EngineRandomGenerator.h"
#include "Runtime/Utilities/dynamic_array.h"

class Mesh;
class NxClothMesh;
class NxScene;

// The kit's description of the mesh: points of 12 bytes, triangles of three 16-bit indices,
// flags 2 (16-bit indices) or 0x102 when tearable; no masses, flags or welding.
NxClothMeshDesc BuildClothMeshDesc(const Vector3f* positions, UInt32 vertexCount, const UInt16* indices,
                                   UInt32 indexCount, bool tearable);
// The cloth mesh the SDK creates from the cooked description; null when cooking fails ("Failed
// cooking cloth") or the SDK refuses it. The caller releases it through the SDK.
NxClothMesh* CookClothMesh(const Vector3f* positions, UInt32 vertexCount, const UInt16* indices, UInt32 indexCount,
                           bool tearable);

class Cloth : public Behaviour
{
    REGISTER_DERIVED_ABSTRACT_CLASS(Cloth, Behaviour)
public:
    // The wake counter of every wake-up: one step below the float nearest to 0.4.
    static const float kWakeCounter;

    Cloth(MemLabelId label, ObjectCreationMode mode);
    // Cleanup, then the buffers are freed.
    ~Cloth() override;

    // ---- virtual operations after Behaviour's, in slot order
    // Takes over what tearing added and refreshes the render copies.
    virtual void ProcessMeshForRenderer();
    // Puts an awake kit cloth to sleep, remembering that the suspension did it.
    virtual void SuspendSimulation();
    // Wakes a cloth that a suspension put to sleep.
    virtual void ResumeSimulation();
    // Builds the kit cloth (the concrete classes decide where and in which space).
    virtual void Create() = 0;
    // Releases the kit cloth and its cloth mesh; the six counters become 0.
    virtual void Cleanup();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void Deactivate(Vorna::DeactivateOperation operation) override;
    void FixedUpdate() override;
    void SetEnabled(bool enabled) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Behaviour's fields, the four floats, the two flags (aligned), the two accelerations.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // ---- parameters: out-of-range values log their rule and are stored clamped
    float GetBendingStiffness() const { return m_BendingStiffness; }
    void SetBendingStiffness(float value);
    float GetStretchingStiffness() const { return m_StretchingStiffness; }
    void SetStretchingStiffness(float value);
    float GetDamping() const { return m_Damping; }
    void SetDamping(float value);
    float GetThickness() const { return m_Thickness; }
    void SetThickness(float value);
    bool GetUseGravity() const { return m_UseGravity; }
    void SetUseGravity(bool value);
    bool GetSelfCollision() const { return m_SelfCollision; }
    void SetSelfCollision(bool value);
    const Vector3f& GetExternalAcceleration() const { return m_ExternalAcceleration; }
    void SetExternalAcceleration(const Vector3f& value);
    const Vector3f& GetRandomAcceleration() const { return m_RandomAcceleration; }
    void SetRandomAcceleration(const Vector3f& value);

    // +1 for true, -1 for false; a kit cloth is suspended while the count is not 0.
    void ChangeSuspendCount(bool suspend);
    int GetSuspendCount() const { return m_SuspendCount; }

    // ---- simulation data
    // Builds the buffers from the mesh; false when its collision data cannot be extracted.
    bool SetupMeshData(bool worldSpace, bool keepRemap, int capacityMultiplier);
    void GetReceiveBuffers(NxMeshData& data);
    void SetupClothDesc(NxClothDesc& desc, bool tearable);
    // The cloth's current simulation mesh cooked (welded count, index count).
    NxClothMesh* CookClothMesh(bool tearable);

    NxCloth* GetKitCloth() const { return m_Cloth; }
    NxScene* GetClothScene() const { return m_ClothScene; }
    // The whole simulation buffers (their sizes are the vertex capacity).
    const dynamic_array<Vector3f>& GetVertices() const { return m_Vertices; }
    const dynamic_array<Vector3f>& GetNormals() const { return m_Normals; }
    const dynamic_array<UInt16>& GetIndices() const { return m_Indices; }
    const dynamic_array<UInt16>& GetRemap() const { return m_Remap; }
    const dynamic_array<UInt16>& GetParentIndices() const { return m_ParentIndices; }
    // What renderers read: the simulation buffers or the render copies.
    const dynamic_array<Vector3f>& GetCurrentVertices() const { return *m_CurrentVertices; }
    const dynamic_array<Vector3f>& GetCurrentNormals() const { return *m_CurrentNormals; }
    const dynamic_array<UInt16>& GetCurrentIndices() const { return *m_CurrentIndices; }
    const dynamic_array<Vector4f>& GetTangents() const { return m_Tangents; }
    const dynamic_array<Vector2f>& GetUV(int index) const { return index == 0 ? m_UV0 : m_UV1; }
    const dynamic_array<PackedColor32>& GetColors() const { return m_Colors; }
    // The renderer fills missing colours with white.
    dynamic_array<PackedColor32>& GetColorsForWriting() { return m_Colors; }
    UInt32 GetNumVertices() const { return m_NumVertices; }
    UInt32 GetNumVerticesFromKit() const { return m_NumVerticesFromKit; }
    void SetNumVerticesFromKit(UInt32 count) { m_NumVerticesFromKit = count; }
    UInt32 GetNumVerticesForRendering() const { return m_NumVerticesForRendering; }
    UInt32 GetNumIndices() const { return m_NumIndices; }
    UInt32 GetNumIndicesFromKit() const { return m_NumIndicesFromKit; }
    UInt32 GetNumIndicesForRendering() const { return m_NumIndicesForRendering; }
    bool IsSuspendedAsleep() const { return m_AsleepBySuspension; }

protected:
    // The setters' rules: the message of the rule broken and the clamped value.
    static float ClampAtLeastZero(float value);
    static float ClampAboveZero(float value);
    static float ClampAtMostOne(float value);
    // Sets or clears one kit cloth flag (read, change the bit, write back).
    void SetKitFlag(NxU32 flag, bool on);
    // Stores a parameter; a new value marks the parameters changed.
    template<class T>
    void StoreParameter(T& field, T value)
    {
        if (value != field)
            m_ParametersChanged = true;
        field = value;
    }
    // A coefficient with a flag of its own: above 0 it reaches the kit cloth and sets the flag, else
    // only clears it.
    void SetFlaggedCoefficient(NxU32 flag, float value, void (NxCloth::*set)(NxReal));
    PPtr<Mesh> m_SourceMesh;
    NxCloth* m_Cloth;
    NxScene* m_ClothScene;
    bool m_ParametersChanged;
    UInt32 m_NumVertices;
    UInt32 m_NumVerticesFromKit;
    UInt32 m_NumVerticesForRendering;
    UInt32 m_NumIndices;
    UInt32 m_NumIndicesFromKit;
    UInt32 m_NumIndicesForRendering;

private:
    float m_BendingStiffness;
    float m_StretchingStiffness;
    float m_Damping;
    float m_Thickness;
    bool m_UseGravity;
    bool m_SelfCollision;
    Vector3f m_ExternalAcceleration;
    Vector3f m_RandomAcceleration;

    int m_SuspendCount;
    bool m_AsleepBySuspension;
    UInt32 m_NumParentIndices;
    dynamic_array<Vector3f> m_Vertices, m_Normals, m_RenderVertices, m_RenderNormals;
    dynamic_array<UInt16> m_Indices, m_RenderIndices;
    dynamic_array<Vector3f>* m_CurrentVertices;
    dynamic_array<Vector3f>* m_CurrentNormals;
    dynamic_array<UInt16>* m_CurrentIndices;
    dynamic_array<Vector4f> m_Tangents;
    dynamic_array<Vector2f> m_UV0, m_UV1;
    dynamic_array<PackedColor32> m_Colors;
    dynamic_array<UInt16> m_ParentIndices;
    dynamic_array<UInt16> m_Remap;
    BehaviourListNode m_FixedUpdateNode;
};

template<class TransferFunction>
void Cloth::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_BendingStiffness, "m_BendingStiffness");
    transfer.Transfer(m_StretchingStiffness, "m_StretchingStiffness");
    transfer.Transfer(m_Damping, "m_Damping");
    transfer.Transfer(m_Thickness, "m_Thickness");
    transfer.Transfer(m_UseGravity, "m_UseGravity");
    transfer.Transfer(m_SelfCollision, "m_SelfCollision");
    transfer.Align();
    transfer.Transfer(m_ExternalAcceleration, "m_ExternalAcceleration");
    transfer.Transfer(m_RandomAcceleration, "m_RandomAcceleration");
}
