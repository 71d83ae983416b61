/*
 * Collects named byte images in m_Files and packs them into one web stream. A serialized file is
 * turned into bytes at the moment it is added, so Write and WriteToFile work from the collected
 * list alone and may run more than once with different options.
 */
#include "Tools/DataFolderBuilder/AssetBundleFileWriter.h"
#include <cstdio>
#include "Tools/DataFolderBuilder/SerializedFileWriter.h"

bool AssetBundleFileWriter::AddFile(const std::string& name, SerializedFileWriter& file)
{
    std::vector<unsigned char> bytes;
    if (!file.WriteToBytes(bytes))
        return false;
    AddRawFile(name, bytes);
    return true;
}

void AssetBundleFileWriter::AddRawFile(const std::string& name, const Bytes& bytes)
{
    m_Files.push_back(WebStreamWriterFile{name, std::string(bytes.begin(), bytes.end())});
}

Bytes AssetBundleFileWriter::Write(const WebStreamWriterOptions& options) const
{
    WebStreamWriterOptions aligned = options;
    if (aligned.alignment < kFileAlignment)
        aligned.alignment = kFileAlignment;
    return WriteWebStream(m_Files, aligned);
}

bool AssetBundleFileWriter::WriteToFile(const std::string& path, const WebStreamWriterOptions& options) const
{
    const Bytes bytes = Write(options);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the file is closed after a short write too; a flush that fails
    // on closing also makes the result false.
    return std::fclose(f) == 0 && written;
}
