#include "Runtime/Camera/Occlusion/VisibilityLookup.h"

#include <cfloat>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/Camera/Occlusion/OcclusionBits.h"
#include "Runtime/Camera/Occlusion/OcclusionBuffer.h"
#include "Runtime/Camera/Occlusion/OcclusionInterface.h"
#include "Runtime/Camera/Occlusion/OcclusionQuery.h"

using namespace OcclusionLayout;

namespace
{
inline uint32_t RoundUp32(uint64_t v) { return uint32_t(((v + 31) >> 5) << 5); }

// Command bytes of one group's stream turned into row words. The format's 512-bit ring reads
// commands until the words asked for are covered and drops what is left at the end of a row, so
// a row of n words reads exactly the commands that bring its bit count to 32 n: those are read
// here as they come, up to eight literals at once, into a 64-bit buffer. A run is expanded as
// the buffer allows and resumed when words have been taken, so every run length decodes
// whatever the ring's size.
class RowStreamDecoder
{
public:
    RowStreamDecoder(const uint32_t* words, uint32_t begin, uint32_t end, uint32_t runUnit)
        : m_Words(words), m_Byte(uint64_t(begin) * 4), m_End(uint64_t(end) * 4), m_RunUnit(runUnit)
    {
    }

    // Decodes the next row as n words, handing each to word in order, or a count of words that a
    // run of zeros covers whole to zeros; false when the stream runs out first. The next row
    // starts at the next unread command byte.
    template <class Word, class Zeros>
    bool Row(uint32_t n, Word word, Zeros zeros)
    {
        uint64_t byte = m_Byte;
        uint64_t bits = 0; // buffered bits, the next one in bit 0
        uint32_t count = 0;
        uint64_t left = uint64_t(n) * 32; // bits the row's commands still have to bring
        uint32_t runLeft = 0;
        bool runOnes = false;
        for (uint32_t k = 0; k < n;)
        {
            if (count >= 32)
            {
                word(uint32_t(bits));
                bits >>= 32;
                count -= 32;
                ++k;
                continue;
            }
            if (runLeft >= 64 - count)
            {
                // The run ends the buffered word and goes on over at least one more: the words it
                // covers whole go out as they are.
                if (runOnes)
                    bits |= ~uint64_t(0) << count;
                word(uint32_t(bits));
                runLeft -= 32 - count;
                bits = 0;
                count = 0;
                const uint32_t whole = runLeft / 32 < n - (k + 1) ? runLeft / 32 : n - (k + 1);
                if (runOnes)
                    for (uint32_t i = 0; i < whole; ++i)
                        word(~0u);
                else if (whole != 0)
                    zeros(whole);
                k += 1 + whole;
                runLeft -= 32 * whole;
                continue;
            }
            if (runLeft != 0)
            {
                const uint32_t room = 64 - count;
                const uint32_t take = runLeft < room ? runLeft : room;
                if (runOnes)
                    bits |= (take == 64 ? ~uint64_t(0) : (uint64_t(1) << take) - 1) << count;
                count += take;
                runLeft -= take;
                continue;
            }
            if (count < 32 && left >= 64 && byte + 8 <= m_End)
            {
                // Eight command bytes at a time: the literals up to the first run command and that
                // run, appended with them when it is short (under 64 bits in all), or left to the
                // run steps above. The row still misses at least 64 bits, so it reads every one of
                // these commands and every word completed is one of its own.
                do
                {
#if defined(__SSE2__)
                    if (left >= 120 && byte + 16 <= m_End)
                    {
                        // Sixteen command bytes in one register, their low seven bits packed to two
                        // 56-bit chunks: pairs (l + 256 h less 128 h), fours by a multiply-add of
                        // the pairs, eights by moving each upper 28-bit field down 4 bits.
                        __m128i x = _mm_loadu_si128(
                            reinterpret_cast<const __m128i*>(reinterpret_cast<const uint8_t*>(m_Words) + byte));
                        const int runMask = _mm_movemask_epi8(x);
                        x = _mm_and_si128(x, _mm_set1_epi8(0x7F));
                        x = _mm_sub_epi16(x, _mm_and_si128(_mm_srli_epi16(x, 1), _mm_set1_epi16(0x3F80)));
                        x = _mm_madd_epi16(x, _mm_set1_epi32(0x40000001));
                        x = _mm_or_si128(_mm_and_si128(x, _mm_set_epi32(0, 0x0FFFFFFF, 0, 0x0FFFFFFF)),
                                         _mm_and_si128(_mm_srli_epi64(x, 4),
                                                       _mm_set_epi32(0x00FFFFFF, int32_t(0xF0000000u), 0x00FFFFFF,
                                                                     int32_t(0xF0000000u))));
                        if ((runMask & 0xFF) == 0)
                        {
                            Append56(uint64_t(_mm_cvtsi128_si64(x)), bits, count, k, word);
                            left -= 56;
                            byte += 8;
                            if (runMask == 0)
                            {
                                Append56(uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(x, x))), bits, count, k,
                                         word);
                                left -= 56;
                                byte += 8;
                                continue;
                            }
                        }
                    }
#endif
                    const uint64_t next = Load8(byte);
                    const uint64_t runs = next & 0x8080808080808080ull;
                    if (runs == 0)
                    {
                        Append56(Pack7(next), bits, count, k, word);
                        left -= 56;
                        byte += 8;
                        continue;
                    }
                    // Bytes taken: through the first run command.
                    const uint32_t used = uint32_t(__builtin_ctzll(runs)) / 8 + 1;
                    const uint32_t literalBits = 7 * (used - 1);
                    const uint32_t command = uint32_t(next >> (8 * (used - 1))) & 0xFF;
                    const uint32_t runBits = (command & 0x3F) * m_RunUnit;
                    const uint64_t literals = Pack7(next) & ((uint64_t(1) << literalBits) - 1);
                    byte += used;
                    if (literalBits + runBits >= 64)
                    {
                        Append(literals, literalBits, bits, count, k, word);
                        left -= literalBits;
                        left -= left < runBits ? left : runBits;
                        if (runBits < 64)
                        {
                            runLeft = runBits;
                            runOnes = (command & 0x40) != 0;
                            break;
                        }
                        // A run over the buffered word and at least one more (the row still has
                        // one after the buffered one): the words it covers whole go out as they
                        // are, and what it leaves of the next word (or of the row's end) stays.
                        const uint64_t fill = (command & 0x40) != 0 ? ~uint64_t(0) : 0;
                        word(uint32_t(bits | fill << count));
                        ++k;
                        uint32_t rest = runBits - (32 - count);
                        const uint32_t whole = rest / 32 < n - k ? rest / 32 : n - k;
                        if (fill != 0)
                            for (uint32_t i = 0; i < whole; ++i)
                                word(~0u);
                        else if (whole != 0)
                            zeros(whole);
                        k += whole;
                        rest -= 32 * whole;
                        if (k == n)
                            break;
                        // rest < 32 here, the row goes on.
                        bits = fill & ((uint64_t(1) << rest) - 1);
                        count = rest;
                        continue;
                    }
                    const uint64_t ones = (command & 0x40) != 0 ? (uint64_t(1) << runBits) - 1 : 0;
                    Append(literals | ones << literalBits, literalBits + runBits, bits, count, k, word);
                    left -= literalBits + runBits;
                } while (left >= 64 && byte + 8 <= m_End);
                continue;
            }
            if (byte + 8 <= m_End)
            {
                uint64_t next = Load8(byte);
                // The literals before the first run command among the next eight bytes, as many
                // as the buffer holds and the row still reads (literal i is read while more than
                // 7 i bits are missing).
                uint64_t runs = next & 0x8080808080808080ull;
                if (runs == 0 && left >= 50)
                {
                    // Eight literals at a time while the row reads all of them (56 bits leave it
                    // at most 6 past its end, so every word completed here is one of the row's):
                    // one or two whole words go out per step, no count of what fits.
                    do
                    {
                        Append56(Pack7(next), bits, count, k, word);
                        left -= 56;
                        byte += 8;
                        if (byte + 8 > m_End)
                            break;
                        next = Load8(byte);
                        runs = next & 0x8080808080808080ull;
                    } while (runs == 0 && left >= 50);
                    continue;
                }
                uint32_t literals = runs == 0 ? 8 : uint32_t(__builtin_ctzll(runs)) / 8;
                if (literals != 8 || count > 8 || left < 50)
                {
                    const uint32_t fit = (64 - count) / 7;
                    const uint32_t wanted = left < 50 ? uint32_t(left + 6) / 7 : 8;
                    literals = literals < fit ? literals : fit;
                    literals = literals < wanted ? literals : wanted;
                }
                if (literals != 0)
                {
                    next = Pack7(next);
                    const uint32_t length = 7 * literals;
                    bits |= (length == 56 ? next : next & ((uint64_t(1) << length) - 1)) << count;
                    count += length;
                    left -= left < length ? left : length;
                    byte += literals;
                    continue;
                }
            }
            if (byte >= m_End)
            {
                m_Byte = byte;
                return false;
            }
            const uint32_t command = (m_Words[byte >> 2] >> (8 * (byte & 3))) & 0xFF;
            ++byte;
            const bool run = (command & 0x80) != 0;
            const uint32_t length = run ? (command & 0x3F) * m_RunUnit : 7;
            left -= left < length ? left : length;
            if (length < 64 - count)
            {
                // A literal or a run the buffer holds, without a branch on which.
                const uint64_t ones = (uint64_t(1) << length) - 1;
                bits |= (run ? ((command & 0x40) != 0 ? ones : 0) : command) << count;
                count += length;
            }
            else
            {
                runLeft = length;
                runOnes = (command & 0x40) != 0;
            }
        }
        m_Byte = byte;
        return true;
    }

private:
    // Eight literals after count < 32 buffered bits: one or two whole words go out, no count of
    // what fits, and fewer than 32 bits stay.
    template <class Word>
    static void Append56(uint64_t chunk, uint64_t& bits, uint32_t& count, uint32_t& k, Word& word)
    {
        bits |= chunk << count;
        if (count >= 8)
        {
            word(uint32_t(bits));
            word(uint32_t(bits >> 32));
            k += 2;
            bits = chunk >> (64 - count);
            count -= 8;
        }
        else
        {
            word(uint32_t(bits));
            ++k;
            bits >>= 32;
            count += 24;
        }
    }

    // length < 64 bits after count < 32 buffered bits: the words completed go out and fewer than
    // 32 bits stay.
    template <class Word>
    static void Append(uint64_t chunk, uint32_t length, uint64_t& bits, uint32_t& count, uint32_t& k, Word& word)
    {
        bits |= chunk << count;
        const uint32_t before = count;
        count += length;
        if (count >= 32)
        {
            word(uint32_t(bits));
            ++k;
            if (count >= 64)
            {
                word(uint32_t(bits >> 32));
                ++k;
                // 0 < before < 32 here (length < 64), so the shift is below 64.
                bits = chunk >> (64 - before);
                count -= 64;
            }
            else
            {
                bits >>= 32;
                count -= 32;
            }
        }
    }

    // The eight command bytes from byte on (byte + 8 within the stream; the words hold their
    // bytes lowest first, as the machine does).
    uint64_t Load8(uint64_t byte) const
    {
        uint64_t next;
        std::memcpy(&next, reinterpret_cast<const uint8_t*>(m_Words) + byte, 8);
        return next;
    }

    // The low seven bits of every byte packed together: pairs, then fours, then eight.
    static uint64_t Pack7(uint64_t next)
    {
        next = (next & 0x007F007F007F007Full) | ((next >> 1) & 0x3F803F803F803F80ull);
        next = (next & 0x00003FFF00003FFFull) | ((next >> 2) & 0x0FFFC0000FFFC000ull);
        return (next & 0x000000000FFFFFFFull) | ((next >> 4) & 0x00FFFFFFF0000000ull);
    }

    const uint32_t* m_Words;
    uint64_t m_Byte, m_End;
    uint32_t m_RunUnit;
};

// The count bits of take, lowest first, moved to the positions of the count set bits of mask,
// lowest first; a run of set bits of mask at a time. Rows that change little from the one
// before take no bits or all of them.
inline uint32_t DepositBits(uint32_t take, uint32_t mask, uint32_t count)
{
    if (take == 0 || mask == ~0u)
        return take;
    if (take == uint32_t((uint64_t(1) << count) - 1))
        return mask;
    uint32_t out = 0;
    while (mask != 0)
    {
        const uint32_t at = uint32_t(__builtin_ctz(mask));
        // mask is not all ones, so the run below ends inside the word (length < 32).
        const uint32_t length = uint32_t(__builtin_ctz(~(mask >> at)));
        const uint32_t ones = (1u << length) - 1;
        out |= (take & ones) << at;
        take >>= length;
        mask &= ~(ones << at);
    }
    return out;
}

// Decodes compressed row row of the tile into out (rowWords words, cleared by the caller).
// False when the storage is inconsistent with the tile or a stream runs out.
bool DecodeCompressedRow(OcclusionQuery& query, const OcclusionTile& tile, uint32_t row, uint32_t* out,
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
    // The base words with set bits (index and count); a row has at most 2048 words (16-bit
    // column counts).
    uint16_t baseWords[(0xFFFF + 31) / 32];
    uint8_t baseCounts[(0xFFFF + 31) / 32];
    uint32_t baseBits = 0, baseUsed = 0;
    // The group's rows combined before their bits are placed on the base row's columns.
    uint32_t compact[(0xFFFF + 31) / 32];
    uint32_t compactWords = 0;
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
        // Cleared once, so that runs of zero words are only skipped.
        std::memset(base, 0, size_t(rowWords) * 4);
        RowStreamDecoder reader(streams, 0, baseEnd, runUnit);
        uint32_t w = 0;
        ok = reader.Row(rowWords, [&](uint32_t v) {
            if (w + 1 == rowWords)
                v &= lastMask;
            base[w] = v;
            // Written for every word, kept (by counting it) for one with set bits; w < 2048, so
            // the entry after the last kept one is within the arrays.
            baseWords[baseUsed] = uint16_t(w);
            baseCounts[baseUsed] = uint8_t(CountBits32(v));
            baseUsed += v != 0 ? 1 : 0;
            ++w;
        }, [&](uint32_t k) { w += k; });
        for (uint32_t i = 0; i < baseUsed; ++i)
            baseBits += baseCounts[i];
        compactWords = (baseBits + 31) / 32;
        std::memset(compact, 0, size_t(compactWords) * 4);
    }
    RowStreamDecoder reader(streams, begin, end, runUnit);
    const uint32_t within = uint32_t(row & (groupSize - 1));
    for (uint32_t r = 0; ok && r <= within; ++r)
    {
        if (!hasBase)
        {
            uint32_t w = 0;
            ok = reader.Row(rowWords, [&](uint32_t v) {
                if (w + 1 == rowWords)
                    v &= lastMask;
                out[w++] ^= v;
            }, [&](uint32_t k) { w += k; });
        }
        else if (baseBits != 0)
        {
            // The i-th decoded bit belongs to the column of the i-th set bit of the base row. That
            // placing is the same for every row of the group, so the rows are combined as they
            // come, (baseBits + 31) / 32 words each, and their bits placed once at the end.
            uint32_t j = 0;
            ok = reader.Row(compactWords, [&](uint32_t v) { compact[j++] ^= v; }, [&](uint32_t k) { j += k; });
        }
    }
    if (ok && hasBase && baseBits != 0)
    {
        // The combined bits go out a base word at a time, as many as its set bits.
        uint64_t window = 0;
        uint32_t have = 0, j = 0;
        for (uint32_t i = 0; i < baseUsed; ++i)
        {
            const uint32_t count = baseCounts[i], w = baseWords[i];
            if (have < count)
            {
                window |= uint64_t(compact[j++]) << have;
                have += 32;
            }
            out[w] ^= DepositBits(uint32_t(window & ((uint64_t(1) << count) - 1)), base[w], count);
            window >>= count;
            have -= count;
        }
    }
    query.ArenaRestore(mark);
    return ok;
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

const uint32_t* DecodeVisibilityRow(OcclusionQuery& query, const OcclusionTile& tile, uint32_t row, uint32_t* trailer,
                                    bool& cachePermitted)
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
        if (!DecodeCompressedRow(query, tile, row, slot + kRowCacheSlotHeaderWords, rowWords, slot + 2))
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
    if (!DecodeCompressedRow(query, tile, row, bits, rowWords, trailer))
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
