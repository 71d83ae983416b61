#pragma once
// Whole-object transfers as the persistent manager runs them (through the class's
// transfer slots, the root named "Base"), for tests of classes with a transfer.
#include "Runtime/BaseClasses/Object.h"
#include <gtest/gtest.h>
#include "Runtime/Serialize/ByteArrayCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/dynamic_array.h"

typedef dynamic_array<unsigned char> ByteArray;

// Streamed bytes of what write(transfer) stores.
template<bool kSwap, class WriteFunction>
ByteArray WriteWith(WriteFunction write)
{
    ByteArray data;
    ByteArrayCacheWriter writer(data);
    StreamedBinaryWrite<kSwap> transfer;
    CachedWriter& cache = transfer.Init(0, BuildTargetSelection());
    cache.InitWrite(writer);
    write(transfer);
    EXPECT_TRUE(cache.CompleteWriting());
    return data;
}
// Streamed bytes of the object, through its transfer slot (little-endian unless asked).
ByteArray WriteObject(Object& object, bool bigEndian = false);
// Big-endian bytes through the class's transfer template (its byte-swapping slot may be empty).
template<class T>
ByteArray WriteObjectBigEndian(T& object)
{
    return WriteWith<true>([&](StreamedBinaryWrite<true>& transfer) { object.Transfer(transfer); });
}
// Reads the bytes back with the streamed reader; returns the bytes consumed.
size_t ReadObject(Object& object, const ByteArray& data, bool bigEndian = false);
// The running layout of the object.
void BuildObjectTree(Object& object, TypeTree& tree);
// Reads bytes stored with the given layout through the safe reader.
void SafeReadObject(Object& object, const TypeTree& stored, const ByteArray& data, bool bigEndian = false);
// A node of the tree by dotted field path below the root (asserts presence).
TypeTree& FindField(TypeTree& tree, const char* path);
