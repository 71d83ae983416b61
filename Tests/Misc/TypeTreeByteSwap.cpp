/*
 * Reverses the bytes of each basic value in a serialized block by walking its type tree and the
 * data in step. One position runs through the whole recursion, so nodes must be visited in stored
 * order. A node that does not fit ends the walk, and the caller then sees a consumed size of 0.
 */
#include "Tests/Misc/TypeTreeByteSwap.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Serialize/SerializationMetaFlags.h"

namespace
{
struct Swapper
{
    const unsigned char* in;
    unsigned char* out;
    size_t size;
    size_t position = 0;

    // The first test keeps the subtraction from wrapping, and subtracting avoids an overflowing
    // position + bytes.
    bool Fits(size_t bytes) const { return position <= size && bytes <= size - position; }

    bool Value(int byteSize, bool keepOrder)
    {
        if (!Fits(size_t(byteSize)))
            return false;
        for (int i = 0; i < byteSize; ++i)
            out[position + size_t(i)] = keepOrder ? in[position + size_t(i)] : in[position + size_t(byteSize - 1 - i)];
        position += size_t(byteSize);
        return true;
    }

    bool Node(const TypeTree& node)
    {
        if (node.IsArray())
        {
            if (node.m_Children.size() != 2 || !Fits(4))
                return false;
            // The count is taken from the untouched input, in host order, before its swapped copy
            // is written; a negative one ends the walk.
            int count = 0;
            std::memcpy(&count, in + position, 4);
            if (!Value(4, false) || count < 0)
                return false;
            for (int i = 0; i < count; ++i)
                if (!Node(node.m_Children.back()))
                    return false;
        }
        else if (node.m_Children.empty())
        {
            const bool keepOrder = node.m_Name == "rgba" && node.m_Father != nullptr &&
                                   node.m_Father->m_Type == "ColorRGBA" && node.m_Father->m_Version == 2;
            if (!Value(node.m_ByteSize, keepOrder))
                return false;
        }
        else
        {
            for (const TypeTree& child : node.m_Children)
                if (!Node(child))
                    return false;
        }
        if ((node.m_MetaFlag & kMetaAlignAfter) != 0)
        {
            // Rounds up to a multiple of 4, measured from the start of the data: 5 becomes 8,
            // while 8 stays.
            const size_t aligned = (position + 3) & ~size_t(3);
            if (aligned > size)
                return false;
            std::copy(in + position, in + aligned, out + position);
            position = aligned;
        }
        return true;
    }
};
}

dynamic_array<unsigned char> SwapAlongTypeTree(const TypeTree& tree, const dynamic_array<unsigned char>& data,
                                               size_t* consumed)
{
    dynamic_array<unsigned char> swapped(data);
    Swapper swapper{ data.data(), swapped.data(), data.size() };
    const bool fits = swapper.Node(tree);
    *consumed = fits ? swapper.position : 0;
    return swapped;
}
