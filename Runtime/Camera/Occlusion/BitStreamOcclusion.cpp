#include "Runtime/Camera/Occlusion/BitStreamOcclusion.h"

#include <cstring>
#include <vector>

#include "Runtime/Camera/Occlusion/ImplicitTree.h"
#include "Runtime/Camera/Occlusion/OcclusionData.h"

using namespace OcclusionLayout;

uint32_t OcclusionBitReader::Read(uint32_t n)
{
    // Eight bytes at once while they all lie inside the stream (n <= 32 and a shift below 8 fit
    // in 64 bits); the stream's last bytes go byte by byte, which also marks an overrun.
    if (n != 0 && (m_Position >> 3) + 8 <= m_Size)
    {
        uint64_t word;
        std::memcpy(&word, m_Bytes + (m_Position >> 3), 8);
        const uint32_t value = uint32_t((word >> (m_Position & 7)) & ((uint64_t(1) << n) - 1));
        m_Position += n;
        return value;
    }
    uint32_t value = 0, filled = 0;
    const uint64_t end = uint64_t(m_Size) * 8;
    while (filled < n)
    {
        if (m_Position >= end)
        {
            m_Overrun = true;
            return value;
        }
        const uint32_t shift = uint32_t(m_Position & 7);
        const uint32_t take = 8 - shift < n - filled ? 8 - shift : n - filled;
        const uint32_t bits = (uint32_t(m_Bytes[m_Position >> 3]) >> shift) & ((1u << take) - 1);
        value |= bits << filled;
        filled += take;
        m_Position += take;
    }
    return value;
}

uint32_t OcclusionBitReader::Peek8() const
{
    if ((m_Position >> 3) + 2 > m_Size)
        return 0x100;
    const uint32_t pair = uint32_t(m_Bytes[m_Position >> 3]) | uint32_t(m_Bytes[(m_Position >> 3) + 1]) << 8;
    return (pair >> (m_Position & 7)) & 0xFF;
}

namespace
{
// Limits of what the converted blocks can hold: 16-bit rows and columns of a tile, a 24-bit
// tile size; and of the matrix a stream may make the converter fill.
const uint32_t kMaxRowsOrColumns = 0xFFFF;
const uint64_t kMaxTileBytes = (1u << 24) - 1;
const uint64_t kMaxMatrixBits = uint64_t(1) << 26;
const uint32_t kMaxCodeTreeNodes = 512;
const uint32_t kMaxSymbol = 80;
const uint32_t kNodeRecordMinBits = 33;

// Bits a symbol look-up takes at once; longer codes go on a bit at a time.
const uint32_t kLookupBits = 10, kPairBits = 12;
// The length of a code a look-up does not have: more bits than the decoder's 64-bit buffer ever
// counts, so that codes that include one never pass the check of their length.
const uint32_t kNoCode = 65;
// Bits a block's code and its first pair of 2 x 2 codes take at most when the look-ups have them.
const uint32_t kAheadBits = kLookupBits + kPairBits;

// The cells of a 2 x 2 symbol (bits 1, 2, 4, 8) as the two rows of a 4 x 4 block.
inline uint32_t Spread2(uint32_t s) { return (s & 3) | (s & 12) << 2; }
// The 2 x 2 symbol's bits from those cells.
inline uint32_t Unspread2(uint32_t cells) { return (cells & 3) | (cells >> 2 & 12); }

struct CodeTree
{
    bool present = false;
    uint32_t count = 0;
    uint16_t left[kMaxCodeTreeNodes], right[kMaxCodeTreeNodes];
    uint8_t symbol[kMaxCodeTreeNodes];
    bool leaf[kMaxCodeTreeNodes];
    // For every next kLookupBits bits: the symbol and its code length (bits 0-7 and 8-11) when
    // the walk from the root reaches a leaf within them, otherwise the node reached (bits 0-9)
    // and bit 15 set.
    uint16_t lookup[1u << kLookupBits];

    // Two symbols of 2 x 2 blocks at once: for every next kPairBits bits, the first code's length
    // (bits 8-15) and its cells as the two rows of a 4 x 4 block (bits 16-21) when the look-up
    // has it; when a second code of the look-up also fits in them, the two codes' joint length
    // (bits 0-7) and the second's cells (bits 22-27). A length that is not there is kNoCode. The
    // lengths come first so that a shift by the entry is a shift by its joint length.
    uint32_t pairs[1u << kPairBits];

    // The look-up again with the code's length in the low byte, so that a shift by the entry is
    // a shift by the length, and the symbol above it; kNoCode where the look-up has no symbol
    // (BuildHeads, for the 4 x 4 blocks of tree 1).
    uint16_t heads[1u << kLookupBits];

    void BuildHeads()
    {
        for (uint32_t bits = 0; bits < (1u << kLookupBits); ++bits)
        {
            const uint32_t entry = lookup[bits];
            heads[bits] = uint16_t((entry & 0x8000u) != 0 ? kNoCode : (entry & 0xFF) << 8 | entry >> 8);
        }
    }

    void BuildPairs()
    {
        for (uint32_t bits = 0; bits < (1u << kPairBits); ++bits)
        {
            const uint32_t first = lookup[bits & ((1u << kLookupBits) - 1)];
            const uint32_t firstLength = first >> 8;
            uint32_t entry = kNoCode << 8 | kNoCode;
            if ((first & 0x8000u) == 0 && firstLength <= kPairBits)
            {
                entry = Spread2(first & 15) << 16 | firstLength << 8 | kNoCode;
                const uint32_t second = lookup[(bits >> firstLength) & ((1u << kLookupBits) - 1)];
                const uint32_t length = firstLength + (second >> 8);
                // The second walk read only bits inside the kPairBits when its code fits in them.
                if ((second & 0x8000u) == 0 && length <= kPairBits)
                    entry = (entry & ~0xFFu) | Spread2(second & 15) << 22 | length;
            }
            pairs[bits] = entry;
        }
    }

    void BuildLookup()
    {
        for (uint32_t bits = 0; bits < (1u << kLookupBits); ++bits)
        {
            uint32_t node = 0, used = 0;
            while (!leaf[node] && used < kLookupBits)
                node = (bits >> used++) & 1 ? left[node] : right[node];
            lookup[bits] = uint16_t(leaf[node] ? symbol[node] | used << 8 : node | 0x8000u);
        }
    }
};

struct Header
{
    uint32_t a, b, c, d, e, f, g, h;
};

bool ReadHeader(OcclusionBitReader& reader, Header& out)
{
    if (reader.Read(32) != kBitStreamOcclusionMagic || reader.Read(16) != kBitStreamOcclusionVersion)
        return false;
    const uint32_t w = reader.Read(5);
    out.a = reader.Read(w);
    out.b = reader.Read(w);
    out.c = reader.Read(w);
    out.d = reader.Read(w);
    out.e = reader.Read(32);
    out.f = reader.Read(32);
    out.g = reader.Read(32);
    out.h = reader.Read(32);
    const uint32_t sign = 0x80000000u;
    return !reader.Overrun() && ((out.a | out.b | out.c | out.d | out.f | out.h) & sign) == 0;
}

// Pre-order: 1 = inner node (left, then right subtree), 0 = leaf and its 8-bit symbol.
bool ReadTreeNode(OcclusionBitReader& reader, CodeTree& tree, uint32_t& node)
{
    if (tree.count >= kMaxCodeTreeNodes)
        return false;
    node = tree.count++;
    if (reader.Read(1) == 0)
    {
        tree.leaf[node] = true;
        tree.symbol[node] = uint8_t(reader.Read(8));
        return !reader.Overrun();
    }
    tree.leaf[node] = false;
    uint32_t left = 0, right = 0;
    if (reader.Overrun() || !ReadTreeNode(reader, tree, left) || !ReadTreeNode(reader, tree, right))
        return false;
    tree.left[node] = uint16_t(left);
    tree.right[node] = uint16_t(right);
    return true;
}

bool ReadTree(OcclusionBitReader& reader, CodeTree& tree)
{
    tree.present = reader.Read(1) != 0;
    tree.count = 0;
    uint32_t root = 0;
    if (reader.Overrun() || (tree.present && !ReadTreeNode(reader, tree, root)))
        return false;
    if (tree.present)
        tree.BuildLookup();
    return true;
}

struct Stream
{
    Header header;
    std::vector<int32_t> rowMap, columnMap;
    std::vector<uint32_t> userIndices;
    std::vector<uint8_t> matrix;
    float bounds[6];
    std::vector<uint32_t> nodes; // three words per record
};

// The four base-3 digits of every block symbol up to 80, two bits each, least significant first.
// For a 4 x 4 block inside the matrix, held as 16 bits (bit 4 r + c the cell at column c, row
// r), also what each symbol makes of it: the cells of its full quadrants (bits 0-15), how many
// quadrants are coded (bits 16-18) and, from bit 20, three bits for each of them in stream
// order, half the shift of its cells.
struct BlockDigits
{
    uint8_t digits[kMaxSymbol + 1] = {};
    uint32_t inside[kMaxSymbol + 1] = {};
    constexpr BlockDigits()
    {
        // Quadrants in stream order: (2, 2), (0, 2), (2, 0), (0, 0).
        const uint32_t shifts[4] = {10, 8, 2, 0};
        for (uint32_t s = 0; s <= kMaxSymbol; ++s)
        {
            digits[s] = uint8_t(s % 3 | (s / 3 % 3) << 2 | (s / 9 % 3) << 4 | (s / 27) << 6);
            uint32_t cells = 0, coded = 0, order = 0;
            for (uint32_t q = 0; q < 4; ++q)
            {
                const uint32_t digit = (digits[s] >> (2 * q)) & 3;
                if (digit == 1)
                    cells |= 0x33u << shifts[q];
                else if (digit == 2)
                    order |= (shifts[q] / 2) << (3 * coded++);
            }
            inside[s] = cells | coded << 16 | order << 20;
        }
    }
};

// The four 4 x 4 blocks of an 8 x 8 one (bits 4 r + c each; top left, top right, bottom left,
// bottom right from bit 0, 16, 32, 48) as its eight rows, one to a byte (bit 8 r + c): a row's
// left and right halves are the two blocks' nibbles r, interleaved by two swaps.
inline uint64_t Rows8(uint64_t v)
{
    v = (v & 0xFF0000FFFF0000FFull) | (v >> 8 & 0x0000FF000000FF00ull) | (v << 8 & 0x00FF000000FF0000ull);
    return (v & 0xF00FF00FF00FF00Full) | (v >> 4 & 0x00F000F000F000F0ull) | (v << 4 & 0x0F000F000F000F00ull);
}
constexpr BlockDigits kBlockDigits;

// What each 8-bit symbol of tree 1 makes of a 4 x 4 block inside the matrix, so that no branch
// picks its coded quadrants: which lengths of the two pair entries after the block's code make up
// the length of its coded quadrants' codes (the first code or the first pair, then the next code
// or the second pair: a shift and a mask of the first entry, bits 0-7 and 8-15, and of the
// second, bits 16-23 and 24-31); which
// of the four codes' cells (6 bits each, in stream order) are the block's; the cells of its full
// quadrants; where each coded quadrant's cells go; and, for a symbol above kMaxSymbol, a length
// of kNoCode that sends the block to the symbol-at-a-time path, which refuses it.
struct BlockShape
{
    uint32_t lengths = 0, coded = 0;
    uint16_t full = 0;
    uint8_t invalid = 0, count = 0;
    uint8_t shifts[4] = {};
};
struct BlockShapes
{
    BlockShape shape[256];
    constexpr BlockShapes()
    {
        const uint32_t lengths[5] = {0, 0x0000FF08u, 0x0000FF00u, 0xFF08FF00u, 0xFF00FF00u};
        for (uint32_t s = 0; s < 256; ++s)
        {
            BlockShape& out = shape[s];
            if (s > kMaxSymbol)
            {
                out.invalid = uint8_t(kNoCode);
                continue;
            }
            const uint32_t inside = kBlockDigits.inside[s], n = (inside >> 16) & 7;
            out.lengths = lengths[n];
            out.coded = (1u << (6 * n)) - 1;
            out.full = uint16_t(inside);
            out.count = uint8_t(n);
            for (uint32_t k = 0; k < n; ++k)
                out.shifts[k] = uint8_t(2 * ((inside >> (20 + 3 * k)) & 7));
        }
    }
};
constexpr BlockShapes kBlockShapes;

// The quadtree code of the matrix. Bits are taken from a 64-bit buffer filled eight bytes at a
// time while they lie inside the stream and byte by byte at its end; a code that needs a bit past
// the end fails the decoding, as the bit reader's overrun does. The buffer is held in a local
// across a 4 x 4 block, where most symbols are, so that writing cells does not reload it. Without
// Cells it reads every symbol as the conversion does and writes nothing (the code's own cost).
template <bool Cells>
class MatrixDecoder
{
public:
    // blockLookup: trees 0 and 1 are present (so 4 x 4 blocks take their codes from the look-ups).
    MatrixDecoder(const uint8_t* bytes, size_t size, uint64_t position, Stream& stream, const CodeTree* trees,
                  bool blockLookup)
        : m_Bytes(bytes), m_Size(size), m_Trees(trees), m_Matrix(stream.matrix.data()), m_A(stream.header.a),
          m_B(stream.header.b), m_BlockLookup(blockLookup)
    {
        m_Bits.next = size_t(position >> 3);
        Refill(m_Bits);
        m_Bits.buffer >>= position & 7;
        m_Bits.count -= uint32_t(position & 7);
    }

    // Bits of the stream read, counted from its start.
    uint64_t Position() const { return uint64_t(m_Bits.next) * 8 - m_Bits.count; }
    // Symbols read so far.
    uint64_t Symbols() const { return m_Symbols; }

    bool Block(uint64_t x, uint64_t y, uint64_t size)
    {
        if (x >= m_A || y >= m_B)
            return true;
        Bits bits = m_Bits;
        bool ok;
        if (size <= 4)
        {
            ok = size == 2 ? Block2(bits, x, y) : Block4(bits, x, y);
            m_Bits = bits;
            return ok;
        }
        uint32_t s;
        ok = Symbol<true>(bits, m_Trees[2], s) && s <= kMaxSymbol;
        m_Bits = bits;
        if (!ok)
            return false;
        const uint64_t half = size / 2;
        const uint64_t qx[4] = {x + half, x, x + half, x}, qy[4] = {y + half, y + half, y, y};
        if (half == 4)
        {
            // The 4 x 4 quadrants of an 8 x 8 block decoded here, the bits kept in a local.
            bits = m_Bits;
            if (x + 8 <= m_A && y + 8 <= m_B)
            {
                ok = Block8Inside(bits, s, x, y);
                m_Bits = bits;
                return ok;
            }
            for (uint32_t q = 0, digits = kBlockDigits.digits[s]; q < 4; ++q, digits >>= 2)
            {
                const uint32_t digit = digits & 3;
                if (digit == 1)
                    Fill(qx[q], qy[q], 4);
                else if (digit == 2 && qx[q] < m_A && qy[q] < m_B && !Block4(bits, qx[q], qy[q]))
                {
                    m_Bits = bits;
                    return false;
                }
            }
            m_Bits = bits;
            return true;
        }
        if (half == 8 && x + 16 <= m_A && y + 16 <= m_B)
        {
            // A 16 x 16 block inside the matrix: its 8 x 8 quadrants' symbols and blocks decoded
            // here rather than a call each.
            bits = m_Bits;
            for (uint32_t q = 0, digits = kBlockDigits.digits[s]; q < 4; ++q, digits >>= 2)
            {
                const uint32_t digit = digits & 3;
                if (digit == 1)
                    Fill(qx[q], qy[q], 8);
                else if (digit == 2)
                {
                    uint32_t eight;
                    if (!Symbol<true>(bits, m_Trees[2], eight) || eight > kMaxSymbol || !Block8Inside(bits, eight, qx[q], qy[q]))
                    {
                        m_Bits = bits;
                        return false;
                    }
                }
            }
            m_Bits = bits;
            return true;
        }
        for (uint32_t q = 0, digits = kBlockDigits.digits[s]; q < 4; ++q, digits >>= 2)
        {
            const uint32_t digit = digits & 3;
            if (digit == 1)
                Fill(qx[q], qy[q], half);
            else if (digit == 2 && !Block(qx[q], qy[q], half))
                return false;
        }
        return true;
    }

private:
    struct Bits
    {
        uint64_t buffer = 0; // unread bits, the next in bit 0
        uint32_t count = 0;  // how many of them are counted as read from the bytes
        size_t next = 0;     // the next byte to fill from
    };

    // An 8 x 8 block inside the matrix with symbol s: its 4 x 4 quadrants' cells gathered in 64
    // bits, as rows (bit 8 r + c the cell at column c, row r) written a row of eight at a time.
    inline __attribute__((always_inline)) bool Block8Inside(Bits& bits, uint32_t s, uint64_t x, uint64_t y)
    {
        // Quadrants in stream order: bottom right, bottom left, top right, top left.
        const uint32_t shifts[4] = {48, 32, 16, 0};
        uint64_t blocks = 0;
#pragma GCC unroll 4
        for (uint32_t q = 0, digits = kBlockDigits.digits[s]; q < 4; ++q, digits >>= 2)
        {
            const uint32_t digit = digits & 3;
            uint32_t four = 0xFFFF;
            if (digit == 2 && !Block4Cells(bits, four))
                return false;
            if (digit != 0)
                blocks |= uint64_t(four) << shifts[q];
        }
        if (!Cells)
            return true;
        const uint64_t cells = Rows8(blocks);
        const uint64_t bit = x + y * m_A;
        if ((m_A & 7) == 0)
        {
            // Every row starts on a byte (x is a multiple of 8) that holds no other block's
            // cells, so a store writes what an or would.
            uint8_t* at = m_Matrix + size_t(bit >> 3);
            const size_t stride = size_t(m_A >> 3);
#pragma GCC unroll 8
            for (uint32_t r = 0; r < 8; ++r, at += stride)
                *at = uint8_t(cells >> (8 * r));
            return true;
        }
        for (uint32_t r = 0; r < 8; ++r)
            Or8(bit + r * m_A, uint32_t(cells >> (8 * r)) & 0xFF);
        return true;
    }
    // A 4 x 4 block inside the matrix's bounds and its 2 x 2 quadrants, whose symbols follow each
    // other in the stream: two at a time when the pair look-up has them.
    inline __attribute__((always_inline)) bool Block4(Bits& bits, uint64_t x, uint64_t y)
    {
        if (x + 4 <= m_A && y + 4 <= m_B)
            return Block4Inside(bits, x, y);
        uint32_t s;
        if (!Symbol(bits, m_Trees[1], s) || s > kMaxSymbol)
            return false;
        const uint64_t qx[4] = {x + 2, x, x + 2, x}, qy[4] = {y + 2, y + 2, y, y};
        uint32_t coded[4], n = 0;
        for (uint32_t q = 0, digits = kBlockDigits.digits[s]; q < 4; ++q, digits >>= 2)
        {
            const uint32_t digit = digits & 3;
            if (digit == 1)
                Fill(qx[q], qy[q], 2);
            else if (digit == 2 && qx[q] < m_A && qy[q] < m_B)
                coded[n++] = q;
        }
        const CodeTree& tree = m_Trees[0];
        for (uint32_t i = 0; i < n;)
        {
            if (n - i >= 2 && tree.present)
            {
                if (bits.count < kPairBits)
                    Refill(bits);
                const uint32_t pair = tree.pairs[bits.buffer & ((1u << kPairBits) - 1)];
                if ((pair & 0xFF) <= bits.count)
                {
                    Take(bits, pair & 0xFF);
                    if (!Cells)
                        m_Symbols += 2;
                    Cells2(qx[coded[i]], qy[coded[i]], Unspread2((pair >> 16) & 63));
                    Cells2(qx[coded[i + 1]], qy[coded[i + 1]], Unspread2((pair >> 22) & 63));
                    i += 2;
                    continue;
                }
            }
            if (!Symbol(bits, tree, s))
                return false;
            Cells2(qx[coded[i]], qy[coded[i]], s);
            ++i;
        }
        return true;
    }
    // A 4 x 4 block wholly inside the matrix: its quadrants from the symbol's table entry, no
    // branch on their digits; its cells gathered in 16 bits and written a row of four at a time.
    inline __attribute__((always_inline)) bool Block4Inside(Bits& bits, uint64_t x, uint64_t y)
    {
        uint32_t cells = 0;
        if (!Block4Cells(bits, cells))
            return false;
        if (Cells)
            for (uint32_t r = 0; r < 4; ++r)
                Or4(x + (y + r) * m_A, (cells >> (4 * r)) & 15);
        return true;
    }
    // The 16 cells of a 4 x 4 block inside the matrix into out. With trees 0 and 1 present it
    // takes the block's symbol and two pairs of 2 x 2 symbols after it without a branch on how
    // many quadrants are coded, and keeps what the symbol codes; when a code is not in the
    // look-ups, or the block's codes run past the bits counted, the symbols are read one by
    // one from the same bits, which also fails as they do.
    inline __attribute__((always_inline)) bool Block4Cells(Bits& bits, uint32_t& out)
    {
        if (m_BlockLookup)
        {
            // At most 10 + 2 * 12 bits are looked at, all within the buffer. The block's code
            // and its first pair take at most the first kAheadBits, which are counted already
            // (or refilled first when they are not): they are looked up in the buffer as it was
            // before the refill, so that the refill's load does not hold them up.
            if (__builtin_expect(bits.count < kAheadBits, 0))
                Refill(bits);
            const uint64_t ahead = bits.buffer;
            Refill(bits);
            const uint32_t head = m_Trees[1].heads[ahead & ((1u << kLookupBits) - 1)];
            const BlockShape& shape = kBlockShapes.shape[head >> 8];
            const uint32_t first = m_Trees[0].pairs[(ahead >> (head & 63)) & ((1u << kPairBits) - 1)];
            const uint64_t rest = bits.buffer >> (head & 63);
            const uint32_t second = m_Trees[0].pairs[(rest >> (first & 63)) & ((1u << kPairBits) - 1)];
            const uint32_t pick = shape.lengths;
            const uint32_t firstLength = (first >> (pick & 31)) & ((pick >> 8) & 0xFF);
            const uint32_t secondLength = (second >> ((pick >> 16) & 31)) & (pick >> 24);
            const uint32_t length = (head & 0xFF) + shape.invalid + firstLength + secondLength;
            if (__builtin_expect(length <= bits.count, 1))
            {
                // Every part is below 64 and so is their sum: the buffer past the block in two
                // shifts, only the last of which waits for the second entry.
                bits.buffer = (rest >> (firstLength & 63)) >> (secondLength & 63);
                bits.count -= length;
                if (!Cells)
                    m_Symbols += 1 + shape.count;
                // The codes past the block's coded quadrants are not the block's: their cells
                // are dropped.
                const uint32_t coded = ((first >> 16) | (second >> 16) << 12) & shape.coded;
                uint32_t cells = shape.full;
                cells |= (coded & 63) << shape.shifts[0];
                cells |= ((coded >> 6) & 63) << shape.shifts[1];
                cells |= ((coded >> 12) & 63) << shape.shifts[2];
                cells |= (coded >> 18) << shape.shifts[3];
                out = cells;
                return true;
            }
        }
        // Copies, so that the bits and the cells stay in registers on the path above.
        Bits spilled = bits;
        uint32_t cells = 0;
        const bool ok = Block4CellsOneByOne(spilled, cells);
        bits = spilled;
        out = cells;
        return ok;
    }
    // The same symbols a look-up at a time.
    __attribute__((noinline)) bool Block4CellsOneByOne(Bits& bits, uint32_t& out)
    {
        uint32_t s;
        if (!Symbol(bits, m_Trees[1], s) || s > kMaxSymbol)
            return false;
        const uint32_t entry = kBlockDigits.inside[s];
        const uint32_t n = (entry >> 16) & 7;
        uint32_t cells = entry & 0xFFFF, order = entry >> 20, i = 0;
        const CodeTree& tree = m_Trees[0];
        if (tree.present)
            while (i + 2 <= n)
            {
                if (bits.count < kPairBits)
                    Refill(bits);
                const uint32_t pair = tree.pairs[bits.buffer & ((1u << kPairBits) - 1)];
                if ((pair & 0xFF) > bits.count)
                    break;
                Take(bits, pair & 0xFF);
                if (!Cells)
                    m_Symbols += 2;
                cells |= ((pair >> 16) & 63) << (2 * (order & 7));
                cells |= ((pair >> 22) & 63) << (2 * ((order >> 3) & 7));
                order >>= 6;
                i += 2;
            }
        for (; i < n; ++i, order >>= 3)
        {
            if (!Symbol(bits, tree, s))
                return false;
            cells |= Spread2(s & 15) << (2 * (order & 7));
        }
        out = cells;
        return true;
    }
    inline __attribute__((always_inline)) bool Block2(Bits& bits, uint64_t x, uint64_t y)
    {
        if (x >= m_A || y >= m_B)
            return true;
        uint32_t s;
        if (!Symbol(bits, m_Trees[0], s))
            return false;
        Cells2(x, y, s);
        return true;
    }
    // The cells of the 2 x 2 block at (x, y) inside the matrix from the bits 1, 2, 4, 8 of s.
    inline __attribute__((always_inline)) void Cells2(uint64_t x, uint64_t y, uint32_t s)
    {
        if (!Cells)
            return;
        const uint64_t a = m_A, b = m_B;
        if (x + 1 < a && y + 1 < b)
        {
            // Inside the matrix: two cells of each row without a branch on their values.
            const uint64_t bit = x + y * a;
            Or(bit, s & 3);
            Or(bit + a, (s >> 2) & 3);
            return;
        }
        Set(x, y, s & 1);
        Set(x + 1, y, s & 2);
        Set(x, y + 1, s & 4);
        Set(x + 1, y + 1, s & 8);
    }
    inline __attribute__((always_inline)) void Refill(Bits& bits) const
    {
        if (bits.next + 8 <= m_Size)
        {
            // The bits above the count repeat the bytes the next fill reads again.
            uint64_t word;
            std::memcpy(&word, m_Bytes + bits.next, 8);
            bits.buffer |= word << bits.count;
            bits.next += (63 - bits.count) >> 3;
            bits.count |= 56;
            return;
        }
        for (; bits.count <= 56 && bits.next < m_Size; bits.count += 8)
            bits.buffer |= uint64_t(m_Bytes[bits.next++]) << bits.count;
    }
    static void Take(Bits& bits, uint32_t n)
    {
        bits.buffer >>= n;
        bits.count -= n;
    }
    // The next symbol of tree; false when its code runs past the stream. Ahead: the buffer is
    // refilled whatever its count and the look-up takes the bits counted before, so that the
    // blocks after the symbol find their bits counted and the refill's load is not waited for.
    template <bool Ahead = false>
    inline __attribute__((always_inline)) bool Symbol(Bits& bits, const CodeTree& tree, uint32_t& symbol)
    {
        if (!Cells)
            ++m_Symbols;
        if (!tree.present)
        {
            symbol = 0;
            return true;
        }
        if (Ahead ? __builtin_expect(bits.count < kLookupBits, 0) : bits.count < kLookupBits)
            Refill(bits);
        const uint64_t ahead = bits.buffer;
        if (Ahead)
            Refill(bits);
        const uint32_t entry = tree.lookup[ahead & ((1u << kLookupBits) - 1)];
        if (__builtin_expect((entry & 0x8000u) == 0, 1))
        {
            const uint32_t length = entry >> 8;
            if (length > bits.count)
                return false;
            Take(bits, length);
            symbol = entry & 0xFF;
            return true;
        }
        // A code longer than a look-up: on a bit at a time after the look-up's bits.
        if (bits.count < kLookupBits)
            return false;
        Take(bits, kLookupBits);
        uint32_t node = entry & 0x3FF;
        while (!tree.leaf[node])
        {
            if (bits.count == 0)
                Refill(bits);
            if (bits.count == 0)
                return false;
            node = (bits.buffer & 1) != 0 ? tree.left[node] : tree.right[node];
            Take(bits, 1);
        }
        symbol = tree.symbol[node];
        return true;
    }
    // Two cells from bit on; they share a byte unless bit is the last of one.
    inline __attribute__((always_inline)) void Or(uint64_t bit, uint32_t two)
    {
        uint8_t* at = m_Matrix + size_t(bit >> 3);
        const uint32_t shifted = two << (bit & 7);
        at[0] |= uint8_t(shifted);
        if ((bit & 7) == 7)
            at[1] |= uint8_t(shifted >> 8);
    }
    // Four cells of a row from bit on (all inside the matrix); they reach into the next byte when
    // they do not start in the low half of one.
    inline __attribute__((always_inline)) void Or4(uint64_t bit, uint32_t four)
    {
        uint8_t* at = m_Matrix + size_t(bit >> 3);
        const uint32_t shifted = four << (bit & 7);
        at[0] |= uint8_t(shifted);
        if ((bit & 7) > 4)
            at[1] |= uint8_t(shifted >> 8);
    }
    // Eight cells of a row from bit on (all inside the matrix).
    inline __attribute__((always_inline)) void Or8(uint64_t bit, uint32_t eight)
    {
        uint8_t* at = m_Matrix + size_t(bit >> 3);
        const uint32_t shifted = eight << (bit & 7);
        at[0] |= uint8_t(shifted);
        if ((bit & 7) != 0)
            at[1] |= uint8_t(shifted >> 8);
    }
    void Set(uint64_t x, uint64_t y, uint32_t on)
    {
        if (on == 0 || x >= m_A || y >= m_B)
            return;
        const uint64_t bit = x + y * m_A;
        m_Matrix[size_t(bit >> 3)] |= uint8_t(1u << (bit & 7));
    }
    // Every cell of the block inside the matrix, a row's stretch of cells at a time.
    void Fill(uint64_t x, uint64_t y, uint64_t size)
    {
        if (!Cells || x >= m_A || y >= m_B)
            return;
        const uint64_t x1 = x + size < m_A ? x + size : m_A, y1 = y + size < m_B ? y + size : m_B;
        for (uint64_t row = y; row < y1; ++row)
            SetRange(x + row * m_A, x1 - x);
    }
    void SetRange(uint64_t bit, uint64_t count)
    {
        const uint64_t end = bit + count;
        size_t first = size_t(bit >> 3);
        const size_t last = size_t((end - 1) >> 3);
        const uint32_t head = 0xFFu << (bit & 7), tail = 0xFFu >> (7 - ((end - 1) & 7));
        if (first == last)
        {
            m_Matrix[first] |= uint8_t(head & tail);
            return;
        }
        m_Matrix[first++] |= uint8_t(head);
        if (last > first)
            std::memset(m_Matrix + first, 0xFF, last - first);
        m_Matrix[last] |= uint8_t(tail);
    }

    const uint8_t* m_Bytes;
    size_t m_Size;
    const CodeTree* m_Trees;
    uint8_t* m_Matrix;
    uint64_t m_A, m_B;
    Bits m_Bits;
    uint64_t m_Symbols = 0;
    bool m_BlockLookup;
};

// Optional values: a 5-bit width, then per value a flag (1: the value follows, 0: none).
bool ReadOptionalValues(OcclusionBitReader& reader, uint32_t count, std::vector<int32_t>& out)
{
    if (count > reader.Remaining())
        return false;
    const uint32_t width = reader.Read(5);
    out.resize(count);
    for (uint32_t i = 0; i < count && !reader.Overrun(); ++i)
        out[i] = reader.Read(1) != 0 ? int32_t(reader.Read(width)) : -1;
    return !reader.Overrun();
}

bool ReadNodeRecord(OcclusionBitReader& reader, const Header& h, bool checked, uint32_t* out)
{
    if (reader.Read(1) != 0)
    {
        const uint32_t payload = reader.Read(32);
        if (checked && payload >= h.d)
            return false;
        out[0] = 0xC0000000u;
        out[1] = payload;
        out[2] = 0;
        return !reader.Overrun();
    }
    const uint32_t first = reader.Read(32) & 0x3FFFFFFFu;
    const uint32_t second = reader.Read(32);
    const uint32_t axis = reader.Read(1) | reader.Read(1) << 1;
    const uint32_t plane = reader.Read(32);
    if (reader.Overrun() || axis == 3 || (checked && (first >= h.f || second >= h.f)))
        return false;
    out[0] = axis << 30 | first;
    out[1] = second;
    out[2] = plane;
    return true;
}

// The stream decoded into s; with cells false the matrix's symbols are read (their count in
// symbols) and no cell is written.
bool DecodeStream(const uint8_t* bytes, size_t size, Stream& s, bool cells = true, uint64_t* symbols = nullptr)
{
    OcclusionBitReader reader(bytes, size);
    Header& h = s.header;
    if (!ReadHeader(reader, h))
        return false;
    // Counts the converted tile cannot hold, or the bytes cannot carry.
    if (h.b > kMaxRowsOrColumns || h.c > kMaxRowsOrColumns)
        return false;
    if (!ReadOptionalValues(reader, h.d, s.rowMap) || !ReadOptionalValues(reader, h.c, s.columnMap))
        return false;
    for (int32_t column : s.columnMap)
        if (column >= 0 && uint32_t(column) >= h.a)
            return false;
    const uint32_t userWidth = reader.Read(6);
    if (reader.Overrun() || (userWidth > 32) ||
        (userWidth != 0 ? uint64_t(h.e) * userWidth > reader.Remaining() : uint64_t(h.e) > uint64_t(size) * 8))
        return false;
    s.userIndices.resize(h.e);
    for (uint32_t i = 0; i < h.e && !reader.Overrun(); ++i)
        s.userIndices[i] = reader.Read(userWidth);
    const uint64_t matrixBits = uint64_t(h.a) * h.b;
    if (matrixBits > kMaxMatrixBits)
        return false;
    if (cells)
        s.matrix.assign(size_t((matrixBits + 7) / 8), 0);
    if (matrixBits != 0)
    {
        // The trees and their look-ups (about 71 KB) on the heap.
        std::vector<CodeTree> trees(3);
        for (CodeTree& tree : trees)
            if (!ReadTree(reader, tree))
                return false;
        if (trees[0].present)
            trees[0].BuildPairs();
        const bool blockLookup = trees[0].present && trees[1].present;
        if (blockLookup)
            trees[1].BuildHeads();
        uint64_t side = 2;
        while (side < h.a || side < h.b)
            side *= 2;
        uint64_t end = 0;
        if (cells)
        {
            MatrixDecoder<true> matrix(bytes, size, reader.Position(), s, trees.data(), blockLookup);
            if (!matrix.Block(0, 0, side))
                return false;
            end = matrix.Position();
        }
        else
        {
            MatrixDecoder<false> matrix(bytes, size, reader.Position(), s, trees.data(), blockLookup);
            if (!matrix.Block(0, 0, side))
                return false;
            end = matrix.Position();
            if (symbols != nullptr)
                *symbols = matrix.Symbols();
        }
        reader.Skip(end - reader.Position());
    }
    for (float& v : s.bounds)
    {
        const uint32_t bits = reader.Read(32);
        std::memcpy(&v, &bits, 4);
    }
    if (reader.Overrun() || uint64_t(h.f) * kNodeRecordMinBits > reader.Remaining())
        return false;
    s.nodes.resize(size_t(h.f) * 3);
    for (uint32_t i = 0; i < h.f; ++i)
        if (!ReadNodeRecord(reader, h, true, &s.nodes[size_t(i) * 3]))
            return false;
    if (uint64_t(h.h) * kNodeRecordMinBits > reader.Remaining())
        return false;
    uint32_t extra[3];
    for (uint32_t i = 0; i < h.h; ++i)
        if (!ReadNodeRecord(reader, h, false, extra))
            return false;
    return !reader.Overrun();
}

inline uint64_t Padded(uint64_t bytes) { return (bytes + 15) & ~uint64_t(15); }

// Row bits first ... first + length - 1 come from matrix columns column ... column + length - 1.
struct ColumnRun
{
    uint32_t first, length;
    int32_t column;
};

// The mapped columns (not negative) grouped into runs of consecutive columns.
std::vector<ColumnRun> ColumnRuns(const std::vector<int32_t>& columnMap)
{
    std::vector<ColumnRun> runs;
    for (uint32_t j = 0; j < uint32_t(columnMap.size()); ++j)
    {
        const int32_t column = columnMap[j];
        if (column < 0)
            continue;
        if (!runs.empty() && runs.back().first + runs.back().length == j &&
            int64_t(runs.back().column) + runs.back().length == int64_t(column))
            ++runs.back().length;
        else
            runs.push_back(ColumnRun{j, 1, column});
    }
    return runs;
}

// n (1 to 32) matrix bits from bit on, the first in bit 0; bytes past the matrix are never read.
inline uint32_t MatrixBits(const uint8_t* matrix, size_t bytes, uint64_t bit, uint32_t n)
{
    const size_t at = size_t(bit >> 3);
    uint64_t word = 0;
    if (at + 8 <= bytes)
        std::memcpy(&word, matrix + at, 8);
    else
        std::memcpy(&word, matrix + at, bytes - at);
    return uint32_t((word >> (bit & 7)) & ((uint64_t(1) << n) - 1));
}

// The converted blocks laid out from a decoded stream.
struct Conversion
{
    Stream stream;
    std::vector<uint32_t> order;  // nodes in breadth-first order
    std::vector<uint32_t> codes;  // code words and rank directory
    std::vector<uint32_t> planes; // split plane per node
    uint32_t rowWords = 0;         // ceil(C / 32) words a row
    uint64_t rowTableWords = 0;    // B rows of them, built by WriteRows
    std::vector<uint32_t> leafRows;
    uint64_t tileSize = 0, infoSize = 0, totalSize = 0;

    bool Prepare(const uint8_t* bytes, size_t size)
    {
        if (!DecodeStream(bytes, size, stream))
            return false;
        const Header& h = stream.header;
        // Breadth-first from node 0, the first child before the second; a node reached twice
        // means the records are no tree.
        if (h.f > 0)
        {
            std::vector<uint8_t> reached(h.f, 0);
            order.reserve(h.f);
            order.push_back(0);
            reached[0] = 1;
            for (size_t head = 0; head < order.size(); ++head)
            {
                const uint32_t* n = &stream.nodes[size_t(order[head]) * 3];
                if (n[0] >= 0xC0000000u)
                    continue;
                for (uint32_t child : {n[0] & 0x3FFFFFFFu, n[1]})
                {
                    if (reached[child] != 0)
                        return false;
                    reached[child] = 1;
                    order.push_back(child);
                }
            }
        }
        const uint32_t n = uint32_t(order.size());
        if (n > 0)
        {
            codes.assign(ImplicitTree::TotalWords(n), 0);
            planes.assign(n, 0);
            for (uint32_t i = 0; i < n; ++i)
            {
                const uint32_t* node = &stream.nodes[size_t(order[i]) * 3];
                const uint32_t code = node[0] >= 0xC0000000u ? 3 : node[0] >> 30;
                codes[i >> 4] |= code << (2 * (i & 15));
                planes[i] = node[2];
                if (code == 3)
                {
                    // The payload indexes the row map (checked below D); rows the tile does not
                    // hold are none.
                    const int32_t row = stream.rowMap[node[1]];
                    leafRows.push_back(row >= 0 && uint32_t(row) < h.b ? uint32_t(row) : 0xFFFFFFFFu);
                }
            }
            BuildRankDirectory(codes.data(), n, codes.data() + ImplicitTree::CodeWordCount(n));
        }
        rowWords = (h.c + 31) / 32;
        rowTableWords = uint64_t(h.b) * rowWords;
        tileSize = kTileSize + Padded(codes.size() * 4) + Padded(planes.size() * 4) + Padded(rowTableWords * 4) +
                   Padded(leafRows.size() * 4);
        infoSize = kInfoSize + 16;
        totalSize = kTopHeaderSize + infoSize + 16 + tileSize + Padded(uint64_t(h.e) * 4);
        return tileSize <= kMaxTileBytes && totalSize <= 0xFFFFFFF0u;
    }

    // The B visibility rows into rows (zeroed, rowTableWords words). Row bit j is matrix bit
    // (column map[j], r); runs of consecutive mapped columns are copied up to 32 bits at a time,
    // or as bytes while both ends start on a byte (row words hold their bits lowest byte first,
    // as the matrix does).
    void WriteRows(uint32_t* rows) const
    {
        const Header& h = stream.header;
        const std::vector<ColumnRun> runs = ColumnRuns(stream.columnMap);
        const uint8_t* matrix = stream.matrix.data();
        const size_t matrixBytes = stream.matrix.size();
        for (uint32_t r = 0; r < h.b; ++r)
        {
            uint32_t* row = rows + size_t(r) * rowWords;
            for (const ColumnRun& run : runs)
            {
                uint32_t k = 0;
                const uint64_t from = uint64_t(run.column) + uint64_t(r) * h.a;
                if ((run.first & 7) == 0 && (from & 7) == 0)
                {
                    k = run.length & ~7u;
                    std::memcpy(reinterpret_cast<uint8_t*>(row) + run.first / 8, matrix + size_t(from >> 3), k / 8);
                }
                while (k < run.length)
                {
                    const uint32_t j = run.first + k;
                    const uint32_t n = run.length - k < 32 - (j & 31) ? run.length - k : 32 - (j & 31);
                    const uint64_t bit = uint64_t(run.column) + k + uint64_t(r) * h.a;
                    row[j / 32] |= MatrixBits(matrix, matrixBytes, bit, n) << (j & 31);
                    k += n;
                }
            }
        }
    }

    void Write(uint8_t* out) const
    {
        std::memset(out, 0, size_t(totalSize));
        const Header& h = stream.header;
        auto word = [](uint8_t* block, uint32_t offset, uint32_t value) { std::memcpy(block + offset, &value, 4); };
        auto table = [&](uint8_t* block, uint32_t field, uint64_t& cursor, const std::vector<uint32_t>& words) {
            if (words.empty())
                return;
            word(block, field, uint32_t(cursor));
            std::memcpy(block + cursor, words.data(), words.size() * 4);
            cursor += Padded(words.size() * 4);
        };
        auto bounds = [&](uint8_t* block) {
            std::memcpy(block + kInfoBoundsMin, stream.bounds, 12);
            std::memcpy(block + kInfoBoundsMax, stream.bounds + 3, 12);
        };
        // Top header, then the info block, the tile offset table, the tile and the user indices.
        const uint64_t infoAt = kTopHeaderSize, offsetsAt = infoAt + infoSize, tileAt = offsetsAt + 16;
        const uint64_t usersAt = tileAt + tileSize;
        word(out, kTopFormat, 0xD6000005u);
        word(out, kTopTotalSize, uint32_t(totalSize));
        word(out, kTopInfoBlock, uint32_t(infoAt));
        word(out, kTopTileOffsets, uint32_t(offsetsAt));
        word(out, uint32_t(offsetsAt), uint32_t(tileAt));
        if (h.e != 0)
        {
            word(out, kTopObjectUserIndices, uint32_t(usersAt));
            std::memcpy(out + usersAt, stream.userIndices.data(), size_t(h.e) * 4);
        }

        uint8_t* info = out + infoAt;
        bounds(info);
        word(info, kInfoTileTreeNodes, 1);
        word(info, kInfoTileTree, kInfoSize);
        word(info, kInfoSize, kImplicitTreeLeafCode);
        word(info, kInfoByteSize, uint32_t(infoSize));
        word(info, kInfoTileCount, 1);
        word(info, kInfoStoredTileCount, 1);
        word(info, kInfoObjectCount, h.e);

        uint8_t* tile = out + tileAt;
        bounds(tile);
        word(tile, kTileCellTreeNodes, uint32_t(order.size()));
        word(tile, kTileFlagsAndSize, uint32_t(tileSize) << 8 | kTileFlagHasRows | kTileFlagExplicitPlanes);
        word(tile, kTileRowCounts, h.c << 16 | h.b);
        uint64_t cursor = kTileSize;
        table(tile, kTileCellTree, cursor, codes);
        table(tile, kTileSplitPlanesOrPortals, cursor, planes);
        if (rowTableWords != 0)
        {
            // Built in place: the block is 16-aligned and so is every table in it.
            word(tile, kTileRows, uint32_t(cursor));
            WriteRows(reinterpret_cast<uint32_t*>(tile + cursor));
            cursor += Padded(rowTableWords * 4);
        }
        table(tile, kTileLeafToRow, cursor, leafRows);
    }
};
}

bool IsBitStreamOcclusionHeader(const uint8_t* bytes, size_t size)
{
    if (bytes == nullptr)
        return false;
    OcclusionBitReader reader(bytes, size);
    Header h;
    return ReadHeader(reader, h);
}

bool ReadBitStreamOcclusionSymbols(const uint8_t* bytes, size_t size, uint64_t* symbols)
{
    if (bytes == nullptr || symbols == nullptr)
        return false;
    Stream stream;
    *symbols = 0;
    return DecodeStream(bytes, size, stream, false, symbols);
}

size_t MeasureBitStreamOcclusion(const uint8_t* bytes, size_t size)
{
    if (bytes == nullptr)
        return 0;
    Conversion conversion;
    return conversion.Prepare(bytes, size) ? size_t(conversion.totalSize) : 0;
}

bool BuildBitStreamOcclusion(const uint8_t* bytes, size_t size, uint8_t* destination, size_t destinationSize)
{
    if (bytes == nullptr || destination == nullptr)
        return false;
    Conversion conversion;
    if (!conversion.Prepare(bytes, size) || conversion.totalSize != destinationSize)
        return false;
    conversion.Write(destination);
    return true;
}

uint8_t* ConvertBitStreamOcclusion(const uint8_t* bytes, size_t size, uint8_t* (*allocate)(size_t), size_t* convertedSize)
{
    if (bytes == nullptr || allocate == nullptr || convertedSize == nullptr)
        return nullptr;
    Conversion conversion;
    if (!conversion.Prepare(bytes, size))
        return nullptr;
    uint8_t* destination = allocate(size_t(conversion.totalSize));
    if (destination == nullptr)
        return nullptr;
    conversion.Write(destination);
    *convertedSize = size_t(conversion.totalSize);
    return destination;
}
