#pragma once
// StreamedBinaryRead<kSwap>: reads fields in declaration order from a cached
// byte stream; kSwap reads big-endian data and swaps every multi-byte value.
// Stored element counts are checked against the bytes that remain before any
// container is resized.
#include <cstring>
#include "Runtime/BaseClasses/LocalSerializedObjectIdentifier.h"
#include "Runtime/Serialize/CachedReader.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

// Logs the corruption message for a stored count that the remaining bytes cannot hold.
void ReportInvalidStoredCount(CachedReader& cache, int count, int minimumElementSize);

template<bool kSwap>
class StreamedBinaryRead : public TransferBase
{
public:
    // Returns the cache for the caller to InitRead.
    CachedReader& Init(int flags) { m_Flags = flags; return m_Cache; }
    CachedReader& GetCachedReader() { return m_Cache; }

    static bool IsReading() { return true; }
    static bool IsWriting() { return false; }
    static bool IsReadingPPtr() { return true; }
    static bool IsWritingPPtr() { return false; }
    bool ConvertEndianess() const { return kSwap; }

    template<class T>
    void Transfer(T& data, const char* = nullptr, int = 0) { SerializeTraits<T>::Transfer(data, *this); }
    template<class T>
    void TransferWithTypeString(T& data, const char*, const char*, int = 0) { SerializeTraits<T>::Transfer(data, *this); }

    template<class T>
    void TransferBasicData(T& data) { m_Cache.ReadBasicValue(data, kSwap); }

    void ReadDirect(void* data, size_t size) { m_Cache.Read(data, size); }
    void Align() { m_Cache.Align4Read(); }

    // The instance ID of a stored (m_FileID, m_PathID) pair.
    void TransferPPtr(int& instanceID)
    {
        int fileID = 0, pathID = 0;
        TransferBasicData(fileID);
        TransferBasicData(pathID);
        if (NeedsIDRemapping())
        {
            LocalSerializedObjectIdentifier local;
            local.localSerializedFileIndex = fileID;
            local.localIdentifierInFile = pathID;
            LocalSerializedObjectIdentifierToInstanceID(local, instanceID);
        }
        else
            instanceID = fileID;
    }

    // The element count, or -1 (reported) when the remaining bytes cannot hold it.
    int ReadElementCount(int minimumElementSize)
    {
        int count = 0;
        TransferBasicData(count);
        if (count < 0 || size_t(count) * size_t(minimumElementSize) > m_Cache.GetRemainingBytes())
        {
            ReportInvalidStoredCount(m_Cache, count, minimumElementSize);
            return -1;
        }
        return count;
    }

    template<class Container>
    void TransferSTLStyleArray(Container& data, int = 0) { ReadArray(data); }

    // The array's count and elements; false (the container untouched, the corruption
    // reported) when the stored count cannot fit the remaining bytes.
    template<class Container>
    bool ReadArray(Container& data)
    {
        typedef typename Container::value_type Element;
        if (m_Cache.IsReadingResourceImage())
        {
            TransferResourceImageArray(data);
            return true;
        }
        const int count = ReadElementCount(SerializeTraits<Element>::MinimumStoredSize());
        if (count < 0)
            return false;
        data.resize(size_t(count));
        if constexpr (IsRawElementArray<Container>() && IsContiguous<Container>::value)
        {
            if (count != 0)
                m_Cache.Read(&*data.begin(), size_t(count) * sizeof(Element));
            if constexpr (kSwap && sizeof(Element) > 1)
                for (auto& e : data)
                    SwapEndianBytes(e);
        }
        else if constexpr (StoredRecordLayout<Element>::kBlock && IsContiguous<Container>::value)
        {
            static_assert(sizeof(Element) == size_t(StoredRecordLayout<Element>::kMinimumSize) && sizeof(Element) % 4 == 0,
                          "records of 32-bit words without padding");
            if (count != 0)
                m_Cache.Read(&*data.begin(), size_t(count) * sizeof(Element));
            if constexpr (kSwap && !StoredRecordLayout<Element>::kKeepByteOrder)
            {
                // An empty array has no first element to take the address of.
                unsigned char* bytes = count != 0 ? reinterpret_cast<unsigned char*>(&*data.begin()) : nullptr;
                for (size_t i = 0, n = size_t(count) * sizeof(Element); i < n; i += 4)
                {
                    uint32_t word;
                    std::memcpy(&word, bytes + i, 4);
                    SwapEndianBytes(word);
                    std::memcpy(bytes + i, &word, 4);
                }
            }
        }
        else
        {
            for (auto& e : data)
                Transfer(e, "data");
        }
        return true;
    }

    void TransferTypeless(unsigned* byteSize, const char* = nullptr, int = 0)
    {
        int size = ReadElementCount(1);
        *byteSize = size < 0 ? 0 : unsigned(size);
    }
    // Reads (or skips, for a null destination) the bytes, then aligns; nothing for size 0.
    void TransferTypelessData(unsigned byteSize, void* data, int = 0)
    {
        if (byteSize == 0)
            return;
        if (data != nullptr)
            m_Cache.Read(data, byteSize);
        else
            m_Cache.Skip(int(byteSize));
        m_Cache.Align4Read();
    }

    bool IsReadingResourceImage() const { return m_Cache.IsReadingResourceImage(); }
    void BeginResourceImage(ActiveResourceImage image) { m_Cache.BeginResourceImage(image); }
    // Makes the file's image of that kind active (none when the file has no such image).
    void EnableResourceImage(ActiveResourceImage image) { m_Cache.BeginResourceImage(image); }
    // With an active image: reads the (size, offset) pair of data left in the image, fills info
    // with it and the image's path, ends the image and returns true. Without: reads nothing, false.
    bool ReadStreamingInfo(StreamingInfo* info)
    {
        if (!m_Cache.IsReadingResourceImage())
            return false;
        uint32_t size = 0, offset = 0;
        TransferBasicData(size);
        TransferBasicData(offset);
        m_Cache.GetStreamingInfo(offset, size, *info);
        m_Cache.EndResourceImage();
        return true;
    }

private:
    template<class C> struct IsContiguous { static constexpr bool value = false; };
    template<class T, class A> struct IsContiguous<std::vector<T, A> > { static constexpr bool value = true; };
    template<class T, int N> struct IsContiguous<dynamic_array<T, N> > { static constexpr bool value = true; };
    template<class Tr, class A> struct IsContiguous<std::basic_string<char, Tr, A> > { static constexpr bool value = true; };

    // The (count, offset) pair of an array kept in the active resource image.
    template<class Container>
    void TransferResourceImageArray(Container& data)
    {
        int count = 0, offset = 0;
        TransferBasicData(count);
        TransferBasicData(offset);
        if constexpr (IsDynamicArray<Container>::value)
        {
            typedef typename Container::value_type Element;
            // Negative values become offsets no image holds, so the view is refused.
            void* bytes = m_Cache.FetchResourceImageData(size_t(unsigned(offset)), size_t(unsigned(count)) * sizeof(Element));
            if (bytes != nullptr)
                data.assign_external(static_cast<Element*>(bytes), size_t(count));
            else
                data.assign_external(nullptr, 0);
        }
        m_Cache.EndResourceImage();
    }
    template<class C> struct IsDynamicArray { static constexpr bool value = false; };
    template<class T, int N> struct IsDynamicArray<dynamic_array<T, N> > { static constexpr bool value = true; };

    CachedReader m_Cache;
};
