#pragma once
// Start-up of the object model and serialization for the tests, test classes
// with fields (registered as "Mesh" and "Material") and helpers that run one
// transfer function over a value.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Serialize/ByteArrayCacheReader.h"
#include "Runtime/Serialize/ByteArrayCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Tests/BaseClasses/ObjectTestEnvironment.h"

typedef dynamic_array<unsigned char> ByteArray;

namespace SerializeTestClasses
{
// A mesh stand-in: a name, a vertex count and vertex positions.
class Mesh : public NamedObject
{
    REGISTER_DERIVED_CLASS(Mesh, NamedObject)
public:
    Mesh(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    int m_VertexCount = 0;
    std::vector<float> m_Positions;
};

// A material stand-in with a followed and a plain reference.
class Material : public NamedObject
{
    REGISTER_DERIVED_CLASS(Material, NamedObject)
public:
    Material(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    int awakeCount = 0;
    void AwakeFromLoad(AwakeFromLoadMode mode) override { NamedObject::AwakeFromLoad(mode); ++awakeCount; }
    PPtr<Object> m_Followed;
    PPtr<Object> m_NotFollowed;
    float m_Shininess = 0.0f;
};
}

void RegisterTestClasses();
void InstallTestClassTransferSlots();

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

inline std::vector<unsigned char> Bytes(const ByteArray& a) { return std::vector<unsigned char>(a.begin(), a.end()); }
