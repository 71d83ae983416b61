#pragma once
// Flare (class 121): the look of a lens flare, a texture atlas divided into images by its layout
// and the elements, each an image placed on the line from the source's screen position through
// the view axis. Draw turns every element into one camera-space quad of a dynamic-buffer chunk.
// Main thread only.
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

class Texture;
struct ShaderChannelBindings;

struct FlareElement
{
    unsigned int m_ImageIndex = 0;
    float m_Position = 0.0f;  // 0 at the source, 1 on the view axis, past 1 beyond it
    float m_Size = 0.5f;
    ColorRGBAf m_Color = ColorRGBAf(1, 1, 1, 0);
    bool m_UseLightColor = true;
    bool m_Rotate = false;
    bool m_Zoom = true;
    bool m_Fade = true;

    static const char* GetTypeString() { return "FlareElement"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ImageIndex, "m_ImageIndex", 0x800);
        transfer.Transfer(m_Position, "m_Position", 0x800);
        transfer.Transfer(m_Size, "m_Size", 0x800);
        transfer.Transfer(m_Color, "m_Color", 0x800);
        transfer.Transfer(m_UseLightColor, "m_UseLightColor");
        transfer.Transfer(m_Rotate, "m_Rotate");
        transfer.Transfer(m_Zoom, "m_Zoom");
        transfer.Transfer(m_Fade, "m_Fade");
    }
};

// The atlas rectangle of image i with inset p in layout L: corners lo and hi, v from the top.
void GetFlareElementRect(unsigned int image, const Vector2f& inset, int layout, Vector2f& lo, Vector2f& hi);

class Flare : public NamedObject
{
    REGISTER_DERIVED_CLASS(Flare, NamedObject)
public:
    typedef std::vector<FlareElement, stl_allocator<FlareElement, kMemRendererId> > Elements;

    Flare(MemLabelId label, ObjectCreationMode mode);
    ~Flare() override;

    // "m_FlareTexture", "m_TextureLayout", "m_Elements" (0x800 each), "m_UseFog"; no alignment.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // No texture, layout 0, one default element, fog on.
    void Reset() override;
    // The inset is worked out again at the next draw.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // The elements of the flare as one chunk of quads around camera-space point p with the given
    // brightness and source colour; nothing when the chunk is refused.
    void Draw(const Vector3f& p, float brightness, const ColorRGBAf& sourceColor, const ShaderChannelBindings* channels);

    Texture* GetTexture() const;
    void SetTexture(Texture* texture);
    int GetTextureLayout() const { return m_TextureLayout; }
    void SetTextureLayout(int layout) { m_TextureLayout = layout; }
    Elements& GetElements() { return m_Elements; }
    bool GetUseFog() const { return m_UseFog; }
    void SetUseFog(bool fog) { m_UseFog = fog; }
    const Vector2f& GetInset() const { return m_Inset; }

private:
    PPtr<Texture> m_FlareTexture;
    int m_TextureLayout;
    Elements m_Elements;
    bool m_UseFog;
    // Half a texel of the atlas; x = -1 until the first draw works it out.
    Vector2f m_Inset;
};
