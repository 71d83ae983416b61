#pragma once
// TheoraLibrary: libtheora's decoder, loaded when the first movie loads. Linked, it and the
// drawing libraries it depends on would be mapped before main on every start, for a game that
// may never play a movie.
#include <theora/theoradec.h>

struct TheoraLibrary
{
    // The declarations' own types: the header is used, the library is not linked.
    decltype(&th_info_init) infoInit;
    decltype(&th_info_clear) infoClear;
    decltype(&th_comment_init) commentInit;
    decltype(&th_comment_clear) commentClear;
    decltype(&th_comment_query) commentQuery;
    decltype(&th_decode_headerin) decodeHeaderIn;
    decltype(&th_decode_alloc) decodeAlloc;
    decltype(&th_setup_free) setupFree;
    decltype(&th_decode_packetin) decodePacketIn;
    decltype(&th_decode_ycbcr_out) decodeYCbCrOut;
    decltype(&th_decode_free) decodeFree;
    decltype(&th_granule_time) granuleTime;

    // The library, loaded on the first call from any thread; null when it or one of its
    // functions could not be found, with the reason logged once.
    static const TheoraLibrary* Get();
};
