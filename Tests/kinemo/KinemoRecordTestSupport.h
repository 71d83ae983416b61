#pragma once
// Transfers of one Kinemo record with an allocator in the transfer's user data, for the tests of
// constant records: streamed writes and reads in either byte order, the safe reader over a stored
// layout and the running layout.
#include <gtest/gtest.h>
#include <initializer_list>
#include "Runtime/kinemo/KinemoBlob.h"
#include "Tests/Serialize/ValueTransferTestSupport.h"

template<bool kSwap, class T>
ByteArray KinemoWriteRecord(T& record, KinemoAllocator& allocator)
{
    ByteArray data;
    ByteArrayCacheWriter writer(data);
    StreamedBinaryWrite<kSwap> transfer;
    transfer.SetUserData(&allocator);
    CachedWriter& cache = transfer.Init(0, BuildTargetSelection());
    cache.InitWrite(writer);
    record.Transfer(transfer);
    EXPECT_TRUE(cache.CompleteWriting());
    return data;
}

// False when the read ran off the data (or was failed by the record).
template<bool kSwap, class T>
bool KinemoReadRecord(T& record, const ByteArray& data, KinemoAllocator& allocator)
{
    ByteArrayCacheReader reader(data);
    StreamedBinaryRead<kSwap> transfer;
    transfer.SetUserData(&allocator);
    transfer.Init(0).InitRead(reader, 0, data.size());
    record.Transfer(transfer);
    const bool ok = !transfer.GetCachedReader().IsOutOfBounds();
    transfer.GetCachedReader().End();
    return ok;
}

template<class T>
bool KinemoSafeReadRecord(T& record, const TypeTree& tree, const ByteArray& data, KinemoAllocator& allocator)
{
    ByteArrayCacheReader reader(data);
    SafeBinaryRead transfer;
    transfer.SetUserData(&allocator);
    transfer.Init(tree, 0, data.size(), 0).InitRead(reader, 0, data.size());
    transfer.Transfer(record, "Base");
    const bool ok = !transfer.GetCachedReader().IsOutOfBounds();
    transfer.GetCachedReader().End();
    return ok;
}

template<class T>
void KinemoBuildRecordTree(T& record, TypeTree& tree, KinemoAllocator& allocator)
{
    ProxyTransfer proxy(tree, 0, nullptr, 0);
    proxy.SetUserData(&allocator);
    proxy.Transfer(record, "Base");
}

// The bytes of 32-bit words (native order).
inline ByteArray KinemoWordBytes(std::initializer_list<UInt32> words)
{
    ByteArray out;
    for (UInt32 w : words)
        for (int b = 0; b < 4; ++b)
            out.push_back((unsigned char)(w >> (8 * b)));
    return out;
}
