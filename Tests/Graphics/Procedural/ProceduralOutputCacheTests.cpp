// The output cache of procedural materials on a cache below a temporary home folder: a second
// load reads every output from disk, a missing or damaged file is computed and written again,
// an image the allocator cannot provide is a miss, refused space and failed writes leave nothing
// listed, and folder names by hash.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>
#include "PlatformDependent/Win/FileSystemServices.h"
#include "Runtime/Graphics/ProceduralGeneration.h"
#include "Runtime/Graphics/ProceduralLinker.h"
#include "Runtime/Graphics/ProceduralOutputCache.h"
#include "Runtime/Graphics/SubstanceArchive.h"
#include "Runtime/Misc/Cache.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Utilities/DataPaths.h"
#include "Tests/Graphics/Procedural/ProceduralTestSupport.h"
#include "Tests/Utilities/TempDirectory.h"

namespace
{
// The cache lives below a home folder of this executable's own, set before any test runs.
class CacheHome : public testing::Environment
{
public:
    void SetUp() override
    {
        const std::string home = MakeTempDirectory("procedural-cache-home");
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    }
};
testing::Environment* const s_CacheHome = testing::AddGlobalTestEnvironment(new CacheHome);

typedef std::vector<UInt8> Bytes;

Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class ProceduralOutputCacheTest : public ProceduralTest
{
protected:
    ProceduralOutputCacheTest()
    {
        InstallProceduralLinker();
        InstallProceduralGenerationStep();
        const SubstanceBytes bytes = WriteSubstancePackage(MakeTestPackageDesc());
        static_cast<SubstanceArchive*>(m_Package)->GetPackageData().assign(bytes.data(), bytes.data() + bytes.size());
        static int s_Product = 0;
        s_ProductName = "Cache Game " + std::to_string(++s_Product);
        SetDataPathCallbacks(nullptr, &Names);
        GetCachingManager().Initialize();
        GetCachingManager().GetActiveCache().WaitForScan();
        GetCachingManager().SetMaximumDiskSpace(UINT64_C(1) << 40);
    }
    ~ProceduralOutputCacheTest() override
    {
        SetSubstanceCallRecording(false);
        SetDataPathCallbacks(nullptr, nullptr);
    }
    static bool Names(EngineString& company, EngineString& product)
    {
        company = "Test Company";
        product = s_ProductName.c_str();
        return true;
    }
    // A linked material with loading behaviour 4 and a hash starting with the byte.
    ProceduralMaterial* MakeCached(UInt8 hashByte, const char* name = "Mat")
    {
        ProceduralMaterial* material = MakeMaterial(2, name);
        material->SetLoadingBehavior(4);
        material->GetHash().bytes[0] = hashByte;
        std::vector<ProceduralMaterial*> alone(1, material);
        PackSubstances(alone);
        EXPECT_NE(nullptr, material->GetLinkedHandle());
        return material;
    }
    void Generate(ProceduralMaterial* material)
    {
        System().QueueForGeneration(material);
        RunWorkerSteps();
        System().Update(false);
    }
    // Generates with the call log on; the number of computations (a Start with outputs pushed).
    int GenerateCountingComputations(ProceduralMaterial* material)
    {
        SetSubstanceCallRecording(true);
        Generate(material);
        const std::vector<std::string> calls = TakeSubstanceCallLog();
        SetSubstanceCallRecording(false);
        return int(std::count(calls.begin(), calls.end(), std::string("Start")));
    }
    Bytes Uploaded(ProceduralMaterial* material, int texture)
    {
        return device.uploads2D[material->GetTexturePtrs()[texture]->GetTextureID()].bytes;
    }
    static std::string Folder(ProceduralMaterial* material) { return material->GetCacheFolderName().c_str(); }
    // The folder's listed file names, sorted (outputs are written in the order of their textures' addresses).
    static std::vector<std::string> Listed(const std::string& folder)
    {
        time_t time = 0;
        CachedFileNames names;
        std::vector<std::string> out;
        if (ReadCachedFolderInfo(folder.c_str(), time, names))
            for (const EngineString& name : names)
                out.push_back(name.c_str());
        std::sort(out.begin(), out.end());
        return out;
    }
    static std::string s_ProductName;
};
std::string ProceduralOutputCacheTest::s_ProductName;

const std::vector<std::string> kBothFiles = {"100.cache", "101.cache"};
// The first output: 8 x 8 with 4 levels of 4 bytes per texel.
const UInt32 kFirstImageSize = (64 + 16 + 4 + 1) * 4;

TEST_F(ProceduralOutputCacheTest, SecondLoadReadsEveryOutputAndComputesNothing)
{
    ProceduralMaterial* first = MakeCached(1, "First");
    EXPECT_EQ(1, GenerateCountingComputations(first));
    EXPECT_EQ(1, first->GetLoadingBehavior());
    const std::string folder = Folder(first);
    EXPECT_EQ(kBothFiles, Listed(folder));
    // The record field by field, little-endian, its pointer 0; then n and the image.
    const Bytes file = ReadFile(folder + "/100.cache");
    ASSERT_EQ(16 + kFirstImageSize, file.size());
    const UInt8 header[16] = {0, 0, 0, 0, 8, 0, 8, 0, 0, 0, 4, 0, UInt8(kFirstImageSize), UInt8(kFirstImageSize >> 8), 0, 0};
    EXPECT_EQ(0, std::memcmp(header, file.data(), 16));

    // Linked after another package's material, the second load's output UIDs are renumbered;
    // the files are named by package UID and still serve it.
    Object* otherPackage = Object::Produce(SubstanceArchive::GetClassIDStatic());
    const dynamic_array<UInt8>& bytes = static_cast<SubstanceArchive*>(m_Package)->GetPackageData();
    static_cast<SubstanceArchive*>(otherPackage)->GetPackageData().assign(bytes.begin(), bytes.end());
    ProceduralMaterial* other = MakeMaterial(1, "Other");
    other->SetPackagePPtr(PPtr<SubstanceArchive>(otherPackage->GetInstanceID()));
    other->ResolveReferences(false);
    ProceduralMaterial* second = MakeMaterial(2, "Second");
    second->SetLoadingBehavior(4);
    second->GetHash().bytes[0] = 1;
    std::vector<ProceduralMaterial*> both = {other, second};
    PackSubstances(both);
    ASSERT_NE(nullptr, second->GetLinkedHandle());
    EXPECT_NE(first->GetTexturePtrs()[0]->GetShuffleSourceUID(), second->GetTexturePtrs()[0]->GetShuffleSourceUID());
    EXPECT_EQ(0, GenerateCountingComputations(second));
    EXPECT_EQ(1, second->GetLoadingBehavior());
    for (int t = 0; t < 2; ++t)
    {
        EXPECT_FALSE(Uploaded(second, t).empty());
        EXPECT_EQ(Uploaded(first, t), Uploaded(second, t)) << t;
    }
    other->ReleaseLinkedHandle();
    second->ReleaseLinkedHandle();
    Destroy(other);
    DestroySingleObject(otherPackage);
}

TEST_F(ProceduralOutputCacheTest, MissingFileIsComputedAndWrittenAgain)
{
    ProceduralMaterial* first = MakeCached(2, "First");
    Generate(first);
    const std::string folder = Folder(first);
    const Bytes kept = ReadFile(folder + "/101.cache");
    ASSERT_TRUE(DeleteFileOrDirectory((folder + "/101.cache").c_str()));

    ProceduralMaterial* second = MakeCached(2, "Second");
    SetSubstanceCallRecording(true);
    Generate(second);
    const std::vector<std::string> calls = TakeSubstanceCallLog();
    EXPECT_EQ(1, std::count(calls.begin(), calls.end(), std::string("Start")));
    EXPECT_EQ(1, second->GetLoadingBehavior());
    EXPECT_EQ(Uploaded(first, 0), Uploaded(second, 0));
    EXPECT_EQ(Uploaded(first, 1), Uploaded(second, 1));
    EXPECT_EQ(kept, ReadFile(folder + "/101.cache"));
    EXPECT_EQ(kBothFiles, Listed(folder));
}

// A damaged file is a miss: deleted and unlisted; the others are still read.
TEST_F(ProceduralOutputCacheTest, DamagedFilesAreMisses)
{
    struct Case { const char* what; void (*damage)(Bytes&); } cases[] = {
        {"short image", [](Bytes& b) { b.resize(16 + 100); }},
        {"header only", [](Bytes& b) { b.resize(16); }},
        {"short header", [](Bytes& b) { b.resize(10); }},
        {"empty", [](Bytes& b) { b.clear(); }},
        {"a trailing byte", [](Bytes& b) { b.push_back(0); }},
        {"size not the record's", [](Bytes& b) { b[12] = UInt8(kFirstImageSize - 4); b.resize(b.size() - 4); }},
        {"one level fewer than the size", [](Bytes& b) { b[10] = 3; }},
        {"mip count beyond the chain", [](Bytes& b) { b[10] = 9; }},
        {"unknown format", [](Bytes& b) { b[8] = 5; }},
        {"zero width", [](Bytes& b) { b[4] = 0; }},
    };
    UInt8 hash = 10;
    for (const Case& c : cases)
    {
        ProceduralMaterial* first = MakeCached(++hash);
        Generate(first);
        const std::string folder = Folder(first);
        const std::string path = folder + "/100.cache";
        Bytes bytes = ReadFile(path);
        c.damage(bytes);
        WriteFile(path, bytes);

        ProceduralMaterial* second = MakeCached(hash);
        ProceduralMaterial::OutputUIDSet fromCache;
        EXPECT_FALSE(second->ReadOutputsFromCache(fromCache)) << c.what;
        EXPECT_EQ(ProceduralMaterial::OutputUIDSet{101}, fromCache) << c.what;
        EXPECT_FALSE(IsFileCreated(path.c_str())) << c.what;
        EXPECT_EQ(std::vector<std::string>{"101.cache"}, Listed(folder)) << c.what;
        EXPECT_EQ(4, second->GetLoadingBehavior()) << c.what;
        Destroy(second);
        Destroy(first);
    }
    // Every file damaged: the folder is left without files and deleted.
    ProceduralMaterial* first = MakeCached(++hash);
    Generate(first);
    const std::string folder = Folder(first);
    for (const std::string& name : kBothFiles)
        WriteFile(folder + "/" + name, Bytes(3, 0));
    ProceduralMaterial* second = MakeCached(hash);
    ProceduralMaterial::OutputUIDSet fromCache;
    EXPECT_FALSE(second->ReadOutputsFromCache(fromCache));
    EXPECT_TRUE(fromCache.empty());
    EXPECT_FALSE(IsDirectoryCreated(folder.c_str()));
}

// A cache file whose header and size agree, of an image of 8192 x 8192 raw texels in one level
// (256 MiB): written sparse, so it takes no disk space.
const UInt32 kHugeImageSize = UInt32(8192) * 8192 * 4;
void WriteHugeCacheFile(const std::string& path)
{
    UInt8 header[16] = {0, 0, 0, 0, 0x00, 0x20, 0x00, 0x20, 0, 0, 1, 0};
    for (int i = 0; i < 4; ++i)
        header[12 + i] = UInt8(kHugeImageSize >> (8 * i));
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    EXPECT_EQ(16, write(fd, header, 16));
    EXPECT_EQ(0, ftruncate(fd, off_t(16) + off_t(kHugeImageSize)));
    close(fd);
}

// In a forked child whose address space may grow by 64 MiB only when limited: reads the
// material's outputs from the cache and exits with 0 when the result and the outputs read are
// the expected ones (else it says what it got).
void ReadInChild(ProceduralMaterial* material, bool limited, bool expectedResult, const ProceduralMaterial::OutputUIDSet& expectedRead)
{
    if (limited)
    {
        long pages = 0;
        FILE* statm = std::fopen("/proc/self/statm", "r");
        if (statm == nullptr || std::fscanf(statm, "%ld", &pages) != 1)
            std::_Exit(3);
        std::fclose(statm);
        const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(64) << 20);
        const rlimit address = {limit, limit};
        if (setrlimit(RLIMIT_AS, &address) != 0)
            std::_Exit(4);
    }
    ProceduralMaterial::OutputUIDSet read;
    const bool result = material->ReadOutputsFromCache(read);
    if (result == expectedResult && read == expectedRead)
        std::_Exit(0);
    std::fprintf(stderr, "result %d, %zu outputs read\n", int(result), read.size());
    std::_Exit(1);
}

// An image whose buffer the allocator cannot provide is a miss: the file is deleted and unlisted,
// the other output is still read, and a folder left without files goes. The same files read
// without the limit are hits, so the allocation is what fails.
TEST_F(ProceduralOutputCacheTest, ImageTheAllocatorCannotProvideIsAMiss)
{
#if VORNA_PLAIN_MALLOC
    GTEST_SKIP() << "sanitizer builds reserve address space far beyond any limit a child could be given";
#endif
    const struct { const char* what; std::vector<std::string> huge; std::vector<std::string> left; } cases[] = {
        {"one output too large", {"100.cache"}, {"101.cache"}},
        {"every output too large", {"100.cache", "101.cache"}, {}},
    };
    UInt8 hash = 60;
    for (const auto& c : cases)
    {
        ProceduralMaterial* first = MakeCached(++hash);
        Generate(first);
        const std::string folder = Folder(first);
        for (const std::string& name : c.huge)
            WriteHugeCacheFile(folder + "/" + name);
        ProceduralMaterial* second = MakeCached(hash);
        const ProceduralMaterial::OutputUIDSet all = {100, 101};
        EXPECT_EXIT(ReadInChild(second, false, true, all), testing::ExitedWithCode(0), "") << c.what;
        ProceduralMaterial::OutputUIDSet kept;
        for (const std::string& name : c.left)
            kept.insert(UInt32(std::atoi(name.c_str())));
        EXPECT_EXIT(ReadInChild(second, true, false, kept), testing::ExitedWithCode(0), "") << c.what;
        for (const std::string& name : c.huge)
            EXPECT_FALSE(IsFileCreated((folder + "/" + name).c_str())) << c.what << " " << name;
        EXPECT_EQ(c.left, Listed(folder)) << c.what;
        EXPECT_EQ(!c.left.empty(), IsDirectoryCreated(folder.c_str())) << c.what;
        EXPECT_EQ(4, second->GetLoadingBehavior()) << c.what;
        Destroy(second);
        Destroy(first);
    }
}

TEST_F(ProceduralOutputCacheTest, RefusedSpaceAndFailedWritesLeaveNothingListed)
{
    // No space: nothing is kept and the folder goes; the textures are generated all the same.
    GetCachingManager().SetMaximumDiskSpace(0);
    ProceduralMaterial* spaceless = MakeCached(40);
    const std::string spacelessFolder = Folder(spaceless);
    Generate(spaceless);
    EXPECT_FALSE(Uploaded(spaceless, 0).empty());
    EXPECT_EQ(1, spaceless->GetLoadingBehavior());
    EXPECT_FALSE(IsDirectoryCreated(spacelessFolder.c_str()));
    GetCachingManager().SetMaximumDiskSpace(UINT64_C(1) << 40);

    // A write that fails (a folder where the file should be) is deleted and unlisted.
    ProceduralMaterial* blocked = MakeCached(41);
    const std::string folder = Folder(blocked);
    ASSERT_TRUE(CreateDirectoryRecursive((folder + "/100.cache/inside").c_str()));
    Generate(blocked);
    EXPECT_FALSE(IsDirectoryCreated((folder + "/100.cache").c_str()));
    EXPECT_EQ(std::vector<std::string>{"101.cache"}, Listed(folder));
}

TEST_F(ProceduralOutputCacheTest, FolderAndFileNames)
{
    Hash128 hash;
    std::memset(hash.bytes, 0, sizeof(hash.bytes));
    EXPECT_EQ(std::string(32, '0'), GetCacheFolderLeafName(hash).c_str());
    hash.bytes[0] = 1;
    hash.bytes[2] = 255;
    EXPECT_EQ("0100ff" + std::string(26, '0'), GetCacheFolderLeafName(hash).c_str());
    // Bytes {1, 23} and {12, 3} name different folders.
    Hash128 a, b;
    std::memset(a.bytes, 0, sizeof(a.bytes));
    std::memset(b.bytes, 0, sizeof(b.bytes));
    a.bytes[0] = 1;
    a.bytes[1] = 23;
    b.bytes[0] = 12;
    b.bytes[1] = 3;
    EXPECT_NE(std::string(GetCacheFolderLeafName(a).c_str()), GetCacheFolderLeafName(b).c_str());

    ProceduralTexture* texture = MakeTexture(7);
    texture->SetSubstanceTextureUID(UInt64(4000000000u) << 32 | 5);
    EXPECT_STREQ("4000000000.cache", GetCacheFileName(*texture).c_str());
    // Another material's hash is another folder below the same cache.
    ProceduralMaterial* material = MakeMaterial(1);
    material->GetHash() = hash;
    EXPECT_EQ(std::string(GetCachingManager().GetActiveCache().GetFolder().c_str()) + "/" + GetCacheFolderLeafName(hash).c_str(),
              Folder(material));
}
}
