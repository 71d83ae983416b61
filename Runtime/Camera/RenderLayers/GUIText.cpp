/*
 * Turns an element's string into a text mesh and draws it with a font material, or measures it as
 * a rectangle in window pixels. Both paths choose a font, lay the text out through the one LayOut
 * helper and then place the block by the Transform, so drawing and measuring pass the generator
 * the same settings. The default font's ID is state shared by all elements; it is filled on first
 * need and cleared by ResetDefaultFont. Drawing changes the device's projection and view matrices,
 * so it does so inside a saved matrix scope.
 */
#include "Runtime/Camera/RenderLayers/GUIText.h"

#include <cmath>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/SavedMatrixState.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/UTF8.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(GUIText)
INSTANTIATE_TEMPLATE_TRANSFER(GUIText)

namespace
{
// The built-in font by instance ID, so that a font unloaded since is looked up again.
int s_DefaultFontID = 0;
const int kGUITextFieldFlags = 0x800;

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2. Drawing and GetScreenRect must
// round alike, or the measured block would sit a pixel off the drawn one.
float RoundfForGUI(float v) { return std::floor(v + 0.5f); }

// Looks the font up by name and remembers its ID. A failed lookup stores 0, so the next caller
// tries again instead of keeping the failure.
Font* FetchBuiltinFont()
{
    Object* object = GetBuiltinResourceManager().GetResource(CLASS_Font, "Arial.ttf");
    Font* font = object != nullptr && object->IsDerivedFrom(CLASS_Font) ? static_cast<Font*>(object) : nullptr;
    s_DefaultFontID = font != nullptr ? font->GetInstanceID() : 0;
    return font;
}

// The cast has no type test of its own: it relies on FetchBuiltinFont storing only the ID of an
// object it has checked to be a Font.
Font* KeptDefaultFont() { return static_cast<Font*>(Object::IDToPointer(s_DefaultFontID)); }

// Without a Transform the element sits at the origin, the viewport's lower left corner.
Vector3f TransformPosition(const GUIElement& element)
{
    const Transform* transform = element.GetGameObject().QueryComponent<Transform>();
    return transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
}

// Falls back to scale 1, not 0, so an element without a Transform keeps its size in the scaled
// mode.
Vector3f TransformScale(const GUIElement& element)
{
    const Transform* transform = element.GetGameObject().QueryComponent<Transform>();
    return transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f(1, 1, 1);
}

// The text laid out for drawing or measuring: W and H of the block and its offset.
struct TextLayoutResult
{
    TextMeshGenerator2* generator;
    float width, height;
    Vector2f offset;
};
}  // namespace

GUIText::GUIText(MemLabelId label, ObjectCreationMode mode)
    : GUIElement(label, mode), m_Alignment(0), m_Anchor(0), m_LineSpacing(1.0f), m_TabSize(4.0f), m_PixelCorrect(true),
      m_RichText(true), m_PixelOffset(0.0f, 0.0f), m_FontSize(0), m_FontStyle(0)
{
}

// The order of the calls is the order of the fields in serialized data, so a field can't be moved
// or inserted without regard to data already written.
template<class TransferFunction>
void GUIText::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text", kGUITextFieldFlags);
    // The string can end at any byte, so the stream is brought back to its alignment before the
    // fixed-size fields.
    transfer.Align();
    transfer.Transfer(m_Anchor, "m_Anchor", kGUITextFieldFlags);
    transfer.Transfer(m_Alignment, "m_Alignment", kGUITextFieldFlags);
    transfer.Transfer(m_PixelOffset, "m_PixelOffset");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_PixelCorrect, "m_PixelCorrect");
    transfer.Transfer(m_RichText, "m_RichText");
}

// Restores the layout settings only; text, font, material, font size, font style and the rich text
// switch keep their values.
void GUIText::Reset()
{
    Super::Reset();
    m_Alignment = 0;
    m_Anchor = 0;
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
    m_PixelCorrect = true;
    m_PixelOffset = Vector2f(0.0f, 0.0f);
}

void GUIText::ResetDefaultFont() { s_DefaultFontID = 0; }

Font* GUIText::GetFont() const
{
    if (Font* font = m_Font)
        return font;
    Font* kept = KeptDefaultFont();
    return kept != nullptr ? kept : FetchBuiltinFont();
}

void GUIText::SetMaterial(Material* material) { m_Material.SetInstanceID(material != nullptr ? material->GetInstanceID() : 0); }

// Font and material fall back separately: an element with its own font but no usable material
// draws that font with the default font's material, and one with only a material draws the default
// font with it.
std::pair<Font*, Material*> GUIText::GetFontAndMaterial() const
{
    Font* font = m_Font;
    Material* material = m_Material;
    // The element's own font supplies the material before the default font is considered at all.
    if (font != nullptr && material == nullptr)
        material = font->GetMaterialPtr();
    if (font == nullptr || material == nullptr)
    {
        Font* defaultFont = KeptDefaultFont();
        if (defaultFont == nullptr)
        {
            defaultFont = FetchBuiltinFont();
            if (defaultFont == nullptr)
            {
                LogString("Couldn't load default font!");
                // Both results are null here even if the element has a font of its own, so callers
                // draw and measure nothing.
                return std::pair<Font*, Material*>(nullptr, nullptr);
            }
            // Tested only right after a fetch. The font's ID is already kept by then, so later
            // calls take the kept font, log nothing and can return a null material.
            if (static_cast<Material*>(defaultFont->GetMaterialPtr()) == nullptr)
            {
                LogString("Couldn't load default font material!");
                return std::pair<Font*, Material*>(nullptr, nullptr);
            }
        }
        if (font == nullptr)
            font = defaultFont;
        if (material == nullptr)
            material = defaultFont->GetMaterialPtr();
    }
    return std::pair<Font*, Material*>(font, material);
}

namespace
{
// Shared by drawing and measuring. A null generator in the result means the layout failed; width,
// height and offset are then all zero.
TextLayoutResult LayOut(const EngineString& text, Font* font, int anchor, int alignment, float tabSize,
                        float lineSpacing, bool richText, bool pixelCorrect, int fontSize, int fontStyle)
{
    TextLayoutResult result = { nullptr, 0.0f, 0.0f, Vector2f(0.0f, 0.0f) };
    // The text in UTF-16 as a view over temporary memory for the call (the generators' cache
    // keeps a copy of its own); illegal UTF-8 gives the empty text.
    UTF16String units;
    const size_t bytes = text.size();
    uint16_t* buffer = nullptr;
    // The converter takes the length as an int, so a longer text isn't converted and is laid out
    // as empty.
    if (bytes > 0 && bytes <= size_t(INT32_MAX))
    {
        // One code unit per byte always suffices.
        buffer = static_cast<uint16_t*>(VORNA_MALLOC(kMemUTF16StringTemp, sizeof(uint16_t) * bytes));
        int written = 0;
        if (ConvertUTF8toUTF16(text.c_str(), int(bytes), buffer, &written) && written > 0)
        {
            units.text = buffer;
            units.length = written;
        }
    }
    result.generator = TextMeshGenerator2::Get(units, font, anchor, alignment, 0.0f, tabSize, lineSpacing, richText,
                                               pixelCorrect, fontSize, fontStyle);
    // The view is emptied before its buffer is freed, so units doesn't point at freed memory when
    // it goes out of scope.
    units.text = nullptr;
    units.length = 0;
    VORNA_FREE(kMemUTF16StringTemp, buffer);
    if (result.generator == nullptr)
        return result;
    result.width = result.generator->GetRect().width;
    result.height = result.generator->GetRect().height;
    result.offset = result.generator->GetTextOffset(Rectf(0.0f, 0.0f, -result.width, result.height * 2.0f));
    return result;
}
}  // namespace

// Position is relative to the camera's own viewport: just the width and height of cameraRect are
// used, not its origin.
void GUIText::RenderGUIElement(const Rectf& cameraRect)
{
    if (m_Text.empty())
        return;
    PROFILER_AUTO(gGUITextRender, this);
    const std::pair<Font*, Material*> fontAndMaterial = GetFontAndMaterial();
    if (fontAndMaterial.first == nullptr || fontAndMaterial.second == nullptr)
        return;
    const TextLayoutResult layout = LayOut(m_Text, fontAndMaterial.first, m_Anchor, m_Alignment, m_TabSize,
                                           m_LineSpacing, m_RichText, m_PixelCorrect, m_FontSize, m_FontStyle);
    if (layout.generator == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    // Must be created before either branch below loads its own projection and view.
    SavedMatrixState saved;

    Vector2f offset = layout.offset;
    // Centred text moves by half the block's width and right-aligned text by all of it. In
    // pixel-correct mode the half is rounded, so a width of 101 moves by 51 and the glyphs stay on
    // whole pixels.
    if (m_Alignment == 1)
        offset.x += m_PixelCorrect ? RoundfForGUI(layout.width * 0.5f) : layout.width * 0.5f;
    else if (m_Alignment == 2)
        offset.x += layout.width;

    const Vector3f position = TransformPosition(*this);
    Matrix4x4f view;
    if (m_PixelCorrect)
    {
        LoadPixelMatrix(Rectf(0.0f, 0.0f, cameraRect.width, cameraRect.height), device, true, false);
        // Rounding comes after the pixel offset is added: a width of 801 at position 0.5 with
        // offset 0 gives 400.5, drawn at 401.
        const float px = RoundfForGUI(cameraRect.width * position.x + m_PixelOffset.x);
        const float py = RoundfForGUI(cameraRect.height * position.y + m_PixelOffset.y);
        view.SetTranslate(Vector3f(px, py, 0.0f));
        // The generated text runs downwards while the pixel matrix runs upwards, hence the flip.
        // The offset's y is negated below because the flip applies to it too, so a positive offset
        // still moves the text up.
        view.Scale(Vector3f(1.0f, -1.0f, 1.0f));
        view.Translate(Vector3f(offset.x, -offset.y, 0.0f));
    }
    else
    {
        Matrix4x4f projection;
        // The viewport is 0 to 1 on both axes here, so sizes are fractions of it and the pixel
        // offset plays no part.
        projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        device.SetProjectionMatrix(projection.GetPtr());
        const Vector3f scale = TransformScale(*this);
        // With a pixel scale of 0.1 and a world scale of 1, k is 0.005 and a block 100 units wide
        // covers half the viewport's width.
        const float k = fontAndMaterial.first->GetPixelScale() * 0.05f;
        const float sx = k * scale.x, sy = -k * scale.y;
        view.SetTranslate(Vector3f(position.x + sx * offset.x, position.y - sy * offset.y, 0.0f));
        view.Scale(Vector3f(sx, sy, 1.0f));
    }
    device.SetViewMatrix(view.GetPtr());

    Material& material = *fontAndMaterial.second;
    // The generated text is submitted once for each pass that can be set; a pass without channel
    // bindings is skipped.
    const int passCount = material.GetPassCount();
    for (int pass = 0; pass < passCount; ++pass)
        if (const ShaderChannelBindings* channels = material.SetPass(pass, 0, true))
            layout.generator->Render(*channels);
}

// An empty text or a missing font gives the empty rectangle at the origin.
Rectf GUIText::GetScreenRect(const Rectf&)
{
    if (m_Text.empty())
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    Font* font = GetFontAndMaterial().first;
    if (font == nullptr)
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    const TextLayoutResult layout = LayOut(m_Text, font, m_Anchor, m_Alignment, m_TabSize, m_LineSpacing, m_RichText,
                                           m_PixelCorrect, m_FontSize, m_FontStyle);
    const Rectf window = GetRenderManager().GetWindowRect();
    const Vector3f p = TransformPosition(*this);
    Rectf r;
    if (m_PixelCorrect)
    {
        const float px = RoundfForGUI(window.width * p.x + m_PixelOffset.x);
        const float py = RoundfForGUI(window.height * p.y + m_PixelOffset.y);
        // The block hangs down from its offset point, so its height starts out negative and is
        // turned round below.
        r = Rectf(px + layout.offset.x, py + layout.offset.y, layout.width, -layout.height);
    }
    else
    {
        const Vector3f scale = TransformScale(*this);
        const float k = font->GetPixelScale() * 0.05f;
        const float sx = k * scale.x, sy = -k * scale.y;
        // The same placement as the scaled drawing, multiplied by the window size to get from
        // viewport fractions to pixels.
        r = Rectf((layout.offset.x * sx + p.x) * window.width, (p.y - layout.offset.y * sy) * window.height,
                  sx * layout.width * window.width, sy * layout.height * window.height);
    }
    // Moves y to the lower edge: y 300 with height -20 becomes y 280 with height 20, covering the
    // same pixels.
    if (r.height < 0.0f)
    {
        r.height = -r.height;
        r.y -= r.height;
    }
    return r;
}

void RegisterGUITextClass() { SetClassRegistrationWithTransferSlots<GUIText>(); }
