#pragma once
// Shared helpers of the mesh tests: streamed transfers of one value and a little-endian byte builder.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/Utilities/BaseTypes.h"
#include "Tests/Misc/ObjectTransferTestSupport.h"
#include "Tests/Serialize/ValueTransferTestSupport.h"

// Little-endian bytes, built field by field.
struct ByteBuilder
{
    ByteArray bytes;
    ByteBuilder& U8(UInt8 v) { bytes.push_back(v); return *this; }
    ByteBuilder& U16(UInt16 v) { return U8(UInt8(v)).U8(UInt8(v >> 8)); }
    ByteBuilder& U32(UInt32 v) { return U16(UInt16(v)).U16(UInt16(v >> 16)); }
    ByteBuilder& F32(float f) { UInt32 v; std::memcpy(&v, &f, 4); return U32(v); }
    ByteBuilder& Pad() { while (bytes.size() % 4) U8(0); return *this; }
};
