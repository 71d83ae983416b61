/*
 * Holds the cached placement, lightmap index and property block that drawing code reads from a
 * renderer. Placement is refreshed on demand through the derived class.
 */
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Utilities/LogAssert.h"

// Both dirty flags start set, so the identity matrix and empty boxes below stand only until the
// first GetWorldAABB() or other refresh.
BaseRenderer::BaseRenderer(UInt8 rendererType)
    : m_LightmapTilingOffset(1.0f, 1.0f, 0.0f, 0.0f)
    , m_RendererType(rendererType)
    , m_LightmapIndex(kNoLightmap)
    , m_CastShadows(true)
    , m_ReceiveShadows(true)
    , m_IsVisibleInScene(false)
    , m_TransformDirty(true)
    , m_BoundsDirty(true)
    , m_CustomProperties(nullptr)
{
    m_TransformInfo.worldMatrix.SetIdentity();
    m_TransformInfo.worldAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    m_TransformInfo.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    m_TransformInfo.invScale = 1.0f;
    m_TransformInfo.transformType = 0;
}

BaseRenderer::~BaseRenderer() {}

void BaseRenderer::GetWorldAABB(AABB& result)
{
    // One update serves both flags, so moving a renderer and changing its bounds costs a single
    // recomputation.
    if (m_TransformDirty || m_BoundsDirty)
    {
        UpdateTransformInfo();
        m_TransformDirty = false;
        m_BoundsDirty = false;
    }
    result = m_TransformInfo.worldAABB;
}

int BaseRenderer::GetLightmapIndexInt() const
{
    return m_LightmapIndex == kNoLightmap ? -1 : int(m_LightmapIndex);
}

void BaseRenderer::SetLightmapIndexInt(int index)
{
    if (index == -1)
    {
        m_LightmapIndex = kNoLightmap;
        return;
    }
    if (index < 0 || index > 255)
    {
        ErrorString("Lightmap index must be less than 256");
        m_LightmapIndex = kNoLightmap;
        return;
    }
    // 255 gets this far and equals kNoLightmap, so it reads back as -1. 254 is stored too, but
    // IsLightmapped() answers false for it.
    m_LightmapIndex = UInt8(index);
}

bool BaseRenderer::ApplyCustomProperties(Material&, Shader&, int)
{
    if (m_CustomProperties == nullptr)
        return false;
    // The block goes with the draw, never into the shared material: other renderers of the same
    // material keep drawing with the material's own values.
    GetGfxDevice().SetMaterialProperties(*m_CustomProperties);
    return true;
}
