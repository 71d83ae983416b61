#pragma once
// TextMesh (class 102): shows a text as geometry in the scene. It fills a private mesh (hidden,
// never saved) with the text layout's quads scaled into world units, mirrored in y so the text
// reads upright, offset by its anchor and alignment, and hands the mesh to the MeshRenderer of its
// game object, which draws it with its own materials. The mesh is rebuilt on load, on every
// setter call that changes a value and after a glyph texture rebuild. Main thread only.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/BaseTypes.h"
#include "Runtime/Utilities/EngineString.h"

class Font;
class Mesh;

class TextMesh : public Vorna::Component
{
    REGISTER_DERIVED_CLASS(TextMesh, Vorna::Component)
public:
    TextMesh(MemLabelId label, ObjectCreationMode mode);
    ~TextMesh() override;

    // Version 3: "m_Text", aligned, "m_OffsetZ", "m_CharacterSize", "m_LineSpacing", "m_Anchor",
    // "m_Alignment", "m_TabSize", "m_FontSize", "m_FontStyle", "m_RichText", aligned, "m_Font".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // The owned mesh, made on first use.
    Mesh* GetMesh();
    // m_Font when it resolves, else the built-in "Arial.ttf" (null when missing).
    Font* GetFont() const;
    // Gives the owned mesh to the game object's MeshRenderer when the game object is active.
    void SetupMeshRenderer();
    // Rebuilds the owned mesh from the current settings.
    void ApplyToMesh();

    // Each setter rebuilds only when the value changes.
    const EngineString& GetText() const { return m_Text; }
    void SetText(const char* text);
    void SetFont(Font* font);
    // The same by instance ID, which is stored without being resolved (0: none).
    void SetFontInstanceID(int fontInstanceID);
    void SetFontSize(int size);
    void SetFontStyle(int style);
    void SetAlignment(int alignment);
    void SetAnchor(int anchor);
    void SetOffsetZ(float offset);
    void SetCharacterSize(float size);
    void SetLineSpacing(float spacing);
    void SetTabSize(float size);
    void SetRichText(bool richText);
    float GetCharacterSize() const { return m_CharacterSize; }
    int GetFontSize() const { return m_FontSize; }
    int GetFontStyle() const { return m_FontStyle; }
    int GetAlignment() const { return m_Alignment; }
    int GetAnchor() const { return m_Anchor; }
    float GetOffsetZ() const { return m_OffsetZ; }
    float GetLineSpacing() const { return m_LineSpacing; }
    float GetTabSize() const { return m_TabSize; }
    bool GetRichText() const { return m_RichText; }

    // The kDidAddComponent handler.
    static void InitializeClass();

private:
    EngineString m_Text;
    PPtr<Font> m_Font;
    float m_OffsetZ;
    SInt16 m_Alignment;
    SInt16 m_Anchor;
    float m_CharacterSize;
    float m_LineSpacing;
    float m_TabSize;
    int m_FontSize;
    int m_FontStyle;
    bool m_RichText;
    // The owned mesh by instance ID: a mesh destroyed elsewhere is made again on next use.
    int m_MeshID;
};

// Every live TextMesh applies its text again (a glyph texture was rebuilt).
void RebuildAllTextMeshesNow();
// TextMesh in place of its placeholder, and the glyph atlas's rebuild hook.
void RegisterTextMeshClass();
