#pragma once
// AssetBundleFileWriter: writes asset-bundle files, web-stream files whose directory
// files are serialized files. The first file added is the one the player looks in for
// the AssetBundle object (path ID 1 or 2); its name needs one of the bundle prefixes
// ("BuildPlayer-", "CustomAssetBundle", "CAB") for the player to accept the bundle.
#include <string>
#include <vector>
#include "Tools/DataFolderBuilder/WebStreamWriter.h"

class SerializedFileWriter;

class AssetBundleFileWriter
{
public:
    // Serializes the writer's objects now (they may be destroyed afterwards); false
    // when an object cannot be written.
    bool AddFile(const std::string& name, SerializedFileWriter& file);
    // A file with the given bytes (for damaged or hand-made files).
    void AddRawFile(const std::string& name, const Bytes& bytes);

    // Files start at multiples of this in the data and in a stored bundle file (the
    // header is padded too): serialized files are read with absolute alignment.
    enum { kFileAlignment = 16 };

    // The whole bundle file; compressed writes "VornaWeb", otherwise "VornaRaw".
    // Version 3 headers (with the directory size) unless options say otherwise; the
    // alignment is at least kFileAlignment.
    Bytes Write(const WebStreamWriterOptions& options) const;
    bool WriteToFile(const std::string& path, const WebStreamWriterOptions& options) const;

private:
    std::vector<WebStreamWriterFile> m_Files;
};
