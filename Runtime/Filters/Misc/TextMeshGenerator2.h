#pragma once
// TextMeshGenerator2: one cached layout of a text in a font: a mesh of one quad per character
// (plus one for the implicit final newline), the cursor position before each character and the
// text's bounds. Generators are cached process-wide by every input, collected after 5 unused
// frames and flushed when a glyph texture is rebuilt. Callers keep no generator pointer across
// frames. Main thread only.
#include <vector>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Filters/Misc/TextFormat.h"
#include "Runtime/IMGUI/UTF16String.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/BaseTypes.h"

class Font;
class Mesh;
struct ShaderChannelBindings;

class TextMeshGenerator2
{
public:
    enum { kMaxCharacters = 16382, kMaxMaterials = 8 };

    // The cached generator of these inputs, made and laid out on a miss. Alignment 3 derives
    // the line alignment from the anchor; anchor 9 matches any anchor and alignment. Null font:
    // the built-in "Arial.ttf" (null when that is missing too).
    static TextMeshGenerator2* Get(const UTF16String& text, Font* font, int anchor, int alignment, float wrapWidth,
                                   float tabSize, float lineSpacing, bool richText, bool pixelCorrect, int fontSize,
                                   int fontStyle);
    // Deletes every generator unused for more than 5 frames (once per frame).
    static void GarbageCollect();
    // Deletes every generator.
    static void Flush();
    static size_t GetCacheSize();

    // Where the text block's origin goes inside r.
    Vector2f GetTextOffset(const Rectf& r) const;
    Vector2f GetCursorPosition(const Rectf& r, int index) const;
    int GetCursorIndexAtPosition(const Rectf& r, const Vector2f& point) const;
    // Draws sub-mesh 0 and stamps the last used frame.
    void Render(const ShaderChannelBindings& channels);

    const Rectf& GetRect() const { return m_Rect; }
    Mesh* GetMesh() const { return m_Mesh; }
    const std::vector<Vector2f>& GetCursors() const { return m_Cursors; }
    const std::vector<Vector3f>& GetVertices() const { return m_Vertices; }
    const std::vector<PackedColor32>& GetColors() const { return m_Colors; }
    const std::vector<Vector2f>& GetUVs() const { return m_UVs; }
    // The triangles of one material (16-bit indices widened).
    const std::vector<UInt32>& GetTriangles(int material) const { return m_Triangles[material]; }
    int GetSubMeshCount() const { return m_SubMeshCount; }
    int GetLastUsedFrame() const { return m_LastUsedFrame; }

    ~TextMeshGenerator2();

private:
    TextMeshGenerator2(const UTF16String& text, Font* font, int anchor, int alignment, float wrapWidth, float tabSize,
                       float lineSpacing, bool richText, bool pixelCorrect, int fontSize, int fontStyle);
    bool Matches(const UTF16String& text, Font* font, int anchor, int alignment, float wrapWidth, float tabSize,
                 float lineSpacing, bool richText, bool pixelCorrect, int fontSize, int fontStyle) const;
    void Generate();
    void BuildMesh(const Rectf& bounds);
    float Snap(float v) const;

    float m_WrapWidth;
    int m_Anchor;
    int m_Alignment;
    float m_LineSpacing;
    float m_TabSize;
    bool m_RichText;
    PPtr<Font> m_Font;
    int m_FontSize;
    int m_FontStyle;
    bool m_PixelCorrect;
    Rectf m_Rect;
    UTF16String m_Text;
    Mesh* m_Mesh;
    std::vector<Vector2f> m_Cursors;
    int m_LastUsedFrame;

    std::vector<Vector3f> m_Vertices;
    std::vector<PackedColor32> m_Colors;
    std::vector<Vector2f> m_UVs;
    std::vector<UInt32> m_Triangles[kMaxMaterials];
    int m_SubMeshCount;

    friend class TextLayout;
};

// The player-loop and engine hooks: once per frame the font frame counter advances and unused
// generators are collected; level loads and engine start and shutdown flush the cache.
void InstallTextRenderingServices();
