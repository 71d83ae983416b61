#pragma once
// The stored byte size of a constant blob: the capacity of one arena block that holds the whole
// constant as a load allocates it (the arena's fit test allows alignment - 1 bytes on each
// request), found by writing the constant and reading it back through a measuring allocator.
#include "Runtime/Serialize/ByteArrayCacheReader.h"
#include "Runtime/Serialize/ByteArrayCacheWriter.h"
#include "Runtime/kinemo/BlockChainArena.h"
#include "Runtime/kinemo/KinemoBlob.h"

// Bump allocation from one large block, recording the capacity an exactly sized block needs.
class KinemoBlobSizeMeasure : public KinemoAllocator
{
public:
    enum { kCapacity = 1 << 22 };
    KinemoBlobSizeMeasure();
    virtual ~KinemoBlobSizeMeasure() = default;
    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void*) override {}
    void Track(size_t, size_t, size_t, const char*, const char*, int) override {}
    size_t GetRequired() const { return m_Required; }

private:
    KinemoBlockArenaAdapter m_Arena;
    size_t m_Required = 0;
};

// The constant's stored bytes (native order); allocator serves the records a write creates.
template<class T>
dynamic_array<unsigned char> WriteKinemoBlob(T& constant, KinemoAllocator& allocator)
{
    dynamic_array<unsigned char> bytes(kMemAnimationTemp);
    ByteArrayCacheWriter writer(bytes);
    StreamedBinaryWrite<false> write;
    write.SetUserData(&allocator);
    CachedWriter& cache = write.Init(0, BuildTargetSelection());
    cache.InitWrite(writer);
    constant.Transfer(write);
    cache.CompleteWriting();
    return bytes;
}

template<class T>
UInt32 MeasureKinemoBlobSize(T& constant, KinemoAllocator& allocator)
{
    const dynamic_array<unsigned char> bytes = WriteKinemoBlob(constant, allocator);
    KinemoBlobSizeMeasure measure;
    T* copy = KinemoNewRecords<T>(&measure, 1);
    ByteArrayCacheReader reader(bytes);
    StreamedBinaryRead<false> read;
    read.SetUserData(static_cast<KinemoAllocator*>(&measure));
    read.Init(0).InitRead(reader, 0, bytes.size());
    copy->Transfer(read);
    read.GetCachedReader().End();
    return UInt32(measure.GetRequired());
}
