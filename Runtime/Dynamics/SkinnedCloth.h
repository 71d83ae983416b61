#pragma once
// SkinnedCloth (class 163): the vertices of the SkinnedMeshRenderer's mesh behave like cloth. Each
// frame the skinned positions and normals become the targets the kit cloth's particles are held
// to within their maximum distances; after the cloth scene's step the simulated positions and
// normals replace the skinned ones in the renderer's buffers. The kit cloth lives in one of the
// physics manager's cloth scenes, stepped as jobs. Main thread, except WriteSkinnedBuffers, which
// runs in its scene's job.
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Dynamics/DeformableMesh.h"
#include "Runtime/Math/Matrix3x3.h"

class SkinnedMeshRenderer;

// Per simulation vertex (16 bytes; scripts see the same four floats as ClothSkinningCoefficient).
struct ClothConstrainCoefficients
{
    float maxDistance = 0.05f;
    float maxDistanceBias = 0.0f;
    float collisionSphereRadius = 0.5f;
    float collisionSphereDistance = 0.0f;

    static const char* GetTypeString() { return "ClothConstrainCoefficients"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(maxDistance, "maxDistance");
        transfer.Transfer(maxDistanceBias, "maxDistanceBias");
        transfer.Transfer(collisionSphereRadius, "collisionSphereRadius");
        transfer.Transfer(collisionSphereDistance, "collisionSphereDistance");
    }
};
static_assert(sizeof(ClothConstrainCoefficients) == 16, "the kit and scripts take 16-byte records");

class SkinnedCloth : public Cloth
{
    REGISTER_DERIVED_CLASS(SkinnedCloth, Cloth)
public:
    typedef std::vector<ClothConstrainCoefficients, stl_allocator<ClothConstrainCoefficients, kMemPhysicsId> > CoefficientArray;

    SkinnedCloth(MemLabelId label, ObjectCreationMode mode);
    ~SkinnedCloth() override;

    void Reset() override;
    void LateUpdate() override;
    void SetEnabled(bool enabled) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // Builds the kit cloth in the least loaded cloth scene, without collision.
    void Create() override;
    // Cloth's cleanup; the renderer no longer hands its skinning over.
    void Cleanup() override;

    // Cloth's fields, "m_WorldVelocityScale", "m_WorldAccelerationScale", "m_Coefficients".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    float GetWorldVelocityScale() const { return m_WorldVelocityScale; }
    void SetWorldVelocityScale(float value) { m_WorldVelocityScale = value; }
    float GetWorldAccelerationScale() const { return m_WorldAccelerationScale; }
    void SetWorldAccelerationScale(float value) { m_WorldAccelerationScale = value; }
    const CoefficientArray& GetCoefficients() const { return m_Coefficients; }
    // Copies as many records as the cloth holds (the caller checks the count).
    void SetCoefficients(const ClothConstrainCoefficients* records);
    // One record per welded vertex; the kit gets them with the maximum distances faded.
    void ApplyCoefficients();
    // Fades the maximum distances in (enabling first) or out over interpolationTime seconds.
    void SetEnabledFading(bool enabled, float interpolationTime);
    float GetFade() const { return m_Fade; }

    // The renderer's freshly skinned output (normals and tangents may be null), at stride bytes.
    void SetUpSkinnedBuffers(const void* positions, const void* normals, const void* tangents, int stride);
    // After the scene's step: the simulated vertices into the stored output buffers.
    void WriteSkinnedBuffers();

    // The renderer's visibility: the cloth pauses while its invisible count is not 0.
    int GetInvisibleCount() const { return m_InvisibleCount; }
    void BecameVisible();
    void BecameInvisible();

private:
    SkinnedMeshRenderer* GetRenderer() const;
    Vector3f RootPosition() const;

    float m_WorldVelocityScale;
    float m_WorldAccelerationScale;
    CoefficientArray m_Coefficients;
    float m_Fade;
    float m_FadeTarget;
    float m_FadeTime;
    bool m_FirstUpload;
    UInt8* m_OutputPositions;
    UInt8* m_OutputNormals;
    UInt8* m_OutputTangents;
    Matrix3x3f m_InverseRootRotation;
    int m_OutputStride;
    Vector3f m_LastRootPosition;
    Vector3f m_LastRootVelocity;
    int m_InvisibleCount;
    BehaviourListNode m_LateUpdateNode;
};

// Installs the skinned mesh renderer's cloth entries (start-up).
void InstallSkinnedClothServices();

template<class TransferFunction>
void SkinnedCloth::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_WorldVelocityScale, "m_WorldVelocityScale");
    transfer.Transfer(m_WorldAccelerationScale, "m_WorldAccelerationScale");
    transfer.Transfer(m_Coefficients, "m_Coefficients");
}
