#pragma once
// Byte-swapped test fixtures: little-endian streamed data turned into the big-endian
// form by walking the data's type tree (basic values swapped, counts swapped, alignment
// kept; the "rgba" word of a version-2 "ColorRGBA" stays in memory order).
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/dynamic_array.h"

// The swapped bytes; *consumed receives the bytes the tree covered (0 when it runs past the data).
dynamic_array<unsigned char> SwapAlongTypeTree(const TypeTree& tree, const dynamic_array<unsigned char>& data,
                                               size_t* consumed);
