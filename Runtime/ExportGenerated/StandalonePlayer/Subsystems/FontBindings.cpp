// The bodies of VornaEngine.TextMesh and Font. Text mesh setters rebuild the mesh only when the
// value changes; fonts hand out their glyph records as managed CharacterInfo records (without the
// use stamp) and rasterise requested glyphs into a dynamic font's texture.
#include "GraphicsBindings.gen.h"

#include <vector>
#include "Runtime/IMGUI/UTF16String.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Shaders/Material.h"

// Passes text mesh and font properties between scripts and the native objects, converting where
// the two sides store data differently. Strings go in as UTF-8, objects are assigned by instance
// ID, and arrays are copied element by element in both directions, so a script that edits a
// returned array has to assign it back. Glyphs of a dynamic font need an order of calls:
// Font_RequestCharactersInTexture first puts them into the texture for a size and style, and
// Font_GetCharacterInfo then finds them under that same size and style.
EngineString TextMesh_get_text(TextMesh& self) { return self.GetText(); }
void TextMesh_set_text(TextMesh& self, ICallString value) { self.SetText(value.AsUTF8().c_str()); }
Font* TextMesh_get_font(TextMesh& self) { return self.GetFont(); }
void TextMesh_set_font(TextMesh& self, int32_t value) { self.SetFontInstanceID(value); }
int32_t TextMesh_get_fontSize(TextMesh& self) { return self.GetFontSize(); }
void TextMesh_set_fontSize(TextMesh& self, int32_t value) { self.SetFontSize(value); }
int32_t TextMesh_get_fontStyle(TextMesh& self) { return self.GetFontStyle(); }
void TextMesh_set_fontStyle(TextMesh& self, int32_t value) { self.SetFontStyle(value); }
float TextMesh_get_offsetZ(TextMesh& self) { return self.GetOffsetZ(); }
void TextMesh_set_offsetZ(TextMesh& self, float value) { self.SetOffsetZ(value); }
int32_t TextMesh_get_alignment(TextMesh& self) { return self.GetAlignment(); }
void TextMesh_set_alignment(TextMesh& self, int32_t value) { self.SetAlignment(value); }
int32_t TextMesh_get_anchor(TextMesh& self) { return self.GetAnchor(); }
void TextMesh_set_anchor(TextMesh& self, int32_t value) { self.SetAnchor(value); }
float TextMesh_get_characterSize(TextMesh& self) { return self.GetCharacterSize(); }
void TextMesh_set_characterSize(TextMesh& self, float value) { self.SetCharacterSize(value); }
float TextMesh_get_lineSpacing(TextMesh& self) { return self.GetLineSpacing(); }
void TextMesh_set_lineSpacing(TextMesh& self, float value) { self.SetLineSpacing(value); }
float TextMesh_get_tabSize(TextMesh& self) { return self.GetTabSize(); }
void TextMesh_set_tabSize(TextMesh& self, float value) { self.SetTabSize(value); }
mono_byte TextMesh_get_richText(TextMesh& self) { return self.GetRichText(); }
void TextMesh_set_richText(TextMesh& self, mono_byte value) { self.SetRichText(value != 0); }

Material* Font_get_material(Font& self) { return self.GetMaterialPtr(); }

void Font_set_material(Font& self, int32_t value)
{
    // SetMaterial takes a PPtr, so the ID is wrapped here without fetching the material itself.
    PPtr<Material> material;
    material.SetInstanceID(value);
    self.SetMaterial(material);
}

mono_byte Font_HasCharacter(Font& self, mono_unichar2 c) { return self.HasCharacter(c); }

MonoArray* Font_get_fontNames(Font& self)
{
    const Font::FontNames& names = self.GetFontNames();
    return StringVectorToScriptingArray(names.data(), names.size());
}

// A null array gives no names, a null element an empty name.
void Font_set_fontNames(Font& self, MonoArray* value)
{
    const size_t count = GetScriptingArraySize(value);
    // Stays null for an empty or null array; the loop below then runs zero times and never reads
    // it.
    MonoString* const* elements = count != 0 ? GetScriptingArrayData<MonoString*>(value) : nullptr;
    Font::FontNames names(count);
    for (size_t i = 0; i < count; ++i)
        names[i] = ScriptingStringToCpp(elements[i]);
    // Replaces the whole list, so an empty array removes all names.
    self.SetFontNames(names);
}

MonoArray* Font_get_characterInfo(Font& self)
{
    const Font::CharacterInfos& rects = self.GetCharacterRects();
    // The native record size is passed along with the managed class because the loop below writes
    // ScriptingCharacterInfo records straight into the array's memory; the two layouts must agree.
    MonoArray* array = NewScriptingArrayForFill(GetCommonScriptingClasses().characterInfo, rects.size(),
                                                sizeof(ScriptingCharacterInfo));
    // No array means nothing to fill, and the script receives null.
    if (array == nullptr)
        return nullptr;
    ScriptingCharacterInfo* out = GetScriptingArrayData<ScriptingCharacterInfo>(array);
    for (size_t i = 0; i < rects.size(); ++i)
        out[i] = ToScriptingCharacterInfo(rects[i]);
    return array;
}

void Font_set_characterInfo(Font& self, MonoArray* value)
{
    // A null array counts as size 0 and, like an empty one, replaces the font's records with none.
    const size_t count = GetScriptingArraySize(value);
    const ScriptingCharacterInfo* in = count != 0 ? GetScriptingArrayData<ScriptingCharacterInfo>(value) : nullptr;
    Font::CharacterInfos rects(count);
    for (size_t i = 0; i < count; ++i)
        rects[i] = FromScriptingCharacterInfo(in[i]);
    self.SetCharacterRects(rects);
}

void Font_RequestCharactersInTexture(Font& self, ICallString characters, int32_t size, int32_t style)
{
    // The text becomes UTF-16 because the font works on 16-bit units; a character above U+FFFF
    // counts as two of them.
    const UTF16String text(characters.AsUTF8().c_str());
    if (text.length != 0)
        self.CacheFontForText(text.text, text.length, size, style);
}

mono_byte Font_GetCharacterInfo(Font& self, mono_unichar2 ch, ScriptingCharacterInfo& info, int32_t size, int32_t style)
{
    // A character that is in the font but not yet rasterised at this size and style also gives 0,
    // and the caller's record is then left as it was.
    if (!self.HasCharacterInTexture(ch, size, style))
        return 0;
    // Size, index and style repeat the request, so the record can be matched to it later.
    info.size = size;
    info.index = ch;
    info.style = style;
    // The native call reports flipping through a bool, while the managed record stores a number;
    // the local bridges the two. Vertices and texture coordinates go directly into the caller's
    // record.
    bool flipped = false;
    self.GetCharacterRenderInfo(ch, size, style, info.vert, info.uv, flipped);
    info.flipped = flipped ? 1 : 0;
    // The width is not part of the render info and takes a call of its own, with the same size and
    // style.
    info.width = self.GetCharacterWidth(ch, size, style);
    return 1;
}
