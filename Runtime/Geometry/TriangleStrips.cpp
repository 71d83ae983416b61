/*
 * Expands strips into lists through templates over the index types; the public overloads only
 * choose those types. AppendStrip counts, grows the list, then writes, so the counting and writing
 * loops must drop exactly the same triangles.
 */
#include "Runtime/Geometry/TriangleStrips.h"

namespace
{
template<class In>
int CountStripTriangles(const In* strip, int count)
{
    int triangles = 0;
    for (int i = 0; i + 2 < count; ++i)
    {
        const In a = strip[i], b = strip[i + 1], c = strip[i + 2];
        if (a != b && a != c && b != c)
            ++triangles;
    }
    return triangles;
}

template<class In, class Out>
Out* DestripifyStrip(const In* strip, int count, Out* out)
{
    for (int i = 0; i + 2 < count; ++i)
    {
        const In a = strip[i], b = strip[i + 1], c = strip[i + 2];
        // A dropped triangle still advances i, so the winding follows the position in the strip,
        // not the number of triangles written.
        if (a == b || a == c || b == c)
            continue;
        // The strip 0 1 2 3 gives 0 1 2 and then 2 1 3.
        if (i & 1)
        {
            out[0] = Out(b);
            out[1] = Out(a);
        }
        else
        {
            out[0] = Out(a);
            out[1] = Out(b);
        }
        out[2] = Out(c);
        out += 3;
    }
    return out;
}

// Out is at least as wide as In in each overload below, so no index is truncated.
template<class In, class Out>
void AppendStrip(const In* strip, int count, dynamic_array<Out>& list)
{
    const size_t old = list.size();
    const size_t added = size_t(CountStripTriangles(strip, count)) * 3;
    // The list is left without new triangles when there are none to add or it can't grow.
    if (added == 0 || !list.resize_uninitialized(old + added))
        return;
    DestripifyStrip(strip, count, list.data() + old);
}
}

int CountTrianglesInStrip(const UInt16* strip, int count) { return CountStripTriangles(strip, count); }
int CountTrianglesInStrip(const UInt32* strip, int count) { return CountStripTriangles(strip, count); }

UInt16* Destripify(const UInt16* strip, int count, UInt16* out) { return DestripifyStrip(strip, count, out); }
UInt32* Destripify(const UInt16* strip, int count, UInt32* out) { return DestripifyStrip(strip, count, out); }
UInt32* Destripify(const UInt32* strip, int count, UInt32* out) { return DestripifyStrip(strip, count, out); }

void AppendStripAsTriangles(const UInt16* strip, int count, dynamic_array<UInt16>& list) { AppendStrip(strip, count, list); }
void AppendStripAsTriangles(const UInt16* strip, int count, dynamic_array<UInt32>& list) { AppendStrip(strip, count, list); }
void AppendStripAsTriangles(const UInt32* strip, int count, dynamic_array<UInt32>& list) { AppendStrip(strip, count, list); }
