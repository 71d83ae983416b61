/*
 * Draws a texture as a plain or bordered screen rectangle with the shared GUI texture material.
 * Each element binds its texture into a property sheet of its own, so elements can share the
 * material without changing it. The sheet depends on the cached data size, which therefore has to
 * be updated before each BuildPropertySheet call; rendering compares the cache with the texture
 * and rebuilds on a difference. Colour, borders and rectangle are read when the mesh is filled at
 * draw time.
 */
#include "Runtime/Camera/RenderLayers/GUITexture.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/SavedMatrixState.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/PackedColor32.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Shaders/DrawGUITexture.h"
#include "Runtime/Shaders/DynamicVBO.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Runtime/Shaders/Shader.h"

IMPLEMENT_CLASS(GUITexture)
INSTANTIATE_TEMPLATE_TRANSFER(GUITexture)

namespace
{
const int kGUITextureFieldFlags = 0x800;

// A texture without mip maps reports 0, so a change of the global limit doesn't rebuild its sheet.
int MipLimitOf(const Texture& texture) { return texture.HasMipMap() ? Texture::GetMasterTextureLimit() : 0; }
}  // namespace

// The cached size starts at 0 x 0, so the first render of a texture with a real size finds a
// difference and builds the sheet.
GUITexture::GUITexture(MemLabelId label, ObjectCreationMode mode)
    : GUIElement(label, mode), m_LeftBorder(0), m_RightBorder(0), m_TopBorder(0), m_BottomBorder(0),
      m_Color(0.5f, 0.5f, 0.5f, 0.5f), m_PixelInset(0, 0, 0, 0), m_Sheet(nullptr), m_CachedWidth(0), m_CachedHeight(0),
      m_CachedMipLimit(Texture::GetMasterTextureLimit())
{
}

GUITexture::~GUITexture() { ReleaseSheet(); }

template<class TransferFunction>
void GUITexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_Texture, "m_Texture", kGUITextureFieldFlags);
    transfer.Transfer(m_Color, "m_Color", kGUITextureFieldFlags);
    transfer.Transfer(m_PixelInset, "m_PixelInset");
    transfer.Transfer(m_LeftBorder, "m_LeftBorder");
    transfer.Transfer(m_RightBorder, "m_RightBorder");
    transfer.Transfer(m_TopBorder, "m_TopBorder");
    transfer.Transfer(m_BottomBorder, "m_BottomBorder");
}

// The texture reference is kept, and the sheet isn't rebuilt here.
void GUITexture::Reset()
{
    Super::Reset();
    m_Color = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    m_PixelInset = Rectf(0, 0, 0, 0);
    m_LeftBorder = m_RightBorder = m_TopBorder = m_BottomBorder = 0;
}

void GUITexture::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The cache is filled first because BuildPropertySheet binds the cached size, not the
    // texture's current one.
    if (Texture* texture = m_Texture)
    {
        m_CachedWidth = texture->GetDataWidth();
        m_CachedHeight = texture->GetDataHeight();
        m_CachedMipLimit = MipLimitOf(*texture);
    }
    BuildPropertySheet();
}

void GUITexture::CleanupClass() { CleanupGUITextureShader(); }

// Clears the pointer as well, so a second call, as from the destructor after a rebuild that made
// no sheet, does nothing.
void GUITexture::ReleaseSheet()
{
    if (m_Sheet != nullptr)
        m_Sheet->Release();
    m_Sheet = nullptr;
}

// With null the cache and the old sheet stay as they are; DrawInRect tests the texture itself and
// draws nothing.
void GUITexture::SetTexture(Texture* texture)
{
    m_Texture.SetInstanceID(texture != nullptr ? texture->GetInstanceID() : 0);
    if (texture != nullptr)
    {
        m_CachedWidth = texture->GetDataWidth();
        m_CachedHeight = texture->GetDataHeight();
        m_CachedMipLimit = MipLimitOf(*texture);
    }
    BuildPropertySheet();
}

void GUITexture::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    BuildPropertySheet();
}

// No rebuild is needed: the borders go into the mesh at each draw, not into the sheet.
void GUITexture::SetBorders(int left, int right, int top, int bottom)
{
    m_LeftBorder = left;
    m_RightBorder = right;
    m_TopBorder = top;
    m_BottomBorder = bottom;
}

void GUITexture::BuildPropertySheet()
{
    Material* material = InitializeGUITextureShader();
    Texture* texture = m_Texture;
    // Returns before the release, so an element whose texture or shader is unavailable keeps its
    // previous sheet.
    if (texture == nullptr || material == nullptr || material->GetShader() == nullptr)
        return;
    ReleaseSheet();
    m_Sheet = material->GetShader()->MakeProperties();
    if (m_Sheet != nullptr)
        BindGUITextureToSheet(*m_Sheet, *texture, m_CachedWidth, m_CachedHeight);
}

Rectf GUITexture::CalculateDrawRect(const Rectf& cameraRect) const
{
    const Transform* transform = GetGameObject().QueryComponent<Transform>();
    const Vector3f p = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    const Vector3f s = transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f(1, 1, 1);
    // The Transform gives the centre and size as fractions of the camera size; the inset then
    // moves and widens the result in pixels. Camera width 800, position 0.5, scale 0.25, inset x
    // 10 and width 20: x0 is 300 + 10 = 310, x1 is 500 + 30 = 530, so the width is 220. With scale
    // 0 the inset alone sets the size.
    const float x0 = (p.x - s.x * 0.5f) * cameraRect.width + m_PixelInset.x;
    const float x1 = (p.x + s.x * 0.5f) * cameraRect.width + (m_PixelInset.x + m_PixelInset.width);
    const float y0 = (p.y - s.y * 0.5f) * cameraRect.height + m_PixelInset.y;
    const float y1 = (p.y + s.y * 0.5f) * cameraRect.height + (m_PixelInset.y + m_PixelInset.height);
    return Rectf(x0, y0, x1 - x0, y1 - y0);
}

void GUITexture::RenderGUIElement(const Rectf& cameraRect)
{
    Texture* texture = m_Texture;
    if (texture == nullptr)
        return;
    const int width = texture->GetDataWidth(), height = texture->GetDataHeight(), mipLimit = MipLimitOf(*texture);
    // Catches a texture whose size or mip limit changed without a call to SetTexture.
    if (width != m_CachedWidth || height != m_CachedHeight || mipLimit != m_CachedMipLimit)
    {
        m_CachedWidth = width;
        m_CachedHeight = height;
        m_CachedMipLimit = mipLimit;
        BuildPropertySheet();
    }
    SavedMatrixState saved;
    // The pixel matrix starts at 0, 0, which matches CalculateDrawRect: it ignores the camera
    // rectangle's origin too.
    LoadPixelMatrix(Rectf(0.0f, 0.0f, cameraRect.width, cameraRect.height), GetGfxDevice(), true, false);
    DrawInRect(CalculateDrawRect(cameraRect));
}

// Needs a sheet from an earlier BuildPropertySheet and doesn't build one itself. The caller sets
// the matrices.
void GUITexture::DrawInRect(const Rectf& screen)
{
    PROFILER_AUTO(gGUITextureRender, nullptr);
    Material* material = InitializeGUITextureShader();
    Texture* texture = m_Texture;
    if (texture == nullptr || material == nullptr || m_Sheet == nullptr)
        return;
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    // The colour travels as vertex colour, converted to the channel order the device expects.
    const PackedColor32 color = ToDeviceColor32(PackedColor32(m_Color));
    // False means there is no mesh to draw, so no pass is set.
    if (!FillGUITextureMesh(vbo, screen, *texture, m_LeftBorder, m_RightBorder, m_TopBorder, m_BottomBorder, color,
                            Rectf(0, 0, 1, 1)))
        return;
    Shader* shader = material->GetShader();
    const int passCount = material->GetPassCount();
    for (int pass = 0; pass < passCount; ++pass)
    {
        // The pass is applied with this element's sheet, which is what brings in its texture. The
        // mesh is filled once and the same chunk is drawn for each pass.
        const ShaderChannelBindings* channels = shader->SetPass(0, pass, m_Sheet);
        if (channels == nullptr)
            continue;
        PROFILER_AUTO(gMeshSubmitVBO, this);
        vbo.DrawChunk(*channels);
        profiler_add_gpu_sample();
    }
}

void RegisterGUITextureClass()
{
    // Hands CleanupClass to the class registration; the null argument means no matching
    // initializer.
    SetClassRegistrationWithTransferSlots<GUITexture>(nullptr, &GUITexture::CleanupClass);
}
