// Runs the serialized-file fuzz target over files made by the writer and a
// bounded number of deterministic mutations of them (the short CI run).
#include <cstdlib>
#include <random>
#include "Tests/Serialize/PersistentManager/PersistentManagerTestEnvironment.h"

using namespace PersistentManagerTestClasses;

// Declared by hand, so the signature has to match the definition of the fuzz target or the link
// fails.
int SerializedFileFuzzOneInput(const uint8_t* data, size_t size);

TEST(SerializedFileFuzz, TargetSurvivesSeedsAndMutations)
{
    std::vector<std::vector<unsigned char>> seeds;
    // Three versions in both byte orders make six seeds.
    for (unsigned version : {9u, 8u, 6u})
        for (bool big : {false, true})
        {
            SerializedFileWriterOptions options;
            options.version = version;
            options.bigEndian = big;
            // Big path IDs are switched on for versions 9 and 8 and stay off for version 6.
            options.bigPathIDs = version >= 7;
            SerializedFileWriter writer(options);
            Mesh* mesh = static_cast<Mesh*>(Object::Produce(CLASS_Mesh));
            mesh->SetName("m");
            mesh->m_Data = {1, 2, 3};
            Material* material = static_cast<Material*>(Object::Produce(CLASS_Material));
            mesh->m_Ref = PPtr<Object>(material->GetInstanceID());
            writer.AddExternal("ext");
            writer.AddObject(*mesh, 1);
            writer.AddObject(*material, 3);
            // This object has no data at all, so every seed already holds an object whose read
            // finds no bytes.
            writer.AddRawObject(2, CLASS_Mesh, std::vector<unsigned char>(), true);
            // The seed is added empty and then filled in place, which saves copying the bytes.
            seeds.emplace_back();
            ASSERT_TRUE(writer.WriteToBytes(seeds.back()));
            DestroySingleObject(mesh);
            DestroySingleObject(material);
        }
    // VORNA_FUZZ_SEED_DIR=<dir> writes the seeds there for the libFuzzer binary's corpus.
    if (const char* dir = std::getenv("VORNA_FUZZ_SEED_DIR"))
        for (size_t i = 0; i < seeds.size(); ++i)
            WriteWholeFile(std::string(dir) + "/serialized-file-" + std::to_string(i), seeds[i]);

    LogCapture quiet;  // corrupt inputs log by design
    for (const auto& seed : seeds)
        EXPECT_EQ(SerializedFileFuzzOneInput(seed.data(), seed.size()), 0);
    // The seed is fixed and the standard defines this generator's output, so a round that fails
    // will fail again with the same bytes.
    std::mt19937 random(4321);
    for (int round = 0; round < 4000; ++round)
    {
        // Rounds take the seeds in turn: with six of them, round 13 mutates seed 1. The copy keeps
        // the seed intact for later rounds.
        std::vector<unsigned char> mutated = seeds[size_t(round) % seeds.size()];
        const int edits = 1 + int(random() % 4);
        for (int e = 0; e < edits; ++e)
        {
            // The remainder is well defined because the data is never empty: a truncation below
            // keeps at + 1 bytes, at least one.
            const size_t at = random() % mutated.size();
            switch (random() % 4)
            {
                case 0: mutated[at] = (unsigned char)random(); break;
                case 1: mutated.resize(at + 1); break;
                // These two bytes push sizes, counts and offsets towards their extremes, 0x7F
                // being the largest positive signed byte.
                case 2: mutated[at] = (random() & 1) ? 0xFF : 0x7F; break;
                default: mutated[at] ^= (unsigned char)(1u << (random() % 8)); break;
            }
        }
        // No result is compared here; a round passes if the call returns without a crash.
        SerializedFileFuzzOneInput(mutated.data(), mutated.size());
    }
}
