#pragma once
// TerrainCollider (class 154): a height-field shape over a TerrainData's heightmap, axis-aligned
// and unscaled at the Transform's position whatever the Transform's rotation and scale, and
// while the world plays one static capsule actor per tree instance whose prototype carries a
// CapsuleCollider. Main thread.
#include <vector>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Graphics/Heightmap/Heightmap.h"

class TerrainDataInterface;

class TerrainCollider : public Collider
{
    REGISTER_DERIVED_CLASS(TerrainCollider, Collider)
public:
    TerrainCollider(MemLabelId label, ObjectCreationMode mode);
    ~TerrainCollider() override;

    // Registers the kTerrainChanged handler (Cleanup on flags exactly 256).
    static void InitializeClass();
    void Reset() override {}
    // The collider's fields, alignment, "m_TerrainData", "m_CreateTreeColliders".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Create(const Rigidbody* excluded) override;
    // The terrain ignores the Transform's scale.
    void ScaleChanged() override {}
    // Releases the shape and every tree actor and leaves the heightmap's list.
    void Cleanup() override;
    void TransformChanged(int mask) override;
    // Identity rotation at the Transform's position.
    void FetchPoseFromTransform() override;

    TerrainDataInterface* GetTerrainData() const;
    void SetTerrainData(TerrainDataInterface* terrainData);
    bool GetCreateTreeColliders() const { return m_CreateTreeColliders; }
    void SetCreateTreeColliders(bool create) { m_CreateTreeColliders = create; }
    const std::vector<NxShape*>& GetTreeShapes() const { return m_TreeColliders; }
    // 1 / world size per axis of the last creation: hit points to terrain texture coordinates.
    const Vector3f& GetCachedInvSize() const { return m_CachedInvSize; }

private:
    void CreateTrees();
    void ReleaseTrees();

    PPtr<TerrainDataInterface> m_TerrainData;
    bool m_CreateTreeColliders;
    TerrainColliderNode m_Node;
    std::vector<NxShape*> m_TreeColliders;
    Vector3f m_CachedInvSize;
};

template<class TransferFunction>
void TerrainCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_TerrainData, "m_TerrainData");
    transfer.Transfer(m_CreateTreeColliders, "m_CreateTreeColliders");
}
