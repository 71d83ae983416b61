#pragma once
// Test helpers over an assembly image's bytes: reading a file, little-endian words, and where
// the metadata root, the stream headers and the streams lie (found by the metadata signature,
// which is enough for the project's own small assemblies).
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace assemblyimage
{
inline std::vector<unsigned char> ReadImage(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string bytes = text.str();
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}


inline uint32_t U32(const std::vector<unsigned char>& d, size_t at)
{
    return uint32_t(d[at]) | uint32_t(d[at + 1]) << 8 | uint32_t(d[at + 2]) << 16 | uint32_t(d[at + 3]) << 24;
}

// Offsets of the metadata root, a stream header's offset field and a stream's data (the
// engine assembly's few sections map its metadata in one piece, found by its signature).
struct MetadataLayout
{
    explicit MetadataLayout(const std::vector<unsigned char>& d)
    {
        static const unsigned char kSignature[] = {'B', 'S', 'J', 'B'};
        root = size_t(std::search(d.begin(), d.end(), kSignature, kSignature + 4) - d.begin());
        size_t at = root + 16 + U32(d, root + 12) + 4;
        const unsigned streams = d[root + 16 + U32(d, root + 12) + 2];
        for (unsigned i = 0; i < streams; ++i)
        {
            const std::string name(reinterpret_cast<const char*>(&d[at + 8]));
            headers.push_back({name, at});
            at += 8 + ((name.size() + 4) & ~size_t(3));
        }
    }
    size_t Header(const std::string& name) const
    {
        for (const auto& h : headers)
            if (h.first == name)
                return h.second;
        return 0;
    }
    size_t Data(const std::vector<unsigned char>& d, const std::string& name) const
    {
        return root + U32(d, Header(name));
    }
    size_t root = 0;
    std::vector<std::pair<std::string, size_t>> headers;
};

// The offset of the Module table's first row (its Name index follows the 2-byte Generation).
inline size_t ModuleRow(const std::vector<unsigned char>& d, const MetadataLayout& layout)
{
    const size_t tables = layout.Data(d, "#~");
    int present = 0;
    for (int bit = 0; bit < 64; ++bit)
        present += (d[tables + 8 + size_t(bit / 8)] >> (bit % 8)) & 1;
    return tables + 24 + 4 * size_t(present);
}
}
