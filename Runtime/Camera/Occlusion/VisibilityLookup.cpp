#include "Runtime/Camera/Occlusion/VisibilityLookup.h"

#include <cfloat>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "Runtime/Camera/Occlusion/OcclusionBits.h"
#include "Runtime/Camera/Occlusion/OcclusionBuffer.h"
#include "Runtime/Camera/Occlusion/OcclusionInterface.h"
#include "Runtime/Camera/Occlusion/OcclusionQuery.h"

using namespace OcclusionLayout;

namespace
{
inline uint32_t RoundUp32(uint64_t v) { return uint32_t(((v + 31) >> 5) << 5); }

// Words past a row's end that RowStreamDecoder::Row may write: its stores start at most at the
// row's last byte and a run's first stores cover 72 bytes from there.
enum { kRowSlackWords = 18 };

// The set bits of take, lowest first, moved to the set bits of mask, lowest first, a run of
// set bits of mask at a time; mask (32 or 64 bits) is not all ones.
template <class Bits>
inline Bits DepositRuns(Bits take, Bits mask)
{
    Bits out = 0;
    while (mask != 0)
    {
        const uint32_t at = uint32_t(__builtin_ctzll(mask));
        // mask is not all ones, so the run below ends inside the word (length < its width).
        const uint32_t length = uint32_t(__builtin_ctzll(~uint64_t(mask >> at)));
        const Bits ones = Bits((uint64_t(1) << length) - 1);
        out |= Bits((take & ones) << at);
        take = Bits(take >> length);
        mask &= Bits(~(ones << at));
    }
    return out;
}

// The count bits of take, lowest first, moved to the positions of the count set bits of mask,
// lowest first; a run of set bits of mask at a time. Rows that change little from the one
// before take no bits or all of them.
inline uint32_t DepositBits(uint32_t take, uint32_t mask, uint32_t count)
{
    if (take == 0 || mask == ~0u)
        return take;
    if (take == uint32_t((uint64_t(1) << count) - 1))
        return mask;
    return DepositRuns(take, mask);
}

// Set bits of v (literal commands packed to at most 56 bits).
inline uint32_t CountBits64(uint64_t v)
{
    v = v - ((v >> 1) & 0x5555555555555555ull);
    v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
    return uint32_t((((v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Full) * 0x0101010101010101ull) >> 56);
}

#if defined(__SSE2__)
// The low seven bits of each eight of sixteen bytes packed to a 56-bit chunk: pairs
// (l + 256 h less 128 h), fours by a multiply-add of the pairs, eights by moving each upper
// 28-bit field down 4 bits.
inline __m128i PackLiterals16(__m128i x)
{
    x = _mm_sub_epi16(x, _mm_and_si128(_mm_srli_epi16(x, 1), _mm_set1_epi16(0x3F80)));
    x = _mm_madd_epi16(x, _mm_set1_epi32(0x40000001));
    return _mm_or_si128(
        _mm_and_si128(x, _mm_set_epi32(0, 0x0FFFFFFF, 0, 0x0FFFFFFF)),
        _mm_and_si128(_mm_srli_epi64(x, 4),
                      _mm_set_epi32(0x00FFFFFF, int32_t(0xF0000000u), 0x00FFFFFF, int32_t(0xF0000000u))));
}
#endif

// The bit steps of the row decode, for any x86-64 or other machine: literal packing, bit counts
// and placing bits on the set bits of a mask.
struct RowBitsPortable
{
    // Bit counts are taken four words at a time in SSE lanes and kept per word for the placing.
    static constexpr bool kCountInstruction = false;
    // Literals are packed sixteen at a time (no Store32).
    static constexpr bool kWide = false;
    // The low seven bits of every byte packed together: pairs, then fours, then eight.
    static uint64_t Pack7(uint64_t next)
    {
        next = (next & 0x007F007F007F007Full) | ((next >> 1) & 0x3F803F803F803F80ull);
        next = (next & 0x00003FFF00003FFFull) | ((next >> 2) & 0x0FFFC0000FFFC000ull);
        return (next & 0x000000000FFFFFFFull) | ((next >> 4) & 0x00FFFFFFF0000000ull);
    }
    // Two literal command bytes (the low 16 bits of two) packed to 14 bits.
    static uint32_t Pack7Two(uint32_t two) { return (two & 0x7F) | ((two >> 1) & 0x3F80); }
#if defined(__SSE2__)
    // The sixteen bytes at from (x) packed to two 56-bit chunks, the first eight's and the last's.
    static void Pack16(const uint8_t*, __m128i x, uint64_t& first, uint64_t& second)
    {
        x = PackLiterals16(x);
        first = uint64_t(_mm_cvtsi128_si64(x));
        second = uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(x, x)));
    }
    // The same chunks stored at to and to + 7 (the second store writes the first's top byte).
    static void Store16(uint8_t* to, const uint8_t*, __m128i x)
    {
        const __m128i v = PackLiterals16(x);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to), v);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to + 7), _mm_unpackhi_epi64(v, v));
    }
#endif
    static uint32_t Count32(uint32_t v) { return CountBits32(v); }
    static uint32_t Count64(uint64_t v) { return CountBits64(v); }
    // The count (the set bits of mask) low bits of take placed as DepositBits places them.
    static uint32_t Deposit32(uint32_t take, uint32_t mask, uint32_t count) { return DepositBits(take, mask, count); }
    // The count (set bits of mask, up to 64) low bits of window placed on mask's set bits. A
    // mask that takes none of its bits or all of them (which covers masks of no set bit and,
    // mostly, of 64) is placed without a branch; only mixed bits under a mixed mask are
    // deposited a run at a time.
    static uint64_t DepositPair(uint64_t window, uint32_t count, uint64_t mask)
    {
        const uint64_t whole = uint64_t(0) - uint64_t(count >> 6);
        const uint64_t full = ((uint64_t(1) << (count & 63)) - 1) | whole;
        const uint64_t bits = window & full;
        const uint64_t placed = (mask & (uint64_t(0) - uint64_t(bits == full))) | (bits & whole);
        // Deposited only when 0 < bits < full in a pair of fewer than 64 set bits.
        return bits - 1 < ((full - 1) & ~whole) ? DepositRuns(bits, mask) : placed;
    }
};

#if defined(__x86_64__)
#define VORNA_ROW_BITS_TARGET __attribute__((target("bmi,bmi2,popcnt")))
// The same steps by the machine's bit extract, bit deposit and bit count instructions, for
// decoders compiled for them (DecodeCompressedRowBmi2) on machines that have them.
struct RowBitsBmi2
{
    // A word pair's bit count is one instruction.
    static constexpr bool kCountInstruction = true;
    static constexpr bool kWide = false;
    static uint64_t Load8(const uint8_t* from)
    {
        uint64_t v;
        std::memcpy(&v, from, 8);
        return v;
    }
    VORNA_ROW_BITS_TARGET static uint64_t Pack7(uint64_t next) { return _pext_u64(next, 0x7F7F7F7F7F7F7F7Full); }
    VORNA_ROW_BITS_TARGET static uint32_t Pack7Two(uint32_t two) { return _pext_u32(two, 0x7F7Fu); }
    VORNA_ROW_BITS_TARGET static void Pack16(const uint8_t* from, __m128i, uint64_t& first, uint64_t& second)
    {
        first = Pack7(Load8(from));
        second = Pack7(Load8(from + 8));
    }
    VORNA_ROW_BITS_TARGET static void Store16(uint8_t* to, const uint8_t* from, __m128i)
    {
        const uint64_t first = Pack7(Load8(from)), second = Pack7(Load8(from + 8));
        std::memcpy(to, &first, 8);
        std::memcpy(to + 7, &second, 8);
    }
    VORNA_ROW_BITS_TARGET static uint32_t Count32(uint32_t v) { return uint32_t(__builtin_popcount(v)); }
    VORNA_ROW_BITS_TARGET static uint32_t Count64(uint64_t v) { return uint32_t(__builtin_popcountll(v)); }
    VORNA_ROW_BITS_TARGET static uint32_t Deposit32(uint32_t take, uint32_t mask, uint32_t)
    {
        return _pdep_u32(take, mask);
    }
    VORNA_ROW_BITS_TARGET static uint64_t DepositPair(uint64_t window, uint32_t, uint64_t mask)
    {
        return _pdep_u64(window, mask);
    }
};

#define VORNA_ROW_WIDE_TARGET __attribute__((target("avx2,bmi,bmi2,popcnt")))
// The bit instructions' steps with thirty-two literals packed at once in 256-bit registers, for
// decoders compiled for them (DecodeCompressedRowAvx2) on machines that have them.
struct RowBitsAvx2 : RowBitsBmi2
{
    static constexpr bool kWide = true;
    // The 32 literal command bytes at from packed to 28 bytes at to (30 bytes are written): pairs
    // as l + 128 h, fours as p + 2^14 q by multiply-adds, eights by moving each upper 28-bit
    // field down 4 bits, then each 128-bit lane's two 7-byte chunks put together.
    VORNA_ROW_WIDE_TARGET static void Store32(uint8_t* to, const uint8_t* from)
    {
        __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
        x = _mm256_maddubs_epi16(_mm256_set1_epi16(0x8001), x);
        x = _mm256_madd_epi16(x, _mm256_set1_epi32(0x40000001));
        x = _mm256_or_si256(_mm256_and_si256(x, _mm256_set1_epi64x(0x0FFFFFFF)),
                            _mm256_and_si256(_mm256_srli_epi64(x, 4), _mm256_set1_epi64x(0x00FFFFFFF0000000ll)));
        x = _mm256_shuffle_epi8(x, _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, -1, -1, 0, 1, 2, 3,
                                                    4, 5, 6, 8, 9, 10, 11, 12, 13, 14, -1, -1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm256_castsi256_si128(x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 14), _mm256_extracti128_si256(x, 1));
    }
};
#endif


// Command bytes of one group's stream turned into row words. The format's 512-bit ring reads
// commands until the words asked for are covered and drops what is left at the end of a row, so
// a row of n words reads exactly the commands that bring its bit count to 32 n: those are read
// here as they come and their bits written at their place in the row, eight literals (56 bits,
// seven whole bytes) per 64-bit store. A run is written whole up to the row's end, so every run
// length decodes whatever the ring's size.
template <class Bits>
class RowStreamDecoder
{
public:
    RowStreamDecoder(const uint32_t* words, uint32_t begin, uint32_t end, uint32_t runUnit)
        : m_Bytes(reinterpret_cast<const uint8_t*>(words)), m_Byte(uint64_t(begin) * 4), m_End(uint64_t(end) * 4),
          m_RunUnit(runUnit)
    {
    }

    // Decodes the next row as n words into out, which holds n + kRowSlackWords words (what the
    // row writes past word n is of no meaning); false when the stream runs out first. The next
    // row starts at the next unread command byte.
    bool Row(uint32_t n, uint32_t* out)
    {
        uint8_t* row = reinterpret_cast<uint8_t*>(out);
        // The members in locals: the row's stores may alias them as far as the compiler knows.
        const uint8_t* const bytes = m_Bytes;
        const uint64_t end = m_End;
        const uint32_t unit = m_RunUnit;
        uint64_t byte = m_Byte;
        // Bits the row's commands still have to bring (below 0 once the last ones overshoot its
        // end), the bit the next command's bits go to and the bits below it in its byte (every
        // bit below it is written; its byte is written again with them by the next store).
        int64_t left = int64_t(n) * 32;
        uint64_t at = 0, below = 0;
        while (left > 0)
        {
            if (left >= 50 && byte + 8 <= end)
            {
                // Sixteen or eight command bytes at a time while the row reads all of them (command
                // i is read while bits are missing, and eight literals bring 56): literals only,
                // or the literals up to the first run command and that run in one store, or, when
                // they come to more than 56 bits, in one store and the run's whole words after it.
                uint32_t shift = uint32_t(at & 7);
                uint8_t* to = row + (at >> 3);
                for (;;)
                {
                    // The literals before the first run command (taken from source) and that
                    // command, once the literals past the first eight are stored.
                    uint64_t source;
                    uint32_t literals, command;
#if defined(__SSE2__)
                    if (left >= 106 && byte + 16 <= end)
                    {
                        // Sixteen command bytes in one register, their low seven bits packed to two
                        // 56-bit chunks. The row still misses 106 bits or more, so it reads all
                        // sixteen up to the first run command.
                        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + byte));
                        const uint32_t runs = uint32_t(_mm_movemask_epi8(x));
                        if ((runs & 7) != 0)
                        {
                            // A run among the first three: edges of a literal or two between runs.
                            ShortGroups(bytes, byte, end, unit, to, shift, below, left);
                            continue;
                        }
                        else if (runs == 0)
                        {
                            // Sixteen literals at a time while they come (see Literals16), on a
                            // byte boundary, which a step of 56 bits keeps. Off one, the first
                            // shift literals (at most 49 bits, which the row reads) in one store
                            // end on the next: shift + 7 shift bits.
                            if (shift == 0)
                                Literals16(bytes, byte, end, to, left);
                            else
                            {
                                Store8(to, (Bits::Pack7(Load8(bytes + byte)) & ((uint64_t(1) << (7 * shift)) - 1)) << shift | below);
                                to += shift;
                                byte += shift;
                                left -= 7 * shift;
                                shift = 0;
                                below = 0;
                            }
                            continue;
                        }
                        else
                        {
                            uint64_t first, second;
                            Bits::Pack16(bytes + byte, x, first, second);
                            // The first eight as one store when the run comes after them (before
                            // them, the run's store writes its literals from the same byte).
                            const uint32_t firstRun = uint32_t(__builtin_ctz(runs));
                            source = first;
                            if (firstRun >= 8)
                            {
                                Store8(to, first << shift | below);
                                below = first >> (56 - shift);
                                to += 7;
                                left -= 56;
                                source = second;
                            }
                            literals = firstRun & 7;
                            command = bytes[byte + firstRun];
                            byte += firstRun + 1;
                        }
                    }
                    else
#endif
                    if (left >= 50 && byte + 8 <= end)
                    {
                        const uint64_t next = Load8(bytes + byte);
                        const uint64_t runs = next & kRunBits;
                        source = Bits::Pack7(next);
                        if (runs == 0)
                        {
                            Store8(to, source << shift | below);
                            below = source >> (56 - shift);
                            to += 7;
                            byte += 8;
                            left -= 56;
                            continue;
                        }
                        literals = uint32_t(__builtin_ctzll(runs)) / 8;
                        command = uint32_t(next >> (8 * literals)) & 0xFF;
                        byte += literals + 1;
                    }
                    else
                        break;
                    LiteralsThenRun(source, 7 * literals, command, unit, to, shift, below, left);
                }
                at = uint64_t(to - row) * 8 + shift;
                if (left <= 0)
                    break;
            }
            if (byte + 8 <= end)
            {
                // The literals before the first run command among the next eight bytes, as many as
                // the row still reads, in one store.
                const uint64_t next = Load8(bytes + byte);
                const uint64_t runs = next & kRunBits;
                uint32_t literals = runs == 0 ? 8 : uint32_t(__builtin_ctzll(runs)) / 8;
                const uint32_t wanted = uint32_t((left + 6) / 7) < 8 ? uint32_t((left + 6) / 7) : 8;
                literals = literals < wanted ? literals : wanted;
                if (literals != 0)
                {
                    const uint32_t length = 7 * literals;
                    below = Place(row, at, Bits::Pack7(next) & (~uint64_t(0) >> (64 - length)), length, below);
                    at += length;
                    left -= length;
                    byte += literals;
                    continue;
                }
            }
            if (byte >= end)
            {
                m_Byte = byte;
                return false;
            }
            const uint32_t command = bytes[byte++];
            if ((command & 0x80) == 0)
            {
                below = Place(row, at, command, 7, below);
                at += 7;
                left -= 7;
                continue;
            }
            // A run: its bits up to the row's end.
            const uint32_t length = (command & 0x3F) * unit;
            const uint64_t fill = (command & 0x40) != 0 ? ~uint64_t(0) : 0;
            if (length <= 56)
                below = Place(row, at, fill & ((uint64_t(1) << length) - 1), length, below);
            else
            {
                uint8_t* to = row + (at >> 3);
                uint32_t shift = uint32_t(at & 7);
                FillRun(to, shift, below, fill, fill, uint64_t(length) < uint64_t(left) ? length : uint64_t(left));
            }
            at += length;
            left -= length;
        }
        m_Byte = byte;
        return true;
    }

    // Decodes the next row as n words, as Row does, and exclusive-ors them into out, which holds
    // n + 2 words (the two past the row are read and written back unchanged); false when the
    // stream runs out first. Only the bits the row's commands set are touched: a run of zeros
    // moves on without a store, so rows that differ little from the one before cost little.
    bool XorRow(uint32_t n, uint32_t* out)
    {
        uint8_t* row = reinterpret_cast<uint8_t*>(out);
        const uint8_t* const bytes = m_Bytes;
        const uint64_t end = m_End;
        const uint32_t unit = m_RunUnit;
        const uint64_t limit = uint64_t(n) * 32;
        uint64_t byte = m_Byte;
        // The bits the row's commands have brought so far; every store starts below limit.
        uint64_t at = 0;
        // Ones from at up to stop (at most the row's end), 56 bits a store.
        auto ones = [row](uint64_t from, uint64_t stop) {
            for (; from < stop; from += 56)
            {
                const uint64_t take = stop - from < 56 ? stop - from : 56;
                Xor8(row + (from >> 3), ((uint64_t(1) << take) - 1) << (from & 7));
            }
        };
        while (at < limit)
        {
            if (limit - at > 14 && byte + 4 <= end)
            {
                // At most two literals and the run after them (all read: the row misses more
                // than their bits), told apart without a branch as in ShortGroups.
                uint32_t four;
                std::memcpy(&four, bytes + byte, 4);
                const uint32_t runs = four & 0x808080u;
                if (runs != 0)
                {
                    const uint32_t literals = uint32_t(__builtin_ctz(runs)) >> 3;
                    const uint32_t command = (four >> (8 * literals)) & 0xFF;
                    const uint32_t literalBits = 7 * literals;
                    byte += literals + 1;
                    const uint64_t source = Bits::Pack7Two(four) & ((1u << literalBits) - 1);
                    Xor8(row + (at >> 3), source << (at & 7));
                    at += literalBits;
                    const uint64_t length = (command & 0x3F) * unit;
                    if ((command & 0x40) != 0)
                        ones(at, limit - at < length ? limit : at + length);
                    at += length;
                    continue;
                }
            }
            if (byte >= end)
            {
                m_Byte = byte;
                return false;
            }
            const uint32_t command = bytes[byte];
            if ((command & 0x80) != 0)
            {
                ++byte;
                const uint64_t length = (command & 0x3F) * unit;
                if ((command & 0x40) != 0)
                    ones(at, limit - at < length ? limit : at + length);
                at += length;
                continue;
            }
            if (limit - at >= 56 && byte + 8 <= end)
            {
                // The literals before the first run command among the next eight bytes (at least
                // this one), every one read and within the row, in one store.
                const uint64_t next = Load8(bytes + byte);
                const uint64_t runs = next & kRunBits;
                const uint32_t literals = runs == 0 ? 8 : uint32_t(__builtin_ctzll(runs)) / 8;
                Xor8(row + (at >> 3), (Bits::Pack7(next) & (~uint64_t(0) >> (64 - 7 * literals))) << (at & 7));
                at += 7 * literals;
                byte += literals;
                continue;
            }
            ++byte;
            const uint64_t bits = limit - at < 7 ? command & ((1u << (limit - at)) - 1) : command;
            Xor8(row + (at >> 3), bits << (at & 7));
            at += 7;
        }
        m_Byte = byte;
        return true;
    }

private:
    static constexpr uint64_t kRunBits = 0x8080808080808080ull;

    static void Xor8(uint8_t* to, uint64_t v)
    {
        uint64_t old;
        std::memcpy(&old, to, 8);
        old ^= v;
        std::memcpy(to, &old, 8);
    }

    // length <= 56 bits (none above them) at bit at of the row, over below, the bits below at in
    // its byte; returns the bits below at + length in its byte (v has none from there on).
    static uint64_t Place(uint8_t* row, uint64_t at, uint64_t bits, uint32_t length, uint64_t below)
    {
        const uint32_t shift = uint32_t(at & 7), stop = shift + length;
        const uint64_t v = bits << shift | below;
        Store8(row + (at >> 3), v);
        return v >> (stop & ~7u);
    }

    static void Store8(uint8_t* to, uint64_t v) { std::memcpy(to, &v, 8); }

    // head (literals, then fill from where they end) and the run after them, length bits in all
    // (at most what is left of the row), at bit shift of to over below; to, shift and below move
    // to the bit after them. The first 72 bytes are written whatever the length, so that runs of
    // up to 569 bits (every run of a unit of 8) take no loop; bytes written past the run's end
    // are written again by the stores after it, or lie past the row's end.
    static void FillRun(uint8_t*& to, uint32_t& shift, uint64_t& below, uint64_t head, uint64_t fill, uint64_t length)
    {
        const uint64_t stop = shift + length;
        const uint64_t first = head << shift | below;
        Store8(to, first);
#if defined(__SSE2__)
        const __m128i wide = _mm_set1_epi64x(int64_t(fill));
        for (uint32_t i = 8; i < 72; i += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), wide);
#else
        for (uint32_t i = 8; i < 72; i += 8)
            Store8(to + i, fill);
#endif
        for (uint64_t i = 72; i < (stop + 7) >> 3; i += 8)
            Store8(to + i, fill);
        // The bits below the end in its byte: from the first store (which holds fill above the
        // literals), or fill when the end is past it.
        to += stop >> 3;
        shift = uint32_t(stop & 7);
        below = (stop < 64 ? first >> (stop & 56) : fill) & ((1u << shift) - 1);
    }

    // Groups of at most two literals and the run after them, while they come: each in one store
    // (or as FillRun stores a run, when they come to more than 56 bits), their kinds told apart
    // without a branch. A group is taken while the row misses more than its literals' bits (so
    // that it reads all of its commands) and its four bytes lie within the stream.
    static void ShortGroups(const uint8_t* bytes, uint64_t& byte, uint64_t end, uint32_t unit, uint8_t*& to,
                            uint32_t& shift, uint64_t& below, int64_t& left)
    {
        while (left > 14 && byte + 4 <= end)
        {
            uint32_t four;
            std::memcpy(&four, bytes + byte, 4);
            const uint32_t runs = four & 0x808080u;
            if (runs == 0)
                return;
            const uint32_t literals = uint32_t(__builtin_ctz(runs)) >> 3;
            const uint32_t command = (four >> (8 * literals)) & 0xFF;
            byte += literals + 1;
            LiteralsThenRun(Bits::Pack7Two(four), 7 * literals, command, unit, to, shift, below, left);
        }
    }

    // literalBits bits of literals (the low bits of source) and the run command after them, at
    // bit shift of to over below, in one store when they come to at most 56 bits, else as
    // FillRun stores a run, up to the row's end; the row misses more than literalBits bits.
    __attribute__((always_inline)) static void LiteralsThenRun(uint64_t source, uint32_t literalBits, uint32_t command,
                                                               uint32_t unit, uint8_t*& to, uint32_t& shift,
                                                               uint64_t& below, int64_t& left)
    {
        const uint32_t run = (command & 0x3F) * unit;
        const uint64_t fill = (command & 0x40) != 0 ? ~uint64_t(0) : 0;
        uint64_t chunk = (source & ((uint64_t(1) << literalBits) - 1)) | fill << literalBits;
        if (literalBits + run > 56)
        {
            const uint64_t rest = uint64_t(left - literalBits);
            FillRun(to, shift, below, chunk, fill, literalBits + (uint64_t(run) < rest ? run : rest));
            left -= int64_t(literalBits) + run;
            return;
        }
        const uint32_t length = literalBits + run;
        chunk &= (uint64_t(1) << length) - 1;
        // v has no bits from stop (at most 63) on, so its bits past stop's byte start are the
        // bits below stop in that byte.
        const uint64_t v = chunk << shift | below;
        Store8(to, v);
        const uint32_t stop = shift + length;
        to += stop >> 3;
        shift = stop & 7;
        below = v >> (stop & ~7u);
        left -= length;
    }

    // Eight command bytes (within the stream; the words hold their bytes lowest first, as the
    // machine does).
    static uint64_t Load8(const uint8_t* from)
    {
        uint64_t next;
        std::memcpy(&next, from, 8);
        return next;
    }

#if defined(__SSE2__)
    // Sixteen literals at a time from the sixteen literal command bytes at byte, at bit 0 of a
    // byte, while sixteen literals come and the row reads all of them: no chunk has bits past its
    // seven bytes. The row reads block k (from 0) while it still misses 106 bits before it, so
    // the blocks it reads end at stop, and they are taken two at a time.
    __attribute__((always_inline)) static void Literals16(const uint8_t* bytes, uint64_t& byte, uint64_t end,
                                                          uint8_t*& to, int64_t& left)
    {
        const uint64_t first = byte;
        const uint64_t blocks = uint64_t(left - 106) / 112 + 1;
        const uint64_t stop = end - byte < 16 * blocks ? end : byte + 16 * blocks;
        while (byte + 32 <= stop)
        {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + byte));
            const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + byte + 16));
            if (_mm_movemask_epi8(_mm_or_si128(x, y)) != 0)
                break;
            if constexpr (Bits::kWide)
                Bits::Store32(to, bytes + byte);
            else
            {
                Bits::Store16(to, bytes + byte, x);
                Bits::Store16(to + 14, bytes + byte + 16, y);
            }
            to += 28;
            byte += 32;
        }
        if (byte + 16 <= stop)
        {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + byte));
            if (_mm_movemask_epi8(x) == 0)
            {
                Bits::Store16(to, bytes + byte, x);
                to += 14;
                byte += 16;
            }
        }
        left -= 7 * int64_t(byte - first);
    }
#endif

    const uint8_t* m_Bytes;
    uint64_t m_Byte, m_End;
    uint32_t m_RunUnit;
};

// to[i] ^= from[i] for i < n.
inline void XorWords(uint32_t* to, const uint32_t* from, uint32_t n)
{
    uint32_t* const end = to + n;
#if defined(__SSE2__)
    // Eight words a step, then four.
    auto xor4 = [](uint32_t* t, const uint32_t* f) {
        __m128i* v = reinterpret_cast<__m128i*>(t);
        _mm_storeu_si128(v, _mm_xor_si128(_mm_loadu_si128(v), _mm_loadu_si128(reinterpret_cast<const __m128i*>(f))));
    };
    for (; end - to >= 8; to += 8, from += 8)
    {
        xor4(to, from);
        xor4(to + 4, from + 4);
    }
    if (end - to >= 4)
    {
        xor4(to, from);
        to += 4;
        from += 4;
    }
#endif
    for (; to < end; ++to, ++from)
        *to ^= *from;
}

// The base row read from its commands as RowStreamDecoder reads them for a row of rowBits bits
// (commands are read while bits are missing), without writing its bits: its set bits below
// limit (the column count) go to sink as stretches of literals, sink.Literals(at, bits) with at
// most 56 bits, and as runs of set bits, sink.Ones(at, length); sixteen run commands that end
// below limit go to it as one block, sink.Runs16(at, commands, unit). False when the stream ends
// before the row does.
template <class Bits, class Sink>
bool WalkBaseRow(const uint8_t* bytes, uint64_t end, uint32_t unit, uint64_t rowBits, uint64_t limit, Sink& sink)
{
    uint64_t byte = 0, at = 0;
    while (at < rowBits)
    {
        if (byte >= end)
            return false;
        const uint32_t command = bytes[byte];
#if defined(__SSE2__)
        if ((command & 0x80) != 0 && byte + 16 <= end)
        {
            // Sixteen run commands that end below limit are all read (each starts below it, so
            // below rowBits) and none is cut: they go to the sink as one block.
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + byte));
            if (_mm_movemask_epi8(x) == 0xFFFF)
            {
                __m128i sums = _mm_sad_epu8(_mm_and_si128(x, _mm_set1_epi8(0x3F)), _mm_setzero_si128());
                sums = _mm_add_epi64(sums, _mm_unpackhi_epi64(sums, sums));
                const uint64_t length = uint64_t(_mm_cvtsi128_si64(sums)) * unit;
                if (at + length < limit)
                {
                    sink.Runs16(at, x, unit);
                    at += length;
                    byte += 16;
                    continue;
                }
            }
        }
#endif
        if ((command & 0x80) != 0)
        {
            ++byte;
            const uint64_t length = (command & 0x3F) * unit;
            if ((command & 0x40) != 0 && at < limit)
                sink.Ones(at, length < limit - at ? length : limit - at);
            at += length;
            continue;
        }
        if (at + 56 <= limit && byte + 8 <= end)
        {
            // The literals before the first run command among the next eight bytes (at least
            // this one), every one read (the row misses bits before each) and below limit.
            uint64_t next;
            std::memcpy(&next, bytes + byte, 8);
            const uint64_t runs = next & 0x8080808080808080ull;
            const uint32_t literals = runs == 0 ? 8 : uint32_t(__builtin_ctzll(runs)) / 8;
            const uint64_t packed = Bits::Pack7(next) & (~uint64_t(0) >> (64 - 7 * literals));
            if (packed != 0)
                sink.Literals(at, packed);
            at += 7 * literals;
            byte += literals;
            continue;
        }
        ++byte;
        if (at < limit)
        {
            const uint32_t kept = limit - at < 7 ? command & ((1u << (limit - at)) - 1) : command;
            if (kept != 0)
                sink.Literals(at, kept);
        }
        at += 7;
    }
    return true;
}

// Adds up the base row's set bits.
template <class Bits>
struct BaseBitCount
{
    void Literals(uint64_t, uint64_t bits) { total += Bits::Count64(bits); }
    void Ones(uint64_t, uint64_t length) { total += length; }
#if defined(__SSE2__)
    // Sixteen run commands need only their count of ones.
    void Runs16(uint64_t, __m128i x, uint32_t unit)
    {
        const __m128i units = _mm_and_si128(x, _mm_set1_epi8(0x3F));
        const __m128i ones = _mm_cmpeq_epi8(_mm_and_si128(x, _mm_set1_epi8(0x40)), _mm_set1_epi8(0x40));
        __m128i sums = _mm_sad_epu8(_mm_and_si128(units, ones), _mm_setzero_si128());
        sums = _mm_add_epi64(sums, _mm_unpackhi_epi64(sums, sums));
        total += uint64_t(_mm_cvtsi128_si64(sums)) * unit;
    }
#endif
    uint64_t total = 0;
};

// Hands the combined bits (compact, the next bit at taken) out to the base row's set bits,
// lowest first, exclusive-oring them into out. The set bits of a base word are gathered in mask
// while the walk is in it and placed when it leaves (Finish after the last); words the walk
// passes in a run of set bits take 32 bits as they are. Every read of compact starts within the
// base row's bits, so the word after it is at most compact[(bits + 31) / 32], which is cleared.
template <class Bits>
struct BasePlacing
{
    // The next count (1 ... 32) combined bits.
    uint32_t Take(uint32_t count)
    {
        const uint32_t bits = Window(taken, count);
        taken += count;
        return bits;
    }
    // The gathered bits of the word the walk is in placed, and word w (at or after it) begun.
    void Move(uint64_t w)
    {
        if (w == word)
            return;
        if (mask != 0)
        {
            const uint32_t count = Bits::Count32(mask);
            const uint32_t bits = Take(count);
            if (bits != 0)
                out[word] ^= Bits::Deposit32(bits, mask, count);
        }
        word = w;
        mask = 0;
    }
    void Finish() { Move(~uint64_t(0)); }
    // The set bits of literals at bit at of the row: up to 56 bits, in up to three words (each
    // holds a set bit below the column count, so it is within the row).
    void Literals(uint64_t at, uint64_t bits)
    {
        const uint64_t w = at >> 5;
        const uint32_t shift = uint32_t(at & 31);
        const uint64_t low = bits << shift;
        Move(w);
        mask |= uint32_t(low);
        const uint32_t second = uint32_t(low >> 32);
        const uint32_t third = shift > 8 ? uint32_t(bits >> (64 - shift)) : 0;
        if (second != 0)
        {
            Move(w + 1);
            mask = second;
        }
        if (third != 0)
        {
            Move(w + 2);
            mask = third;
        }
    }
    // length set bits from bit at.
    void Ones(uint64_t at, uint64_t length)
    {
        while (length != 0)
        {
            const uint64_t w = at >> 5;
            const uint32_t shift = uint32_t(at & 31);
            Move(w);
            if (shift == 0 && length >= 32)
            {
                // Whole words (nothing gathered in them): 32 bits each as they are. The walk is
                // left in the last of them, with nothing gathered.
                const uint64_t whole = length >> 5;
                XorWholeWords(out + w, taken, whole);
                taken += 32 * whole;
                word = w + whole - 1;
                at += 32 * whole;
                length -= 32 * whole;
                continue;
            }
            const uint32_t count = length < 32 - shift ? uint32_t(length) : 32 - shift;
            mask |= uint32_t(~uint64_t(0) >> (64 - count)) << shift;
            at += count;
            length -= count;
        }
    }
#if defined(__SSE2__)
    // Sixteen run commands from bit at, all below the column count: the gathered bits placed
    // first (their columns come before the runs'), then each run of ones given its bits at once,
    // its first and last words' under a mask and the words between whole.
    void Runs16(uint64_t at, __m128i x, uint32_t unit)
    {
        Move(~uint64_t(0));
        uint8_t commands[16];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(commands), x);
        uint64_t t = taken;
        for (uint32_t i = 0; i < 16; ++i)
        {
            const uint64_t length = (commands[i] & 0x3F) * unit;
            if ((commands[i] & 0x40) != 0 && length != 0)
            {
                const uint64_t stop = at + length;
                uint64_t a = at;
                if ((a & 31) != 0)
                {
                    const uint64_t head = 32 - (a & 31) < length ? 32 - (a & 31) : length;
                    out[a >> 5] ^= Window(t, uint32_t(head)) << (a & 31);
                    t += head;
                    a += head;
                }
                const uint64_t whole = (stop - a) >> 5;
                XorWholeWords(out + (a >> 5), t, whole);
                a += 32 * whole;
                t += 32 * whole;
                if (a < stop)
                {
                    out[a >> 5] ^= Window(t, uint32_t(stop - a));
                    t += stop - a;
                }
            }
            at += length;
        }
        taken = t;
    }
#endif
    // The count (1 ... 32) combined bits from bit t.
    uint32_t Window(uint64_t t, uint32_t count) const
    {
        uint64_t pair;
        std::memcpy(&pair, compact + (t >> 5), 8);
        return uint32_t(pair >> (t & 31)) & uint32_t(~uint64_t(0) >> (64 - count));
    }
    // whole words of combined bits from bit t exclusive-ored into to, straight across when t
    // starts a word.
    void XorWholeWords(uint32_t* to, uint64_t t, uint64_t whole) const
    {
        const uint32_t* from = compact + (t >> 5);
        const uint32_t down = uint32_t(t & 31);
        if (down == 0)
        {
            for (uint64_t k = 0; k < whole; ++k)
                to[k] ^= from[k];
            return;
        }
        for (uint64_t k = 0; k < whole; ++k)
        {
            uint64_t pair;
            std::memcpy(&pair, from + k, 8);
            to[k] ^= uint32_t(pair >> down);
        }
    }
    const uint32_t* compact;
    uint32_t* out;
    uint64_t taken;
    uint64_t word;
    uint32_t mask;
};

// Decodes compressed row row of the tile into out (rowWords words, cleared by the caller).
// False when the storage is inconsistent with the tile or a stream runs out.
template <class Bits>
bool DecodeCompressedRowWith(OcclusionQuery& query, const OcclusionTile& tile, uint32_t row, uint32_t* out,
                         uint32_t rowWords, uint32_t* trailer)
{
    const uint32_t* storage = tile.Table(kTileRows);
    const uint64_t available = tile.TableExtent(kTileRows) / 4;
    if (storage == nullptr || available < 2)
        return false;
    const uint32_t head = storage[0], streamWords = storage[1];
    const bool hasBase = (head & 1) != 0;
    const uint32_t runUnit = (head >> 16) & 0xFF;
    const uint32_t groupShift = (head >> 24) & 31;
    const uint64_t groupSize = uint64_t(1) << groupShift;
    const uint32_t rows = tile.GetRowCount();
    const uint64_t groups = (uint64_t(rows) + groupSize - 1) >> groupShift;
    const uint32_t width = streamWords == 0 ? 0 : uint32_t(FloorLog2DeBruijn(streamWords)) + 1;
    const uint64_t checkpointWords = (groups * width + 31) >> 5;
    const uint64_t streamStart = 2 + checkpointWords;
    if (streamStart + streamWords > available)
        return false;
    const uint32_t* checkpoints = storage + 2;
    auto checkpoint = [&](uint64_t i) -> uint32_t {
        return width == 0 ? 0 : ReadPackedEntry(checkpoints, uint32_t(checkpointWords), uint32_t(i), width);
    };
    const uint64_t group = row >> groupShift;
    const uint32_t begin = checkpoint(group);
    const uint32_t end = group + 1 < groups ? checkpoint(group + 1) : streamWords;
    if (begin > end || end > streamWords)
        return false;
    if (trailer != nullptr)
    {
        if (streamStart + streamWords + kVisibilityTrailerWords > available)
            return false;
        std::memcpy(trailer, storage + streamStart + streamWords, 4 * kVisibilityTrailerWords);
    }
    const uint32_t* streams = storage + streamStart;
    const uint32_t columns = tile.GetColumnCount();
    const uint32_t lastMask = (columns & 31) == 0 ? ~0u : (1u << (columns & 31)) - 1;

    uint8_t* mark = query.ArenaCursor();
    uint32_t* base = nullptr;
    // Rows as the stream decoder writes them, into each buffer in turn: a row is combined once
    // the next one is decoded, when its stores have left the store buffer (loads wider than the
    // stores that wrote them wait for those stores to complete). A row has at most 2048 words
    // (16-bit column counts).
    uint32_t decodedRows[2][(0xFFFF + 31) / 32 + kRowSlackWords];
    uint32_t* decoded = decodedRows[0];
    // The bit count of every base word.
    uint8_t baseCounts[(0xFFFF + 31) / 32];
    uint32_t baseBits = 0;
    // The group's rows combined before their bits are placed on the base row's columns; the
    // group's first row is decoded into it, so it has the decoder's slack words.
    uint32_t compact[(0xFFFF + 31) / 32 + kRowSlackWords];
    uint32_t compactWords = 0;
    bool walkBase = false;
    bool ok = true;
    if (hasBase)
    {
        const uint32_t baseEnd = checkpoint(0);
        base = static_cast<uint32_t*>(query.ArenaAllocate(size_t(rowWords) * 4));
        if (base == nullptr || baseEnd > begin || rowWords > sizeof(baseCounts))
        {
            query.ArenaRestore(mark);
            return false;
        }
        // A base row of few commands for its columns (at most one per 64 columns: long runs, as
        // a union of rows that see stretches of objects has) is read from its commands, once to
        // count its set bits and once to place the group's bits; its room above stays taken, so
        // that an arena without it fails as with the other way. Others, of many literals, are
        // decoded to bits in that room and placed a word at a time.
        walkBase = uint64_t(baseEnd) * 4 * 64 <= uint64_t(rowWords) * 32;
        if (walkBase)
        {
            BaseBitCount<Bits> count;
            ok = WalkBaseRow<Bits>(reinterpret_cast<const uint8_t*>(streams), uint64_t(baseEnd) * 4, runUnit,
                             uint64_t(rowWords) * 32, columns, count);
            baseBits = uint32_t(count.total);
        }
        else
            ok = RowStreamDecoder<Bits>(streams, 0, baseEnd, runUnit).Row(rowWords, decoded);
        if (ok && !walkBase && rowWords != 0)
        {
            decoded[rowWords - 1] &= lastMask;
            // The words are copied to base as they are counted.
            uint32_t w = 0;
            if (Bits::kCountInstruction)
            {
                // A pair of words at a time; the placing counts its pairs' bits again (only the
                // last odd word's count is kept).
                for (; w + 2 <= rowWords; w += 2)
                {
                    uint64_t pair;
                    std::memcpy(&pair, decoded + w, 8);
                    std::memcpy(base + w, &pair, 8);
                    baseBits += Bits::Count64(pair);
                }
            }
#if defined(__SSE2__)
            // The bit counts added per lane.
            __m128i sums = _mm_setzero_si128();
            for (; !Bits::kCountInstruction && w + 4 <= rowWords; w += 4)
            {
                // Four words' bit counts at once.
                __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(decoded + w));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(base + w), x);
                x = _mm_sub_epi32(x, _mm_and_si128(_mm_srli_epi32(x, 1), _mm_set1_epi32(0x55555555)));
                x = _mm_add_epi32(_mm_and_si128(x, _mm_set1_epi32(0x33333333)),
                                  _mm_and_si128(_mm_srli_epi32(x, 2), _mm_set1_epi32(0x33333333)));
                x = _mm_and_si128(_mm_add_epi32(x, _mm_srli_epi32(x, 4)), _mm_set1_epi32(0x0F0F0F0F));
                x = _mm_add_epi32(x, _mm_srli_epi32(x, 8));
                x = _mm_and_si128(_mm_add_epi32(x, _mm_srli_epi32(x, 16)), _mm_set1_epi32(0x3F));
                sums = _mm_add_epi32(sums, x);
                x = _mm_packs_epi32(x, x);
                const uint32_t counts = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(x, x)));
                std::memcpy(baseCounts + w, &counts, 4);
            }
            sums = _mm_add_epi32(sums, _mm_unpackhi_epi64(sums, sums));
            sums = _mm_add_epi32(sums, _mm_srli_epi64(sums, 32));
            baseBits += uint32_t(_mm_cvtsi128_si32(sums));
#endif
            for (; w < rowWords; ++w)
            {
                const uint32_t v = decoded[w], count = Bits::Count32(v);
                base[w] = v;
                baseCounts[w] = uint8_t(count);
                baseBits += count;
            }
        }
        compactWords = (baseBits + 31) / 32;
    }
    RowStreamDecoder<Bits> reader(streams, begin, end, runUnit);
    const uint32_t within = uint32_t(row & (groupSize - 1));
    // Without a base row the rows are combined into out, ⌈C/32⌉ words each. With one, the i-th
    // decoded bit belongs to the column of the i-th set bit of the base row. That placing is the
    // same for every row of the group, so the rows are combined in compact, (baseBits + 31) / 32
    // words each, and their bits placed once at the end.
    uint32_t* combined = hasBase ? compact : out;
    const uint32_t words = hasBase ? compactWords : rowWords;
    const uint32_t wordMask = hasBase ? ~0u : lastMask;
    if (!hasBase || baseBits != 0)
    {
        auto combine = [&](uint32_t* decodedRow) {
            if (words == 0)
                return;
            decodedRow[words - 1] &= wordMask;
            XorWords(combined, decodedRow, words);
        };
        // With a base row the group's first row is decoded straight into compact, and the three
        // words after it, which the placing reads under a mask, cleared; without one it is
        // combined into out.
        uint32_t* pending = nullptr;
        // With a base row, a group of few commands for its bits (at most one per 64 bits, as
        // rows that each change a few short spans from the one before have) has its rows after
        // the first exclusive-ored into compact as they are read.
        const bool xorRows =
            hasBase && uint64_t(end - begin) * 4 * 64 <= (uint64_t(within) + 1) * uint64_t(words) * 32;
        for (uint32_t r = 0; ok && r <= within; ++r)
        {
            if (xorRows && r != 0)
            {
                ok = reader.XorRow(words, compact);
                continue;
            }
            const bool first = hasBase && r == 0;
            uint32_t* into = first ? compact : decodedRows[r & 1];
            ok = reader.Row(words, into);
            if (first)
            {
                compact[words] = 0;
                compact[words + 1] = 0;
                compact[words + 2] = 0;
            }
            if (pending != nullptr)
                combine(pending);
            pending = first ? nullptr : into;
        }
        if (ok && pending != nullptr)
            combine(pending);
    }
    if (ok && hasBase && baseBits != 0 && walkBase)
    {
        BasePlacing<Bits> placing{compact, out, 0, 0, 0};
        WalkBaseRow<Bits>(reinterpret_cast<const uint8_t*>(streams), uint64_t(checkpoint(0)) * 4, runUnit,
                    uint64_t(rowWords) * 32, columns, placing);
        placing.Finish();
    }
    else if (ok && hasBase && baseBits != 0)
    {
        // The combined bits go out two base words at a time, as many as their set bits, each
        // pair's taken from the bit where the words before it end (not through a window carried
        // from pair to pair). Every read starts at most at bit baseBits, so the words read are at
        // most compact[compactWords + 2], cleared after the first row.
        uint32_t at = 0;
        uint32_t w = 0;
        for (; w + 2 <= rowWords; w += 2)
        {
            uint64_t mask;
            std::memcpy(&mask, base + w, 8);
            const uint32_t count =
                Bits::kCountInstruction ? Bits::Count64(mask) : uint32_t(baseCounts[w]) + baseCounts[w + 1];
            // The 64 bits from at: a word pair shifted down, the next word's low bits above.
            uint64_t low;
            std::memcpy(&low, compact + (at >> 5), 8);
            const uint32_t shift = at & 31;
            const uint64_t high = compact[(at >> 5) + 2];
            const uint64_t window = (low >> shift) | ((high << 31) << (33 - shift));
            at += count;
            const uint64_t placed = Bits::DepositPair(window, count, mask);
            uint64_t pair;
            std::memcpy(&pair, out + w, 8);
            pair ^= placed;
            std::memcpy(out + w, &pair, 8);
        }
        if (w < rowWords)
        {
            const uint32_t count = baseCounts[w];
            uint64_t pair;
            std::memcpy(&pair, compact + (at >> 5), 8);
            const uint32_t bits = uint32_t(pair >> (at & 31)) & uint32_t((uint64_t(1) << count) - 1);
            if (bits != 0)
                out[w] ^= Bits::Deposit32(bits, base[w], count);
        }
    }
    query.ArenaRestore(mark);
    return ok;
}

bool DecodeCompressedRowPortable(OcclusionQuery& query, const OcclusionTile& tile, uint32_t row, uint32_t* out,
                                 uint32_t rowWords, uint32_t* trailer)
{
    return DecodeCompressedRowWith<RowBitsPortable>(query, tile, row, out, rowWords, trailer);
}

#if defined(__x86_64__)
// The whole decode compiled for the bit instructions: every step is inlined here, where they
// may be used.
VORNA_ROW_BITS_TARGET __attribute__((flatten)) bool DecodeCompressedRowBmi2(OcclusionQuery& query,
                                                                            const OcclusionTile& tile, uint32_t row,
                                                                            uint32_t* out, uint32_t rowWords,
                                                                            uint32_t* trailer)
{
    return DecodeCompressedRowWith<RowBitsBmi2>(query, tile, row, out, rowWords, trailer);
}

// The same compiled for the 256-bit vector instructions as well.
VORNA_ROW_WIDE_TARGET __attribute__((flatten)) bool DecodeCompressedRowAvx2(OcclusionQuery& query,
                                                                            const OcclusionTile& tile, uint32_t row,
                                                                            uint32_t* out, uint32_t rowWords,
                                                                            uint32_t* trailer)
{
    return DecodeCompressedRowWith<RowBitsAvx2>(query, tile, row, out, rowWords, trailer);
}
#undef VORNA_ROW_WIDE_TARGET
#undef VORNA_ROW_BITS_TARGET
#endif

// DecodeCompressedRow by path, or by the portable steps when the machine does not run path.
bool DecodeCompressedRow(RowDecodePath path, OcclusionQuery& query, const OcclusionTile& tile, uint32_t row,
                         uint32_t* out, uint32_t rowWords, uint32_t* trailer)
{
#if defined(__x86_64__)
    if (path == RowDecodePath::kBitInstructions && RowDecodePathRuns(path))
        return DecodeCompressedRowBmi2(query, tile, row, out, rowWords, trailer);
    if (path == RowDecodePath::kWideInstructions && RowDecodePathRuns(path))
        return DecodeCompressedRowAvx2(query, tile, row, out, rowWords, trailer);
#endif
    return DecodeCompressedRowPortable(query, tile, row, out, rowWords, trailer);
}

// The decoded-row cache block at the top of the arena.
struct RowCacheHeader
{
    uint32_t kind, size, slotCount, nextSlot, slotSize;
};
enum { kRowCacheKind = 1, kRowCacheSlotsOffset = 32, kRowCacheSlotHeaderWords = 9 };

uint32_t CacheRowWords(const OcclusionData& data)
{
    return ((data.GetObjectCount() + 31) >> 5) + ((CoarseCellCount(data) + 31) >> 5) + kOcclusionGridWords;
}

// The cache block, made on first use below the arena's end while it stays above the cursor.
RowCacheHeader* RowCache(OcclusionQuery& query)
{
    uint8_t* limit = query.ArenaLimit();
    uint8_t* end = query.ArenaEndPointer();
    if (limit < end)
    {
        RowCacheHeader* header = reinterpret_cast<RowCacheHeader*>(limit);
        return header->kind == kRowCacheKind ? header : nullptr;
    }
    const uint64_t slotSize = 36 + 4ull * CacheRowWords(query.GetData());
    uint64_t slots = 4;
    if (4 * slotSize + 8 >= 16384)
        slots = 16376 / slotSize;
    if (slots == 0)
        return nullptr;
    const uint64_t size = (kRowCacheSlotsOffset + slots * slotSize + 15) & ~uint64_t(15);
    if (size > uint64_t(end - query.ArenaCursor()))
        return nullptr;
    uint8_t* start = end - size;
    RowCacheHeader* header = reinterpret_cast<RowCacheHeader*>(start);
    header->kind = kRowCacheKind;
    header->size = uint32_t(size);
    header->slotCount = uint32_t(slots);
    header->nextSlot = 0;
    header->slotSize = uint32_t(slotSize);
    for (uint32_t s = 0; s < header->slotCount; ++s)
    {
        uint32_t* slot = reinterpret_cast<uint32_t*>(start + kRowCacheSlotsOffset + size_t(s) * slotSize);
        slot[0] = 0;
        slot[1] = 0xFFFFFFFFu;
    }
    query.SetArenaLimit(start);
    return header;
}

uint32_t* CacheSlot(RowCacheHeader* header, uint32_t s)
{
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(header) + kRowCacheSlotsOffset +
                                       size_t(s) * header->slotSize);
}
}

VisibilityRowLayout VisibilityRowLayout::For(uint32_t flags, uint32_t objects, uint32_t coarseCells)
{
    VisibilityRowLayout l;
    l.objectBits = (flags & kTileFlagHasRows) != 0 ? objects : 0;
    l.cellStart = RoundUp32(l.objectBits);
    const uint64_t cellEnd = uint64_t(l.cellStart) + ((flags & kTileFlagSecondRowSet) != 0 ? coarseCells : 0);
    l.gridStart = (flags & kTileFlagSecondRowSet) != 0 ? RoundUp32(cellEnd) : l.cellStart;
    return l;
}

namespace
{
// The last word of a cell base table of the info block: its total number of cells.
uint32_t CellBaseTotal(const OcclusionData& data, uint32_t field)
{
    const uint32_t offset = data.InfoWord(field);
    if (offset == 0)
        return 0;
    return ReadOcclusionWord(data.GetInfoBlock(), offset + 4 * size_t(data.GetStoredTileCount()));
}
}

uint32_t CoarseCellCount(const OcclusionData& data) { return CellBaseTotal(data, kInfoCoarseCellBases); }

uint32_t FineCellCount(const OcclusionData& data) { return CellBaseTotal(data, kInfoCellBases); }

bool RowDecodePathRuns(RowDecodePath path)
{
    if (path == RowDecodePath::kPortable)
        return true;
#if defined(__x86_64__)
    // Asked of the machine once (the features are read first in case this runs before the
    // run-time's own constructors, from another one).
    static const bool runs = (__builtin_cpu_init(), __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
                                                        __builtin_cpu_supports("popcnt"));
    static const bool wide = runs && __builtin_cpu_supports("avx2");
    return path == RowDecodePath::kWideInstructions ? wide : runs;
#else
    return false;
#endif
}

RowDecodePath PreferredRowDecodePath()
{
#if defined(__x86_64__)
    // Processors of these families run the deposit and extract instructions in microcode, at a
    // cost that grows with the mask's set bits: slower than the portable steps.
    static const bool slowDeposit =
        (__builtin_cpu_init(), __builtin_cpu_is("amdfam15h") || __builtin_cpu_is("amdfam17h"));
    if (slowDeposit)
        return RowDecodePath::kPortable;
#endif
    if (RowDecodePathRuns(RowDecodePath::kWideInstructions))
        return RowDecodePath::kWideInstructions;
    return RowDecodePathRuns(RowDecodePath::kBitInstructions) ? RowDecodePath::kBitInstructions
                                                              : RowDecodePath::kPortable;
}

const uint32_t* DecodeVisibilityRow(OcclusionQuery& query, const OcclusionTile& tile, uint32_t row, uint32_t* trailer,
                                    bool& cachePermitted)
{
    return DecodeVisibilityRow(query, tile, row, trailer, cachePermitted, PreferredRowDecodePath());
}

const uint32_t* DecodeVisibilityRow(OcclusionQuery& query, const OcclusionTile& tile, uint32_t row, uint32_t* trailer,
                                    bool& cachePermitted, RowDecodePath path)
{
    // A row at or above R is none (the load checks cannot see the leaf table's values of
    // packed tiles beyond their width).
    if (row >= tile.GetRowCount())
        return nullptr;
    const uint32_t rowWords = VisibilityRowWords(tile);
    if ((tile.GetFlags() & kTileFlagPacked) == 0)
    {
        const uint32_t* rows = tile.Table(kTileRows);
        return rows == nullptr ? nullptr : rows + size_t(row) * rowWords;
    }
    const uint32_t identity = tile.Word(kTileIdentity);
    RowCacheHeader* cache = nullptr;
    if (cachePermitted && rowWords <= CacheRowWords(query.GetData()))
        cache = RowCache(query);
    if (cache != nullptr)
    {
        for (uint32_t i = 0; i < cache->slotCount; ++i)
        {
            const uint32_t s = (cache->nextSlot + cache->slotCount - 1 - i) % cache->slotCount;
            uint32_t* slot = CacheSlot(cache, s);
            if (slot[0] == identity && slot[1] == row)
            {
                if (trailer != nullptr)
                    std::memcpy(trailer, slot + 2, 4 * kVisibilityTrailerWords);
                return slot + kRowCacheSlotHeaderWords;
            }
        }
        uint32_t* slot = CacheSlot(cache, cache->nextSlot);
        slot[0] = identity;
        slot[1] = row;
        std::memset(slot + 2, 0, 4 * size_t(kVisibilityTrailerWords + rowWords));
        if (!DecodeCompressedRow(path, query, tile, row, slot + kRowCacheSlotHeaderWords, rowWords, slot + 2))
        {
            slot[1] = 0xFFFFFFFFu;
            query.SetStatus(1);
            return nullptr;
        }
        if (trailer != nullptr)
            std::memcpy(trailer, slot + 2, 4 * kVisibilityTrailerWords);
        cache->nextSlot = (cache->nextSlot + 1) % cache->slotCount;
        return slot + kRowCacheSlotHeaderWords;
    }
    uint8_t* mark = query.ArenaCursor();
    uint32_t* bits = static_cast<uint32_t*>(query.ArenaAllocate(size_t(rowWords) * 4));
    if (bits == nullptr)
        return nullptr;
    std::memset(bits, 0, size_t(rowWords) * 4);
    if (!DecodeCompressedRow(path, query, tile, row, bits, rowWords, trailer))
    {
        query.ArenaRestore(mark);
        query.SetStatus(1);
        return nullptr;
    }
    cachePermitted = false;
    return bits;
}

void ExpandVisibilityRow(const uint32_t* row, uint32_t rowWords, VisibleIndexList* list, uint32_t* combined,
                         OcclusionGridBody* grid, uint32_t objects, uint32_t coarseCells, uint32_t flags)
{
    if (list != nullptr || combined != nullptr)
    {
        const bool hasRows = (flags & kTileFlagHasRows) != 0;
        const uint64_t rowBits = uint64_t(rowWords) * 32;
        const uint32_t end = !hasRows || objects < rowBits ? objects : uint32_t(rowBits);
        for (uint32_t j = 0; j < end; ++j)
        {
            if (hasRows && ((row[j >> 5] >> (j & 31)) & 1) == 0)
                continue;
            if (combined != nullptr)
            {
                const uint32_t bit = 1u << (j & 31);
                if ((combined[j >> 5] & bit) != 0)
                    continue;
                combined[j >> 5] |= bit;
            }
            if (list != nullptr)
                list->items[list->count++] = int32_t(j);
        }
    }
    if (grid == nullptr)
        return;
    const uint64_t cells = uint64_t(grid->nx > 0 ? grid->nx : 0) * uint64_t(grid->ny > 0 ? grid->ny : 0) *
                           uint64_t(grid->nz > 0 ? grid->nz : 0);
    if (cells == 0 || cells > kOcclusionGridMaxCells)
        return;
    const uint32_t gridWords = uint32_t((cells + 31) >> 5);
    if ((flags & kTileFlagVolumeGrid) == 0)
    {
        for (uint32_t w = 0; w < gridWords; ++w)
            grid->bits[w] = ~0u;
        return;
    }
    const uint32_t start = VisibilityRowLayout::For(flags, objects, coarseCells).gridStart;
    const uint64_t rowBits = uint64_t(rowWords) * 32;
    for (uint32_t w = 0; w < gridWords; ++w)
    {
        // Bits start + 32w ... start + 32w + 31 of the row (the grid starts on a word boundary);
        // those past the row's end read as 0.
        const uint64_t bit = uint64_t(start) + 32ull * w;
        if (bit >= rowBits)
            break;
        uint32_t v = row[bit >> 5];
        if (w + 1 == gridWords && (cells & 31) != 0)
            v &= (1u << (cells & 31)) - 1;
        grid->bits[w] |= v;
    }
}

uint32_t LookupVisibilityRow(OcclusionQuery& query, const float position[3], const QueryCamera& camera,
                             VisibleIndexList* list, uint32_t* combined, OcclusionGridBody* grid, bool useCache)
{
    (void)camera;
    const int tileLeaf = query.FindTile(position);
    if (tileLeaf < 0)
        return 5;
    OcclusionTile tile{nullptr};
    if (!query.GetTile(uint32_t(tileLeaf), tile))
        return 4;
    const int leaf = query.FindCell(tile, position);
    if (leaf < 0)
        return 5;
    if (tile.Word(kTileLeafToRow) == 0 || tile.CountLeaves() == 0 ||
        ((tile.GetFlags() & kTileFlagPacked) != 0 && tile.LeafToRowWidth() == 0))
        return 7;
    const int row = tile.GetLeafRow(uint32_t(leaf));
    if (row < 0 || uint32_t(row) >= tile.GetRowCount())
        return 6;
    const uint32_t flags = tile.GetFlags();
    bool cachePermitted = useCache;
    const uint32_t* bits;
    if (grid != nullptr && (flags & kTileFlagVolumeGrid) != 0)
    {
        uint32_t trailer[kVisibilityTrailerWords];
        const float start[6] = {FLT_MAX, FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX};
        std::memcpy(trailer, start, sizeof(start));
        trailer[6] = 0;
        bits = DecodeVisibilityRow(query, tile, uint32_t(row), trailer, cachePermitted);
        std::memcpy(grid->bounds, trailer, sizeof(grid->bounds));
        const int32_t nx = int32_t(trailer[6] & 0xFF), ny = int32_t((trailer[6] >> 8) & 0xFF),
                      nz = int32_t((trailer[6] >> 16) & 0xFF);
        // More cells than the grid's words hold is no grid.
        const bool fits = int64_t(nx) * ny * nz <= int64_t(kOcclusionGridMaxCells);
        grid->nx = fits ? nx : 0;
        grid->ny = fits ? ny : 0;
        grid->nz = fits ? nz : 0;
        std::memset(grid->bits, 0, 4 * size_t((uint32_t(grid->nx * grid->ny * grid->nz) + 31) >> 5));
    }
    else
        bits = DecodeVisibilityRow(query, tile, uint32_t(row), nullptr, cachePermitted);
    if (bits == nullptr || query.GetStatus() == 1)
    {
        if (grid != nullptr)
            grid->nx = grid->ny = grid->nz = 0;
        return 1;
    }
    const OcclusionData& data = query.GetData();
    uint8_t* release = (useCache && !cachePermitted) || (!useCache && (flags & kTileFlagPacked) != 0)
                           ? reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(bits))
                           : nullptr;
    ExpandVisibilityRow(bits, VisibilityRowWords(tile), list, combined, grid, data.GetObjectCount(),
                        CoarseCellCount(data), flags);
    if (release != nullptr)
        query.ArenaRestore(release);
    return 0;
}
