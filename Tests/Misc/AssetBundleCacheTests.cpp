// Bundles from web requests and the download cache: ExtractAssetBundleFromWWW, the
// coroutine wait, the cache's folders, info files, space and expiration, the cache-writing
// streams and cached requests. Bundles are served by the tests' own HTTP server on
// 127.0.0.1; the cache lives below a temporary home folder.
#include <openssl/sha.h>
#include <zlib.h>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <set>
#include <thread>
#include <unistd.h>
#include "PlatformDependent/Win/File.h"
#include "PlatformDependent/Win/FileSystemServices.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Export/WWW.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Misc/AssetBundleUtility.h"
#include "Runtime/Misc/AsyncCachedVornaWebStream.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Misc/WWWCached.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/DataPaths.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Export/TestHttpServer.h"
#include "Tests/Misc/AssetBundleTestEnvironment.h"
#include "Tests/Utilities/LogCapture.h"

using AssetBundleTestClasses::TextAsset;

namespace
{
// SHA-1 by OpenSSL's one-shot function, as 40 lower-case hex digits.
std::string Sha1Hex(const std::string& text)
{
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    // The high four bits come first, so the byte 0xa9 is written as "a9".
    for (unsigned char byte : digest)
        hex += std::string(1, kHex[byte >> 4]) + kHex[byte & 15];
    return hex;
}

// A bundle of one file: the AssetBundle at path ID 1 whose main asset is a TextAsset of the value.
Bytes MakeBundle(const std::string& fileName, int value, bool compressed)
{
    TestBundleFile file;
    // The path IDs are given here: the asset gets 2 and the bundle object 1. Add returns a
    // reference, and the fields are filled through it before Finish passes the file to the writer.
    TextAsset& asset = file.Add<TextAsset>(2);
    asset.SetName("Asset");
    asset.m_Value = value;
    AssetBundle& bundle = file.Add<AssetBundle>(1);
    AssetBundle::AssetInfo info;
    info.asset = PPtr<Object>(&asset);
    // The same entry is listed under a name and set as the main asset, which is where
    // MainAssetValue looks for it.
    bundle.m_Container.insert(std::make_pair(EngineString("asset"), info));
    bundle.m_MainAsset = info;
    AssetBundleFileWriter writer;
    file.Finish(writer, fileName);
    WebStreamWriterOptions options;
    options.compressed = compressed;
    return writer.Write(options);
}

// Returns -1 for a null bundle, a missing main asset or one of another type. The tests store
// positive values, so they can compare first and check the pointer afterwards.
int MainAssetValue(AssetBundle* bundle)
{
    TextAsset* asset = bundle != nullptr ? dynamic_cast<TextAsset*>(GetAssetBundleMainAsset(*bundle)) : nullptr;
    return asset != nullptr ? asset->m_Value : -1;
}

std::string FileText(const std::string& path)
{
    EngineString text;
    ReadStringFromFile(&text, path.c_str());
    // Copying by length and not as a C string keeps zero bytes, which the CRC test needs when it
    // reads a cached bundle file.
    return std::string(text.data(), text.size());
}

void WriteText(const std::string& path, const std::string& text)
{
    // A failed ASSERT returns from this helper only; the calling test records the failure and
    // carries on.
    ASSERT_TRUE(WriteBytesToFile(text.data(), int(text.size()), path.c_str())) << path;
}

// Owns the one reference of a request.
struct Request
{
    // Takes over the reference the caller received on creation and does not add one.
    explicit Request(WWW* request) : www(request) {}
    // The destructor runs even when an ASSERT leaves the test early, so the request is released on
    // that path too.
    ~Request() { www->Release(); }
    WWW* operator->() const { return www; }
    WWW* www;
};

// A part that is not found gives the largest size_t. Comparing positions with "less than"
// therefore passes when the later part is missing, and the caller must also check the last
// position against size_t(-1).
size_t Position(const std::string& text, const std::string& part)
{
    const size_t at = text.find(part);
    return at == std::string::npos ? size_t(-1) : at;
}

// Runs each test against the real caching manager with a cache of its own. The suite shares a
// temporary home and one HTTP server; each test then picks a new product name, from which the
// manager derives its cache folder, and restarts the manager. Since the manager outlives the
// tests, limits and switches changed by one are put back in TearDown.
class DownloadCache : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Being static, the home folder is created once per process even if the suite is set up
        // again.
        static const std::string home = MakeTempDirectory("cache-home");
        setenv("HOME", home.c_str(), 1);
        // The cache root is expected below this folder, so the variable has to be set before the
        // manager first works out its paths; SetUp checks that it took effect.
        setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
        ClearProxyEnvironment();
        // Files written here are served below "/files/", so a test can change what a URL returns
        // by writing the same name again.
        s_Files = new std::string(MakeTempDirectory("cache-files"));
        TestHttpServerOptions options;
        options.filesFolder = *s_Files;
        s_Server = new TestHttpServer(options);
    }
    static void TearDownTestSuite()
    {
        delete s_Server;
        s_Server = nullptr;
        delete s_Files;
        s_Files = nullptr;
        // The callback belongs to this suite; clearing it keeps later suites from getting their
        // names from here.
        SetDataPathCallbacks(nullptr, nullptr);
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_Server->IsRunning());
        // Stops the test before it creates or deletes anything if the cache does not lie below the
        // test's data folder.
        ASSERT_NE(GetCacheRoot().find("/data/Vorna/Tabhost/Cache"), std::string::npos) << GetCacheRoot();
        s_Company = "Test Company";
        // A new product name gives the test an empty cache folder of its own. The company is set
        // each time as well, because one test changes it.
        s_Product = UniqueName("Game ");
        SetDataPathCallbacks(nullptr, &Names);
        // This must follow the names above, because the manager chooses its cache folder when it
        // is initialised.
        Restart();
    }
    void TearDown() override
    {
        // This is the largest signed 64-bit number, which in effect lifts the small limits that
        // the space tests set.
        GetCachingManager().SetMaximumDiskSpace(UINT64_C(9223372036854775807));
        GetCachingManager().SetEnabled(true);
    }
    // A fresh start of the caching manager, waiting for its scan.
    static void Restart()
    {
        GetCachingManager().Initialize();
        // Initialising starts a scan of the cached folders. Without the wait, a test could add or
        // count folders while that scan is still going on.
        GetCachingManager().GetActiveCache().WaitForScan();
    }
    // The callback is registered by address without a fixture object, which is why the names it
    // returns are static members.
    static bool Names(EngineString& company, EngineString& product)
    {
        company = s_Company.c_str();
        product = s_Product.c_str();
        return true;
    }
    static std::string GetCacheRoot() { return GetCachingManager().GetCacheRoot().c_str(); }
    static std::string CacheFolder() { return GetCachingManager().GetActiveCache().GetFolder().c_str(); }
    static std::string DownloadFolder(const std::string& url, int version)
    {
        return GetCachingManager().GetCachedFolderPath(url.c_str(), version).c_str();
    }
    // Serves the bytes under a new name; the URL.
    static std::string Serve(const Bytes& bytes, std::string name = "")
    {
        if (name.empty())
            name = UniqueName("bundle") + ".vorna3d";
        // Writing a name that already exists replaces the content behind the same URL, which the
        // tests for replaced downloads use.
        WriteBytesFile(*s_Files + "/" + name, bytes);
        return s_Server->URL("/files/" + name);
    }
    // Requests the server has answered so far (the counting request excluded).
    static int ServedRequests()
    {
        Request count(CreateWWW(s_Server->URL("/count").c_str(), nullptr, -1, nullptr, false, 0, 0));
        count->BlockUntilDone();
        // The string is built with the reported size, so the response body needs no terminating
        // zero before atoi reads it.
        return std::atoi(std::string(reinterpret_cast<const char*>(count->GetData()), count->GetSize()).c_str());
    }
    // Takes the path a script takes: the request loads from the cache or downloads first, and the
    // bundle is extracted once it is done. The request is released on return but the bundle stays
    // loaded, so the caller has to unload it.
    static AssetBundle* LoadCached(const std::string& url, int version, uint32_t crc = 0)
    {
        Request request(VORNA_NEW(WWWCached, kMemCurl)(url.c_str(), version, crc));
        request->BlockUntilDone(); // as a script yields the request
        return ExtractAssetBundleFromWWW(request.www);
    }

    static TestHttpServer* s_Server;
    static std::string* s_Files;
    static std::string s_Company;
    static std::string s_Product;
    TestPreloadQueue m_Loader;
};
// These statics are filled in SetUpTestSuite and freed in TearDownTestSuite, so they are null
// outside the suite's run.
TestHttpServer* DownloadCache::s_Server = nullptr;
std::string* DownloadCache::s_Files = nullptr;
std::string DownloadCache::s_Company;
std::string DownloadCache::s_Product;
}

// ---- Requests and bundles --------------------------------------------------------------

TEST_F(DownloadCache, BundleFromAFinishedRequest)
{
    for (bool compressed : {false, true})
    {
        const std::string url = Serve(MakeBundle(UniqueName("CAB-www"), 21, compressed));
        Request request(CreateWWW(url.c_str(), nullptr, -1, nullptr, false, 0, 0));
        request->BlockUntilDone();
        AssetBundle* bundle = ExtractAssetBundleFromWWW(request.www);
        ASSERT_NE(bundle, nullptr) << compressed;
        EXPECT_EQ(MainAssetValue(bundle), 21);
        // Asking again gives the same bundle and does not load it a second time, so a single
        // unload is enough.
        EXPECT_EQ(ExtractAssetBundleFromWWW(request.www), bundle);
        UnloadAssetBundle(*bundle, true);
    }
}

TEST_F(DownloadCache, NoBundleFromAFailedRequest)
{
    Request request(CreateWWW(s_Server->URL("/status/404").c_str(), nullptr, -1, nullptr, false, 0, 0));
    request->BlockUntilDone();
    // Capturing starts after the request has failed, so the message found below must come from the
    // extraction.
    LogCapture log;
    EXPECT_EQ(ExtractAssetBundleFromWWW(request.www), nullptr);
    EXPECT_TRUE(log.Contains("You are trying to load data from a www stream which had the following error when "
                             "downloading.\n404 Not Found"))
        << log.Text();
}

namespace
{
// One number serves as frame count and as time in seconds, so each step of the test's loops is one
// frame and one second.
int s_Frame = 0;
int Frame() { return s_Frame; }
double Time() { return double(s_Frame); }
struct Waiter
{
    // These are counters and not flags, so that a second resume or a second clean-up would show.
    int continued = 0;
    int cleaned = 0;
};
}

TEST_F(DownloadCache, CoroutineWaitResumesOnceWhenDone)
{
    DelayedCallTimeServices clock;
    clock.getCurTime = &Time;
    clock.getFrameCount = &Frame;
    SetDelayedCallTimeServices(clock);
    DelayedCallManager* manager = static_cast<DelayedCallManager*>(Object::Produce(CLASS_DelayedCallManager));
    // The test puts its own manager into the shared context and keeps the previous one to restore
    // at the end.
    Object* previous = GetManagerFromContext(ManagerContext::kDelayedCallManager);
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, manager);
    Object* behaviour = Object::Produce(CLASS_TextAsset);

    const std::string token = UniqueName("wait");
    WriteBytesFile(*s_Files + "/held.bin", Bytes(1000, 7));
    // The server holds back the rest of this file until it is released with the same token, so the
    // first round of updates surely sees an unfinished request. A raw pointer is used because the
    // test counts and releases the references itself.
    WWW* request = CreateWWW(s_Server->URL("/hold/held.bin?first=10&token=" + token).c_str(), nullptr, -1, nullptr,
                             false, 0, 0);
    Waiter waiter;
    // The waiter travels through both callbacks as an untyped pointer, so it has to outlive the
    // wait.
    request->SetCoroutineCallback([](Object*, void* w) { static_cast<Waiter*>(w)->continued++; }, behaviour, &waiter,
                                  [](void* w) { static_cast<Waiter*>(w)->cleaned++; });
    EXPECT_TRUE(request->HasCoroutineCallback());
    // One reference belongs to the test; the second is held for as long as the coroutine waits.
    EXPECT_EQ(request->GetRefCount(), 2);
    for (int i = 0; i < 3; ++i)
    {
        ++s_Frame;
        manager->Update(DelayedCallManager::kRunDynamicFrameRate);
    }
    EXPECT_EQ(waiter.continued, 0);
    Request release(CreateWWW(s_Server->URL("/release?token=" + token).c_str(), nullptr, -1, nullptr, false, 0, 0));
    request->BlockUntilDone();
    // Three further updates, where one might do, give a repeated resume the chance to be counted.
    for (int i = 0; i < 3; ++i)
    {
        ++s_Frame;
        manager->Update(DelayedCallManager::kRunDynamicFrameRate);
    }
    EXPECT_EQ(waiter.continued, 1);
    EXPECT_EQ(waiter.cleaned, 1);
    EXPECT_FALSE(request->HasCoroutineCallback());
    // The reference held for the wait has been given back, so the Release below is the last one.
    EXPECT_EQ(request->GetRefCount(), 1);
    EXPECT_EQ(manager->GetCallCount(), 0u);
    request->Release();

    // The context gets its old manager back before this one is destroyed, so it never points to a
    // dead object.
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, previous);
    DestroySingleObject(behaviour);
    DestroySingleObject(manager);
    SetDelayedCallTimeServices(DelayedCallTimeServices());
}

// ---- Names, hashes and info files ---------------------------------------------------------

TEST_F(DownloadCache, FolderNamesAreSha1OfTheFileNameAndVersion)
{
    // The second argument is the number of bytes to hash: the expected value is the SHA-1 of the
    // three bytes "abc".
    EXPECT_EQ(CachingManager::GenerateHash("abc", 3), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(CachingManager::GenerateHash("", 0), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    struct Case
    {
        const char* url;
        int version;
        const char* hashed;
    } cases[] = {
        {"http://h/a/b.vorna3d?x=1", 3, "b.vorna3d@3"},
        {"http://h/a/b.vorna3d", 3, "b.vorna3d@3"},
        {"http://h/a/b.vorna3d?x=1", 0, "b.vorna3d"},
        {"http://other/c/b.vorna3d", -2, "b.vorna3d@-2"},
        {"http://h/../../etc/passwd", 1, "passwd@1"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(std::string(Cache::GetCachedFolderName(c.url, c.version).c_str()), Sha1Hex(c.hashed)) << c.url;
        // A folder name made only of hex digits cannot lead out of the cache folder, whatever path
        // the URL holds.
        EXPECT_EQ(DownloadFolder(c.url, c.version), CacheFolder() + "/" + Sha1Hex(c.hashed)) << c.url;
    }
}

TEST_F(DownloadCache, MalformedInfoFilesAreNotCached)
{
    const std::string url = "http://h/info.vorna3d";
    const std::string folder = DownloadFolder(url, 1);
    // The folder exists from the start, so the info file alone decides whether the version counts
    // as cached.
    ASSERT_TRUE(CreateDirectoryRecursive(folder.c_str()));
    struct Case
    {
        // A valid file has the line "-1", a time, a count and then that many names. The refused
        // ones break a single part of this: the marker, the count, or a name that holds a path or
        // matches one of the cache's own files.
        const char* text;
        bool cached;
    } cases[] = {
        {"-1\n100\n2\nCAB-a\nCAB-b\n", true},
        {"-1\n100\n2\nCAB-a\n", false}, // fewer names than its count
        {"-1\n100\n0\n", false},
        {"-1\n100\n", false},
        {"1\n100\n1\nCAB-a\n", false},
        {"-1\n100\n1\n../CAB-a\n", false},
        {"-1\n100\n1\n/etc/passwd\n", false},
        {"-1\n100\n1\n__lock\n", false},
        {"-1\n100\n1\n__info\n", false},
        {"-1\n100\n1\na\\b\n", false},
        {"-1\n100\n99999999999999999999\nCAB-a\n", false},
    };
    for (const Case& c : cases)
    {
        // The same file is overwritten for each case, so the answer must follow the file as it is
        // now and not an earlier result.
        WriteText(folder + "/__info", c.text);
        EXPECT_EQ(GetCachingManager().IsVersionCached(url.c_str(), 1), c.cached) << c.text;
    }
    EXPECT_FALSE(GetCachingManager().IsVersionCached("http://h/missing.vorna3d", 1));
}

TEST_F(DownloadCache, LegacyCacheNameIsTestedUnderTheCacheRoot)
{
    // These names contain characters that the two naming rules treat differently; the assertion
    // below confirms it, since with equal names the test would show nothing.
    s_Company = "A.B";
    s_Product = UniqueName("C-");
    const std::string legacy = MakeFolderNameSafeLegacy(s_Company.c_str()).c_str() + std::string("_") +
                               MakeFolderNameSafeLegacy(s_Product.c_str()).c_str();
    const std::string standard = MakeFolderNameSafe(s_Company.c_str()).c_str() + std::string("_") +
                                 MakeFolderNameSafe(s_Product.c_str()).c_str();
    ASSERT_NE(legacy, standard);
    Restart();
    EXPECT_EQ(std::string(GetCachingManager().GetActiveCache().GetName().c_str()), standard);
    ASSERT_TRUE(CreateDirectoryRecursive((GetCacheRoot() + "/" + legacy).c_str()));
    // The folder name is chosen at initialisation, so the second restart is what notices the
    // legacy folder. Once that folder exists, it wins over the standard name.
    Restart();
    EXPECT_EQ(std::string(GetCachingManager().GetActiveCache().GetName().c_str()), legacy);
}

// ---- Space, expiration and cleaning -----------------------------------------------------

TEST_F(DownloadCache, FreeSpaceDeletesLeastRecentlyUsedFoldersNotInUse)
{
    Cache& cache = GetCachingManager().GetActiveCache();
    const time_t now = std::time(nullptr);
    std::string folders[3];
    for (int i = 0; i < 3; ++i)
    {
        folders[i] = CacheFolder() + "/download" + std::to_string(i);
        ASSERT_TRUE(CreateDirectoryRecursive(folders[i].c_str()));
        WriteText(folders[i] + "/CAB-f", std::string(1000, 'x'));
        CachedFileNames names(1, "CAB-f");
        // The last uses lie 300, 200 and 100 seconds back, which makes folder 0 the first
        // candidate for deletion and folder 2 the last.
        ASSERT_GT(WriteCachedFolderInfo(folders[i].c_str(), names, now - 300 + 100 * i), 0u);
        cache.AddCachedFolder(folders[i].c_str(), 1000);
    }
    // The sizes passed to AddCachedFolder are what is summed, so the info files written above do
    // not add to the 3000.
    EXPECT_EQ(GetCachingManager().GetSpaceUsed(), 3000u);
    GetCachingManager().SetMaximumDiskSpace(2500);
    File held;
    // An open file is what marks its folder as in use.
    ASSERT_TRUE(held.Open((folders[1] + "/CAB-f").c_str(), kAppendPermission));

    // To fit 1000 more bytes under 2500, at most 1500 may stay in use. Deleting folder 0 leaves
    // 2000, folder 1 is held and passed over, and deleting folder 2 leaves 1000.
    EXPECT_TRUE(cache.FreeSpace(1000));
    EXPECT_FALSE(IsDirectoryCreated(folders[0].c_str()));
    EXPECT_TRUE(IsDirectoryCreated(folders[1].c_str()));
    EXPECT_FALSE(IsDirectoryCreated(folders[2].c_str()));
    EXPECT_EQ(GetCachingManager().GetSpaceUsed(), 1000u);
    EXPECT_EQ(GetCachingManager().GetSpaceFree(), 1500u);

    // Only the folder in use is left: it is never deleted.
    EXPECT_FALSE(cache.FreeSpace(2000));
    EXPECT_TRUE(IsDirectoryCreated(folders[1].c_str()));
    held.Close();
    // For 2000 more bytes at most 500 may stay in use, so the last folder has to go, which is
    // possible once its file is closed.
    EXPECT_TRUE(cache.FreeSpace(2000));
    EXPECT_FALSE(IsDirectoryCreated(folders[1].c_str()));
}

TEST_F(DownloadCache, ExpirationDelayIsCapped)
{
    // The delay ends up in an info file inside this folder, so the folder has to exist before the
    // delay is set.
    ASSERT_TRUE(GetCachingManager().CreateCacheFolder());
    LogCapture log;
    GetCachingManager().SetExpirationDelay(12960001);
    EXPECT_TRUE(log.Contains("Cache expiration may not be higher then 12960000"));
    EXPECT_EQ(GetCachingManager().GetExpirationDelay(), 12960000);
    GetCachingManager().SetExpirationDelay(3600);
    EXPECT_EQ(GetCachingManager().GetExpirationDelay(), 3600);
    // The cache folder's "__info" holds the expiration, the format number and the oldest use.
    const std::string info = FileText(CacheFolder() + "/__info");
    // atoll stops at the first line end, so it reads the first line only, which is the expiration
    // as an absolute time.
    const long long expiration = std::atoll(info.c_str());
    EXPECT_NEAR(double(expiration), double(std::time(nullptr) + 3600), 5.0);
    EXPECT_NE(info.find("\n1\n"), std::string::npos) << info;
}

TEST_F(DownloadCache, StartUpDeletesExpiredCachesAndDownloadsAndAbandonedTemporaryFolders)
{
    const std::string root = GetCacheRoot();
    const std::string expired = root + "/" + UniqueName("Expired");
    const std::string fresh = root + "/" + UniqueName("Fresh");
    for (const std::string& folder : {expired, fresh})
        ASSERT_TRUE(CreateDirectoryRecursive(folder.c_str()));
    // The first line is the expiration in seconds since 1970: 100 is long past, while the other
    // cache still has 100000 seconds to go.
    WriteText(expired + "/__info", "100\n1\n0\n");
    WriteText(fresh + "/__info", std::to_string(std::time(nullptr) + 100000) + "\n1\n0\n");

    const time_t now = std::time(nullptr);
    const std::string oldDownload = CacheFolder() + "/old@2";
    const std::string recentDownload = CacheFolder() + "/recent@4";
    for (const std::string& folder : {oldDownload, recentDownload})
    {
        ASSERT_TRUE(CreateDirectoryRecursive(folder.c_str()));
        WriteText(folder + "/CAB-x", "12345");
    }
    CachedFileNames names(1, "CAB-x");
    // 12960000 seconds is the longest delay the manager accepts, so a download last used 100
    // seconds before that has expired under any setting.
    WriteCachedFolderInfo(oldDownload.c_str(), names, now - 12960000 - 100);
    WriteCachedFolderInfo(recentDownload.c_str(), names, now - 100);

    // Three states of a temporary folder: its lock file is held open, its lock file exists but
    // nobody holds it, or it has none. Only the first belongs to a running download and may
    // survive the start.
    const std::string held = root + "/Temp/" + UniqueName("held");
    const std::string released = root + "/Temp/" + UniqueName("released");
    const std::string unlocked = root + "/Temp/" + UniqueName("unlocked");
    for (const std::string& folder : {held, released, unlocked})
        ASSERT_TRUE(CreateDirectoryRecursive(folder.c_str()));
    File lock;
    // This handle must stay open across the restart, because it is what protects the folder.
    ASSERT_TRUE(lock.Open((held + "/__lock").c_str(), kWritePermission));
    WriteText(released + "/__lock", "");

    Restart();
    EXPECT_FALSE(IsDirectoryCreated(expired.c_str()));
    EXPECT_TRUE(IsDirectoryCreated(fresh.c_str()));
    EXPECT_FALSE(IsDirectoryCreated(oldDownload.c_str()));
    EXPECT_TRUE(IsDirectoryCreated(recentDownload.c_str()));
    EXPECT_TRUE(IsDirectoryCreated(held.c_str()));
    EXPECT_FALSE(IsDirectoryCreated(released.c_str()));
    EXPECT_FALSE(IsDirectoryCreated(unlocked.c_str()));
    const Cache::CachedFolders records = GetCachingManager().GetActiveCache().GetCachedFolders();
    ASSERT_EQ(records.size(), 1u);
    // The version is read from the folder name, here the 4 after the "@" in "recent@4".
    EXPECT_EQ(records[0].version, 4);
    // The recorded size covers all files of the folder: the five bytes of "12345" and the info
    // file itself.
    EXPECT_EQ(records[0].size, uint32_t(5 + FileText(recentDownload + "/__info").size()));
    EXPECT_TRUE(GetCachingManager().IsReady());
    lock.Close();
    // This cache lies in the root that the whole suite shares and would not expire for another
    // day, so it is removed by hand.
    DeleteFileOrDirectory(fresh.c_str());
}

TEST_F(DownloadCache, CleanNamedCacheRefusesCachesInUseAndPathNames)
{
    const std::string name = UniqueName("InUse");
    const std::string folder = GetCacheRoot() + "/" + name;
    ASSERT_TRUE(CreateDirectoryRecursive((folder + "/download").c_str()));
    File held;
    ASSERT_TRUE(held.Open((folder + "/download/CAB-held").c_str(), kWritePermission));
    // One open file deeper in the cache makes the whole clean-up refuse, and the file is still
    // there afterwards.
    EXPECT_FALSE(GetCachingManager().CleanNamedCache(name.c_str()));
    EXPECT_TRUE(IsFileCreated((folder + "/download/CAB-held").c_str()));
    held.Close();
    // A cache is addressed by a plain name below the root, so names with separators or ".." are
    // turned down and delete nothing.
    for (const char* bad : {"../x", "a/b", "a\\b", ".."})
        EXPECT_FALSE(GetCachingManager().CleanNamedCache(bad)) << bad;
    EXPECT_TRUE(IsDirectoryCreated(folder.c_str()));
    EXPECT_TRUE(GetCachingManager().CleanNamedCache(name.c_str()));
    EXPECT_FALSE(IsDirectoryCreated(folder.c_str()));
}

// ---- Cache-writing streams ----------------------------------------------------------------

TEST_F(DownloadCache, CachedDownloadIsMovedIntoPlaceAndReplacesAnEarlierCopy)
{
    for (bool compressed : {false, true})
    {
        const std::string fileName = UniqueName("CAB-written");
        const std::string name = UniqueName("written") + ".vorna3d";
        const std::string url = Serve(MakeBundle(fileName, 1, compressed), name);
        const std::string folder = DownloadFolder(url, 5);
        // The first round fills the cache and the second serves a new bundle under the same URL
        // and version, so its download has to replace the folder already there.
        for (int value : {1, 2})
        {
            Serve(MakeBundle(fileName, value, compressed), name);
            LogCapture log;
            // The flag asks for a download that is written to the cache, and 5 is the version it
            // is stored under.
            Request request(CreateWWW(url.c_str(), nullptr, -1, nullptr, true, 5, 0));
            request->BlockUntilDone();
            EXPECT_EQ(request->GetError(), nullptr) << request->GetError();
            EXPECT_TRUE(request->IsCachedRequest());
            EXPECT_TRUE(log.Contains((url + " cached to " + folder + "\n").c_str())) << log.Text();
            EXPECT_TRUE(GetCachingManager().IsVersionCached(url.c_str(), 5));
        }
        AssetBundle* bundle = LoadCached(url, 5);
        // A value of 2 shows that the second download took the place of the first and was not
        // dropped in its favour.
        EXPECT_EQ(MainAssetValue(bundle), 2) << compressed;
        ASSERT_NE(bundle, nullptr);
        UnloadAssetBundle(*bundle, true);
        // Nothing is left behind in the temporary folder.
        EngineStringSet temporary;
        GetFolderContentsAtPath((GetCacheRoot() + "/Temp").c_str(), temporary);
        EXPECT_TRUE(temporary.empty());
    }
}

TEST_F(DownloadCache, DestinationInUseIsNotReplaced)
{
    const std::string fileName = UniqueName("CAB-inuse");
    const std::string name = UniqueName("inuse") + ".vorna3d";
    const std::string url = Serve(MakeBundle(fileName, 1, false), name);
    // The loaded bundle keeps its cached file in use, and that is what blocks the replacement
    // below.
    AssetBundle* bundle = LoadCached(url, 1);
    ASSERT_EQ(MainAssetValue(bundle), 1);
    Serve(MakeBundle(fileName, 2, false), name);
    Request request(CreateWWW(url.c_str(), nullptr, -1, nullptr, true, 1, 0));
    request->BlockUntilDone();
    ASSERT_NE(request->GetError(), nullptr);
    EXPECT_EQ(std::string(request->GetError()), "Couldn't remove existing cached file. URL: " + url);
    // The loaded bundle still gives its old value, so the failed replacement left its file alone.
    EXPECT_EQ(MainAssetValue(bundle), 1);
    UnloadAssetBundle(*bundle, true);
}

TEST_F(DownloadCache, TooLittleSpaceContinuesInMemory)
{
    const std::string url = Serve(MakeBundle(UniqueName("CAB-small"), 9, true));
    // Ten bytes are too few for the bundle, and the cache holds nothing that could be deleted to
    // make room.
    GetCachingManager().SetMaximumDiskSpace(10);
    LogCapture log;
    AssetBundle* bundle = LoadCached(url, 2);
    // The bundle still arrives, while the checks below show that no copy was stored.
    EXPECT_EQ(MainAssetValue(bundle), 9);
    EXPECT_FALSE(log.Contains("cached to")) << log.Text();
    EXPECT_FALSE(GetCachingManager().IsVersionCached(url.c_str(), 2));
    ASSERT_NE(bundle, nullptr);
    UnloadAssetBundle(*bundle, true);
}

TEST_F(DownloadCache, UnsafeDirectoryNamesAreNotWrittenToTheCache)
{
    AssetBundleFileWriter writer;
    writer.AddRawFile("CAB-ok", Bytes(100, 1));
    // The cache keeps its own record of a folder under this name, so a bundle file called the same
    // would collide with it. One such name keeps the whole bundle out of the cache, including the
    // harmless "CAB-ok".
    writer.AddRawFile("__info", Bytes(100, 2));
    WebStreamWriterOptions options;
    const std::string url = Serve(writer.Write(options));
    Request request(CreateWWW(url.c_str(), nullptr, -1, nullptr, true, 1, 0));
    request->BlockUntilDone();
    EXPECT_FALSE(request->IsCachedRequest());
    EXPECT_FALSE(GetCachingManager().IsVersionCached(url.c_str(), 1));
    EXPECT_FALSE(IsDirectoryCreated(DownloadFolder(url, 1).c_str()));
}

// ---- Cached requests ----------------------------------------------------------------------

TEST_F(DownloadCache, MissDownloadsThenLoadsFromTheCacheAndAFreshStartUsesNoNetwork)
{
    const std::string url = Serve(MakeBundle(UniqueName("CAB-flow"), 33, true));
    {
        LogCapture log;
        AssetBundle* bundle = LoadCached(url, 7);
        EXPECT_EQ(MainAssetValue(bundle), 33);
        const std::string text = log.Text();
        // The log must show the download starting, the move into the cache and the load from
        // there, in this order. The load is checked for presence as well, because a missing part
        // counts as the largest position.
        const size_t started = Position(text, "starting www download: " + url + "\n");
        const size_t cached = Position(text, url + " cached to ");
        const size_t loading = Position(text, "loading from cache: " + url + "\n");
        EXPECT_LT(started, cached) << text;
        EXPECT_LT(cached, loading) << text;
        EXPECT_NE(loading, size_t(-1)) << text;
        ASSERT_NE(bundle, nullptr);
        UnloadAssetBundle(*bundle, true);
    }
    // A restart drops what the manager remembers, so the next load has to find the download on
    // disk.
    Restart();
    const int before = ServedRequests();
    LogCapture log;
    AssetBundle* bundle = LoadCached(url, 7);
    EXPECT_EQ(MainAssetValue(bundle), 33);
    // The second reading includes the counting request that produced the first, hence one more and
    // not none.
    EXPECT_EQ(ServedRequests(), before + 1); // only the counting request itself
    EXPECT_FALSE(log.Contains("starting www download")) << log.Text();
    ASSERT_NE(bundle, nullptr);
    UnloadAssetBundle(*bundle, true);
}

TEST_F(DownloadCache, DisabledCachingDeliversTheBundleFromMemory)
{
    // The switch belongs to the shared manager; TearDown turns caching on again.
    GetCachingManager().SetEnabled(false);
    const std::string url = Serve(MakeBundle(UniqueName("CAB-off"), 4, false));
    LogCapture log;
    AssetBundle* bundle = LoadCached(url, 1);
    EXPECT_EQ(MainAssetValue(bundle), 4);
    EXPECT_TRUE(log.Contains(("starting www download: " + url + "\n").c_str()));
    EXPECT_FALSE(log.Contains("cached to"));
    EXPECT_FALSE(GetCachingManager().IsVersionCached(url.c_str(), 1));
    ASSERT_NE(bundle, nullptr);
    UnloadAssetBundle(*bundle, true);
}

TEST_F(DownloadCache, ChangedCachedFileFailsItsCrcAndIsDownloadedAgain)
{
    const std::string fileName = UniqueName("CAB-crc");
    const std::string url = Serve(MakeBundle(fileName, 5, false));
    Request first(CreateWWW(url.c_str(), nullptr, -1, nullptr, true, 1, 0));
    first->BlockUntilDone();
    const std::string cachedFile = DownloadFolder(url, 1) + "/" + fileName;
    const std::string bytes = FileText(cachedFile);
    ASSERT_FALSE(bytes.empty()) << cachedFile;
    // zlib's crc32 over the bytes of the cached file gives the value that the cached request is
    // later told to expect.
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));

    std::string changed = bytes;
    // Flipping one bit leaves the file's length and its info file as they were, so only the CRC
    // can tell the difference.
    changed[changed.size() / 2] = char(changed[changed.size() / 2] ^ 0x40);
    WriteText(cachedFile, changed);
    const uint32_t changedCrc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(changed.data()), uInt(changed.size())));
    char expected[160];
    std::snprintf(expected, sizeof(expected), "CRC Mismatch. Expected %lx, got %lx. Will not load cached AssetBundle",
                  (unsigned long)crc, (unsigned long)changedCrc);
    LogCapture log;
    AssetBundle* bundle = LoadCached(url, 1, crc);
    EXPECT_TRUE(log.Contains(expected)) << log.Text();
    EXPECT_TRUE(log.Contains(("starting www download: " + url + "\n").c_str()));
    // The mismatch is not fatal: the bundle is fetched again, and the comparison below shows that
    // the damaged copy was replaced byte for byte.
    EXPECT_EQ(MainAssetValue(bundle), 5);
    EXPECT_EQ(FileText(cachedFile), bytes);
    ASSERT_NE(bundle, nullptr);
    UnloadAssetBundle(*bundle, true);
}

TEST_F(DownloadCache, CachedRequestGivesNoData)
{
    const std::string url = Serve(MakeBundle(UniqueName("CAB-data"), 6, false));
    Request request(VORNA_NEW(WWWCached, kMemCurl)(url.c_str(), 1, 0));
    LogCapture log;
    EXPECT_EQ(request->GetData(), nullptr);
    EXPECT_EQ(request->GetSize(), 0u);
    EXPECT_TRUE(log.Contains("WWWCached data can only be accessed using the assetBundle property!"));
    EXPECT_EQ(request->GetType(), 2);
    // The request was never waited for, so it is cancelled before its last reference is dropped.
    request->Cancel();
}

TEST_F(DownloadCache, CancelUnloadsABundleThatWasNeverHandedOut)
{
    const std::string fileName = UniqueName("CAB-cancel");
    const std::string url = Serve(MakeBundle(fileName, 8, false));
    // Fills the cache first, so that the cached request below finds the bundle there.
    Request first(CreateWWW(url.c_str(), nullptr, -1, nullptr, true, 1, 0));
    first->BlockUntilDone();
    ASSERT_TRUE(GetCachingManager().IsVersionCached(url.c_str(), 1));

    Request request(VORNA_NEW(WWWCached, kMemCurl)(url.c_str(), 1, 0));
    request->BlockUntilDone();
    EXPECT_EQ(request->GetError(), nullptr);
    EXPECT_EQ(request->GetProgress(), 1.0f);
    // The finished request has loaded the bundle, but nobody has extracted it, so the request is
    // still responsible for unloading it.
    EXPECT_TRUE(GetPersistentManager().IsFileLoaded(fileName.c_str()));
    request->Cancel();
    EXPECT_FALSE(GetPersistentManager().IsFileLoaded(fileName.c_str()));
    EXPECT_TRUE(request->IsDone());
}

TEST_F(DownloadCache, LoggedURLsHideTheirCredentials)
{
    const std::string url = Serve(MakeBundle(UniqueName("CAB-secret"), 12, false));
    const std::string prefix = "http://";
    // The credentials go between the scheme and the host, so the request reaches the same server
    // and file as the plain URL.
    const std::string withCredentials = prefix + "user:secret@" + url.substr(prefix.size());
    const std::string masked = prefix + "***@" + url.substr(prefix.size());
    LogCapture log;
    AssetBundle* bundle = LoadCached(withCredentials, 3);
    EXPECT_EQ(MainAssetValue(bundle), 12);
    EXPECT_TRUE(log.Contains(("starting www download: " + masked + "\n").c_str())) << log.Text();
    EXPECT_TRUE(log.Contains((masked + " cached to ").c_str())) << log.Text();
    EXPECT_TRUE(log.Contains(("loading from cache: " + masked + "\n").c_str())) << log.Text();
    // The bundle's internal file name contains this word too, so a log line printing that name
    // would also fail the check.
    EXPECT_FALSE(log.Contains("secret"));
    ASSERT_NE(bundle, nullptr);
    UnloadAssetBundle(*bundle, true);
}

TEST_F(DownloadCache, CancelledCachedDownloadEndsAndLeavesNoCopy)
{
    const std::string name = UniqueName("cancelled") + ".vorna3d";
    const Bytes file = MakeBundle(UniqueName("CAB-cancelled"), 3, false);
    Serve(file, name);
    const std::string token = UniqueName("never");
    // The server sends the first half of the file and then waits for the token, so the cancel is
    // sure to hit an unfinished download.
    const std::string url = s_Server->URL("/hold/" + name + "?first=" + std::to_string(file.size() / 2) +
                                          "&token=" + token);
    Request request(CreateWWW(url.c_str(), nullptr, -1, nullptr, true, 1, 0));
    // Waits up to 30 seconds (3000 times 10 ms) for the stream to exist, because cancelling
    // earlier would not touch a download that is being written.
    for (int i = 0; i < 3000 && request->GetWebStream() == nullptr; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_NE(request->GetWebStream(), nullptr);
    request->Cancel();
    // This has to return although the server is still holding the rest of the file back.
    request->BlockUntilDone();
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(std::string(request->GetError()), "WWW request was cancelled");
    EXPECT_FALSE(GetCachingManager().IsVersionCached(url.c_str(), 1));
    EXPECT_FALSE(IsDirectoryCreated(DownloadFolder(url, 1).c_str()));
    // Lets the server finish the request it was still holding.
    Request release(CreateWWW(s_Server->URL("/release?token=" + token).c_str(), nullptr, -1, nullptr, false, 0, 0));
    release->BlockUntilDone();
}

TEST_F(DownloadCache, MarkAsUsedIndexAndClean)
{
    const std::string url = Serve(MakeBundle(UniqueName("CAB-index"), 2, false));
    EXPECT_FALSE(GetCachingManager().MarkAsUsed(url.c_str(), 1));
    Request download(CreateWWW(url.c_str(), nullptr, -1, nullptr, true, 1, 0));
    download->BlockUntilDone();
    ASSERT_EQ(download->GetError(), nullptr);
    const std::string folder = DownloadFolder(url, 1);
    time_t written = 0;
    CachedFileNames names;
    ASSERT_TRUE(ReadCachedFolderInfo(folder.c_str(), written, names));
    // The time of last use is set back both in the info file and in the manager's record, so a
    // recent time below can only come from MarkAsUsed.
    WriteCachedFolderInfo(folder.c_str(), names, std::time(nullptr) - 5000);
    GetCachingManager().GetActiveCache().MarkFolderUsed(folder.c_str(), std::time(nullptr) - 5000);
    EXPECT_TRUE(GetCachingManager().MarkAsUsed(url.c_str(), 1));
    const Cache::CachedFolders records = GetCachingManager().GetActiveCache().GetCachedFolders();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_NEAR(double(records[0].lastUsed), double(std::time(nullptr)), 5.0);
    EXPECT_EQ(records[0].version, 0); // a hashed folder name carries no "@" version

    bool listed = false;
    // The index covers the caches below the shared root, including those of other tests, so the
    // active one is picked out by name.
    for (const CachingManager::CacheIndexEntry& entry : GetCachingManager().GetCacheIndex())
        if (entry.name == GetCachingManager().GetActiveCache().GetName())
        {
            listed = true;
            EXPECT_EQ(entry.bytesUsed, records[0].size);
        }
    EXPECT_TRUE(listed);

    EXPECT_TRUE(GetCachingManager().GetActiveCache().Clean());
    // Cleaning removes the cache folder itself and not just the downloads in it, and the space
    // used drops to zero.
    EXPECT_FALSE(IsDirectoryCreated(CacheFolder().c_str()));
    EXPECT_EQ(GetCachingManager().GetSpaceUsed(), 0u);
    EXPECT_FALSE(GetCachingManager().IsVersionCached(url.c_str(), 1));
}

// ---- Links and other users' folders in the cache --------------------------------------------

namespace
{
// Every file below the folder (never through a link), as relative paths.
std::set<std::string> FilesBelow(const std::string& folder)
{
    EngineStringSet entries;
    ListDirectoryEntries(folder.c_str(), entries, true);
    std::set<std::string> files;
    // Cutting off the folder leaves paths such as "/file.txt", so the listing can be compared
    // after the folder has moved elsewhere.
    for (const EngineString& entry : entries)
        files.insert(std::string(entry.c_str()).substr(folder.size()));
    return files;
}

// A folder outside the cache holding what every clean-up step would delete if it went there:
// an expired cache, an expired download, abandoned temporary folders and plain files.
std::string MakeFolderOutsideTheCache()
{
    const std::string outside = MakeTempDirectory("outside-cache");
    // Each name is bait for one role the folder may be mistaken for: a cache and a "Temp" if it
    // stands in for the root, a download if it stands in for the game's folder, and an abandoned
    // folder if it stands in for "Temp".
    for (const char* folder : {"/Expired", "/old@2", "/Temp/abandoned", "/abandoned"})
        EXPECT_TRUE(CreateDirectoryRecursive((outside + folder).c_str()));
    WriteText(outside + "/Expired/__info", "100\n1\n0\n");
    WriteText(outside + "/old@2/CAB-x", "12345");
    WriteCachedFolderInfo((outside + "/old@2").c_str(), CachedFileNames(1, "CAB-x"), std::time(nullptr) - 12960000 - 100);
    WriteText(outside + "/Temp/abandoned/part", "x");
    WriteText(outside + "/abandoned/part", "x");
    WriteText(outside + "/file.txt", "kept");
    return outside;
}

// Gives an ID that differs from the current user's, even when the tests happen to run as user
// 4321.
uid_t OtherUserID() { return getuid() == 4321 ? 4322 : 4321; }
}

// The cache root, the game's cache folder, "Temp" and the entries the clean-up walks: a link or
// another user's folder in any of these places is reported and never gone through; what lies
// behind it survives start-up and a cache query.
TEST_F(DownloadCache, StartUpNeverDeletesThroughALinkOrAnotherUsersFolder)
{
    const std::string root = GetCacheRoot();
    ASSERT_TRUE(CreateDirectoryRecursive((root + "/Temp").c_str()));
    // The real folder waits under this neighbouring name while something else stands in its place.
    const std::string aside = root + ".aside";
    enum Place
    {
        kRoot,
        kTemp,
        kGameFolder,
        kRootEntry,
        kTempEntry,
        kOtherUsersTemp
    };
    struct Case
    {
        Place place;
        const char* name;
        const char* reason; // after the planted path in the log
        bool cacheStarts;   // else the cache reads as unknown and is not enabled
        bool tempFolder;    // a cached download gets a temporary folder
    } cases[] = {
        {kRoot, "the cache root is a link", "' is a link", false, false},
        {kTemp, "Temp is a link", "' is a link", true, false},
        {kGameFolder, "the game's cache folder is a link", "' is a link", false, false},
        {kRootEntry, "a cache of the root is a link", "' alone: it is a link", true, true},
        {kTempEntry, "a temporary folder is a link", "' alone: it is a link", true, true},
        {kOtherUsersTemp, "Temp belongs to another user", "' belongs to another user", true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string outside = MakeFolderOutsideTheCache();
        // The listing from before the start is the reference: nothing in the folder may have
        // changed afterwards.
        const std::set<std::string> before = FilesBelow(outside);
        std::string planted;
        switch (c.place)
        {
        case kRoot: planted = root; break;
        case kTemp: planted = root + "/Temp"; break;
        // The game's folder has not been created yet for this product name, so a link can be
        // planted without moving anything away.
        case kGameFolder: planted = CacheFolder(); break;
        case kRootEntry: planted = root + "/" + UniqueName("Linked"); break;
        case kTempEntry: planted = root + "/Temp/" + UniqueName("linked"); break;
        case kOtherUsersTemp: planted = root + "/Temp"; break;
        }
        // Undone whatever the checks below say, so later cases and tests see a sound cache.
        const bool moved = c.place == kRoot || c.place == kTemp || c.place == kOtherUsersTemp;
        // The destructor runs the steps at the end of each round and also when an ASSERT leaves
        // the test. What was planted goes first, then the real folder returns to its place, and
        // the outside folder is deleted last.
        struct Undo
        {
            std::function<void()> steps;
            ~Undo() { steps(); }
        } undo{[=] {
            if (c.place == kOtherUsersTemp)
            {
                // The folder gets its owner back before it is moved to its old place and deleted
                // there.
                lchown(planted.c_str(), getuid(), getgid());
                rename(planted.c_str(), outside.c_str());
            }
            else
                unlink(planted.c_str());
            if (moved)
                rename(aside.c_str(), planted.c_str());
            DeleteFileOrDirectory(outside.c_str());
        }};
        if (moved)
        {
            ASSERT_EQ(rename(planted.c_str(), aside.c_str()), 0);
        }
        if (c.place == kOtherUsersTemp)
        {
            // The outside folder itself becomes a Temp that someone else owns.
            ASSERT_EQ(rename(outside.c_str(), planted.c_str()), 0);
            // Giving a folder to another user needs root rights on Linux; without them the
            // assertion ends the test here.
            ASSERT_EQ(lchown(planted.c_str(), OtherUserID(), getgid()), 0);
        }
        else
        {
            ASSERT_EQ(symlink(outside.c_str(), planted.c_str()), 0);
        }

        // Capturing begins before the restart, because the report may come from the clean-up at
        // start-up or from one of the two queries after it.
        LogCapture log;
        Restart();
        GetCachingManager().IsVersionCached(s_Server->URL("/files/x.vorna3d").c_str(), 1);
        GetCachingManager().GetCacheIndex();
        // In the ownership case the folder itself was moved into the cache, so it has to be looked
        // for at the planted place.
        const std::string behind = c.place == kOtherUsersTemp ? planted : outside;
        EXPECT_EQ(FilesBelow(behind), before);
        EXPECT_TRUE(log.Contains(("'" + planted + c.reason).c_str())) << log.Text();
        EXPECT_EQ(GetCachingManager().GetEnabled(), c.cacheStarts);
        // A cache that does not start reports an empty root along with being disabled.
        EXPECT_EQ(GetCacheRoot().empty(), !c.cacheStarts);
        const std::string temporary = GetCachingManager().GetTempFolder().c_str();
        EXPECT_EQ(temporary.empty(), !c.tempFolder);
        // Asking for a temporary folder creates one where the cache allows it, so it is removed
        // before the next case.
        if (!temporary.empty())
            DeleteFileOrDirectory(temporary.c_str());
    }
}

// Without caching's folders a cached request still delivers its bundle, downloaded to memory.
TEST_F(DownloadCache, CachedRequestWorksWithoutALinkedTemporaryFolder)
{
    const std::string root = GetCacheRoot();
    ASSERT_TRUE(CreateDirectoryRecursive((root + "/Temp").c_str()));
    const std::string outside = MakeFolderOutsideTheCache();
    const std::set<std::string> before = FilesBelow(outside);
    ASSERT_EQ(rename((root + "/Temp").c_str(), (root + "/Temp.aside").c_str()), 0);
    ASSERT_EQ(symlink(outside.c_str(), (root + "/Temp").c_str()), 0);
    // The checks from here on do not end the test when they fail, so the clean-up at the end is
    // reached in any case.
    Restart();
    const std::string url = Serve(MakeBundle(UniqueName("CAB-nolink"), 8, false));
    AssetBundle* bundle = LoadCached(url, 1);
    EXPECT_EQ(MainAssetValue(bundle), 8);
    EXPECT_FALSE(GetCachingManager().IsVersionCached(url.c_str(), 1));
    EXPECT_EQ(FilesBelow(outside), before);
    if (bundle != nullptr)
        UnloadAssetBundle(*bundle, true);
    // The link has to go first, because a directory cannot be renamed onto an existing link.
    unlink((root + "/Temp").c_str());
    rename((root + "/Temp.aside").c_str(), (root + "/Temp").c_str());
    DeleteFileOrDirectory(outside.c_str());
}
