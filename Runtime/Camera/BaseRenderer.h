#pragma once
// BaseRenderer: the render-facing half of everything that can be drawn. Culling and the render
// loops see renderers only through it: the cached placement, lightmap data, shadow flags,
// visibility notifications and material slots. Main thread.
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RendererTransformRecord.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/BaseTypes.h"

class Material;
class MaterialPropertyBlock;
class Shader;
class ShaderChannelBindings;

enum RendererType
{
    kRendererIntermediate = 8,
};

class BaseRenderer
{
public:
    enum { kNoLightmap = 255, kReservedLightmap = 254 };

    explicit BaseRenderer(UInt8 rendererType);
    virtual ~BaseRenderer();

    // Draws one sub-mesh with the channels bound.
    virtual void Render(int subMeshIndex, const ShaderChannelBindings& channels) = 0;
    // Recomputes the placement from the owner's transform.
    virtual void UpdateTransformInfo() = 0;
    virtual void BecameVisible() { m_IsVisibleInScene = true; }
    virtual void BecameInvisible() { m_IsVisibleInScene = false; }
    // 0..31.
    virtual int GetLayer() const = 0;
    // Subtracted from the transparency sort distance.
    virtual float GetSortBias() const { return 0.0f; }
    virtual int GetMaterialCount() const = 0;
    virtual PPtr<Material> GetMaterial(int index) const = 0;
    // The sub-mesh drawn for material slot index.
    virtual int GetSubsetIndex(int index) const { return index; }
    // 0: not statically batched.
    virtual int GetStaticBatchIndex() const { return 0; }

    UInt8 GetRendererType() const { return m_RendererType; }

    // Refreshes the placement first when the transform or the bounds changed.
    void GetWorldAABB(AABB& result);
    const RendererTransformRecord& GetTransformInfo() const { return m_TransformInfo; }
    void SetTransformDirty() { m_TransformDirty = true; }
    void SetBoundsDirty() { m_BoundsDirty = true; }
    void ClearDirtyFlags() { m_TransformDirty = m_BoundsDirty = false; }
    bool IsTransformDirty() const { return m_TransformDirty; }
    bool IsBoundsDirty() const { return m_BoundsDirty; }

    // 255 ("none") reads as -1.
    int GetLightmapIndexInt() const;
    // -1 and 0..255 are stored ("none" for -1 and 255); anything else logs
    // "Lightmap index must be less than 256" and stores "none".
    void SetLightmapIndexInt(int index);
    UInt8 GetLightmapIndex() const { return m_LightmapIndex; }
    bool IsLightmapped() const { return m_LightmapIndex != kNoLightmap && m_LightmapIndex != kReservedLightmap; }
    bool HasLightmapIndex() const { return m_LightmapIndex != kNoLightmap; }
    const Vector4f& GetLightmapTilingOffset() const { return m_LightmapTilingOffset; }
    void SetLightmapTilingOffset(const Vector4f& st) { m_LightmapTilingOffset = st; }

    bool GetCastShadows() const { return m_CastShadows; }
    void SetCastShadows(bool on) { m_CastShadows = on; }
    bool GetReceiveShadows() const { return m_ReceiveShadows; }
    void SetReceiveShadows(bool on) { m_ReceiveShadows = on; }
    bool IsVisibleInScene() const { return m_IsVisibleInScene; }

    // The per-renderer property values; the owner keeps the block alive.
    MaterialPropertyBlock* GetCustomProperties() const { return m_CustomProperties; }
    void SetCustomProperties(MaterialPropertyBlock* block) { m_CustomProperties = block; }

    // Called by the render loops before a material pass draws this renderer. False without a
    // property block. With one, hands the block to the device for the next draw only (the shared
    // material keeps its own values) and returns true: the loops end the batch on true.
    bool ApplyCustomProperties(Material& material, Shader& shader, int subShaderIndex);

protected:
    Vector4f m_LightmapTilingOffset;
    UInt8 m_RendererType;
    UInt8 m_LightmapIndex;
    bool m_CastShadows;
    bool m_ReceiveShadows;
    bool m_IsVisibleInScene;
    bool m_TransformDirty;
    bool m_BoundsDirty;
    RendererTransformRecord m_TransformInfo;
    MaterialPropertyBlock* m_CustomProperties;
};
