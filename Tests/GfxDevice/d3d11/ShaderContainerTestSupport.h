#pragma once
// Test-side writers and readers of shader containers, written apart from the device's own: chunk
// and signature bytes by hand, the checksum through OpenSSL's MD5 block transform over the
// container padding, program tokens out of a container, and the 'a'-'p' program text of
// shader assets.
#include <cstdint>
#include <string>
#include <vector>

typedef std::vector<uint8_t> TestBytes;

// Chunk tags.
const uint32_t kISGN = 0x4E475349, kOSGN = 0x4E47534F, kSHDR = 0x52444853, kSHEX = 0x58454853, kAon9 = 0x396E6F41,
               kSTAT = 0x54415453;

struct TestSignatureElement
{
    const char* name;
    uint32_t semanticIndex, systemValue, reg, mask, readWriteMask;
};

uint32_t TestWord(const uint8_t* p);
void AppendTestWord(TestBytes& bytes, uint32_t value);
// A chunk with its tag and data-size header.
TestBytes MakeTestChunk(uint32_t tag, const TestBytes& data);
TestBytes MakeTestSignatureChunk(uint32_t tag, const std::vector<TestSignatureElement>& elements);
// A program chunk: version, length (tokens + 2), tokens.
TestBytes MakeTestProgramChunk(uint32_t tag, uint32_t version, const std::vector<uint32_t>& tokens);
// A container of the chunks in order, its checksum by TestChecksum.
TestBytes MakeTestContainer(const std::vector<TestBytes>& chunks);
// A container whose program of the given type (5 compute) is one return instruction.
TestBytes MakeTestReturnOnlyContainer(uint32_t programType);
// The checksum by OpenSSL's MD5_Transform over the container padding (the layer's).
void TestChecksum(const uint8_t* data, size_t length, uint8_t digest[16]);
// The checksum stored at offset 4 equals TestChecksum of the bytes after offset 20.
bool TestChecksumMatches(const TestBytes& container);

// The data of the first chunk with the tag (empty when absent), read with the test's own parse.
TestBytes TestChunkData(const TestBytes& container, uint32_t tag);
// The program chunk's data ("SHDR" or "SHEX") as words: version, length, tokens.
std::vector<uint32_t> TestProgramWords(const TestBytes& container);
// The "Aon9" chunk's shader-model 2 program (version token to end token).
std::vector<uint32_t> TestLevel9Program(const TestBytes& container);
// The tags of the container's chunks in table order.
std::vector<uint32_t> TestChunkTags(const TestBytes& container);
// The program text of a shader asset: the prefix, then every byte as two letters 'a'-'p', high
// nibble first.
std::string EncodeTestProgramText(const char* prefix, const TestBytes& container);
