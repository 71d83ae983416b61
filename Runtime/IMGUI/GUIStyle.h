#pragma once
// The native GUI style record and its parts: eight interaction states (background texture,
// text colour), four rectangle offsets, the font and the text and layout settings. Its
// serialized form keeps the order below, which differs from the member order (font size
// and style come before the alignment). Drawing and layout arrive with the GUI subsystem;
// this file holds the records, their defaults and their transfers.
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/ColorRGBAf.h"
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

class GUIStyle
{
public:
    enum { kStateCount = 8 };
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
};

// The stored names of the eight states, in order.
extern const char* const kGUIStyleStateNames[GUIStyle::kStateCount];
