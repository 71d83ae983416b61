#pragma once
// The native GUI style record and its parts: eight interaction states (background texture,
// text colour), four rectangle offsets, the font and the text and layout settings. Its
// serialized form keeps the order below, which differs from the member order (font size
// and style come before the alignment). The records, their defaults and their transfers are
// compiled with the scripting host (the console and the script fields use them); drawing,
// measuring and the fonts are defined by the GUI library (GUIStyleDrawing.cpp), which every
// caller of those members links.
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/EngineString.h"

// Four 32-bit insets; stored as "RectOffset" with four "int" fields.
struct RectOffset
{
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;

    static const char* GetTypeString() { return "RectOffset"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One interaction state: the background texture (an instance ID) and the text colour.
struct GUIStyleState
{
    PPtr<Object> background;
    ColorRGBAf textColor = ColorRGBAf(0, 0, 0, 1);

    static const char* GetTypeString() { return "GUIStyleState"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class Font;
class GUIFrameState;
class Texture;
class TextMeshGenerator2;
struct GUIContent;
struct UTF16String;

class GUIStyle
{
public:
    enum { kStateCount = 8 };
    enum { kNormal = 0, kHover, kActive, kFocused, kOnNormal, kOnHover, kOnActive, kOnFocused };
    enum { kImageLeft = 0, kImageAbove = 1, kImageOnly = 2, kTextOnly = 3 };
    static const char* GetTypeString() { return "GUIStyle"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    EngineString m_Name;
    // m_Normal, m_Hover, m_Active, m_Focused, m_OnNormal, m_OnHover, m_OnActive, m_OnFocused.
    GUIStyleState m_States[kStateCount];
    RectOffset m_Border;
    RectOffset m_Margin;
    RectOffset m_Padding;
    RectOffset m_Overflow;
    PPtr<Object> m_Font;
    int m_Alignment = 0;
    bool m_WordWrap = false;
    bool m_RichText = true;
    int m_TextClipping = 0;
    int m_ImagePosition = 0;
    Vector2f m_ContentOffset = Vector2f(0, 0);
    Vector2f m_ClipOffset = Vector2f(0, 0);  // not serialized
    float m_FixedWidth = 0.0f;
    float m_FixedHeight = 0.0f;
    int m_FontSize = 0;
    int m_FontStyle = 0;
    bool m_StretchWidth = true;
    bool m_StretchHeight = false;

    // ---- drawing (on Repaint, main thread; rectangles in the current GUI space, y down)
    void Draw(GUIFrameState& state, const Rectf& rect, const GUIContent& content, bool isHover, bool isActive, bool on,
              bool hasKeyboardFocus) const;
    // Hover, active and focus from the control id and the mouse; sets the tooltips.
    void DrawWithControlID(GUIFrameState& state, const Rectf& rect, const GUIContent& content, int controlID,
                           bool on) const;
    // A text field: background, then the composition underline or the cursor or selection
    // from first to last (character indices), then the content.
    void DrawWithTextSelection(GUIFrameState& state, const Rectf& rect, const GUIContent& content, bool isHover,
                               bool isActive, bool on, bool hasKeyboardFocus, bool drawSelectionAsComposition,
                               int first, int last, const ColorRGBAf& cursorColor,
                               const ColorRGBAf& selectionColor) const;
    void DrawCursor(GUIFrameState& state, const Rectf& rect, const GUIContent& content, int index,
                    const ColorRGBAf& color) const;
    // The state drawn for these flags; always a state with a background or m_Normal.
    const GUIStyleState& GetGUIStyleState(const GUIFrameState& state, bool isHover, bool isActive, bool on,
                                          bool hasKeyboardFocus) const;
    void DrawBackground(GUIFrameState& state, const Rectf& rect, const GUIStyleState& styleState) const;
    void DrawContent(GUIFrameState& state, const Rectf& rect, const GUIContent& content,
                     const GUIStyleState& styleState) const;

    // ---- measuring
    Vector2f CalcSize(const GUIContent& content) const;
    float CalcHeight(const GUIContent& content, float width) const;
    void CalcMinMaxWidth(const GUIContent& content, float* minWidth, float* maxWidth) const;
    float GetLineHeight() const;
    Vector2f GetCursorPixelPosition(const Rectf& rect, const GUIContent& content, int index) const;
    int GetCursorStringIndex(const Rectf& rect, const GUIContent& content, const Vector2f& point) const;
    // -1 (with an error) without m_Font or when a character has no width.
    int GetNumCharactersThatFitWithinWidth(const UTF16String& text, float width) const;
    // The rectangle inside the padding.
    Rectf GetContentRect(const Rectf& rect) const;
    // The cached layout of the content's text for the rectangle; null for image-only content
    // (or a wrapped image-only layout) and without any font.
    TextMeshGenerator2* GetGenerator(const Rectf& rect, const GUIContent& content) const;

    // ---- fonts
    // m_Font, else the default GUI font, else the built-in one (null when missing).
    Font* GetCurrentFont() const;
    // The skin's font for styles without their own (null: the built-in font).
    static void SetDefaultFont(Font* font);
    static Font* GetDefaultFont();
    // "Arial.ttf" of the built-in resources, looked up once while it lives.
    static Font* GetBuiltinFont();

private:
    void DrawText(GUIFrameState& state, const Rectf& rect, TextMeshGenerator2& generator, const ColorRGBAf& color) const;
    void DrawCursorOrSelection(GUIFrameState& state, const Rectf& rect, const GUIContent& content, int first, int last,
                               const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const;
    void DrawCompositionUnderline(GUIFrameState& state, const Rectf& rect, const GUIContent& content, int first,
                                  int last, const ColorRGBAf& color) const;
    Texture* GetBackground(const GUIStyleState& styleState) const;
};

// The stored names of the eight states, in order.
extern const char* const kGUIStyleStateNames[GUIStyle::kStateCount];
