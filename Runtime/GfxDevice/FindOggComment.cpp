/*
 * Scans a comment list for the value of a numbered occurrence of a tag.
 */
#include "Runtime/GfxDevice/FindOggComment.h"
#include <cstring>

const char* FindOggComment(const char* const* comments, int commentCount, const char* tag, int occurrence)
{
    if (comments == nullptr || tag == nullptr)
        return nullptr;
    const size_t tagLength = std::strlen(tag);
    int found = 0;
    for (int i = 0; i < commentCount; ++i)
    {
        const char* comment = comments[i];
        // The "=" test keeps the tag "DURATION" from matching "DURATIONS=5"; the prefix match
        // before it guarantees that this character exists.
        if (comment == nullptr || std::strncmp(comment, tag, tagLength) != 0 || comment[tagLength] != '=')
            continue;
        if (found == occurrence)
            return comment + tagLength + 1;
        ++found;
    }
    return nullptr;
}
