/*
 * Finds and owns the FreeType faces a font draws with. A search by names and style narrows to one
 * key and character, then to a cached, borrowed or newly opened face. Entries carry the library
 * generation they were opened under, which decides whether their face may still be used or closed.
 */
#include "Runtime/Filters/Misc/FontFaceCache.h"
#include <ft2build.h>
#include FT_FREETYPE_H
#include "Runtime/Filters/Misc/DynamicFontSystem.h"
#include "Runtime/Filters/Misc/Font.h"

FontFaceCache::~FontFaceCache() { Clear(); }

void FontFaceCache::Clear()
{
    const int generation = GetDynamicFontLibraryGeneration();
    for (auto& entry : m_Faces)
        if (entry.second.face != nullptr && entry.second.generation == generation)
            FT_Done_Face(entry.second.face);
    m_Faces.clear();
}

void FontFaceCache::Insert(const FontFaceKey& key, FT_Face face)
{
    // The cache owns the face from the call on, so a duplicate key means closing the newcomer at
    // once.
    if (!m_Faces.insert(std::make_pair(key, Entry{face, GetDynamicFontLibraryGeneration()})).second && face != nullptr)
        FT_Done_Face(face);
}

bool FontFaceCache::Find(const FontFaceKey& key, FT_Face* face) const
{
    auto found = m_Faces.find(key);
    if (found == m_Faces.end())
        return false;
    // A face of an earlier library is gone: the entry answers null.
    *face = found->second.generation == GetDynamicFontLibraryGeneration() ? found->second.face : nullptr;
    return true;
}

FT_Face FontFaceCache::GetFace(const FontFaceKey& key, const std::vector<PPtr<Font> >& fallbacks)
{
    FT_Face face = nullptr;
    // A hit may hold null, which ends the search: neither the fallback fonts nor the system are
    // asked again.
    if (Find(key, &face))
        return face;
    for (const PPtr<Font>& fallback : fallbacks)
    {
        Font* font = fallback;
        // Only looks into the other cache, so fonts that name each other cannot recurse. The face
        // stays owned by that font.
        if (font != nullptr && &font->GetFaceCache() != this && font->GetFaceCache().Find(key, &face))
            return face;
    }
    const OSFontLocation location = OSFontMap::Lookup(key);
    // Nothing is remembered here, so an unknown family is looked up again next time, unlike a file
    // that fails to open.
    if (location.first.empty())
        return nullptr;
    FT_Library library = GetDynamicFontLibrary();
    if (library == nullptr || FT_New_Face(library, location.first.c_str(), location.second, &face) != 0)
        face = nullptr;
    Insert(key, face);
    return face;
}

FT_Face FontFaceCache::GetFaceForCharacter(const FontFaceKey& key, const std::vector<PPtr<Font> >& fallbacks, int ch)
{
    FT_Face face = GetFace(key, fallbacks);
    // FreeType returns glyph index 0 for a character the face does not have.
    if (face != nullptr && FT_Get_Char_Index(face, FT_ULong(ch)) != 0)
        return face;
    if (key.second != 0)
    {
        face = GetFace(FontFaceKey(key.first, 0), fallbacks);
        if (face != nullptr && FT_Get_Char_Index(face, FT_ULong(ch)) != 0)
            return face;
    }
    return nullptr;
}

FT_Face FontFaceCache::GetFaceForStyle(const std::vector<EngineString>& names,
                                       const std::vector<PPtr<Font> >& fallbacks, int style, int ch)
{
    for (const EngineString& name : names)
    {
        if (FT_Face face = GetFaceForCharacter(FontFaceKey(name, style), fallbacks, ch))
            return face;
        EngineString changed = name;
        // "Arial Bold Italic" with style 0 becomes "Arial" with style 3, which finds faces listed
        // by family and style.
        int changedStyle = style;
        size_t at = changed.find(" Bold");
        if (at != EngineString::npos)
        {
            changed.erase(at, 5);
            changedStyle |= 1;
        }
        at = changed.find(" Italic");
        if (at != EngineString::npos)
        {
            changed.erase(at, 7);
            changedStyle |= 2;
        }
        if (FT_Face face = GetFaceForCharacter(FontFaceKey(changed, changedStyle), fallbacks, ch))
            return face;
    }
    for (const EngineString& family : GetFallbackFontNames())
        if (FT_Face face = GetFaceForCharacter(FontFaceKey(family, style), fallbacks, ch))
            return face;
    return nullptr;
}
