#pragma once
// GUITexture (class 131): a texture drawn as a screen rectangle whose place and size come from its
// Transform (position and scale as fractions of the camera's pixel size) plus a pixel inset,
// optionally nine-sliced by pixel borders, with the built-in GUI texture shader. The element owns
// the property sheet it draws with, rebuilt when texture, colour, data size or mip limit change.
// Main thread only.
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Math/ColorRGBAf.h"

class Texture;
namespace Prismel { class PropertyValueSheet; }

class GUITexture : public GUIElement
{
    REGISTER_DERIVED_CLASS(GUITexture, GUIElement)
public:
    GUITexture(MemLabelId label, ObjectCreationMode mode);
    ~GUITexture() override;

    // Version 1: "m_Texture", "m_Color", "m_PixelInset", "m_LeftBorder", "m_RightBorder",
    // "m_TopBorder", "m_BottomBorder".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    void RenderGUIElement(const Rectf& cameraRect) override;
    Rectf GetScreenRect(const Rectf& cameraRect) override { return CalculateDrawRect(cameraRect); }
    // The Transform's rectangle in the camera's pixel size plus the inset (y up).
    Rectf CalculateDrawRect(const Rectf& cameraRect) const;
    // Draws into a rectangle of the current (y-up pixel) matrices.
    void DrawInRect(const Rectf& screen);

    Texture* GetTexture() const { return m_Texture; }
    void SetTexture(Texture* texture);
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color);
    const Rectf& GetPixelInset() const { return m_PixelInset; }
    void SetPixelInset(const Rectf& inset) { m_PixelInset = inset; }
    void SetBorders(int left, int right, int top, int bottom);
    int GetLeftBorder() const { return m_LeftBorder; }
    int GetRightBorder() const { return m_RightBorder; }
    int GetTopBorder() const { return m_TopBorder; }
    int GetBottomBorder() const { return m_BottomBorder; }

    // The sheet drawing uses (null until built).
    const Prismel::PropertyValueSheet* GetPropertySheet() const { return m_Sheet; }
    void BuildPropertySheet();

    // Forgets the shared GUI texture material (shut-down).
    static void CleanupClass();

private:
    void ReleaseSheet();

    int m_LeftBorder;
    int m_RightBorder;
    int m_TopBorder;
    int m_BottomBorder;
    PPtr<Texture> m_Texture;
    ColorRGBAf m_Color;
    Rectf m_PixelInset;

    Prismel::PropertyValueSheet* m_Sheet;
    int m_CachedWidth;
    int m_CachedHeight;
    int m_CachedMipLimit;
};

void RegisterGUITextureClass();
