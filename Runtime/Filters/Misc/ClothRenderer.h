#pragma once
// ClothRenderer (class 161): draws the InteractiveCloth of its GameObject from a dynamic vertex
// buffer filled with the cloth's current positions, normals and render attributes, with an
// identity world matrix and world-space bounds. It can hold the cloth suspended while no camera
// sees it. Main thread.
#include "Runtime/Filters/Renderer.h"

class InteractiveCloth;
class VBO;

class ClothRenderer : public Renderer
{
    REGISTER_DERIVED_CLASS(ClothRenderer, Renderer)
public:
    // Channel bits of the buffer, in the order their bytes lie in a vertex.
    enum
    {
        kChannelPosition = 0x1,
        kChannelNormal = 0x2,
        kChannelColor = 0x4,
        kChannelTexCoord0 = 0x8,
        kChannelTexCoord1 = 0x10,
        kChannelTangent = 0x20
    };

    ClothRenderer(MemLabelId label, ObjectCreationMode mode);
    // Releases the vertex buffer through the device.
    ~ClothRenderer() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    // Renderer's fields, then "m_PauseWhenNotVisible".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Render(int subsetIndex, const ShaderChannelBindings& channels) override;
    void UpdateTransformInfo() override;
    void UpdateLocalAABB() override {}
    void BecameVisible() override;
    void BecameInvisible() override;

    bool GetPauseWhenNotVisible() const { return m_PauseWhenNotVisible; }
    // Takes effect at the next visibility change.
    void SetPauseWhenNotVisible(bool pause) { m_PauseWhenNotVisible = pause; }

    // Takes the cloth's new results over and rebuilds the bounds.
    void UpdateClothData();
    void UpdateAABB();
    // Uploads the requested channels the cloth has; the others go to unavailable.
    void UpdateVBO(UInt32 requested, UInt32& unavailable);

    UInt32 GetBufferChannels() const { return m_BufferChannels; }
    UInt32 GetUnavailableChannels() const { return m_UnavailableChannels; }
    bool IsPausedByInvisibility() const { return m_PausedByInvisibility; }
    const AABB& GetClothBounds() const { return m_Bounds; }
    VBO* GetVBO() const { return m_VBO; }

private:
    InteractiveCloth* GetCloth() const;
    void CreateBuffer();

    VBO* m_VBO;
    UInt32 m_BufferChannels;
    UInt32 m_UnavailableChannels;
    bool m_PausedByInvisibility;
    bool m_ClothBoundsDirty;
    AABB m_Bounds;
    bool m_PauseWhenNotVisible;
};

void RegisterClothRendererClass();

template<class TransferFunction>
void ClothRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_PauseWhenNotVisible, "m_PauseWhenNotVisible");
    transfer.Align();
}
