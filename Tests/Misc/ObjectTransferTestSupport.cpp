/*
 * Runs an object's VirtualRedirectTransfer against bytes held in memory. The bigEndian flag
 * selects a kSwap template instance for plain reads and writes, and a tree filled by
 * BuildObjectTree can be edited through FindField, then passed to SafeReadObject as the stored
 * layout.
 */
#include "Tests/Misc/ObjectTransferTestSupport.h"
#include "Runtime/Serialize/ByteArrayCacheReader.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

namespace
{
template<bool kSwap>
size_t Read(Object& object, const ByteArray& data)
{
    ByteArrayCacheReader reader(data);
    StreamedBinaryRead<kSwap> transfer;
    CachedReader& cache = transfer.Init(0);
    cache.InitRead(reader, 0, data.size());
    object.VirtualRedirectTransfer(transfer);
    return cache.End();
}

template<bool kSwap>
ByteArray Write(Object& object)
{
    return WriteWith<kSwap>([&](StreamedBinaryWrite<kSwap>& transfer) { object.VirtualRedirectTransfer(transfer); });
}
}

ByteArray WriteObject(Object& object, bool bigEndian)
{
    return bigEndian ? Write<true>(object) : Write<false>(object);
}

size_t ReadObject(Object& object, const ByteArray& data, bool bigEndian)
{
    return bigEndian ? Read<true>(object, data) : Read<false>(object, data);
}

void BuildObjectTree(Object& object, TypeTree& tree)
{
    ProxyTransfer proxy(tree, 0, &object, Object::ClassIDToRTTI(object.GetClassID())->size);
    object.VirtualRedirectTransfer(proxy);
}

void SafeReadObject(Object& object, const TypeTree& stored, const ByteArray& data, bool bigEndian)
{
    ByteArrayCacheReader reader(data);
    SafeBinaryRead transfer;
    // Byte order is a run-time flag here, not a template argument as in Read.
    CachedReader& cache = transfer.Init(stored, 0, data.size(), bigEndian ? kTransferSwapEndian : 0);
    cache.InitRead(reader, 0, data.size());
    object.VirtualRedirectTransfer(transfer);
    cache.End();
}

TypeTree& FindField(TypeTree& tree, const char* path)
{
    const TypeTree* node = FindNodeByFieldPath(tree, path);
    EXPECT_NE(node, nullptr) << path;
    // EXPECT_NE marks the test as failed but lets it run on, so a missing path yields the root to
    // keep the reference valid. The cast gives back write access to the caller's own mutable tree.
    return *const_cast<TypeTree*>(node != nullptr ? node : &tree);
}
