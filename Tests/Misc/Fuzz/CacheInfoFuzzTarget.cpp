// Fuzz target: the download cache's "__info" texts, as a download folder's list of files and as a
// cache's expiration. A folder list that is accepted holds at least one name, each a plain file
// name of the folder, and reads back the same when written again in the folder format. Built for
// libFuzzer with VORNA_CACHE_INFO_FUZZER; otherwise driven by the tests.
#include <cstdint>
#include <cstdlib>
#include "PlatformDependent/CommonWebPlugin/WebStreamCache.h"
#include "Runtime/Misc/Cache.h"
#include "Runtime/Utilities/Format.h"

// 0, or 1 when an accepted text breaks those rules.
int FuzzCacheInfo(const uint8_t* data, size_t size)
{
    const EngineString text(reinterpret_cast<const char*>(data), size);
    time_t time = 0;
    CachedFileNames names;
    if (ParseCachedFolderInfo(text, time, names))
    {
        if (names.empty())
            return 1;
        EngineString again = Format("-1\n%lld\n%d\n", (long long)time, int(names.size()));
        for (const EngineString& name : names)
        {
            if (!IsValidCachedFileName(name))
                return 1;
            again += name + "\n";
        }
        time_t timeAgain = 0;
        CachedFileNames namesAgain;
        if (!ParseCachedFolderInfo(again, timeAgain, namesAgain) || namesAgain != names || timeAgain != time)
            return 1;
    }
    else if (!names.empty())
        return 1;
    int64_t expiration = 0;
    ParseCacheInfoExpiration(text, expiration);
    return 0;
}

#ifdef VORNA_CACHE_INFO_FUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (FuzzCacheInfo(data, size) != 0)
        abort();
    return 0;
}
#endif
