// Runs the serialization fuzz target over seed inputs built from real trees and
// a bounded number of deterministic mutations of them (the short CI run).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include "Tests/Serialize/SerializeTestEnvironment.h"

// Feeds byte strings to the fuzz entry point declared here. An input is one header byte, a type
// tree flattened by AppendNode, then the serialized value that the tree describes, both taken from
// a Seed. One test checks the intact input and then damaged copies of it; the other replays the
// files of a corpus directory.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
void AppendNode(std::vector<unsigned char>& out, const TypeTree& node)
{
    // The extra 1 copies the terminating zero, which marks where each string ends.
    out.insert(out.end(), node.m_Type.c_str(), node.m_Type.c_str() + node.m_Type.size() + 1);
    out.insert(out.end(), node.m_Name.c_str(), node.m_Name.c_str() + node.m_Name.size() + 1);
    // Written as raw ints in the machine's byte order. The child count comes last, directly before
    // the children, so the flat pre-order list can be rebuilt into a tree.
    const int ints[] = {node.m_ByteSize, node.m_Index, node.m_IsArray, node.m_Version, node.m_MetaFlag, int(node.m_Children.size())};
    const unsigned char* p = reinterpret_cast<const unsigned char*>(ints);
    out.insert(out.end(), p, p + sizeof(ints));
    for (const TypeTree& child : node.m_Children)
        AppendNode(out, child);
}

// Mixes a scalar, strings, arrays and a map. Transfer fixes the stored order, not the
// declarations: table goes before names, which is stored as "inners".
struct Seed
{
    static const char* GetTypeString() { return "Fuzz"; }
    int i = 7;
    EngineString s = "seed";
    std::vector<int> ints = {1, 2, 3};
    std::vector<EngineString> names = {"a", "bc"};
    std::map<int, EngineString> table = {{1, "x"}};
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(i, "i");
        t.Transfer(s, "s");
        t.Transfer(ints, "ints");
        t.Transfer(table, "table");
        t.Transfer(names, "inners");
    }
};
}

TEST(SerializeFuzz, TargetSurvivesSeedsAndMutations)
{
    Seed seed;
    TypeTree tree;
    BuildTree(seed, tree);
    // The byte is 14: version less 2, shifted up by one, with the lowest bit left 0.
    std::vector<unsigned char> input(1, 2 * (9 - 2));  // version 9, native order
    AppendNode(input, tree);
    const ByteArray data = WriteValue<false>(seed);
    input.insert(input.end(), data.begin(), data.end());
    EXPECT_EQ(LLVMFuzzerTestOneInput(input.data(), input.size()), 0);
    // VORNA_FUZZ_SEED_DIR=<dir> writes the seed there for the libFuzzer binary's corpus.
    if (const char* dir = std::getenv("VORNA_FUZZ_SEED_DIR"))
        if (FILE* f = std::fopen((std::string(dir) + "/seed").c_str(), "wb"))
        {
            std::fwrite(input.data(), 1, input.size(), f);
            std::fclose(f);
        }

    LogCapture quiet;  // corrupt inputs log by design
    // The fixed seed repeats the same mutations on each run, so a failing round can be reproduced.
    std::mt19937 random(1234);
    for (int round = 0; round < 3000; ++round)
    {
        std::vector<unsigned char> mutated = input;
        const int edits = 1 + int(random() % 4);
        for (int e = 0; e < edits; ++e)
        {
            // Never a division by zero: the truncation below keeps at + 1 bytes, so at least one
            // remains.
            const size_t at = random() % mutated.size();
            switch (random() % 3)
            {
                case 0: mutated[at] = (unsigned char)random(); break;
                case 1: mutated.resize(at + 1); break;
                // Extreme bytes push sizes and counts out of range. On a little-endian machine, a
                // count of 5 whose top byte becomes 0x7F reads as 2130706437, and with 0xFF as
                // -16777211.
                default: mutated[at] = (random() & 1) ? 0xFF : 0x7F; break;
            }
        }
        // The return value is ignored; a damaged input only has to come back from the call.
        LLVMFuzzerTestOneInput(mutated.data(), mutated.size());
    }
}

TEST(SerializeFuzz, TargetSurvivesTheCorpus)
{
    LogCapture quiet;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(VORNA_SERIALIZE_FUZZ_CORPUS))
    {
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0) << entry.path();
        ++files;
    }
    // Keeps an empty directory from passing without testing anything.
    EXPECT_GE(files, 2);
}
