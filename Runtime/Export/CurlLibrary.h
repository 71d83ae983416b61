#pragma once
// CurlLibrary: libcurl's easy interface, loaded when the first web request starts. Linking the
// player against libcurl would load it and its two dozen dependencies before main on every
// start, for a game that may never make a request.
#include <curl/curl.h>

struct CurlLibrary
{
    CURLcode (*globalInit)(long flags);
    CURL* (*easyInit)();
    CURLcode (*easySetopt)(CURL* curl, CURLoption option, ...);
    CURLcode (*easyPerform)(CURL* curl);
    void (*easyCleanup)(CURL* curl);
    const char* (*easyStrerror)(CURLcode code);
    curl_slist* (*slistAppend)(curl_slist* list, const char* text);
    void (*slistFreeAll)(curl_slist* list);

    // The library, loaded (and curl_global_init run) on the first call from any thread; null
    // when it or one of its functions could not be found, with the reason logged once.
    static const CurlLibrary* Get();
};
