// Standalone driver of the fuzz target for runs without libFuzzer: runs every file
// given (or every file of a given folder) and built-in seeds, then random mutations
// of them for a bounded time.
//   WebStreamParserFuzzer [--seconds N] [--seed N] [file-or-folder...]
//   WebStreamParserFuzzer --write-seeds FOLDER   (the built-in seeds as a libFuzzer corpus)
#include <dirent.h>
#include <sys/stat.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>
#include "Tools/DataFolderBuilder/WebStreamWriter.h"

// The fuzz target reports a broken rule by calling abort, so the driver never looks at the return
// value.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
void AddFile(const std::string& path, std::vector<Bytes>& corpus)
{
    std::ifstream in(path, std::ios::binary);
    corpus.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A path that does not exist is skipped silently. A folder is read one level deep, without names
// that start with a dot, in the order readdir gives; that decides the corpus order and so what a
// given --seed produces.
void AddPath(const std::string& path, std::vector<Bytes>& corpus)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return;
    if (!S_ISDIR(info.st_mode))
        return AddFile(path, corpus);
    if (DIR* dir = opendir(path.c_str()))
    {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                AddFile(path + "/" + entry->d_name, corpus);
        closedir(dir);
    }
}

// Gives seven seeds: stored and compressed for versions 1 to 3, plus an archive without files.
std::vector<Bytes> Seeds()
{
    const std::vector<WebStreamWriterFile> files = {{"CAB-seed", NoiseBytes(300, 1)}, {"CAB-seed.resS", "abc"}};
    std::vector<Bytes> seeds;
    for (bool compressed : {false, true})
        for (uint32_t version : {1u, 2u, 3u})
        {
            WebStreamWriterOptions options;
            options.compressed = compressed;
            options.version = version;
            seeds.push_back(WriteWebStream(files, options));
        }
    seeds.push_back(WriteWebStream({}));
    return seeds;
}

void Mutate(Bytes& bytes, std::mt19937& random)
{
    const int steps = 1 + int(random() % 4);
    for (int s = 0; s < steps; ++s)
    {
        // Worked out anew in each step, because an insert, erase or truncation changes the length.
        // Empty input gives position 0, which still suits an insert and avoids a modulo by zero.
        const size_t at = bytes.empty() ? 0 : random() % bytes.size();
        switch (random() % 6)
        {
        case 0:
            if (!bytes.empty())
                bytes[at] ^= uint8_t(1u << (random() % 8));
            break;
        case 1:
            if (!bytes.empty())
                bytes[at] = uint8_t(random());
            break;
        case 2:
            bytes.insert(bytes.begin() + at, uint8_t(random()));
            break;
        case 3:
            if (!bytes.empty())
                bytes.erase(bytes.begin() + at);
            break;
        case 4:
            bytes.resize(at);
            break;
        default:
        {
            // A u32 field set to an edge value.
            static const uint32_t kValues[] = {0, 1, 8, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFF0u, 0xFFFFFFFFu};
            const uint32_t value = kValues[random() % 7];
            // Written highest byte first, like the format's own fields: 0x7FFFFFFF becomes 7F FF
            // FF FF. Near the end of the input the loop stops early and sets fewer bytes.
            for (int i = 0; i < 4 && at + i < bytes.size(); ++i)
                bytes[at + i] = uint8_t(value >> (24 - 8 * i));
        }
        }
    }
}
}

int main(int argc, char** argv)
{
    double seconds = 5.0;
    unsigned seed = 1;
    std::vector<Bytes> corpus = Seeds();
    for (int i = 1; i < argc; ++i)
    {
        // The i + 1 < argc test guards the ++i, so an option given last without a value falls
        // through to AddPath.
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--write-seeds") == 0 && i + 1 < argc)
        {
            // The folder has to exist, as ofstream does not create one. Used by itself, the option
            // writes seed0 to seed6 and ends without calling the target.
            const std::string folder = argv[++i];
            for (size_t n = 0; n < corpus.size(); ++n)
            {
                std::ofstream out(folder + "/seed" + std::to_string(n), std::ios::binary);
                out.write(reinterpret_cast<const char*>(corpus[n].data()), std::streamsize(corpus[n].size()));
            }
            return 0;
        }
        else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc)
            seed = unsigned(std::atoi(argv[++i]));
        else
            AddPath(argv[i], corpus);
    }
    for (const Bytes& input : corpus)
        LLVMFuzzerTestOneInput(input.data(), input.size());

    // The same seed and corpus give the same sequence of inputs; only how far it gets depends on
    // the time.
    std::mt19937 random(seed);
    // The time starts after the corpus replay and is checked between inputs, so a slow input can
    // overrun it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    unsigned long runs = 0;
    while (std::chrono::steady_clock::now() < until)
    {
        // A copy, so mutations do not pile up in the corpus. The built-in seeds keep its size
        // above zero.
        Bytes input = corpus[random() % corpus.size()];
        Mutate(input, random);
        LLVMFuzzerTestOneInput(input.data(), input.size());
        ++runs;
    }
    std::printf("%lu mutated inputs, %zu corpus inputs\n", runs, corpus.size());
    return 0;
}
