#pragma once
// Shared helpers of the mesh tests: streamed transfers of one value and a little-endian byte builder.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/Serialize/ByteArrayCacheReader.h"
#include "Runtime/Serialize/ByteArrayCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/BaseTypes.h"
#include "Tests/Misc/ObjectTransferTestSupport.h"

template<bool kSwap, class T>
ByteArray WriteValue(T& value, int flags = 0)
{
    ByteArray data;
    ByteArrayCacheWriter writer(data);
    StreamedBinaryWrite<kSwap> transfer;
    CachedWriter& cache = transfer.Init(flags, BuildTargetSelection());
    cache.InitWrite(writer);
    value.Transfer(transfer);
    EXPECT_TRUE(cache.CompleteWriting());
    return data;
}

// Returns the reader's final position.
template<bool kSwap, class T>
size_t ReadValue(T& value, const ByteArray& data, int flags = 0)
{
    ByteArrayCacheReader reader(data);
    StreamedBinaryRead<kSwap> transfer;
    CachedReader& cache = transfer.Init(flags);
    cache.InitRead(reader, 0, data.size());
    value.Transfer(transfer);
    return cache.End();
}

template<class T>
void BuildValueTree(T& value, TypeTree& tree, int flags = 0)
{
    ProxyTransfer proxy(tree, flags, nullptr, 0);
    proxy.Transfer(value, "Base");
}

template<class T>
void SafeReadValue(T& value, const TypeTree& stored, const ByteArray& data, int flags = 0)
{
    ByteArrayCacheReader reader(data);
    SafeBinaryRead transfer;
    CachedReader& cache = transfer.Init(stored, 0, data.size(), flags);
    cache.InitRead(reader, 0, data.size());
    transfer.Transfer(value, "Base");
    cache.End();
}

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
