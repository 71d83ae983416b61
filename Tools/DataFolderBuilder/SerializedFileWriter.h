#pragma once
// SerializedFileWriter: the project's own writer of serialized files (format
// versions 2 to 9, either byte order, with or without type trees, big path IDs,
// externals, destroyed entries and resource side files). Objects are written
// with the engine's StreamedBinaryWrite; their type trees come from ProxyTransfer.
// References to objects are written as (local file index, path ID) through the
// instance-ID table the caller fills with MapObject.
#include <map>
#include <vector>
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/EngineString.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;

struct SerializedFileWriterOptions
{
    unsigned version = 9;
    bool bigEndian = false;
    bool typeTrees = true;
    bool bigPathIDs = false;                             // 8-byte path IDs (version 7 and above)
    EngineString engineVersion = kSerializedFileEngineVersion;  // version 7 and above
    int targetPlatform = 5;                              // version 8 and above
};

class SerializedFileWriter
{
public:
    explicit SerializedFileWriter(const SerializedFileWriterOptions& options = SerializedFileWriterOptions());

    // Adds an external reference; its local file index is its position + 1.
    int AddExternal(const EngineString& path);
    // Where references to instanceID point: a path ID in this file (localFile 0) or in an external.
    void MapObject(int instanceID, int localFile, int pathID);
    // Adds an object (its own instance ID is mapped to (0, pathID)); objects are sorted by path ID on writing.
    void AddObject(Object& object, int pathID);
    // An entry with raw data and an explicit class (for destroyed entries or hand-made data).
    void AddRawObject(int pathID, int classID, const std::vector<unsigned char>& data, bool destroyed);
    // The stored layout of the class's raw entries (hand-made data of another layout, such as an
    // older version of the class); without one, raw entries have no type tree.
    void SetRawTypeTree(int classID, const TypeTree& tree) { m_RawTypeTrees[classID] = tree; }
    // A side file written next to the file at path + "." + extension ("resG", "res", "resS").
    void AddResourceFile(const EngineString& extension, const std::vector<unsigned char>& data);

    // Serializes everything; false (with a message) when an object cannot be written.
    bool WriteToBytes(std::vector<unsigned char>& out);
    bool WriteToFile(const EngineString& path);

private:
    struct Entry
    {
        int pathID;
        int classID;
        int typeID;  // the class ID, or a negative ID of a per-object type tree
        Object* object;
        dynamic_array<unsigned char> data;
        bool destroyed;
    };
    void WriteTypeTree(std::vector<unsigned char>& out, const TypeTree& node) const;

    SerializedFileWriterOptions m_Options;
    std::vector<EngineString> m_Externals;
    std::map<int, std::pair<int, int>> m_References;
    std::vector<Entry> m_Entries;
    std::vector<std::pair<EngineString, std::vector<unsigned char>>> m_ResourceFiles;
    std::map<int, TypeTree> m_RawTypeTrees;
};
