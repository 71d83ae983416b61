/*
 * Collects objects, raw data and references to other files, then lays them out as one serialized
 * file in the format version and byte order of the options. Objects, mappings and externals are
 * registered first; WriteToBytes then serializes the objects, builds the metadata from the
 * resulting sizes and types, and assembles both behind a 20-byte header. While objects are
 * written, a file-wide pointer gives the object model's ID callback access to the writer's
 * reference table. WriteToFile puts the result and the resource files on disk.
 */
#include "Tools/DataFolderBuilder/SerializedFileWriter.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectServices.h"
#include "Runtime/Serialize/ByteArrayCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
// The writer whose reference table answers the object model's ID conversion while it writes.
const std::map<int, std::pair<int, int>>* s_ActiveReferences = nullptr;

// The callback has no argument for the writer, so the table comes from s_ActiveReferences. An ID
// that was never mapped yields a default identifier and no error.
void WriterInstanceIDToLocal(int instanceID, LocalSerializedObjectIdentifier& out)
{
    out = LocalSerializedObjectIdentifier();
    if (s_ActiveReferences == nullptr)
        return;
    auto found = s_ActiveReferences->find(instanceID);
    if (found != s_ActiveReferences->end())
    {
        out.localSerializedFileIndex = found->second.first;
        out.localIdentifierInFile = found->second.second;
    }
}

// Appends to a vector it does not own and keeps no buffer or position, so several of them can
// write to the same vector in turn, as the recursion of WriteTypeTree does.
class Output
{
public:
    Output(std::vector<unsigned char>& out, bool bigEndian) : m_Out(out), m_Big(bigEndian) {}
    template<class T>
    void Put(T value)
    {
        // The template argument fixes the field's width in the file, so callers spell it out.
        // Reversing gives big-endian output on a little-endian host: an int32_t of 1 becomes 00 00
        // 00 01 instead of 01 00 00 00.
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        if (m_Big)
            std::reverse(bytes, bytes + sizeof(T));
        m_Out.insert(m_Out.end(), bytes, bytes + sizeof(T));
    }
    void PutString(const EngineString& s)
    {
        // No length is written; the + 1 includes the terminating zero that marks the string's end.
        m_Out.insert(m_Out.end(), reinterpret_cast<const unsigned char*>(s.c_str()),
                     reinterpret_cast<const unsigned char*>(s.c_str()) + s.size() + 1);
    }

private:
    std::vector<unsigned char>& m_Out;
    bool m_Big;
};

// For the header fields, which are big-endian whatever byte order the options choose for the rest.
void PutBigEndian32(unsigned char* at, uint32_t v)
{
    at[0] = (unsigned char)(v >> 24);
    at[1] = (unsigned char)(v >> 16);
    at[2] = (unsigned char)(v >> 8);
    at[3] = (unsigned char)v;
}

template<bool kSwap>
bool WriteObjectData(Object& object, dynamic_array<unsigned char>& data)
{
    ByteArrayCacheWriter cacheWriter(data);
    StreamedBinaryWrite<kSwap> transfer;
    CachedWriter& writer = transfer.Init(kTransferFileIDs | kTransferFromSerializedFile, BuildTargetSelection::NoTarget());
    writer.InitWrite(cacheWriter);
    object.VirtualRedirectTransfer(transfer);
    // The position is taken before the writer is completed and then compared with the array's
    // size, so bytes that did not arrive count as a failure.
    const size_t position = writer.GetPosition();
    return writer.CompleteWriting() && data.size() == position;
}
}

SerializedFileWriter::SerializedFileWriter(const SerializedFileWriterOptions& options) : m_Options(options) {}

int SerializedFileWriter::AddExternal(const EngineString& path)
{
    m_Externals.push_back(path);
    // The index is one-based, since local file 0 stands for the file being written: the first
    // external gets 1. It is the localFile to pass to MapObject.
    return int(m_Externals.size());
}

// Mapping the same instance ID again replaces the earlier target.
void SerializedFileWriter::MapObject(int instanceID, int localFile, int pathID) { m_References[instanceID] = {localFile, pathID}; }

// Only a pointer is kept and the object is serialized in WriteToBytes, so it must live until then,
// and changes made in between are written. The mapping lets other objects in the file refer to it.
void SerializedFileWriter::AddObject(Object& object, int pathID)
{
    MapObject(object.GetInstanceID(), 0, pathID);
    m_Entries.push_back(Entry{pathID, object.GetClassID(), object.GetClassID(), &object, dynamic_array<unsigned char>(), false});
}

// The bytes are copied now and later written unchanged, so they must already be in the file's byte
// order. The null object marks the entry as raw.
void SerializedFileWriter::AddRawObject(int pathID, int classID, const std::vector<unsigned char>& data, bool destroyed)
{
    m_Entries.push_back(Entry{pathID, classID, classID, nullptr, dynamic_array<unsigned char>(), destroyed});
    m_Entries.back().data.assign(data.data(), data.data() + data.size());
}

void SerializedFileWriter::AddResourceFile(const EngineString& extension, const std::vector<unsigned char>& data)
{
    m_ResourceFiles.emplace_back(extension, data);
}

// Each node is written before its children and ends with their count, which is enough to rebuild
// the tree recursively. The integers after the two strings take 28 bytes in version 2, 16 in
// version 3 and 24 in later versions.
void SerializedFileWriter::WriteTypeTree(std::vector<unsigned char>& out, const TypeTree& node) const
{
    Output o(out, m_Options.bigEndian);
    o.PutString(node.m_Type);
    o.PutString(node.m_Name);
    o.Put<int32_t>(node.m_ByteSize);
    if (m_Options.version == 2)
        o.Put<int32_t>(0);
    if (m_Options.version != 3)
        o.Put<int32_t>(node.m_Index);
    o.Put<int32_t>(node.m_IsArray);
    o.Put<int32_t>(node.m_Version);
    if (m_Options.version != 3)
        o.Put<uint32_t>(uint32_t(node.m_MetaFlag));
    o.Put<int32_t>(int32_t(node.m_Children.size()));
    for (const TypeTree& child : node.m_Children)
        WriteTypeTree(out, child);
}

bool SerializedFileWriter::WriteToBytes(std::vector<unsigned char>& out)
{
    const unsigned version = m_Options.version;
    // This order stays in m_Entries, and the starts computed below are matched to the entries by
    // index, so nothing may reorder them afterwards.
    std::sort(m_Entries.begin(), m_Entries.end(), [](const Entry& a, const Entry& b) { return a.pathID < b.pathID; });

    // Object data, each object aligned to 8 bytes within the data area.
    const std::map<int, std::pair<int, int>>* previous = s_ActiveReferences;
    // The ID callback and the table must be in place for every transfer below. Both are put back
    // after the loop, before the failure return, so no path leaves the callback installed.
    const ObjectPersistenceServices savedServices = GetObjectPersistenceServices();
    ObjectPersistenceServices services = savedServices;
    services.instanceIDToLocalIdentifier = &WriterInstanceIDToLocal;
    SetObjectPersistenceServices(services);
    s_ActiveReferences = &m_References;
    bool ok = true;
    std::map<int, TypeTree> types;
    for (Entry& entry : m_Entries)
    {
        if (entry.object == nullptr)
        {
            const auto raw = m_RawTypeTrees.find(entry.classID);
            if (m_Options.typeTrees && !entry.destroyed && raw != m_RawTypeTrees.end())
                types[entry.classID] = raw->second;
            continue;
        }
        // Emptied first, so a second call does not build on the bytes of an earlier one.
        entry.data.clear();
        const bool written = m_Options.bigEndian ? WriteObjectData<true>(*entry.object, entry.data)
                                                 : WriteObjectData<false>(*entry.object, entry.data);
        if (!written)
        {
            ErrorString(Format("Could not write object with path ID %d", entry.pathID));
            // The loop goes on after a failure, so each object that cannot be written is reported
            // before the call returns false.
            ok = false;
        }
        entry.typeID = entry.classID;
        if (m_Options.typeTrees && entry.object->GetNeedsPerObjectTypeTree())
        {
            // Objects whose layout depends on their data (script behaviours) get a type of
            // their own, numbered -1, -2, ... and shared by objects with an equal tree.
            TypeTree tree;
            BuildTypeTreeOf(*entry.object, tree, kTransferTypeTreeForFile);
            // Zero can mean "none found" because these types are numbered below zero.
            int typeID = 0;
            for (const auto& type : types)
                if (type.first < 0 && TypeTreesMatch(type.second, tree))
                    typeID = type.first;
            if (typeID == 0)
            {
                // The map is ordered by key, so its first key is the lowest: with keys -2, -1 and
                // 4 the next type is -3, and with no negative key it is -1.
                typeID = types.empty() || types.begin()->first >= 0 ? -1 : types.begin()->first - 1;
                types[typeID] = tree;
            }
            entry.typeID = typeID;
        }
        else if (m_Options.typeTrees && types.count(entry.classID) == 0)
            BuildTypeTreeOf(*entry.object, types[entry.classID], kTransferTypeTreeForFile);
    }
    s_ActiveReferences = previous;
    SetObjectPersistenceServices(savedServices);
    if (!ok)
        return false;

    // Metadata.
    std::vector<unsigned char> meta;
    Output m(meta, m_Options.bigEndian);
    if (version >= 7)
        m.PutString(m_Options.engineVersion);
    if (version >= 8)
        m.Put<int32_t>(m_Options.targetPlatform);
    m.Put<int32_t>(int32_t(types.size()));
    for (const auto& type : types)
    {
        m.Put<int32_t>(type.first);
        WriteTypeTree(meta, type.second);
    }
    if (version >= 7)
        m.Put<int32_t>(m_Options.bigPathIDs ? 1 : 0);
    m.Put<int32_t>(int32_t(m_Entries.size()));
    uint32_t dataCursor = 0;
    std::vector<uint32_t> starts;
    for (const Entry& entry : m_Entries)
    {
        // Rounds up to the next multiple of 8: after an object of 13 bytes the next one starts at
        // 16.
        dataCursor = (dataCursor + 7u) & ~7u;
        starts.push_back(dataCursor);
        dataCursor += uint32_t(entry.data.size());
    }
    const uint32_t dataBase = version >= 9 ? 0 : 20;  // below 9 starts are relative to the file start
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        const Entry& entry = m_Entries[i];
        // The flag that announces 64-bit path IDs is written only from version 7 on, so older
        // versions keep 32 bits even when the option is set.
        if (m_Options.bigPathIDs && version >= 7)
            m.Put<int64_t>(int64_t(entry.pathID));
        else
            m.Put<int32_t>(entry.pathID);
        m.Put<uint32_t>(starts[i] + dataBase);
        m.Put<uint32_t>(uint32_t(entry.data.size()));
        // The type ID is the key of the type list above, and differs from the class ID for objects
        // with a type of their own.
        m.Put<int32_t>(entry.typeID);
        m.Put<int16_t>(int16_t(entry.classID));
        m.Put<uint16_t>(entry.destroyed ? 1 : 0);
    }
    m.Put<int32_t>(int32_t(m_Externals.size()));
    // The order must stay that of AddExternal, whose returned indices are stored in the object
    // references.
    for (const EngineString& path : m_Externals)
    {
        if (version >= 6)
            m.PutString("");
        if (version >= 5)
        {
            for (int w = 0; w < 4; ++w)
                m.Put<uint32_t>(0);
            m.Put<int32_t>(0);
        }
        m.PutString(path);
    }
    if (version >= 5)
        m.PutString("");

    // Assembly: header, then metadata and data (version 9) or data and metadata (below).
    out.clear();
    // Space for the header, filled in at the end because its sizes are not known yet.
    out.resize(20, 0);
    uint32_t dataOffset = 0;
    if (version >= 9)
    {
        out.insert(out.end(), meta.begin(), meta.end());
        // The data area starts on a multiple of 16: 50 bytes of metadata end at 70, so the data
        // begins at 80.
        dataOffset = (uint32_t(out.size()) + 15u) & ~15u;
        out.resize(dataOffset, 0);
    }
    else
        dataOffset = 20;
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        // Fills the alignment gap before the object with zeros. It never cuts data off, because
        // each start lies at or after the end of the previous object.
        out.resize(dataOffset + starts[i], 0);
        out.insert(out.end(), m_Entries[i].data.begin(), m_Entries[i].data.end());
    }
    uint32_t metadataSize = uint32_t(meta.size());
    if (version < 9)
    {
        // Below version 9 the byte order flag leads the metadata and counts towards its size. The
        // block is the file's tail, so it begins at the file size minus metadataSize.
        out.push_back(m_Options.bigEndian ? 1 : 0);
        out.insert(out.end(), meta.begin(), meta.end());
        metadataSize += 1;
    }
    PutBigEndian32(&out[0], metadataSize);
    PutBigEndian32(&out[4], uint32_t(out.size()));
    PutBigEndian32(&out[8], version);
    PutBigEndian32(&out[12], version >= 9 ? dataOffset : 0);
    out[16] = m_Options.bigEndian ? 1 : 0;
    return true;
}

// The whole file is built in memory before anything is opened, so an object that cannot be
// serialized leaves an existing file untouched. If a resource file fails later, the files written
// before it stay on disk.
bool SerializedFileWriter::WriteToFile(const EngineString& path)
{
    std::vector<unsigned char> bytes;
    if (!WriteToBytes(bytes))
        return false;
    auto write = [](const EngineString& target, const std::vector<unsigned char>& data) {
        FILE* f = std::fopen(target.c_str(), "wb");
        if (f == nullptr)
        {
            ErrorString(Format("Could not write file '%s'", target.c_str()));
            return false;
        }
        const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
        // The file is closed even after a short write, and the close must succeed too, since
        // buffered bytes may only reach the disk then.
        return std::fclose(f) == 0 && ok;
    };
    if (!write(path, bytes))
        return false;
    for (const auto& side : m_ResourceFiles)
        if (!write(AppendPathNameExtension(path, side.first), side.second))
            return false;
    return true;
}
