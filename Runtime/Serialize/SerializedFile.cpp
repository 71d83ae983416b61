#include "Runtime/Serialize/SerializedFile.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Serialize/CachedReader.h"
#include "Runtime/Serialize/FileBlockReader.h"
#include "Runtime/Serialize/MemoryBlockReader.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

const char* const kSerializedFileEngineVersion = "4.1.3f3";

namespace
{
const uint32_t kHeaderSize = 20;
const uint32_t kMaxFileVersion = 9;
const int kMemoryBlockSize = 102400;

bool IsAcceptedPlatform(int platform)
{
    static const int kAccepted[] = {2, 3, 4, 5, 6, 7, 14, 16, 17, 19, 21, 22, 23, 24, 25};
    return std::find(std::begin(kAccepted), std::end(kAccepted), platform) != std::end(kAccepted);
}

int MapLegacyClassID(int id) { return id == 1012 ? 1011 : id; }

// Bounded reader over the metadata bytes; every read fails once the block is exhausted.
class MetadataReader
{
public:
    MetadataReader(const uint8_t* begin, const uint8_t* end, bool swap) : m_It(begin), m_End(end), m_Swap(swap) {}
    template<class T>
    bool Read(T& value)
    {
        if (size_t(m_End - m_It) < sizeof(T))
            return false;
        std::memcpy(&value, m_It, sizeof(T));
        m_It += sizeof(T);
        if (m_Swap)
            SwapEndianBytes(value);
        return true;
    }
    bool ReadString(EngineString* out)
    {
        if (m_It == m_End)
            return false;
        const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(m_It, 0, size_t(m_End - m_It)));
        if (nul == nullptr)
            return false;
        if (out != nullptr)
            out->assign(reinterpret_cast<const char*>(m_It), size_t(nul - m_It));
        m_It = nul + 1;
        return true;
    }
    // Whether count items of at least itemBytes each can still follow.
    bool CanHold(int count, size_t itemBytes) const
    {
        return count >= 0 && uint64_t(count) * itemBytes <= uint64_t(m_End - m_It);
    }
    const uint8_t*& Iterator() { return m_It; }
    const uint8_t* End() const { return m_End; }
    bool Swap() const { return m_Swap; }

private:
    const uint8_t* m_It;
    const uint8_t* m_End;
    bool m_Swap;
};

uint32_t FromBigEndian(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }
}

SerializedFile::~SerializedFile()
{
    VORNA_DELETE(m_Source, kMemFile);
    m_Path.clear();
    m_Externals.clear();
    m_Objects.clear();
    for (auto& entry : m_Types)
    {
        VORNA_DELETE(entry.second.stored, kMemTypeTree);
        VORNA_DELETE(entry.second.running, kMemTypeTree);
    }
    m_Types.clear();
}

bool SerializedFile::InitializeRead(const EngineString& path, const ResourceImageGroup& images, int cacheBlockSize,
                                    int cacheBlockCount, int options, size_t readOffset)
{
    m_Path = path;
    m_Source = VORNA_NEW(FileBlockReader, kMemFile)(path, cacheBlockSize, cacheBlockCount);
    m_Images = images;
    m_Options = options | kTransferFromSerializedFile;
    m_Endianness = (options & kTransferSwapEndian) != 0 ? 1 : 0;
    m_ReadOffset = readOffset;
    return ReadHeader();
}

bool SerializedFile::InitializeMemory(const EngineString& path, unsigned char** blocks, size_t length, size_t readOffset,
                                      int options)
{
    m_Path = path;
    m_IsMemoryBacked = true;
    m_Source = VORNA_NEW(MemoryBlockReader, kMemFile)(blocks, length, kMemoryBlockSize);
    m_Options = options | kTransferFromSerializedFile;
    m_ReadOffset = readOffset;
    return ReadHeader();
}

bool SerializedFile::ReadHeader()
{
    const uint64_t sourceLength = m_Source->GetFileLength();
    if (sourceLength < kHeaderSize || uint64_t(m_ReadOffset) + kHeaderSize > sourceLength)
        return false;
    uint8_t header[kHeaderSize];
    m_Source->DirectRead(header, m_ReadOffset, kHeaderSize);
    const uint32_t metadataSize = FromBigEndian(header);
    const uint32_t fileSize = FromBigEndian(header + 4);
    const uint32_t version = FromBigEndian(header + 8);
    const uint32_t dataOffset = FromBigEndian(header + 12);
    if (metadataSize == 0xFFFFFFFFu || version == 1 || version > kMaxFileVersion)
        return false;
    m_FileVersion = version;

    uint64_t metadataStart = 0, metadataLength = 0, objectBound = 0;
    uint32_t objectBase = 0;
    uint8_t endianness = 0;
    if (version == 9)
    {
        if (uint64_t(m_ReadOffset) + fileSize > sourceLength || dataOffset > fileSize)
            return false;
        // The metadata must lie inside the file it describes.
        if (uint64_t(kHeaderSize) + metadataSize > fileSize)
            return false;
        endianness = header[16];
        metadataStart = uint64_t(m_ReadOffset) + kHeaderSize;
        metadataLength = metadataSize;
        objectBase = dataOffset;
        objectBound = fileSize;
    }
    else
    {
        if (metadataSize == 0 || uint64_t(m_ReadOffset) + fileSize > sourceLength || metadataSize > fileSize)
            return false;
        const uint64_t at = uint64_t(m_ReadOffset) + fileSize - metadataSize;
        m_Source->DirectRead(&endianness, size_t(at), 1);
        metadataStart = at + 1;
        metadataLength = metadataSize - 1;
        objectBound = fileSize - metadataSize;
    }
    if (endianness > 1)
        return false;
    m_Endianness = endianness;

    std::vector<uint8_t> metadata(static_cast<size_t>(metadataLength));
    if (metadataLength != 0)
        m_Source->DirectRead(metadata.data(), size_t(metadataStart), size_t(metadataLength));
    if (!ParseMetadata(metadata.data(), metadata.data() + metadata.size(), objectBase, objectBound))
    {
        DebugStringToFile(Format("Failed to read file '%s' because it is corrupted.", m_Source->GetPathName().c_str()), 0,
                          __FILE__, __LINE__, kError);
        return false;
    }
    return true;
}

bool SerializedFile::ParseMetadata(const uint8_t* begin, const uint8_t* end, uint32_t dataOffset, uint64_t objectBound)
{
    // Type trees share the reader's byte-order convention: swap when the file's order differs from ours.
    const bool swap = m_Endianness != 0;
    MetadataReader in(begin, end, swap);
    const uint32_t version = m_FileVersion;

    if (version >= 7 && !in.ReadString(&m_VersionString))
        return false;
    if (version >= 8)
    {
        if (!in.Read(m_TargetPlatform))
            return false;
        if (!IsAcceptedPlatform(m_TargetPlatform))
        {
            DebugStringToFile(Format("The file can not be loaded because it was created for another build target that is "
                                     "not compatible with this platform.\nPlease make sure to build asset bundles using "
                                     "the build target platform that it is used by.\nFile's Build target is: %d\n",
                                     m_TargetPlatform),
                              0, __FILE__, __LINE__, kError);
            return false;
        }
    }

    int typeCount = 0;
    // A type takes at least its ID, two empty strings and four integers.
    if (!in.Read(typeCount) || !in.CanHold(typeCount, 4 + 2 + 16))
        return false;
    for (int i = 0; i < typeCount; ++i)
    {
        int typeID = 0;
        if (!in.Read(typeID))
            return false;
        TypeTree* tree = VORNA_NEW(TypeTree, kMemTypeTree)();
        if (!ReadStoredTypeTree(*tree, in.Iterator(), in.End(), int(version), swap))
        {
            VORNA_DELETE(tree, kMemTypeTree);
            return false;
        }
        Type& type = m_Types[MapLegacyClassID(typeID)];
        VORNA_DELETE(type.stored, kMemTypeTree);
        type.stored = tree;
        type.equal = type.running != nullptr && TypeTreesMatch(*type.stored, *type.running);
    }

    int bigIDs = 0;
    if (version >= 7 && !in.Read(bigIDs))
        return false;

    int objectCount = 0;
    const size_t entryBytes = (bigIDs != 0 ? 8 : 4) + 4 + 4 + 4 + 2 + 2;
    if (!in.Read(objectCount) || !in.CanHold(objectCount, entryBytes))
        return false;
    m_Objects.reserve(size_t(objectCount));
    for (int i = 0; i < objectCount; ++i)
    {
        ObjectInfo info;
        if (bigIDs != 0)
        {
            uint64_t wide = 0;
            if (!in.Read(wide))
                return false;
            info.pathID = int32_t(uint32_t(wide & 0xFFFFFFFFu));
        }
        else if (!in.Read(info.pathID))
            return false;
        int16_t classID = 0;
        if (!in.Read(info.byteStart) || !in.Read(info.byteSize) || !in.Read(info.typeID) || !in.Read(classID) ||
            !in.Read(info.isDestroyed))
            return false;
        const uint64_t start = uint64_t(info.byteStart) + dataOffset;
        if (int32_t(info.byteStart) < 0 || int32_t(info.byteSize) < 0 || start > 0xFFFFFFFFu ||
            start + info.byteSize > objectBound)
            return false;
        info.byteStart = uint32_t(start);
        info.typeID = MapLegacyClassID(info.typeID);
        info.classID = int16_t(MapLegacyClassID(classID));
        // Lookups are binary searches: the table must be strictly ascending.
        if (!m_Objects.empty() && m_Objects.back().pathID >= info.pathID)
            return false;
        m_Objects.push_back(info);
    }

    if (!m_Objects.empty() && m_Types.empty() && (m_Options & kTransferBuiltinResources) == 0)
    {
        const size_t lineFeed = m_VersionString.find('\n');
        const bool matches = lineFeed != EngineString::npos ? m_VersionString.substr(lineFeed + 1) == "1"
                                                            : m_VersionString == kSerializedFileEngineVersion;
        if (!matches)
        {
            DebugStringToFile(Format("Invalid serialized file version. File: \"%s\". Expected version: %s. Actual version: %s.",
                                     m_Path.c_str(), kSerializedFileEngineVersion, m_VersionString.c_str()),
                              0, __FILE__, __LINE__, kError);
            return false;
        }
    }
    if (m_VersionString.compare(0, 7, "3.5.0f5") == 0)
        m_Options |= kTransferLegacyFile350;

    int externalCount = 0;
    if (!in.Read(externalCount) || !in.CanHold(externalCount, version >= 5 ? 1 + 16 + 4 + 1 : 1))
        return false;
    m_Externals.resize(size_t(externalCount));
    for (ExternalFileRef& ref : m_Externals)
    {
        if (version >= 6 && !in.ReadString(nullptr))
            return false;
        if (version >= 5)
        {
            for (uint32_t& word : ref.guid.data)
                if (!in.Read(word))
                    return false;
            if (!in.Read(ref.type))
                return false;
        }
        if (!in.ReadString(&ref.pathName))
            return false;
    }
    if (version >= 5 && !in.ReadString(nullptr))
        return false;
    return true;
}

const SerializedFile::ObjectInfo* SerializedFile::Find(int pathID) const
{
    auto it = std::lower_bound(m_Objects.begin(), m_Objects.end(), pathID,
                               [](const ObjectInfo& info, int id) { return info.pathID < id; });
    return it != m_Objects.end() && it->pathID == pathID ? &*it : nullptr;
}

bool SerializedFile::HasLiveObject(int pathID) const
{
    const ObjectInfo* info = Find(pathID);
    return info != nullptr && info->isDestroyed == 0;
}

int SerializedFile::ClassIDOfObject(int pathID) const
{
    const ObjectInfo* info = Find(pathID);
    return info != nullptr ? info->classID : -1;
}

void SerializedFile::CollectPathIDs(std::vector<int>& out) const
{
    out.reserve(out.size() + m_Objects.size());
    for (const ObjectInfo& info : m_Objects)
    {
        if (info.isDestroyed != 0)
            continue;
        Object::RTTI* rtti = Object::ClassIDToRTTI(info.classID);
        if (rtti != nullptr && rtti->factory != nullptr)
            out.push_back(info.pathID);
    }
}

bool SerializedFile::MarkObjectDestroyed(int pathID)
{
    m_Dirty = true;
    auto it = std::lower_bound(m_Objects.begin(), m_Objects.end(), pathID,
                               [](const ObjectInfo& info, int id) { return info.pathID < id; });
    if (it != m_Objects.end() && it->pathID == pathID)
    {
        it->isDestroyed = 1;
        return true;
    }
    ObjectInfo destroyed;
    destroyed.pathID = pathID;
    destroyed.isDestroyed = 1;
    m_Objects.insert(it, destroyed);
    return false;
}

void SerializedFile::ReportMismatch(int classID, size_t read, size_t expected) const
{
    if (classID == 114)
        DebugStringToFile(Format("A script behaviour has a different serialization layout when loading. (Read %d bytes but "
                                 "expected %d bytes)\nDid you #ifdef VORNA_EDITOR a section of your serialized properties "
                                 "in any of your scripts?",
                                 int(read), int(expected)),
                          0, __FILE__, __LINE__, kError);
    else
        DebugStringToFile(Format("Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected %d bytes)",
                                 Object::ClassIDToString(classID).c_str(), int(read), int(expected)),
                          0, __FILE__, __LINE__, kError);
}

void SerializedFile::ReadObject(int pathID, int instanceID, ObjectCreationMode mode, bool isPersistent,
                                const TypeTree** outStoredTree, bool* outSafeRead, Object** object)
{
    const ObjectInfo* info = Find(pathID);
    if (info == nullptr || info->isDestroyed != 0)
        return;
    if (*object == nullptr)
    {
        *object = Object::Produce(info->classID, instanceID, MemLabelId(kMemBaseObjectId), mode);
        if (*object == nullptr)
        {
            DebugStringToFile(Format("Could not produce class with ID %d", int(info->classID)), 0, __FILE__, __LINE__, kError);
            return;
        }
    }
    Object& obj = **object;
    Type* type = nullptr;
    if (!m_Types.empty())
    {
        type = &m_Types[info->typeID];
        if (type->running == nullptr && !obj.GetNeedsPerObjectTypeTree())
        {
            type->running = VORNA_NEW(TypeTree, kMemTypeTree)();
            BuildTypeTreeOf(obj, *type->running, m_Options | kTransferTypeTreeForFile);
            type->equal = type->stored != nullptr && TypeTreesMatch(*type->stored, *type->running);
        }
    }
    int options = m_Options | kTransferFileIDs;
    if (m_Endianness != 0)
        options |= kTransferSwapEndian;
    if (mode == kCreateObjectFromNonMainThread)
        options |= kTransferLoadingThread;
    obj.SetIsPersistent(isPersistent);

    const size_t start = m_ReadOffset + info->byteStart;
    bool safeRead = false;
    if (type == nullptr || type->equal || type->stored == nullptr)
    {
        if (m_Endianness == 0)
        {
            StreamedBinaryRead<false> transfer;
            CachedReader& cache = transfer.Init(options);
            cache.InitRead(*m_Source, start, info->byteSize);
            cache.InitResourceImages(m_Images);
            obj.VirtualRedirectTransfer(transfer);
            const size_t end = cache.End();
            if (end - start != info->byteSize)
                ReportMismatch(info->classID, end - start, info->byteSize);
        }
        else
        {
            StreamedBinaryRead<true> transfer;
            CachedReader& cache = transfer.Init(options);
            cache.InitRead(*m_Source, start, info->byteSize);
            obj.VirtualRedirectTransfer(transfer);
            const size_t end = cache.End();
            if (end - start != info->byteSize)
                ReportMismatch(info->classID, end - start, info->byteSize);
        }
    }
    else
    {
        SafeBinaryRead transfer;
        CachedReader& cache = transfer.Init(*type->stored, start, info->byteSize, options);
        cache.InitRead(*m_Source, start, info->byteSize);
        obj.Reset();
        obj.VirtualRedirectTransfer(transfer);
        const size_t end = cache.End();
        if (end - start > info->byteSize)
            ReportMismatch(info->classID, end - start, info->byteSize);
        safeRead = !obj.GetNeedsPerObjectTypeTree();
    }
    if (outSafeRead != nullptr)
        *outSafeRead = safeRead;
    if (outStoredTree != nullptr)
        *outStoredTree = type != nullptr ? type->stored : nullptr;
    if ((m_Options & kTransferBuiltinResources) != 0)
        obj.SetHideFlagsObjectOnly(0xF);
}
