/*
 * Builds shader containers byte by byte and takes them apart again, giving the tests a second
 * opinion on the device's reader and writer. Signature and program builders produce chunk data,
 * MakeTestChunk puts the tag and size in front, and MakeTestContainer adds header, offset table
 * and, last, the checksum. On the way back ChunkOffsets checks the bounds of the whole table
 * first, and the readers of tags, data and programs work from the offsets it accepts. Damage leads
 * to an empty result rather than an error, so callers have to check for emptiness.
 */
#include "Tests/GfxDevice/d3d11/ShaderContainerTestSupport.h"
#include <cstring>
#include "Platform/D3D11/D3D11Shaders.h"

// The layer computes the checksum with OpenSSL's MD5 block transform, apart from the device.
void TestChecksum(const uint8_t* data, size_t length, uint8_t digest[16]) { D3D11LayerContainerChecksum(data, length, digest); }

// Each byte is widened before its shift, because a byte of 0x80 or more promoted to int and
// shifted by 24 would reach the sign bit.
uint32_t TestWord(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

void AppendTestWord(TestBytes& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(value >> (8 * i)));
}

TestBytes MakeTestChunk(uint32_t tag, const TestBytes& data)
{
    TestBytes chunk;
    AppendTestWord(chunk, tag);
    AppendTestWord(chunk, uint32_t(data.size()));
    chunk.insert(chunk.end(), data.begin(), data.end());
    return chunk;
}

// Elements have a fixed size while names do not, so the names are gathered apart and appended
// after the table.
TestBytes MakeTestSignatureChunk(uint32_t tag, const std::vector<TestSignatureElement>& elements)
{
    TestBytes data, names;
    AppendTestWord(data, uint32_t(elements.size()));
    AppendTestWord(data, 8);
    // Name offsets count from the start of the chunk data. With two elements the table ends at 8 +
    // 48 = 56, so the first name is at 56 and the next follows its terminator.
    const size_t tableEnd = 8 + 24 * elements.size();
    for (const TestSignatureElement& e : elements)
    {
        AppendTestWord(data, uint32_t(tableEnd + names.size()));
        AppendTestWord(data, e.semanticIndex);
        AppendTestWord(data, e.systemValue);
        AppendTestWord(data, 3);
        AppendTestWord(data, e.reg);
        AppendTestWord(data, e.mask | e.readWriteMask << 8);
        names.insert(names.end(), e.name, e.name + std::strlen(e.name) + 1);
    }
    data.insert(data.end(), names.begin(), names.end());
    // Padding to whole words keeps the following chunk on a four-byte boundary.
    while (data.size() % 4 != 0)
        data.push_back(0xAB);
    return MakeTestChunk(tag, data);
}

TestBytes MakeTestProgramChunk(uint32_t tag, uint32_t version, const std::vector<uint32_t>& tokens)
{
    TestBytes data;
    AppendTestWord(data, version);
    // The stated length includes the version word and the length word itself.
    AppendTestWord(data, uint32_t(tokens.size() + 2));
    for (uint32_t token : tokens)
        AppendTestWord(data, token);
    return MakeTestChunk(tag, data);
}

TestBytes MakeTestContainer(const std::vector<TestBytes>& chunks)
{
    size_t total = 32 + 4 * chunks.size();
    for (const TestBytes& chunk : chunks)
        total += chunk.size();
    TestBytes container;
    AppendTestWord(container, 0x43425844);
    // Growing to 20 bytes leaves the 16 checksum bytes after the magic as zeros, to be filled at
    // the end.
    container.resize(20, 0);
    AppendTestWord(container, 1);
    AppendTestWord(container, uint32_t(total));
    AppendTestWord(container, uint32_t(chunks.size()));
    // Offsets count from the start of the container, so the first chunk follows the 32-byte header
    // and the table.
    size_t offset = 32 + 4 * chunks.size();
    for (const TestBytes& chunk : chunks)
    {
        AppendTestWord(container, uint32_t(offset));
        offset += chunk.size();
    }
    for (const TestBytes& chunk : chunks)
        container.insert(container.end(), chunk.begin(), chunk.end());
    // This has to come last, as the checksum covers everything from offset 20 on: version word,
    // total size, count, table and chunks. Its destination, bytes 4 to 19, lies outside that
    // range.
    TestChecksum(container.data() + 20, container.size() - 20, container.data() + 4);
    return container;
}

bool TestChecksumMatches(const TestBytes& container)
{
    // Shorter input has no complete header, and the subtraction of 20 below would wrap for fewer
    // than 20 bytes.
    if (container.size() < 32)
        return false;
    uint8_t digest[16];
    TestChecksum(container.data() + 20, container.size() - 20, digest);
    return std::memcmp(digest, container.data() + 4, 16) == 0;
}

namespace
{
// The offset of each chunk, empty for a container the test parse refuses.
std::vector<size_t> ChunkOffsets(const TestBytes& container)
{
    std::vector<size_t> offsets;
    if (container.size() < 32 || TestWord(container.data()) != 0x43425844)
        return offsets;
    const size_t count = TestWord(container.data() + 28);
    if (32 + 4 * count > container.size())
        return offsets;
    for (size_t i = 0; i < count; ++i)
    {
        const size_t offset = TestWord(container.data() + 32 + 4 * i);
        // The first test must precede the second, which reads the size word at offset + 4. One bad
        // chunk discards the offsets already collected, so the readers see all the chunks or none.
        if (offset + 8 > container.size() || offset + 8 + TestWord(container.data() + offset + 4) > container.size())
            return {};
        offsets.push_back(offset);
    }
    return offsets;
}
}  // namespace

TestBytes TestChunkData(const TestBytes& container, uint32_t tag)
{
    for (size_t offset : ChunkOffsets(container))
        if (TestWord(container.data() + offset) == tag)
        {
            const uint8_t* data = container.data() + offset + 8;
            return TestBytes(data, data + TestWord(container.data() + offset + 4));
        }
    // An absent tag gives the same result as a chunk without data; TestChunkTags tells the two
    // apart.
    return {};
}

std::vector<uint32_t> TestChunkTags(const TestBytes& container)
{
    std::vector<uint32_t> tags;
    for (size_t offset : ChunkOffsets(container))
        tags.push_back(TestWord(container.data() + offset));
    return tags;
}

std::vector<uint32_t> TestProgramWords(const TestBytes& container)
{
    // "SHDR" is tried first and "SHEX" only when that gives no data.
    TestBytes data = TestChunkData(container, 0x52444853);
    if (data.empty())
        data = TestChunkData(container, 0x58454853);
    std::vector<uint32_t> words(data.size() / 4);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = TestWord(data.data() + 4 * i);
    return words;
}

std::vector<uint32_t> TestLevel9Program(const TestBytes& container)
{
    const TestBytes data = TestChunkData(container, 0x396E6F41);
    // The words at 8 and 12, the program's size and offset, are read next, so 16 bytes must be
    // present.
    if (data.size() < 16)
        return {};
    const size_t offset = TestWord(data.data() + 12), size = TestWord(data.data() + 8);
    if (offset + size > data.size())
        return {};
    std::vector<uint32_t> program(size / 4);
    for (size_t i = 0; i < program.size(); ++i)
        program[i] = TestWord(data.data() + offset + 4 * i);
    return program;
}

std::string EncodeTestProgramText(const char* prefix, const TestBytes& container)
{
    std::string text = prefix;
    for (uint8_t byte : container)
    {
        // For example, the byte 0x4F becomes "ep": 4 is 'e' and 15 is 'p'.
        text += char('a' + (byte >> 4));
        text += char('a' + (byte & 15));
    }
    return text;
}

TestBytes MakeTestReturnOnlyContainer(uint32_t programType)
{
    // Version: program type in the high word, shader model 5.0.
    return MakeTestContainer({MakeTestProgramChunk(kSHEX, programType << 16 | 0x50, {0x0100003Eu})});
}
