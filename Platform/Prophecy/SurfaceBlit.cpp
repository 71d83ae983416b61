/*
 * Copies or resizes one rectangle of pixels into another, changing the layout on the way when the
 * two differ. BlitSurface at the end picks a clipped row copy, nearest sampling through
 * NearestAxis, or bilinear filtering from per-axis tables of LinearSample. Bilinear has a byte
 * path for equal layouts of whole-byte channels, with a shortcut for exact halving, and a 16-bit
 * path that unpacks source rows, filters them and packs the result. Both resampling paths obtain
 * their scratch memory before the first write, so a failed allocation leaves the destination as it
 * was.
 */
#include "Platform/Prophecy/SurfaceBlit.h"
#include <cmath>
#include <cstring>
#include "Platform/Prophecy/PixelConversion.h"
#include "Runtime/Allocator/MemoryMacros.h"

// Sections: scratch memory, copy, nearest, bilinear (sampling positions, row filter,
// byte-channel path and 16-bit channel path), entry point.

namespace Prophecy
{
namespace
{
// Scratch block freed on scope exit; null when the allocation failed.
class ScratchBlock
{
public:
    // Zero bytes skips the allocation and also leaves Get() null, so a caller that may ask for
    // nothing has to tell that from a failure, as BlitNearest does with sameFormat.
    explicit ScratchBlock(size_t bytes)
        : m_Data(bytes == 0 ? nullptr
                            : malloc_internal(bytes, 16, kMemTextureTemp, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__)) {}
    ~ScratchBlock() { free_alloc_internal(m_Data, kMemTextureTemp); }
    // A copy would free the same block a second time in its destructor.
    ScratchBlock(const ScratchBlock&) = delete;
    ScratchBlock& operator=(const ScratchBlock&) = delete;
    uint8_t* Get() const { return static_cast<uint8_t*>(m_Data); }

private:
    void* m_Data;
};

int MinInt(int a, int b) { return a < b ? a : b; }

// Clips to the smaller width and height, and goes row by row because each surface has its own
// pitch.
void BlitCopy(const Surface& dst, const Surface& src)
{
    const int w = MinInt(dst.width, src.width);
    const int h = MinInt(dst.height, src.height);
    for (int y = 0; y < h; ++y)
        ConvertRow(src.format, src.GetRow(y), dst.format, dst.GetRow(y), w);
}

// Nearest: source index of each destination index along one axis.
struct NearestAxis
{
    // Source pixels per destination pixel in 16.16 fixed point, rounded down. Going 4 to 2 gives
    // step 131072 and start 65536, so indices 1 and 3; going 2 to 4 gives step 32768 and start
    // 16384, so indices 0, 0, 1, 1.
    uint64_t step;
    uint64_t start;
    int last;
    NearestAxis(int sourceSize, int destinationSize)
        : step((uint64_t(sourceSize) << 16) / uint64_t(destinationSize)), start(step / 2), last(sourceSize - 1) {}
    int operator()(int i) const
    {
        // The product needs 64 bits: step 131072 times index 40000 is already above 2^32.
        const uint64_t index = (start + step * uint64_t(i)) >> 16;
        return index > uint64_t(last) ? last : int(index);
    }
};

void CopyPixel(uint8_t* d, const uint8_t* s, int bytes)
{
    // Constant sizes let the compiler turn a copy into a few plain moves; default takes the 8, 12
    // and 16 byte pixels of float layouts.
    switch (bytes)
    {
        case 1: *d = *s; break;
        case 2: std::memcpy(d, s, 2); break;
        case 3: std::memcpy(d, s, 3); break;
        case 4: std::memcpy(d, s, 4); break;
        default: std::memcpy(d, s, size_t(bytes)); break;
    }
}

bool BlitNearest(const Surface& dst, const Surface& src)
{
    const NearestAxis xAxis(src.width, dst.width), yAxis(src.height, dst.height);
    const int sBytes = src.format.GetBytesPerPixel();
    const bool sameFormat = src.format == dst.format;
    // Differing layouts gather one row in the source layout, then convert it.
    ScratchBlock row(sameFormat ? 0 : size_t(dst.width) * sBytes);
    if (!sameFormat && row.Get() == nullptr)
        return false;
    for (int y = 0; y < dst.height; ++y)
    {
        const uint8_t* s = src.GetRow(yAxis(y));
        // With equal layouts the pixels go straight into the destination row, so no scratch row
        // and no conversion are needed.
        uint8_t* gather = sameFormat ? dst.GetRow(y) : row.Get();
        for (int x = 0; x < dst.width; ++x)
            CopyPixel(gather + size_t(x) * sBytes, s + size_t(xAxis(x)) * sBytes, sBytes);
        if (!sameFormat)
            ConvertRow(src.format, gather, dst.format, dst.GetRow(y), dst.width);
    }
    return true;
}

// Bilinear: the two source indices and the 8-bit weight of the second for one destination index.
struct LinearSample
{
    int i0, i1;
    uint32_t weight;
};

// Shrinking maps pixel centres, enlarging maps end points. Going 4 to 2, step is 2 and start 0.5,
// so positions 0.5 and 2.5 blend pixels 0, 1 and 2, 3 at weight 128. Going 2 to 4, step is 1/3, so
// the first and last destination pixels land on the first and last source pixels.
void ComputeLinearSamples(int sourceSize, int destinationSize, LinearSample* out)
{
    double step, start;
    if (destinationSize < sourceSize)
    {
        step = double(sourceSize) / destinationSize;
        start = step * 0.5 - 0.5;
    }
    else if (destinationSize > sourceSize)
    {
        // The source has at least one pixel, so the destination has at least two here and the
        // divisor is not zero. A one-pixel source gives step 0 and repeats that pixel.
        step = double(sourceSize - 1) / (destinationSize - 1);
        start = 0.0;
    }
    else
    {
        step = 1.0;
        start = 0.0;
    }
    for (int i = 0; i < destinationSize; ++i)
    {
        const double p = start + step * i;
        int i0 = int(std::floor(p));
        uint32_t weight = uint32_t(std::lround((p - i0) * 256.0));
        // A fraction just under 1, such as 0.999, rounds to 256; carrying it into the index keeps
        // the weight within 0 to 255.
        if (weight == 256)
        {
            ++i0;
            weight = 0;
        }
        // Both indices stay inside the source. On the last pixel i1 repeats i0, so the filter does
        // not read past the row or below the image.
        i0 = i0 < 0 ? 0 : (i0 > sourceSize - 1 ? sourceSize - 1 : i0);
        out[i].i0 = i0;
        out[i].i1 = i0 + 1 < sourceSize ? i0 + 1 : sourceSize - 1;
        out[i].weight = weight;
    }
}

template<class T, int kChannels>
void FilterRowFixed(const T* row0, const T* row1, T* out, const LinearSample* xs, int count, uint32_t wy)
{
    const uint32_t iy = 256 - wy;
    for (int i = 0; i < count; ++i, out += kChannels)
    {
        const T* a0 = row0 + xs[i].i0 * kChannels;
        const T* a1 = row0 + xs[i].i1 * kChannels;
        const T* b0 = row1 + xs[i].i0 * kChannels;
        const T* b1 = row1 + xs[i].i1 * kChannels;
        const uint32_t wx = xs[i].weight, ix = 256 - wx;
        for (int c = 0; c < kChannels; ++c)
        {
            const uint32_t top = a0[c] * ix + a1[c] * wx;
            const uint32_t bottom = b0[c] * ix + b1[c] * wx;
            // The four weight products add up to 65536, so the shift restores the channel range
            // and 32768 makes it round. The largest 16-bit case, 65535 * 65536 + 32768 =
            // 4294934528, still fits in 32 bits; more weight bits would overflow.
            out[c] = T((top * iy + bottom * wy + 32768u) >> 16);
        }
    }
}

// Pixels of 1 to 4 channels (every valid integer layout has at most 4 bytes).
template<class T>
void FilterRow(const T* row0, const T* row1, T* out, const LinearSample* xs, int count, uint32_t wy, int channels)
{
    switch (channels)
    {
        case 1: FilterRowFixed<T, 1>(row0, row1, out, xs, count, wy); break;
        case 2: FilterRowFixed<T, 2>(row0, row1, out, xs, count, wy); break;
        case 3: FilterRowFixed<T, 3>(row0, row1, out, xs, count, wy); break;
        default: FilterRowFixed<T, 4>(row0, row1, out, xs, count, wy); break;
    }
}

// Halving both sides, every sample sits halfway between two source pixels (weight 128 of 256),
// so the filter is ((a + b) * 128 * 128 + (c + d) * 128 * 128 + 32768) >> 16 = (a + b + c + d + 2) >> 2:
// the rounded mean of each 2x2 block, computed directly.
template<int kChannels>
void HalveRows(const Surface& dst, const Surface& src)
{
    // Reads rows 2y and 2y + 1, so the source must be exactly twice the destination both ways;
    // BlitBilinear checks that first.
    for (int y = 0; y < dst.height; ++y)
    {
        const uint8_t* row0 = src.GetRow(2 * y);
        const uint8_t* row1 = src.GetRow(2 * y + 1);
        uint8_t* out = dst.GetRow(y);
        for (int x = 0; x < dst.width; ++x, row0 += 2 * kChannels, row1 += 2 * kChannels, out += kChannels)
            for (int c = 0; c < kChannels; ++c)
                out[c] = uint8_t((unsigned(row0[c]) + row0[kChannels + c] + row1[c] + row1[kChannels + c] + 2u) >> 2);
    }
}

// Four-byte pixels a word at a time: bytes 0 and 2 and bytes 1 and 3 summed in 16-bit lanes
// (at most 4 x 255 + 2), so each byte gets the same rounded mean.
void HalveRowsOfWords(const Surface& dst, const Surface& src)
{
    const uint32_t kLanes = 0x00FF00FFu, kRounding = 0x00020002u;
    for (int y = 0; y < dst.height; ++y)
    {
        const uint8_t* row0 = src.GetRow(2 * y);
        const uint8_t* row1 = src.GetRow(2 * y + 1);
        uint8_t* out = dst.GetRow(y);
        for (int x = 0; x < dst.width; ++x, row0 += 8, row1 += 8, out += 4)
        {
            // Rows need not be aligned to four bytes, hence memcpy instead of a pointer cast.
            uint32_t p[4];
            std::memcpy(&p[0], row0, 4);
            std::memcpy(&p[1], row0 + 4, 4);
            std::memcpy(&p[2], row1, 4);
            std::memcpy(&p[3], row1 + 4, 4);
            const uint32_t even = (p[0] & kLanes) + (p[1] & kLanes) + (p[2] & kLanes) + (p[3] & kLanes) + kRounding;
            const uint32_t odd = ((p[0] >> 8) & kLanes) + ((p[1] >> 8) & kLanes) + ((p[2] >> 8) & kLanes) +
                                 ((p[3] >> 8) & kLanes) + kRounding;
            // Shifting drops the upper lane's two low bits into the top of the lower lane, and the
            // mask clears them. For bytes 10, 11, 12 and 14 the lane holds 49 with rounding and
            // yields 12.
            const uint32_t mean = ((even >> 2) & kLanes) | (((odd >> 2) & kLanes) << 8);
            std::memcpy(out, &mean, 4);
        }
    }
}

bool HalveByteChannels(const Surface& dst, const Surface& src)
{
    switch (src.format.GetBytesPerPixel())
    {
        case 1: HalveRows<1>(dst, src); return true;
        case 2: HalveRows<2>(dst, src); return true;
        case 3: HalveRows<3>(dst, src); return true;
        case 4: HalveRowsOfWords(dst, src); return true;
        default: return false;
    }
}

bool BlitBilinear(const Surface& dst, const Surface& src)
{
    // Equal layouts of whole-byte channels filter byte by byte without conversion.
    const bool bytePath = src.format == dst.format && src.format.HasByteChannels();
    if (bytePath && 2 * dst.width == src.width && 2 * dst.height == src.height && HalveByteChannels(dst, src))
        return true;
    const size_t samplesBytes = sizeof(LinearSample) * size_t(dst.width + dst.height);
    // 16-bit path: two unpacked source rows and one filtered destination row.
    const size_t rowsBytes = bytePath ? 0 : (size_t(src.width) * 2 + size_t(dst.width)) * 4 * sizeof(uint16_t);
    // One block holds the column samples, then the row samples, then the three 16-bit rows. The
    // samples come first because they need the stricter alignment.
    ScratchBlock scratch(samplesBytes + rowsBytes);
    if (scratch.Get() == nullptr)
        return false;
    LinearSample* xs = reinterpret_cast<LinearSample*>(scratch.Get());
    LinearSample* ys = xs + dst.width;
    ComputeLinearSamples(src.width, dst.width, xs);
    ComputeLinearSamples(src.height, dst.height, ys);

    if (bytePath)
    {
        const int channels = src.format.GetBytesPerPixel();
        for (int y = 0; y < dst.height; ++y)
            FilterRow<uint8_t>(src.GetRow(ys[y].i0), src.GetRow(ys[y].i1), dst.GetRow(y), xs, dst.width, ys[y].weight, channels);
        return true;
    }
    uint16_t* rows[2] = { reinterpret_cast<uint16_t*>(scratch.Get() + samplesBytes), nullptr };
    rows[1] = rows[0] + size_t(src.width) * 4;
    uint16_t* filtered = rows[1] + size_t(src.width) * 4;
    int unpacked[2] = { -1, -1 }; // source row held by each buffer
    for (int y = 0; y < dst.height; ++y)
    {
        const int want[2] = { ys[y].i0, ys[y].i1 };
        // For wanted rows (0, 1), (0, 1), (1, 2) the first pass unpacks both, the second reuses
        // both, and the third swaps the buffers and unpacks row 2 alone. The initial -1 matches no
        // source row.
        if (unpacked[0] != want[0] && unpacked[1] == want[0])
        {
            // Moving down a row: the second buffer holds the new first row.
            uint16_t* t = rows[0];
            rows[0] = rows[1];
            rows[1] = t;
            unpacked[1] = unpacked[0];
            unpacked[0] = want[0];
        }
        for (int k = 0; k < 2; ++k)
            if (unpacked[k] != want[k])
            {
                UnpackRow(src.format, src.GetRow(want[k]), rows[k], src.width);
                unpacked[k] = want[k];
            }
        FilterRow<uint16_t>(rows[0], rows[1], filtered, xs, dst.width, ys[y].weight, 4);
        PackRow(dst.format, filtered, dst.GetRow(y), dst.width);
    }
    return true;
}
}

bool BlitSurface(const Surface& destination, const Surface& source, BlitMode mode)
{
    // Past this check all sizes are positive, which the axis code relies on when it divides by
    // them.
    if (destination.IsEmpty() || source.IsEmpty())
        return true;
    const bool sameSize = destination.width == source.width && destination.height == source.height;
    if (mode == kBlitNearest && !sameSize)
        return BlitNearest(destination, source);
    if (mode == kBlitBilinear && !sameSize)
        return BlitBilinear(destination, source);
    // Equal sizes come here in every mode, so they need no scratch memory and cannot fail.
    BlitCopy(destination, source);
    return true;
}
}
