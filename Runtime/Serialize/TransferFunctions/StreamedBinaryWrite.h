#pragma once
// StreamedBinaryWrite<kSwap>: writes fields in declaration order; kSwap writes
// every multi-byte value big-endian.
#include "Runtime/BaseClasses/LocalSerializedObjectIdentifier.h"
#include "Runtime/Serialize/CachedWriter.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

template<bool kSwap>
class StreamedBinaryWrite : public TransferBase
{
public:
    // A fresh writer; returns the cache for the caller to InitWrite.
    CachedWriter& Init(int flags, BuildTargetSelection target)
    {
        m_Flags = flags;
        m_Target = target;
        return m_Cache;
    }
    // Continues another writer's stream.
    CachedWriter& Init(const CachedWriter& other, int flags, BuildTargetSelection target, const BuildUsageTag&)
    {
        m_Cache = other;
        m_Flags = flags;
        m_Target = target;
        return m_Cache;
    }
    CachedWriter& GetCachedWriter() { return m_Cache; }

    static bool IsReading() { return false; }
    static bool IsWriting() { return true; }
    static bool IsReadingPPtr() { return false; }
    static bool IsWritingPPtr() { return true; }
    BuildTargetSelection GetBuildingTarget() const { return m_Target; }

    template<class T>
    void Transfer(T& data, const char* = nullptr, int = 0) { SerializeTraits<T>::Transfer(data, *this); }
    template<class T>
    void TransferWithTypeString(T& data, const char*, const char*, int = 0) { SerializeTraits<T>::Transfer(data, *this); }

    template<class T>
    void TransferBasicData(const T& data)
    {
        if constexpr (kSwap && sizeof(T) > 1)
        {
            T swapped = data;
            SwapEndianBytes(swapped);
            m_Cache.Write(&swapped, sizeof(T));
        }
        else
            m_Cache.Write(&data, sizeof(T));
    }

    // Zero bytes up to the next multiple of 4.
    void Align()
    {
        static const unsigned char kZeros[4] = {0, 0, 0, 0};
        const size_t pad = (4 - GetCachedWriter().GetPosition() % 4) % 4;
        if (pad != 0)
            m_Cache.Write(kZeros, pad);
    }

    void TransferPPtr(int& instanceID)
    {
        int fileID = instanceID, pathID = 0;
        if (NeedsIDRemapping())
        {
            LocalSerializedObjectIdentifier local;
            InstanceIDToLocalSerializedObjectIdentifier(instanceID, local);
            fileID = local.localSerializedFileIndex;
            pathID = local.localIdentifierInFile;
        }
        TransferBasicData(fileID);
        TransferBasicData(pathID);
    }

    template<class Container>
    void TransferSTLStyleArray(Container& data, int = 0)
    {
        typedef typename Container::value_type Element;
        const int count = int(data.size());
        TransferBasicData(count);
        if constexpr (IsRawElementArray<Container>() && !kSwap && !std::is_same<Element, bool>::value &&
                      !std::is_same<Container, std::vector<bool> >::value)
        {
            if (count != 0 && IsContiguous(data))
            {
                m_Cache.Write(&*data.begin(), size_t(count) * sizeof(Element));
                return;
            }
        }
        for (auto& e : data)
            Transfer(const_cast<Element&>(e), "data");
    }

    void TransferTypeless(unsigned* byteSize, const char* = nullptr, int = 0) { TransferBasicData(int(*byteSize)); }
    void TransferTypelessData(unsigned byteSize, void* data, int = 0)
    {
        if (byteSize == 0)
            return;
        m_Cache.Write(data, byteSize);
        Align();
    }

private:
    template<class T, class A> static bool IsContiguous(const std::vector<T, A>&) { return true; }
    template<class T, int N> static bool IsContiguous(const dynamic_array<T, N>&) { return true; }
    template<class Tr, class A> static bool IsContiguous(const std::basic_string<char, Tr, A>&) { return true; }
    template<class C> static bool IsContiguous(const C&) { return false; }

    CachedWriter m_Cache;
    BuildTargetSelection m_Target;
};
