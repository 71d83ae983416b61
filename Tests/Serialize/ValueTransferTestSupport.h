#pragma once
// One transfer function run over one value, for the tests of transfer templates:
// streamed writes and reads in either byte order, the running layout ("Base") and
// the safe reader over a stored layout.
#include <gtest/gtest.h>
#include "Runtime/Serialize/ByteArrayCacheReader.h"
#include "Runtime/Serialize/ByteArrayCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/dynamic_array.h"

typedef dynamic_array<unsigned char> ByteArray;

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
void BuildTree(T& value, TypeTree& tree, int flags = 0)
{
    ProxyTransfer proxy(tree, flags, nullptr, 0);
    proxy.Transfer(value, "Base");
}

// Returns the reader's final position.
template<class T>
size_t SafeReadValue(T& value, const TypeTree& stored, const ByteArray& data, int flags = 0)
{
    ByteArrayCacheReader reader(data);
    SafeBinaryRead transfer;
    CachedReader& cache = transfer.Init(stored, 0, data.size(), flags);
    cache.InitRead(reader, 0, data.size());
    transfer.Transfer(value, "Base");
    return cache.End();
}
