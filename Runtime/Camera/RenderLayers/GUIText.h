#pragma once
// GUIText (class 132): a block of text placed by its Transform's position read as viewport
// coordinates and drawn by every camera's GUI layer, pixel-correct (font pixels are screen pixels,
// snapped to whole pixels, moved by the pixel offset) or scaled with the Transform's world scale
// and the font's pixel scale. Without a font it uses the built-in "Arial.ttf"; without a material
// the font's default material. Main thread only.
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Utilities/BaseTypes.h"
#include "Runtime/Utilities/EngineString.h"

class Font;
class Material;

class GUIText : public GUIElement
{
    REGISTER_DERIVED_CLASS(GUIText, GUIElement)
public:
    GUIText(MemLabelId label, ObjectCreationMode mode);

    // Version 3: "m_Text", aligned, "m_Anchor", "m_Alignment", "m_PixelOffset", "m_LineSpacing",
    // "m_TabSize", "m_Font", "m_Material", "m_FontSize", "m_FontStyle", "m_PixelCorrect", "m_RichText".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Reset() override;

    void RenderGUIElement(const Rectf& cameraRect) override;
    // Ignores the camera rectangle: placed in the render manager's window rectangle.
    Rectf GetScreenRect(const Rectf& cameraRect) override;

    // m_Font when it resolves, else the built-in "Arial.ttf" (null when that is missing too).
    Font* GetFont() const;
    // What drawing uses; either may be null. The first call that fetches the built-in font logs
    // "Couldn't load default font!" or "Couldn't load default font material!" when it fails.
    std::pair<Font*, Material*> GetFontAndMaterial() const;
    Material* GetMaterial() const { return GetFontAndMaterial().second; }
    // The material set on this element (m_Material), null when none is set or it is gone.
    Material* GetOwnMaterial() const { return m_Material; }
    void SetFont(int fontInstanceID) { m_Font.SetInstanceID(fontInstanceID); }
    void SetMaterial(Material* material);

    const EngineString& GetText() const { return m_Text; }
    void SetText(const char* text) { m_Text = text; }
    int GetAnchor() const { return m_Anchor; }
    void SetAnchor(int anchor) { m_Anchor = SInt16(anchor); }
    int GetAlignment() const { return m_Alignment; }
    void SetAlignment(int alignment) { m_Alignment = SInt16(alignment); }
    const Vector2f& GetPixelOffset() const { return m_PixelOffset; }
    void SetPixelOffset(const Vector2f& offset) { m_PixelOffset = offset; }
    bool GetPixelCorrect() const { return m_PixelCorrect; }
    void SetPixelCorrect(bool pixelCorrect) { m_PixelCorrect = pixelCorrect; }
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    float GetTabSize() const { return m_TabSize; }
    void SetTabSize(float size) { m_TabSize = size; }
    int GetFontSize() const { return m_FontSize; }
    void SetFontSize(int size) { m_FontSize = size; }
    int GetFontStyle() const { return m_FontStyle; }
    void SetFontStyle(int style) { m_FontStyle = style; }
    bool GetRichText() const { return m_RichText; }
    void SetRichText(bool richText) { m_RichText = richText; }

    // Forgets the built-in font (tests that unload the built-in resources).
    static void ResetDefaultFont();

private:
    EngineString m_Text;
    SInt16 m_Alignment;
    SInt16 m_Anchor;
    float m_LineSpacing;
    float m_TabSize;
    bool m_PixelCorrect;
    bool m_RichText;
    Vector2f m_PixelOffset;
    int m_FontSize;
    int m_FontStyle;
    PPtr<Font> m_Font;
    PPtr<Material> m_Material;
};

void RegisterGUITextClass();
