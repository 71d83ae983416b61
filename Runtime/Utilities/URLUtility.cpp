/*
 * Masks user information after locating the authority part, so an '@' in the path or query is left
 * alone.
 */
#include "Runtime/Utilities/URLUtility.h"

EngineString MaskURLCredentials(const char* url)
{
    if (url == nullptr)
        return EngineString();
    EngineString text(url);
    const size_t scheme = text.find("://");
    const size_t authorityStart = scheme == EngineString::npos ? 0 : scheme + 3;
    size_t authorityEnd = text.find_first_of("/?#", authorityStart);
    if (authorityEnd == EngineString::npos)
        authorityEnd = text.size();
    // The last '@' in the authority decides, so "u:p@q@host" becomes "***@host".
    const size_t at = text.rfind('@', authorityEnd == 0 ? 0 : authorityEnd - 1);
    if (at == EngineString::npos || at < authorityStart || at >= authorityEnd)
        return text;
    text.replace(authorityStart, at - authorityStart, "***");
    return text;
}
