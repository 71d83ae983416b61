#include "Runtime/Export/CurlLibrary.h"
#include "Runtime/Utilities/LibraryOnFirstUse.h"

namespace
{
bool Load(CurlLibrary& library)
{
    if (!OpenLibraryOnFirstUse("libcurl.so.4", "Web requests are unavailable",
                               { Slot("curl_global_init", library.globalInit), Slot("curl_easy_init", library.easyInit),
                                 Slot("curl_easy_setopt", library.easySetopt), Slot("curl_easy_perform", library.easyPerform),
                                 Slot("curl_easy_cleanup", library.easyCleanup),
                                 Slot("curl_easy_strerror", library.easyStrerror),
                                 Slot("curl_slist_append", library.slistAppend),
                                 Slot("curl_slist_free_all", library.slistFreeAll) }))
        return false;
    library.globalInit(CURL_GLOBAL_DEFAULT);
    return true;
}
}

const CurlLibrary* CurlLibrary::Get()
{
    return LoadLibraryTableOnce<CurlLibrary>(Load);
}
