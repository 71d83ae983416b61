#pragma once
// The older bit-stream form of occlusion data: one kd-tree of cells over the level's bounds and
// a quadtree-coded visibility matrix between groups of cells and groups of objects. Converted
// into block-form data with one visibility-set tile (format 0xD6000005, tile flags 9, no
// object bounds). The stream's counts size every table: they are checked against what the
// bytes can hold and computed in 64 bits, and every read stays inside the bytes.
#include <cstddef>
#include <cstdint>

enum { kBitStreamOcclusionMagic = 0xBAADC0DEu, kBitStreamOcclusionVersion = 5 };

// Reads bits least significant first from the first byte on; reads past the end give 0 bits
// and mark the reader as overrun.
class OcclusionBitReader
{
public:
    OcclusionBitReader(const uint8_t* bytes, size_t size) : m_Bytes(bytes), m_Size(size) {}
    // n bits (at most 32), the first read in bit 0.
    uint32_t Read(uint32_t n);
    bool Overrun() const { return m_Overrun; }
    // The next 8 bits without reading them; 0x100 when fewer than two bytes remain from the
    // current byte on.
    uint32_t Peek8() const;
    // Passes over n bits already looked at (that Peek8 showed, or that a faster decoder read).
    void Skip(uint64_t n) { m_Position += n; }
    // Bits read so far.
    uint64_t Position() const { return m_Position; }
    // Bits not read yet.
    uint64_t Remaining() const { return m_Overrun ? 0 : uint64_t(m_Size) * 8 - m_Position; }

private:
    const uint8_t* m_Bytes;
    size_t m_Size;
    uint64_t m_Position = 0;
    bool m_Overrun = false;
};

// Magic, version 5 and the counts A, B, C, D, F and H not negative.
bool IsBitStreamOcclusionHeader(const uint8_t* bytes, size_t size);
// Decodes the stream as the conversion does, reading every symbol of its matrix code, but writes
// no cell and builds nothing (*symbols: how many); false where the conversion fails. What
// decoding the stream costs with the conversion's look-ups before any cell is written.
bool ReadBitStreamOcclusionSymbols(const uint8_t* bytes, size_t size, uint64_t* symbols);
// The byte size of the converted data, or 0 when the stream does not decode.
size_t MeasureBitStreamOcclusion(const uint8_t* bytes, size_t size);
// Writes the converted data (destinationSize from MeasureBitStreamOcclusion) to destination,
// a 16-aligned block; false when the stream does not decode.
bool BuildBitStreamOcclusion(const uint8_t* bytes, size_t size, uint8_t* destination, size_t destinationSize);
// Decodes the stream once and writes the converted data into a 16-aligned block from allocate
// (its size in *convertedSize); null when the stream does not decode or allocate fails.
uint8_t* ConvertBitStreamOcclusion(const uint8_t* bytes, size_t size, uint8_t* (*allocate)(size_t), size_t* convertedSize);
