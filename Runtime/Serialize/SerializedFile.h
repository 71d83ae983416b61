#pragma once
// SerializedFile: reads one serialized file - a big-endian 20-byte header, a
// metadata block (engine version, target platform, type trees, object table,
// external references) and the object data - and fills single objects from it.
#include <cstdint>
#include <map>
#include <vector>
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Utilities/EngineString.h"
#include "Runtime/Utilities/GUID.h"

class CacheReaderBase;
class Object;
class TypeTree;

struct ExternalFileRef
{
    EngineString pathName;
    GUID guid = {{0, 0, 0, 0}};
    int type = 0;
};

// The engine version that files without type trees must carry.
extern const char* const kSerializedFileEngineVersion;

class SerializedFile
{
public:
    struct ObjectInfo
    {
        int32_t pathID = 0;
        uint32_t byteStart = 0;  // absolute: the data offset is already added
        uint32_t byteSize = 0;
        int32_t typeID = 0;
        int16_t classID = 0;
        uint16_t isDestroyed = 0;
    };

    SerializedFile() = default;
    ~SerializedFile();
    SerializedFile(const SerializedFile&) = delete;
    SerializedFile& operator=(const SerializedFile&) = delete;

    bool InitializeRead(const EngineString& path, const ResourceImageGroup& images, int cacheBlockSize, int cacheBlockCount,
                        int options, size_t readOffset);
    bool InitializeMemory(const EngineString& path, unsigned char** blocks, size_t length, size_t readOffset, int options);

    // Fills *object (producing it when null) from the entry of pathID; nothing for absent or destroyed entries.
    void ReadObject(int pathID, int instanceID, ObjectCreationMode mode, bool isPersistent, const TypeTree** outStoredTree,
                    bool* outSafeRead, Object** object);

    bool HasLiveObject(int pathID) const;
    int ClassIDOfObject(int pathID) const;
    void CollectPathIDs(std::vector<int>& out) const;
    int LastPathID() const { return m_Objects.empty() ? 0 : m_Objects.back().pathID; }
    bool MarkObjectDestroyed(int pathID);
    void AppendExternal(const ExternalFileRef& ref) { m_Externals.push_back(ref); }

    const std::vector<ExternalFileRef>& GetExternals() const { return m_Externals; }
    const std::vector<ObjectInfo>& GetObjects() const { return m_Objects; }
    const EngineString& GetVersionString() const { return m_VersionString; }
    int GetOptions() const { return m_Options; }
    int GetTargetPlatform() const { return m_TargetPlatform; }
    bool IsBigEndian() const { return m_Endianness != 0; }
    bool HasTypes() const { return !m_Types.empty(); }
    bool IsDirty() const { return m_Dirty; }
    bool IsMemoryBacked() const { return m_IsMemoryBacked; }
    bool GetKeepOpen() const { return m_KeepOpen; }
    void SetKeepOpen(bool keep) { m_KeepOpen = keep; }
    const EngineString& GetPathName() const { return m_Path; }

private:
    struct Type
    {
        TypeTree* stored = nullptr;
        TypeTree* running = nullptr;
        bool equal = false;
    };

    bool ReadHeader();
    bool ParseMetadata(const uint8_t* begin, const uint8_t* end, uint32_t dataOffset, uint64_t objectBound);
    const ObjectInfo* Find(int pathID) const;
    void ReportMismatch(int classID, size_t read, size_t expected) const;

    std::map<int, Type> m_Types;
    std::vector<ObjectInfo> m_Objects;
    int m_Options = 0;
    int m_Endianness = 0;
    bool m_Dirty = false;
    size_t m_ReadOffset = 0;
    int m_TargetPlatform = -2;
    std::vector<ExternalFileRef> m_Externals;
    CacheReaderBase* m_Source = nullptr;
    ResourceImageGroup m_Images;
    EngineString m_Path;
    EngineString m_VersionString;
    uint32_t m_FileVersion = 0;
    bool m_IsMemoryBacked = false;
    bool m_KeepOpen = false;
};
