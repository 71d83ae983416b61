/*
 * Copies large ranges with streaming stores that bypass the cache, and uses memcpy for short
 * ranges, the unaligned ends and builds without SSE2. The ranges must not overlap.
 */
#include "Runtime/Utilities/NonTemporalCopy.h"
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

void NonTemporalCopy(void* destination, const void* source, size_t size)
{
#if defined(__SSE2__)
    const size_t kLine = 64;
    uint8_t* to = static_cast<uint8_t*>(destination);
    const uint8_t* from = static_cast<const uint8_t*>(source);
    // Bytes up to the next 64-byte boundary of the destination: an address 16 past one gives 48,
    // an aligned one gives 0. The streaming stores need an aligned destination; the source may be
    // unaligned.
    const size_t head = (kLine - (reinterpret_cast<uintptr_t>(to) & (kLine - 1))) & (kLine - 1);
    // Not one full line would remain after the head.
    if (size < head + kLine)
    {
        std::memcpy(to, from, size);
        return;
    }
#if defined(__SANITIZE_ADDRESS__)
    // The streaming stores are not instrumented: the destination is checked whole
    // (the loads are ordinary and checked one by one).
    if (void* bad = __asan_region_is_poisoned(to, size))
        __asan_report_error(__builtin_return_address(0), __builtin_frame_address(0), __builtin_frame_address(0), bad,
                            1, size);
#endif
    std::memcpy(to, from, head);
    to += head;
    from += head;
    size -= head;
    const size_t lines = size / kLine;
    for (size_t i = 0; i < lines; ++i)
    {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 48));
        _mm_stream_si128(reinterpret_cast<__m128i*>(to), a);
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + 16), b);
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + 32), c);
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + 48), d);
        to += kLine;
        from += kLine;
    }
    // Copies the last 0 to 63 bytes; size already excludes the head.
    std::memcpy(to, from, size - lines * kLine);
    // Streaming stores are weakly ordered; the fence completes them before any later store becomes
    // visible.
    _mm_sfence();
#else
    std::memcpy(destination, source, size);
#endif
}
