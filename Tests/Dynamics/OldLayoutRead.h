#pragma once
// Reading an object from data written in an older layout, through the safe reader.
#include <gtest/gtest.h>
#include "Runtime/Serialize/ByteArrayCacheReader.h"
#include "Runtime/Serialize/ByteArrayCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/dynamic_array.h"

typedef dynamic_array<unsigned char> ByteArray;

// Writes old in its own layout and reads it into target through the safe reader.
template<class Old, class Target>
inline void SafeReadFromOldLayout(Old& old, Target& target)
{
    TypeTree tree;
    ProxyTransfer proxy(tree, 0, nullptr, 0);
    proxy.Transfer(old, "Base");
    ByteArray data;
    ByteArrayCacheWriter writer(data);
    StreamedBinaryWrite<false> write;
    CachedWriter& cache = write.Init(0, BuildTargetSelection());
    cache.InitWrite(writer);
    old.Transfer(write);
    ASSERT_TRUE(cache.CompleteWriting());
    ByteArrayCacheReader reader(data);
    SafeBinaryRead read;
    CachedReader& readCache = read.Init(tree, 0, data.size(), 0);
    readCache.InitRead(reader, 0, data.size());
    read.Transfer(target, "Base");
    readCache.End();
}
