/*
 * Fills a table of libtheoradec entry points at run time, so that the game starts without the
 * library. Callers must check Get for null before using an entry.
 */
#include "Runtime/Graphics/TheoraLibrary.h"
#include "Runtime/Utilities/LibraryOnFirstUse.h"

const TheoraLibrary* TheoraLibrary::Get()
{
    return LoadLibraryTableOnce<TheoraLibrary>([](TheoraLibrary& l) {
        // Each string must name the function whose type its field was declared with; the compiler
        // cannot check that pairing.
        return OpenLibraryOnFirstUse(
            "libtheoradec.so.1", "Movies are unavailable",
            { Slot("th_info_init", l.infoInit), Slot("th_info_clear", l.infoClear), Slot("th_comment_init", l.commentInit),
              Slot("th_comment_clear", l.commentClear), Slot("th_comment_query", l.commentQuery),
              Slot("th_decode_headerin", l.decodeHeaderIn), Slot("th_decode_alloc", l.decodeAlloc),
              Slot("th_setup_free", l.setupFree), Slot("th_decode_packetin", l.decodePacketIn),
              Slot("th_decode_ycbcr_out", l.decodeYCbCrOut), Slot("th_decode_free", l.decodeFree),
              Slot("th_granule_time", l.granuleTime) });
    });
}
