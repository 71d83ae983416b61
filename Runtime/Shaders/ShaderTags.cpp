/*
 * Interns strings as integer ids, with a map leading from text to id and a vector leading from id
 * back to text. Both live in one heap table that TagNameToID creates on first use; the other
 * look-ups answer without it.
 */
#include "Runtime/Shaders/ShaderTags.h"
#include <map>
#include <string>
#include <vector>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/STLAllocator.h"

namespace
{
typedef std::basic_string<char, std::char_traits<char>, stl_allocator<char, kMemShaderId> > TagString;

struct CaseInsensitiveLess
{
    static char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
    // Neither of "Queue" and "QUEUE" is less than the other, so the map treats them as one key;
    // "Tag" sorts before "Tags" by length.
    bool operator()(const TagString& a, const TagString& b) const
    {
        const size_t n = a.size() < b.size() ? a.size() : b.size();
        for (size_t i = 0; i < n; ++i)
        {
            const char ca = Upper(a[i]), cb = Upper(b[i]);
            if (ca != cb)
                return ca < cb;
        }
        return a.size() < b.size();
    }
};

struct TagTable
{
    std::map<TagString, int, CaseInsensitiveLess, stl_allocator<std::pair<const TagString, int>, kMemShaderId> > ids;
    // Points at the map's own keys, which std::map does not move on later inserts.
    std::vector<const TagString*, stl_allocator<const TagString*, kMemShaderId> > texts;
};

TagTable* s_Tags = nullptr;
}

namespace Prismel
{
int TagNameToID(const char* text)
{
    if (s_Tags == nullptr)
        s_Tags = VORNA_NEW(TagTable, kMemShader)();
    const TagString key(text != nullptr ? text : "");
    auto it = s_Tags->ids.find(key);
    if (it != s_Tags->ids.end())
        return it->second;
    // The id is the text's coming position in texts, so the insert and the push_back must stay
    // paired.
    const int id = int(s_Tags->texts.size());
    it = s_Tags->ids.insert(std::make_pair(key, id)).first;
    s_Tags->texts.push_back(&it->first);
    return id;
}

int FindTagID(const char* text)
{
    if (s_Tags == nullptr)
        return -1;
    auto it = s_Tags->ids.find(TagString(text != nullptr ? text : ""));
    return it != s_Tags->ids.end() ? it->second : -1;
}

const char* TagIDToText(int id)
{
    if (s_Tags == nullptr || id < 0 || id >= int(s_Tags->texts.size()))
        return "<unknown tag>";
    return s_Tags->texts[id]->c_str();
}

bool TagTextEquals(const char* a, const char* b)
{
    // Both texts must be non-null; the first difference ends the loop, so neither is read past its
    // terminator.
    for (;; ++a, ++b)
    {
        const char ca = CaseInsensitiveLess::Upper(*a), cb = CaseInsensitiveLess::Upper(*b);
        if (ca != cb)
            return false;
        if (ca == '\0')
            return true;
    }
}

void CleanupTagNames()
{
    VORNA_DELETE(s_Tags, kMemShader);
    s_Tags = nullptr;
}
}
