#pragma once
// FontFaceCache: the open FreeType faces of one Font by (family name, style), and the face
// choice for a character through the font's names, its fallback fonts, the system fonts and the
// fixed fallback families. An entry whose open failed holds null and is never retried. Faces of
// a FreeType library that was shut down in the meantime were freed with it and are not closed again.
// Main thread only.
#include <map>
#include <utility>
#include <vector>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/EngineString.h"

struct FT_FaceRec_;
typedef FT_FaceRec_* FT_Face;
class Font;

typedef std::pair<EngineString, int> FontFaceKey;

class FontFaceCache
{
public:
    FontFaceCache() {}
    ~FontFaceCache();
    FontFaceCache(const FontFaceCache&) = delete;
    FontFaceCache& operator=(const FontFaceCache&) = delete;

    // Takes ownership of face (null allowed) under key; an entry already there is kept.
    void Insert(const FontFaceKey& key, FT_Face face);
    // Whether the cache has an entry for the key; *face receives it.
    bool Find(const FontFaceKey& key, FT_Face* face) const;
    // This cache, then the fallback fonts' caches, then the system font file (remembered).
    FT_Face GetFace(const FontFaceKey& key, const std::vector<PPtr<Font> >& fallbacks);
    // GetFace when it has the character, else the same with style 0.
    FT_Face GetFaceForCharacter(const FontFaceKey& key, const std::vector<PPtr<Font> >& fallbacks, int ch);
    // The names in order (each also with " Bold" and " Italic" turned into style bits), then the
    // fallback families.
    FT_Face GetFaceForStyle(const std::vector<EngineString>& names, const std::vector<PPtr<Font> >& fallbacks,
                            int style, int ch);
    void Clear();
    size_t Size() const { return m_Faces.size(); }

private:
    struct Entry
    {
        FT_Face face;
        int generation;  // of the FreeType library the face belongs to
    };
    std::map<FontFaceKey, Entry> m_Faces;
};
