#include "Runtime/Graphics/TheoraLibrary.h"
#include <mutex>
#include "Runtime/Utilities/LibraryOnFirstUse.h"

const TheoraLibrary* TheoraLibrary::Get()
{
    static TheoraLibrary s_Library;
    static bool s_Loaded = false;
    static std::once_flag s_Once;
    std::call_once(s_Once, [] {
        TheoraLibrary& l = s_Library;
        s_Loaded = OpenLibraryOnFirstUse(
            "libtheoradec.so.1", "Movies are unavailable",
            { Slot("th_info_init", l.infoInit), Slot("th_info_clear", l.infoClear), Slot("th_comment_init", l.commentInit),
              Slot("th_comment_clear", l.commentClear), Slot("th_comment_query", l.commentQuery),
              Slot("th_decode_headerin", l.decodeHeaderIn), Slot("th_decode_alloc", l.decodeAlloc),
              Slot("th_setup_free", l.setupFree), Slot("th_decode_packetin", l.decodePacketIn),
              Slot("th_decode_ycbcr_out", l.decodeYCbCrOut), Slot("th_decode_free", l.decodeFree),
              Slot("th_granule_time", l.granuleTime) });
    });
    return s_Loaded ? &s_Library : nullptr;
}
