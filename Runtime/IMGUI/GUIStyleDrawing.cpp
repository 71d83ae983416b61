// GUIStyle's drawing and measuring. Sections: helpers (colours, fonts, snapping); state choice;
// the generator and content placement; Draw and its parts; text selection, cursor and
// composition underline; measuring.
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/SavedMatrixState.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIClipTexture.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/PackedColor32.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Shaders/DrawGUITexture.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Fonts by instance ID, so that a destroyed font is not used afterwards.
int s_DefaultFontID = 0;
int s_BuiltinFontID = 0;
// Stays set for the rest of the run, so a later failed lookup is not logged again.
bool s_BuiltinFontReported = false;

// Halves go up, for negative values too: 2.5 gives 3 and -2.5 gives -2, where std::round would
// give -3.
float GUIRound(float v) { return std::floor(v + 0.5f); }

ColorRGBAf Multiply(const ColorRGBAf& a, const ColorRGBAf& b)
{
    return ColorRGBAf(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

bool GUIEnabled(const GUIFrameState& state) { return state.m_OnGUIState.enabled != 0; }

// Colours of disabled GUI are drawn at half their alpha.
ColorRGBAf DisabledAdjusted(const GUIFrameState& state, ColorRGBAf color)
{
    if (!GUIEnabled(state))
        color.a *= 0.5f;
    return color;
}

// The type is checked before the cast because the reference can name an object of any class; a
// missing object or another type reads as no font.
Font* FontOf(const PPtr<Object>& reference)
{
    Object* object = reference;
    return object != nullptr && object->IsDerivedFrom(CLASS_Font) ? static_cast<Font*>(object) : nullptr;
}

// Accepts whatever derives from Texture, although the style stores the field as a Texture2D
// reference.
Texture* TextureOf(const PPtr<Object>& reference)
{
    Object* object = reference;
    return object != nullptr && object->IsDerivedFrom(CLASS_Texture) ? static_cast<Texture*>(object) : nullptr;
}

// A fixed size of 0 means not fixed. Each axis is replaced on its own, and the origin stays where
// it was.
Rectf ApplyFixedSize(const GUIStyle& style, Rectf rect)
{
    if (style.m_FixedWidth != 0.0f)
        rect.width = style.m_FixedWidth;
    if (style.m_FixedHeight != 0.0f)
        rect.height = style.m_FixedHeight;
    return rect;
}

// A missing image has size zero, which the placement code treats as no image.
Vector2f ImageSize(const GUIContent& content)
{
    if (content.image == nullptr)
        return Vector2f(0.0f, 0.0f);
    return Vector2f(float(content.image->GetDataWidth()), float(content.image->GetDataHeight()));
}

float Clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

// Indexed by alignment, then x and y: the share of the free space that goes before the content.
// Rows run from top to bottom, three to each, so entry 5 is right edge, middle height.
const float kAlignmentFactors[9][2] = {{0, 0},   {0.5f, 0},   {1, 0},   {0, 0.5f}, {0.5f, 0.5f},
                                       {1, 0.5f}, {0, 1},      {0.5f, 1}, {1, 1}};

void DrawSolidRect(const Rectf& rect, const ColorRGBAf& color)
{
    DrawGUITexture(rect, GetWhiteTexture(), PackedColor32(color), GetGUIClipMaterial());
}
// Sets the clip for a text overlay (cursor, selection, composition underline) of the style's
// content in rect: the visible rectangle, or for a clipping style the content rectangle inside
// it, moved by the content and clip offsets. Returns that content rectangle; a clipping style's
// caller sets the visible rectangle back afterwards.
Rectf SetTextOverlayClip(const GUIStyle& style, const Rectf& rect, const Rectf& visible)
{
    SetGUIClipRect(visible);
    // Callers take line starts and line ends from this rectangle, so for a clipping style their
    // multi-line strips follow its clipped and moved edges.
    Rectf c = style.GetContentRect(rect);
    if (style.m_TextClipping == 1)
    {
        c.Clamp(visible);
        const Vector2f move = style.m_ContentOffset + style.m_ClipOffset;
        c.x += move.x;
        c.y += move.y;
        SetGUIClipRect(c);
    }
    return c;
}
}  // namespace

// ---- fonts

void GUIStyle::SetDefaultFont(Font* font) { s_DefaultFontID = font != nullptr ? font->GetInstanceID() : 0; }

// Resolves the id on each call, so a destroyed font yields null and GetCurrentFont moves on to the
// built-in one.
Font* GUIStyle::GetDefaultFont()
{
    Object* object = Object::IDToPointer(s_DefaultFontID);
    return object != nullptr && object->IsDerivedFrom(CLASS_Font) ? static_cast<Font*>(object) : nullptr;
}

Font* GUIStyle::GetBuiltinFont()
{
    // The lookup by name is repeated when the remembered font no longer exists.
    Object* kept = Object::IDToPointer(s_BuiltinFontID);
    if (kept != nullptr && kept->IsDerivedFrom(CLASS_Font))
        return static_cast<Font*>(kept);
    Object* object = GetBuiltinResourceManager().GetResource(CLASS_Font, "Arial.ttf");
    Font* font = object != nullptr && object->IsDerivedFrom(CLASS_Font) ? static_cast<Font*>(object) : nullptr;
    s_BuiltinFontID = font != nullptr ? font->GetInstanceID() : 0;
    // Said once: every control of every frame would ask again.
    if (font == nullptr && !s_BuiltinFontReported)
    {
        s_BuiltinFontReported = true;
        LogString("Couldn't load default font or font material!");
    }
    return font;
}

Font* GUIStyle::GetCurrentFont() const
{
    if (Font* own = FontOf(m_Font))
        return own;
    if (Font* skin = GetDefaultFont())
        return skin;
    return GetBuiltinFont();
}

// Without a font the height is 0, which callers that step line by line have to guard against.
float GUIStyle::GetLineHeight() const
{
    Font* font = GetCurrentFont();
    return font != nullptr ? font->GetLineSpacing(m_FontSize) : 0.0f;
}

Texture* GUIStyle::GetBackground(const GUIStyleState& styleState) const { return TextureOf(styleState.background); }

// ---- state choice

const GUIStyleState& GUIStyle::GetGUIStyleState(const GUIFrameState& state, bool isHover, bool isActive, bool on,
                                                bool hasKeyboardFocus) const
{
    // The four states of each group lie in the same order, so adding 1, 2 or 3 to the base selects
    // hover, active or focused: with on set, active is 4 + 2 = 6.
    const int base = on ? kOnNormal : kNormal;
    const GUIStyleState* hover = &m_States[base + 1];
    const GUIStyleState* active = &m_States[base + 2];
    const GUIStyleState* focused = &m_States[base + 3];
    const GUIStyleState* candidate = nullptr;
    if (isHover && GetBackground(*hover) != nullptr)
        candidate = hover;
    // Later tests override earlier ones: focus beats hover, and active beats both. A focused
    // control without a focused background borrows the hover one.
    if (hasKeyboardFocus)
    {
        if (GetBackground(*focused) != nullptr)
            candidate = focused;
        else if (GetBackground(*hover) != nullptr)
            candidate = hover;
    }
    // Active counts only together with hover, so a pressed control drops its active look when the
    // mouse leaves it.
    if (isActive && isHover && GetBackground(*active) != nullptr)
        candidate = active;

    const GUIStyleState* result = &m_States[base];
    // A disabled control uses m_Normal even when it is on.
    if (!GUIEnabled(state))
        result = &m_States[kNormal];
    else if (candidate != nullptr)
        result = candidate;
    // A state without a background is passed over whole, its text colour included. An on control
    // with no m_OnNormal background is therefore drawn with the m_Normal text colour.
    return GetBackground(*result) != nullptr ? *result : m_States[kNormal];
}

// ---- generator and placement

Rectf GUIStyle::GetContentRect(const Rectf& r) const
{
    // Padding larger than the rectangle gives a negative size, which callers must tolerate. A
    // rectangle at x 10, 100 wide, with padding 4 left and 6 right gives x 14 and width 90.
    const float x = r.x + m_Padding.left;
    const float y = r.y + m_Padding.top;
    return Rectf(x, y, r.x + r.width - m_Padding.right - x, r.y + r.height - m_Padding.bottom - y);
}

// The wrap width passed on is 0 for a style that does not wrap; otherwise it is the content width
// less the space an image on the left takes.
TextMeshGenerator2* GUIStyle::GetGenerator(const Rectf& rect, const GUIContent& content) const
{
    const Rectf c = GetContentRect(rect);
    float wrapWidth = 0.0f;
    if (m_WordWrap)
    {
        if (m_ImagePosition == kImageOnly)
            return nullptr;
        wrapWidth = c.width;
        const Vector2f image = ImageSize(content);
        if (m_ImagePosition == kImageLeft && image.x > 0.0f && image.y > 0.0f)
        {
            // The image shrinks to fit but does not grow. A 32x32 image in a 100x16 content
            // rectangle scales by 0.5, so the text wraps at 100 - 16 = 84.
            const float s = Clamp01(std::min(c.height / image.y, c.width / image.x));
            wrapWidth -= std::floor(image.x * s);
        }
    }
    return TextMeshGenerator2::Get(content.text, GetCurrentFont(), m_Alignment, 3, wrapWidth, 16.0f, 1.0f, m_RichText,
                                   true, m_FontSize, m_FontStyle);
}

// Sizes the image, finds the bounding box W by H, aligns that box in the content rectangle, then
// places image and text inside it. A part without width gets no rectangle assigned.
GUIContentRects CalcContentRects(const Rectf& c, Vector2f image, const Vector2f& text, int imagePosition,
                                 int alignment, const Vector2f& offset)
{
    GUIContentRects out;
    float W = 0.0f, H = 0.0f;
    // Guards the divisions by the image size below.
    const bool hasImage = image.x > 0.0f && image.y > 0.0f;
    switch (imagePosition)
    {
    case GUIStyle::kImageLeft:
        if (hasImage)
        {
            // The text keeps its full width and the image takes what is left. In 100x20 with text
            // 80 wide, a 40x40 image scales by 0.5 to 20x20. Text wider than the content makes the
            // ratio negative, and the clamp then removes the image.
            const float s = Clamp01(std::min((c.width - text.x) / image.x, c.height / image.y));
            image = Vector2f(std::floor(image.x * s), std::floor(image.y * s));
        }
        W = text.x + image.x;
        H = std::max(image.y, text.y);
        break;
    case GUIStyle::kImageAbove:
        if (hasImage)
        {
            // Here the text keeps its height, and the image shrinks into the height that remains
            // above it.
            const float s = Clamp01(std::min(c.width / image.x, (c.height - text.y) / image.y));
            image = Vector2f(std::floor(image.x * s), std::floor(image.y * s));
        }
        W = std::max(image.x, text.x);
        H = text.y + image.y;
        break;
    case GUIStyle::kImageOnly:
        if (hasImage)
        {
            // There is no lower clamp: a negative content size gives a negative image width, and
            // the placement below then skips the image.
            const float s = std::min(1.0f, std::min(c.height / image.y, c.width / image.x));
            image = Vector2f(std::floor(image.x * s), std::floor(image.y * s));
        }
        W = image.x;
        H = image.y;
        break;
    default:
        W = text.x;
        H = text.y;
        break;
    }
    // An alignment outside the table falls back to the upper left corner.
    const int anchor = alignment >= 0 && alignment <= 8 ? alignment : 0;
    const float fx = kAlignmentFactors[anchor][0], fy = kAlignmentFactors[anchor][1];
    // Rounds to a whole pixel. Content 100 wide at x 10 holding a box of 40, centred, starts at 30
    // + 10 = 40. A box of 140 makes the free space negative and starts at -10, overflowing equally
    // on both sides.
    const float x0 = std::floor((c.width - W) * fx + c.x + offset.x + 0.5f);
    const float y0 = std::floor((c.height - H) * fy + c.y + offset.y + 0.5f);
    switch (imagePosition)
    {
    case GUIStyle::kImageLeft:
        // Image and text are each centred on the taller one's height. The text starts one pixel
        // after the image: an image 16 wide at x 40 puts the text at 57.
        if (image.x > 0.0f)
            out.image = Rectf(x0, y0 + (H - image.y) * 0.5f, image.x, image.y);
        if (text.x > 0.0f)
            out.text = Rectf(image.x > 0.0f ? x0 + image.x + 1.0f : x0, y0 + (H - text.y) * 0.5f, text.x, text.y);
        break;
    case GUIStyle::kImageAbove:
        // Within the box the two parts are centred on each other whatever the alignment, which has
        // already moved the box as a whole.
        if (image.x > 0.0f)
            out.image = Rectf(std::floor((W - image.x) * 0.5f + x0), y0, image.x, image.y);
        if (text.x > 0.0f)
            out.text = Rectf(std::floor((W - text.x) * 0.5f + x0), y0 + image.y, text.x, text.y);
        break;
    case GUIStyle::kImageOnly:
        if (image.x > 0.0f)
            out.image = Rectf(std::floor((W - image.x) * 0.5f + x0), y0, image.x, image.y);
        break;
    default:
        if (text.x > 0.0f)
            out.text = Rectf(x0, y0, text.x, text.y);
        break;
    }
    // DrawContent compares this size with the content rectangle to decide whether it must clip.
    out.size = Vector2f(W, H);
    return out;
}

// ---- Draw

void GUIStyle::Draw(GUIFrameState& state, const Rectf& rect, const GUIContent& content, bool isHover, bool isActive,
                    bool on, bool hasKeyboardFocus) const
{
    const Rectf r = ApplyFixedSize(*this, rect);
    // Rounds the edges rather than the width, so neighbours that share an edge still meet. For x
    // 0.4 and width 10.3 the edges are 0 and 11, giving width 11.
    const float x0 = GUIRound(r.x), y0 = GUIRound(r.y);
    const float x1 = GUIRound(r.x + r.width), y1 = GUIRound(r.y + r.height);
    const Rectf snapped(x0, y0, x1 - x0, y1 - y0);
    // Only vertical culling: scroll views scroll vertically far more often than sideways.
    const Rectf& visible = state.m_ClipStack.GetVisibleRect();
    if (y1 < visible.y || visible.y + visible.height < y0)
        return;
    // GetGUIStyleState demands hover for the active look, so switching hover off here suppresses
    // that look as well.
    const bool hover = isHover && state.m_Shared->hoverAllowed != 0;
    const GUIStyleState& styleState = GetGUIStyleState(state, hover, isActive, on, hasKeyboardFocus);
    // The background goes first because the content is painted over it.
    DrawBackground(state, snapped, styleState);
    DrawContent(state, snapped, content, styleState);
}

void GUIStyle::DrawBackground(GUIFrameState& state, const Rectf& rect, const GUIStyleState& styleState) const
{
    // Set before the background is looked up, so the visible rectangle is in force even when the
    // style has no background to draw.
    SetGUIClipRect(state.m_ClipStack.GetVisibleRect());
    Texture* background = GetBackground(styleState);
    if (background == nullptr)
        return;
    // Overflow enlarges the drawn area beyond the control. For x 10, width 20 and overflow 3 left
    // and 2 right, the texture covers x 7 to 32.
    const float x = rect.x - m_Overflow.left, y = rect.y - m_Overflow.top;
    const Rectf grown(x, y, rect.x + rect.width + m_Overflow.right - x, rect.y + rect.height + m_Overflow.bottom - y);
    const ColorRGBAf color =
        DisabledAdjusted(state, Multiply(state.m_OnGUIState.color, state.m_OnGUIState.backgroundColor));
    DrawGUITexture(grown, background, Rectf(0, 0, 1, 1), m_Border.left, m_Border.right, m_Border.top, m_Border.bottom,
                   PackedColor32(color), GetGUIClipMaterial());
}

void GUIStyle::DrawContent(GUIFrameState& state, const Rectf& rect, const GUIContent& content,
                           const GUIStyleState& styleState) const
{
    TextMeshGenerator2* generator = nullptr;
    Vector2f textSize(0.0f, 0.0f);
    // Without text the size stays zero, so the placement reserves no room for it.
    if (m_ImagePosition != kImageOnly && content.text.length > 0)
    {
        generator = GetGenerator(rect, content);
        if (generator != nullptr)
            textSize = Vector2f(generator->GetRect().width, generator->GetRect().height);
    }
    const Vector2f imageSize = m_ImagePosition != kTextOnly ? ImageSize(content) : Vector2f(0.0f, 0.0f);
    const Rectf c = GetContentRect(rect);
    // The offsets move the image and the text together; alignment and scaling work from the
    // unmoved content rectangle.
    const GUIContentRects placed =
        CalcContentRects(c, imageSize, textSize, m_ImagePosition, m_Alignment, m_ContentOffset + m_ClipOffset);

    const ColorRGBAf imageColor = Multiply(state.m_OnGUIState.color, state.m_OnGUIState.contentColor);
    // Built from the image colour before it is adjusted, so disabled text loses half its alpha
    // once; starting from the adjusted colour would leave a quarter.
    const ColorRGBAf textColor = DisabledAdjusted(state, Multiply(styleState.textColor, imageColor));
    const ColorRGBAf imageDrawColor = DisabledAdjusted(state, imageColor);

    const Rectf& visible = state.m_ClipStack.GetVisibleRect();
    // Content that fits uses the plain visible rectangle even in a clipping style.
    const bool clipped = m_TextClipping == 1 && (c.width < placed.size.x || c.height < placed.size.y);
    if (clipped)
    {
        const Vector2f move = m_ClipOffset + m_ContentOffset;
        Rectf clip(c.x + move.x, c.y + move.y, c.width, c.height);
        clip.Clamp(visible);
        // Nothing of the content is visible. The clip rectangle has not been changed yet, so there
        // is nothing to put back.
        if (clip.width <= 0.0f || clip.height <= 0.0f)
            return;
        SetGUIClipRect(clip);
    }
    else
        SetGUIClipRect(visible);

    // A part that was not placed is recognised by its zero height.
    if (placed.text.height != 0.0f && generator != nullptr)
        DrawText(state, placed.text, *generator, textColor);
    if (placed.image.height != 0.0f)
        DrawGUITexture(placed.image, content.image, PackedColor32(imageDrawColor), GetGUIClipMaterial());
    // Later draws would otherwise be cut to this control's content.
    if (clipped)
        SetGUIClipRect(visible);
}

void GUIStyle::DrawText(GUIFrameState&, const Rectf& rect, TextMeshGenerator2& generator, const ColorRGBAf& color) const
{
    // Without a device nothing is drawn (and no material is looked up).
    if (!IsGfxDevice())
        return;
    Material* material = GetGUIClipTextMaterial();
    Font* font = GetCurrentFont();
    if (material == nullptr || font == nullptr)
        return;
    // The text material is shared, so colour and texture are set again for each text drawn.
    material->SetColor(FastPropertyName("_Color"), color);
    Texture* fontTexture = font->GetTexturePtr();
    // A font without a texture of its own is drawn with the main texture of its material.
    if (fontTexture == nullptr)
        if (Material* fontMaterial = font->GetMaterialPtr())
            fontTexture = fontMaterial->GetTexture(FastPropertyName("_MainTex"));
    material->SetTexture(FastPropertyName("_MainTex"), fontTexture);

    GfxDevice& device = GetGfxDevice();
    SavedMatrixState saved;
    // The text is positioned through the view matrix and not through its vertices, so the same
    // generator can be drawn at different places.
    const Vector2f offset = generator.GetTextOffset(rect);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(offset.x, offset.y, 0.0f));
    device.SetViewMatrix(view.GetPtr());
    const int passCount = material->GetPassCount();
    // A pass that yields no channel bindings is skipped.
    for (int pass = 0; pass < passCount; ++pass)
        if (const ShaderChannelBindings* channels = material->SetPass(pass, 0, true))
            generator.Render(*channels);
}

// Derives the interaction flags for one control and passes them to Draw. Tooltips are set here
// too, so callers of plain Draw have to handle theirs.
void GUIStyle::DrawWithControlID(GUIFrameState& state, const Rectf& rect, const GUIContent& content, int id,
                                 bool on) const
{
    const int hot = state.m_Shared->hotControl;
    const bool enabled = GUIEnabled(state);
    const bool inside = GUIRectContains(rect, state.GetEventMousePosition());
    bool isHover = false;
    if (inside && state.m_ClipStack.GetMouseInClip())
    {
        // Marks the mouse as over a control even when another control is hot and this one shows no
        // hover.
        state.m_MouseUsed = 1;
        // With control 7 hot, control 8 under the mouse shows no hover; with nothing hot, it does.
        isHover = hot == id || hot == 0;
    }
    const bool isActive = hot == id && enabled && inside;
    const bool hasKeyboardFocus = id == state.m_KeyboardControl && enabled && state.m_OnGUIState.showKeyboardFocus != 0;
    Draw(state, rect, content, isHover, isActive, on, hasKeyboardFocus);
    if (content.tooltip.length > 0)
    {
        // A hot control keeps its tooltip while the mouse is dragged off it. Each call replaces
        // the previous text, so the control drawn last wins.
        if (isHover || isActive || hot == id)
            state.SetMouseTooltip(content.tooltip);
        if (hasKeyboardFocus)
            state.SetKeyboardTooltip(content.tooltip);
    }
}

// ---- text selection, cursor, composition

void GUIStyle::DrawWithTextSelection(GUIFrameState& state, const Rectf& rect, const GUIContent& content, bool isHover,
                                     bool isActive, bool on, bool hasKeyboardFocus, bool drawSelectionAsComposition,
                                     int first, int last, const ColorRGBAf& cursorColor,
                                     const ColorRGBAf& selectionColor) const
{
    Rectf r = ApplyFixedSize(*this, rect);
    r = Rectf(GUIRound(r.x), GUIRound(r.y), GUIRound(r.width), GUIRound(r.height));
    const GUIStyleState& styleState = GetGUIStyleState(state, isHover, isActive, on, hasKeyboardFocus);
    DrawBackground(state, r, styleState);
    // The selection is painted between background and content, so the characters stay readable on
    // top of it.
    if (hasKeyboardFocus)
    {
        if (drawSelectionAsComposition)
        {
            DrawCompositionUnderline(state, r, content, first, last, styleState.textColor);
            // Collapsing the range makes the next call draw a cursor at the end of the composition
            // instead of a selection over it.
            first = last;
        }
        DrawCursorOrSelection(state, r, content, first, last, cursorColor, selectionColor);
    }
    DrawContent(state, r, content, styleState);
}

void GUIStyle::DrawCursorOrSelection(GUIFrameState& state, const Rectf& rect, const GUIContent& content, int first,
                                     int last, const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const
{
    if (!GUIEnabled(state))
        return;
    const float L = GetLineHeight();
    const Rectf& visible = state.m_ClipStack.GetVisibleRect();
    const bool clipping = m_TextClipping == 1;
    const Rectf c = SetTextOverlayClip(*this, rect, visible);
    const ColorRGBAf& frameColor = state.m_OnGUIState.color;
    if (first == last)
    {
        // The measured position includes m_ClipOffset, which is taken off again; the content
        // offset remains.
        Vector2f p = GetCursorPixelPosition(rect, content, first) - m_ClipOffset;
        // A cursor behind the last character may land on the right edge or past it; it is moved
        // one pixel to the left.
        if (first >= content.text.length && p.x >= rect.x + rect.width)
            p.x -= 1.0f;
        DrawSolidRect(Rectf(p.x, p.y, 1.0f, L), Multiply(frameColor, cursorColor));
    }
    else
    {
        // A selection dragged backwards has first after last, while the strips below need reading
        // order.
        const int lo = std::min(first, last), hi = std::max(first, last);
        const Vector2f p1 = GetCursorPixelPosition(rect, content, lo) - m_ClipOffset;
        const Vector2f p2 = GetCursorPixelPosition(rect, content, hi) - m_ClipOffset;
        const ColorRGBAf color = Multiply(frameColor, selectionColor);
        // One line needs one strip. The extra pixel covers the end position itself: from x 20 to x
        // 50 the width is 31.
        if (p1.y == p2.y)
            DrawSolidRect(Rectf(p1.x, p1.y, p2.x - p1.x + 1.0f, L), color);
        else
        {
            // Several lines need up to three strips: the first line from the start to the right
            // edge, the full lines between, and the last line up to the end. With line height 16,
            // p1.y 0 and p2.y 48, the middle strip starts at 16 and is 32 high; for adjacent lines
            // its height is 0.
            DrawSolidRect(Rectf(p1.x, p1.y, c.x + c.width - p1.x, L), color);
            DrawSolidRect(Rectf(c.x, p1.y + L, c.width, p2.y - p1.y - L), color);
            // A selection that ends at the start of a line would otherwise show a one-pixel sliver
            // there.
            if (p2.x != c.x)
                DrawSolidRect(Rectf(c.x, p2.y, p2.x - c.x + 1.0f, L), color);
        }
    }
    if (clipping)
        SetGUIClipRect(visible);
}

// Underlines the range from first to last line by line, and expects first to come before last in
// the text.
void GUIStyle::DrawCompositionUnderline(GUIFrameState& state, const Rectf& rect, const GUIContent& content, int first,
                                        int last, const ColorRGBAf& color) const
{
    if (!GUIEnabled(state))
        return;
    const float L = GetLineHeight();
    const Rectf& visible = state.m_ClipStack.GetVisibleRect();
    const bool clipping = m_TextClipping == 1;
    const Rectf c = SetTextOverlayClip(*this, rect, visible);
    const ColorRGBAf drawColor =
        Multiply(Multiply(color, state.m_OnGUIState.color), state.m_OnGUIState.contentColor);
    // Thickness is 3% of the line height but at least one pixel, and the offset puts its lower
    // edge at 95% of the line. Height 20 gives thickness 1 at offset 18; height 100 gives 3 at 92.
    const float t = std::max(0.03f * L, 1.0f);
    const float o = 0.95f * L - t;
    Vector2f p1 = GetCursorPixelPosition(rect, content, first) - m_ClipOffset;
    const Vector2f p2 = GetCursorPixelPosition(rect, content, last) - m_ClipOffset;
    // A line height of 0 (no font) would never reach the last line.
    while (L > 0.0f && p1.y < p2.y - 0.01f)
    {
        // Each line before the last is underlined to the right edge; after the first, lines begin
        // at the content's left edge. The tolerance of 0.01 keeps a rounding difference from
        // adding a line.
        DrawSolidRect(Rectf(p1.x, p1.y + o, c.x + c.width - p1.x + 1.0f, t), drawColor);
        p1.y += std::ceil(L);
        p1.x = c.x;
    }
    // Draws the last line, which is also the first when the range does not wrap.
    DrawSolidRect(Rectf(p1.x, p1.y + o, p2.x - p1.x + 1.0f, t), drawColor);
    if (clipping)
        SetGUIClipRect(visible);
}

// Sets no clip rectangle, so the cursor is cut by whichever one is in force.
void GUIStyle::DrawCursor(GUIFrameState& state, const Rectf& rect, const GUIContent& content, int index,
                          const ColorRGBAf& color) const
{
    if (!GUIEnabled(state))
        return;
    const Vector2f p = GetCursorPixelPosition(rect, content, index) - m_ClipOffset;
    DrawSolidRect(Rectf(p.x, p.y, 1.0f, GetLineHeight()), Multiply(state.m_OnGUIState.color, color));
}

// ---- measuring

Vector2f GUIStyle::CalcSize(const GUIContent& content) const
{
    // With both axes fixed the answer needs no text layout.
    if (m_FixedWidth != 0.0f && m_FixedHeight != 0.0f)
        return Vector2f(m_FixedWidth, m_FixedHeight);
    Vector2f text(0.0f, 0.0f);
    const bool hasText = m_ImagePosition != kImageOnly && content.text.length > 0;
    // The empty rectangle makes the result independent of where the control will be placed.
    if (hasText)
        if (TextMeshGenerator2* generator = GetGenerator(Rectf(0, 0, 0, 0), content))
            text = Vector2f(generator->GetRect().width, generator->GetRect().height);
    const Vector2f image = m_ImagePosition != kTextOnly ? ImageSize(content) : Vector2f(0.0f, 0.0f);
    Vector2f size;
    switch (m_ImagePosition)
    {
    case kImageLeft: size = Vector2f(text.x + image.x, std::max(image.y, text.y)); break;
    case kImageAbove: size = Vector2f(std::max(image.x, text.x), text.y + image.y); break;
    case kImageOnly: size = image; break;
    default: size = text; break;
    }
    // An empty control still gets the height of one text line, so it does not collapse to its
    // padding.
    if (!hasText && content.image == nullptr && m_ImagePosition != kImageOnly)
        size.y = GetLineHeight();
    // A fixed size already includes the padding. Otherwise the padding is added: text 50 wide with
    // 4 left and 6 right gives 60.
    size.x = m_FixedWidth != 0.0f ? m_FixedWidth : m_Padding.left + m_Padding.right + size.x;
    size.y = m_FixedHeight != 0.0f ? m_FixedHeight : m_Padding.top + m_Padding.bottom + size.y;
    return size;
}

float GUIStyle::CalcHeight(const GUIContent& content, float width) const
{
    if (m_FixedHeight != 0.0f)
        return m_FixedHeight;
    const float imageHeight = content.image != nullptr ? ImageSize(content).y : 0.0f;
    float textHeight = 0.0f;
    // GetGenerator takes the padding off the width, so width 200 with 4 and 6 wraps at 190. The
    // tall rectangle leaves the width, for ordinary images, as the limit on an image placed beside
    // the text. A null generator leaves the text height at 0.
    if (TextMeshGenerator2* generator = GetGenerator(Rectf(0, 0, width, 1000), content))
        textHeight = generator->GetRect().height;
    float height;
    switch (m_ImagePosition)
    {
    case kImageLeft: height = std::max(imageHeight, textHeight); break;
    case kImageAbove: height = imageHeight + textHeight; break;
    case kImageOnly: height = imageHeight; break;
    default: height = textHeight; break;
    }
    return height + m_Padding.top + m_Padding.bottom;
}

void GUIStyle::CalcMinMaxWidth(const GUIContent& content, float* minWidth, float* maxWidth) const
{
    float lo, hi;
    if (m_FixedWidth != 0.0f)
        lo = hi = m_FixedWidth;
    else
    {
        // The style's size and style bits apply only to its own font.
        const bool ownFont = FontOf(m_Font) != nullptr;
        // Wrap width 0 measures the text unwrapped, which is the widest it can need.
        TextMeshGenerator2* generator =
            TextMeshGenerator2::Get(content.text, GetCurrentFont(), m_Alignment, 3, 0.0f, 16.0f, 1.0f, m_RichText, true,
                                    ownFont ? m_FontSize : 0, ownFont ? m_FontStyle : 0);
        hi = generator != nullptr ? generator->GetRect().width : 0.0f;
        // Wrapping text may be squeezed to 32, but shorter text keeps its own width: 200 gives 32
        // and 20 gives 20.
        lo = m_WordWrap ? std::min(hi, 32.0f) : hi;
        if (content.image != nullptr)
        {
            const float iw = ImageSize(content).x;
            // Beside the text the image adds its width, above it the wider of the two counts, and
            // an image-only style discards the text width.
            switch (m_ImagePosition)
            {
            case kImageLeft: lo += iw; hi += iw; break;
            case kImageAbove: lo = std::max(lo, iw); hi = std::max(hi, iw); break;
            case kImageOnly: lo = hi = iw; break;
            default: break;
            }
        }
        lo += m_Padding.left + m_Padding.right;
        hi += m_Padding.left + m_Padding.right;
    }
    // Either result pointer may be null when the caller needs one value.
    if (minWidth != nullptr)
        *minWidth = lo;
    if (maxWidth != nullptr)
        *maxWidth = hi;
}

// The result includes both offsets, matching where DrawContent puts the text. Without a generator
// it is the zero point, not the corner of the rectangle.
Vector2f GUIStyle::GetCursorPixelPosition(const Rectf& rect, const GUIContent& content, int index) const
{
    TextMeshGenerator2* generator = GetGenerator(rect, content);
    if (generator == nullptr)
        return Vector2f(0.0f, 0.0f);
    return generator->GetCursorPosition(GetContentRect(rect), index) + m_ContentOffset + m_ClipOffset;
}

int GUIStyle::GetCursorStringIndex(const Rectf& rect, const GUIContent& content, const Vector2f& point) const
{
    TextMeshGenerator2* generator = GetGenerator(rect, content);
    if (generator == nullptr)
        return 0;
    // The reverse of GetCursorPixelPosition: the offsets added there are removed here before the
    // generator is asked.
    return generator->GetCursorIndexAtPosition(GetContentRect(rect), point - m_ContentOffset - m_ClipOffset);
}

int GUIStyle::GetNumCharactersThatFitWithinWidth(const UTF16String& text, float width) const
{
    // Requires the style's own font; the default and built-in fonts that other measurements fall
    // back to are not used.
    Font* font = FontOf(m_Font);
    if (font == nullptr)
    {
        ErrorString("Cannot calculate num characters that fit within width when no font is assigned");
        return -1;
    }
    // Comes after the font test, so empty text without a font still returns -1.
    if (text.length <= 0)
        return 0;
    // The whole text is requested from the font before its character widths are read one by one.
    font->CacheFontForText(text.text, text.length, m_FontSize, m_FontStyle);
    const float available = width - float(m_Padding.left + m_Padding.right);
    float sum = 0.0f;
    for (int i = 0; i < text.length; ++i)
    {
        const float w = font->GetCharacterWidth(text.text[i], m_FontSize, m_FontStyle);
        // A character without width fails the whole call, even when the ones before it fitted.
        if (w == 0.0f)
            return -1;
        sum += w;
        // An exact fit still counts. With characters 10 wide and 30 available, the fourth raises
        // the sum to 40 and the result is 3.
        if (sum > available)
            return i;
    }
    return text.length;
}
