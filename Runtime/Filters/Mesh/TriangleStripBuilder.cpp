/*
 * Turns a raw index list into one strip by running StripBuilder on its whole faces and copying the
 * joined result out.
 */
#include "Runtime/Filters/Mesh/TriangleStripBuilder.h"
#include "Runtime/Filters/Mesh/StripBuilder.h"

bool BuildTriangleStrip(const UInt32* triangles, UInt32 indexCount, dynamic_array<UInt32>& out)
{
    out.clear();
    // One or two indices make no face: refused like an empty list.
    if (indexCount < 3 || triangles == nullptr)
        return false;
    StripBuilderInput input;
    input.faceCount = indexCount / 3;
    input.indices32 = triangles;
    StripBuilder builder;
    StripBuilderResult result;
    if (!builder.Build(input) || !builder.Compute(result) || result.stripCount != 1)
        return false;
    const UInt32 length = result.stripLengths[0];
    // Reallocates unless the capacity already equals the strip's length, so the array carries no
    // spare room.
    if (out.capacity() != length)
    {
        out.clear_dealloc();
        if (!out.reserve(length))
            return false;
    }
    // The result points into the builder's memory, so it is copied before the builder goes out of
    // scope.
    out.assign(result.stripIndices, result.stripIndices + length);
    return true;
}
