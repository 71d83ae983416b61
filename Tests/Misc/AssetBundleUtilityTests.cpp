// Asset-bundle creation from web streams, memory and files, the compatibility checks,
// loading by name and type, and unloading. Bundles are written with the project's own
// serialized-file and bundle writers.
#include <cstring>
#include <map>
#include "PlatformDependent/CommonWebPlugin/VornaWebStream.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/AssetBundleServices.h"
#include "Runtime/Misc/AssetBundleUtility.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/Misc/AssetBundleTestEnvironment.h"
#include "Tests/Utilities/LogCapture.h"

using AssetBundleTestClasses::TextAsset;

namespace
{
// The defaults describe a valid bundle with one little-endian serialized file. A test sets a
// unique firstName and changes just the fields it is about.
struct BundleOptions
{
    std::string firstName;              // the file that holds the AssetBundle
    bool withAssetBundle = true;        // false: a bundle of scenes
    std::string secondName;             // not empty: the dependency lives in this second file
    bool damagedSecondFile = false;     // the second file's bytes are not a serialized file
    std::vector<AssetBundle::ClassHash> classHashes;
    std::vector<AssetBundleScriptInfo> scripts;
    // The preload table has one entry, the dependency, so the default range 0, 1 covers exactly
    // that.
    int rockPreloadIndex = 0;
    int rockPreloadSize = 1;
    bool bigEndianFiles = false;        // the serialized files' byte order
};

// The bundle's container: "rock" (a TextAsset with value 7 referring to "Dependency",
// value 3, which its preload range loads), "hit" twice (values 11 then 12), "player"
// (an inactive game object with a Transform). The main asset is "rock".
AssetBundleFileWriter MakeBundle(const BundleOptions& o)
{
    SerializedFileWriterOptions fileOptions;
    fileOptions.bigEndian = o.bigEndianFiles;
    // The second file's objects are written only when secondName is set; otherwise this one stays
    // empty and is dropped.
    TestBundleFile first(fileOptions), second(fileOptions);
    // Add registers the object with the writer, and its fields are filled in afterwards. This
    // works because the object is written later, in Finish, so every value must be set before that
    // call.
    TextAsset& rock = first.Add<TextAsset>(2);
    rock.SetName("Rock");
    rock.m_Value = 7;
    // Path IDs count per file: the dependency is 3 in the first file or 1 in the second.
    TextAsset& dependency = o.secondName.empty() ? first.Add<TextAsset>(3) : second.Add<TextAsset>(1);
    dependency.SetName("Dependency");
    dependency.m_Value = 3;
    rock.m_Ref = &dependency;
    // The reference from rock then crosses files. The first writer is told that the dependency's
    // instance ID means path ID 1 in the external file, and it has to know this before Finish
    // writes rock.
    if (!o.secondName.empty())
        first.writer.MapObject(dependency.GetInstanceID(), first.writer.AddExternal(o.secondName.c_str()), 1);
    TextAsset& hitA = first.Add<TextAsset>(4);
    hitA.m_Value = 11;
    TextAsset& hitB = first.Add<TextAsset>(5);
    hitB.m_Value = 12;
    Vorna::GameObject& player = CreateGameObjectWithHideFlags("Player", false, 0, {"Transform"});
    first.AddExisting(player, 10);
    // The component is a stored object of its own, so it needs its own path ID beside the game
    // object's.
    first.AddExisting(*player.QueryComponent<Transform>(), 11);

    if (o.withAssetBundle)
    {
        AssetBundle& bundle = first.Add<AssetBundle>(1);
        bundle.m_PreloadTable.push_back(PPtr<Object>(&dependency));
        auto add = [&bundle](const char* name, int index, int size, Object& asset) {
            AssetBundle::AssetInfo info;
            info.preloadIndex = index;
            info.preloadSize = size;
            info.asset = PPtr<Object>(&asset);
            bundle.m_Container.insert(std::make_pair(EngineString(name), info));
        };
        add("rock", o.rockPreloadIndex, o.rockPreloadSize, rock);
        // The two "hit" entries are inserted in this order, and lookups are expected to return 11
        // before 12. An empty range means nothing is loaded ahead of the asset.
        add("hit", 0, 0, hitA);
        add("hit", 0, 0, hitB);
        add("player", 0, 0, player);
        // Copies rock's whole entry, preload range included. A bad range set through the options
        // therefore applies to the main asset too.
        bundle.m_MainAsset = bundle.m_Container.find("rock")->second;
        bundle.m_ClassCompatibility.assign(o.classHashes.begin(), o.classHashes.end());
        bundle.m_ScriptCompatibility.assign(o.scripts.begin(), o.scripts.end());
    }
    AssetBundleFileWriter writer;
    // Finish also destroys the first file's objects, so rock, player and the bundle must not be
    // used below this point.
    first.Finish(writer, o.firstName);
    if (o.damagedSecondFile)
    {
        // Finish is not called for a damaged file, so the objects it would have destroyed are
        // destroyed here. The file gets 200 equal bytes instead of its serialized content.
        for (Object* object : second.objects)
            DestroySingleObject(object);
        writer.AddRawFile(o.secondName, Bytes(200, 0x5A));
    }
    else if (!o.secondName.empty())
        second.Finish(writer, o.secondName);
    return writer;
}

WebStreamWriterOptions Stored() { return WebStreamWriterOptions(); }
WebStreamWriterOptions Compressed()
{
    WebStreamWriterOptions options;
    options.compressed = true;
    return options;
}

// Writes the bundle file into a fresh folder; returns its path.
std::string WriteBundleFile(const Bytes& bytes)
{
    // Made once, on the first call, and shared by all later ones; the unique file name keeps the
    // bundles apart.
    static const std::string folder = MakeTempDirectory("bundles");
    const std::string path = folder + "/" + UniqueName("bundle") + ".vorna3d";
    WriteBytesFile(path, bytes);
    return path;
}

// The bundle of bytes in memory, through the test loader.
AssetBundle* LoadFromMemory(const Bytes& bytes)
{
    // The queue installs its services for this scope only, so each call has a loader of its own
    // and later code is back to none.
    TestPreloadQueue queue;
    AssetBundleCreateRequest* request = CreateAssetBundleFromMemory(bytes.data(), bytes.size());
    queue.RunQueued();
    EXPECT_TRUE(request->IsDone());
    AssetBundle* bundle = request->GetAssetBundle();
    // The bundle outlives the request. For refused data the request is still released, and the
    // null bundle is passed on to the caller.
    request->Release();
    return bundle;
}

bool IsLoaded(const std::string& name) { return GetPersistentManager().IsFileLoaded(name.c_str()); }

int CountLive(int classID) { return Object::FindObjectsOfType(classID, nullptr); }

// Installs the services while it lives.
struct ScopedServices
{
    explicit ScopedServices(const AssetBundleServices& services) { SetAssetBundleServices(services); }
    // Resets to the default services, not to those that were set before, so two of these must not
    // be nested.
    ~ScopedServices() { SetAssetBundleServices(AssetBundleServices()); }
};

// The services take a plain function pointer that can capture nothing, so the test passes its
// table to RuntimeHash through this shared map. It keeps its content between tests, so a user
// clears it first.
std::map<int, unsigned>& RuntimeHashes()
{
    static std::map<int, unsigned> hashes;
    return hashes;
}
unsigned RuntimeHash(int classID)
{
    auto found = RuntimeHashes().find(classID);
    // A class that is not listed gets 0, which the tests expect to count as "no hash to compare":
    // the bundle is accepted whatever hash it stores.
    return found != RuntimeHashes().end() ? found->second : 0u;
}

// One loaded script: "Game.Mover" of "Assembly-CSharp", properties hash 5.
bool FindMover(const EngineString& className, const EngineString& nameSpace, const EngineString& assemblyName,
               unsigned& hash, EngineString& fullName)
{
    // A script that is not found leaves hash and fullName untouched and is reported by the result
    // alone.
    if (className != "Mover" || nameSpace != "Game" || assemblyName != "Assembly-CSharp")
        return false;
    hash = 5;
    fullName = "Game.Mover";
    return true;
}

// Counts the log lines of one type that contain the text; despite the name, the type may also be a
// warning. Each line adds at most one, even if the text occurs in it twice.
int ErrorCount(const LogCapture& log, const char* text, int type)
{
    int count = 0;
    for (const CapturedLine& line : log.Lines())
        count += line.type == type && line.text.find(text) != std::string::npos;
    return count;
}
}

TEST(AssetBundleUtility, MemoryBundleThroughTheLoaderLoadsAssetsByNameAndType)
{
    BundleOptions o;
    o.firstName = UniqueName("CAB-memory");
    Bytes file = MakeBundle(o).Write(Compressed());

    TestPreloadQueue queue;
    TestPreloadQueue::s_LastPriority = kLowPriority;
    AssetBundleCreateRequest* request = CreateAssetBundleFromMemory(file.data(), file.size());
    // Creating the request only queues it. Nothing is loaded until RunQueued below, so it cannot
    // be done yet.
    EXPECT_EQ(queue.GetQueuedCount(), 1u);
    EXPECT_FALSE(request->IsDone());
    EXPECT_EQ(request->GetDebugName(), "AssetBundleCreateRequest");
    std::fill(file.begin(), file.end(), 0);  // the request works on its own copy
    queue.RunQueued();
    // Restored before the first ASSERT, which would leave the test on failure and keep the changed
    // static priority for later tests.
    TestPreloadQueue::s_LastPriority = kBelowNormalPriority;
    ASSERT_TRUE(request->IsDone());
    EXPECT_FLOAT_EQ(request->GetProgress(), 1.0f);
    AssetBundle* bundle = request->GetAssetBundle();
    request->Release();
    ASSERT_NE(bundle, nullptr);
    EXPECT_TRUE(bundle->IsPersistent());
    EXPECT_EQ(bundle->GetHideFlags(), 4);
    EXPECT_TRUE(IsLoaded(o.firstName));

    // The name is stored as "rock"; the request in another case has to find it too.
    TextAsset* rock = dynamic_cast<TextAsset*>(LoadAssetFromBundle(*bundle, "Rock", CLASS_TextAsset));
    ASSERT_NE(rock, nullptr);
    EXPECT_EQ(rock->m_Value, 7);
    // Its preload range brought the dependency in; the reference alone would not have.
    Object* dependency = Object::IDToPointer(rock->m_Ref.GetInstanceID());
    ASSERT_NE(dependency, nullptr);
    EXPECT_EQ(static_cast<TextAsset*>(dependency)->m_Value, 3);

    TextAsset* hit = dynamic_cast<TextAsset*>(LoadAssetFromBundle(*bundle, "hit", CLASS_TextAsset));
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->m_Value, 11) << "the first of two equal names, in stored order";
    // The name exists, but neither the game object nor its Transform is a TextAsset, so the type
    // decides and nothing is returned.
    EXPECT_EQ(LoadAssetFromBundle(*bundle, "player", CLASS_TextAsset), nullptr);
    EXPECT_EQ(LoadAssetFromBundle(*bundle, "nothing", CLASS_TextAsset), nullptr);
    // The main asset is the entry already loaded by name, and the same object has to come back
    // instead of a second copy.
    EXPECT_EQ(GetAssetBundleMainAsset(*bundle), rock);
    UnloadAssetBundle(*bundle, true);
    EXPECT_FALSE(IsLoaded(o.firstName));
}

namespace
{
// Lookups by component and base types in the bundle MakeBundle writes.
void ExpectComponentLookups(AssetBundle& bundle)
{
    // The container lists only the game object under "player". Asking for Transform has to look
    // through its components, while asking for GameObject returns the object itself.
    Transform* transform = dynamic_cast<Transform*>(LoadAssetFromBundle(bundle, "player", CLASS_Transform));
    ASSERT_NE(transform, nullptr);
    EXPECT_STREQ(transform->GetGameObject().GetName(), "Player");
    Object* gameObject = LoadAssetFromBundle(bundle, "player", CLASS_GameObject);
    EXPECT_EQ(gameObject, transform->GetGameObjectPtr());
    EXPECT_EQ(LoadAssetFromBundle(bundle, "rock", CLASS_Transform), nullptr);

    // A type that the game object and its component both derive from yields both.
    AssetBundleLoadResults all;
    LoadAllAssetsFromBundle(bundle, CLASS_EditorExtension, all);
    ASSERT_EQ(all.size(), 5u);  // hit, hit, player and its Transform, rock
    EXPECT_EQ(static_cast<TextAsset*>(all[0])->m_Value, 11);
    EXPECT_EQ(static_cast<TextAsset*>(all[1])->m_Value, 12);
    EXPECT_EQ(all[2], gameObject);
    EXPECT_EQ(all[3], transform);
    EXPECT_EQ(static_cast<TextAsset*>(all[4])->m_Value, 7);
    AssetBundleLoadResults texts;
    // Rock and the two hits. The dependency is a TextAsset as well and is loaded by rock's range,
    // but it has no container entry, so it is not a result.
    LoadAllAssetsFromBundle(bundle, CLASS_TextAsset, texts);
    EXPECT_EQ(texts.size(), 3u);
}
}

TEST(AssetBundleUtility, ComponentTypeFindsTheComponentOfAStoredGameObject)
{
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian files" : "little-endian files");
        BundleOptions o;
        o.firstName = UniqueName("CAB-components");
        o.bigEndianFiles = bigEndian;
        AssetBundle* bundle = LoadFromMemory(MakeBundle(o).Write(Stored()));
        ASSERT_NE(bundle, nullptr);
        ExpectComponentLookups(*bundle);
        UnloadAssetBundle(*bundle, true);
    }
}

TEST(AssetBundleUtility, WithoutALoaderTheMemoryRequestCompletesAtOnce)
{
    BundleOptions o;
    o.firstName = UniqueName("CAB-direct");
    const Bytes file = MakeBundle(o).Write(Stored());
    // No TestPreloadQueue exists in this test, so no loader services are installed and the whole
    // load happens inside this call.
    AssetBundleCreateRequest* request = CreateAssetBundleFromMemory(file.data(), file.size());
    ASSERT_TRUE(request->IsDone());
    EXPECT_FLOAT_EQ(request->GetProgress(), 1.0f);
    AssetBundle* bundle = request->GetAssetBundle();
    ASSERT_NE(bundle, nullptr);
    EXPECT_NE(request->GetAssetBundleInstanceID(), 0);
    request->Release();
    UnloadAssetBundle(*bundle, true);
}

TEST(AssetBundleUtility, RejectedHeadersAreDoneAtOnceWithoutABundle)
{
    BundleOptions o;
    o.firstName = UniqueName("CAB-header");
    const Bytes file = MakeBundle(o).Write(Stored());
    const Bytes notAStream = {'V', 'o', 'r', 'n', 'a', 'Z', 'i', 'p', 0, 0, 0, 0, 3, 0};
    // A refused request is still a real object: it is done, holds no bundle and must be released.
    // Too few bytes, even none at all, count as incomplete, while a complete but foreign signature
    // is a parsing error.
    const struct
    {
        const char* what;
        Bytes bytes;
        const char* message;
    } cases[] = {
        {"truncated header", Bytes(file.begin(), file.begin() + 20), "Asset bundle is incomplete"},
        {"empty", Bytes(), "Asset bundle is incomplete"},
        {"another signature", notAStream, "Error parsing asset bundle"},
    };
    TestPreloadQueue queue;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        AssetBundleCreateRequest* request = CreateAssetBundleFromMemory(c.bytes.data(), c.bytes.size());
        EXPECT_TRUE(request->IsDone());
        EXPECT_FLOAT_EQ(request->GetProgress(), 1.0f);
        EXPECT_EQ(request->GetAssetBundle(), nullptr);
        // A loader is installed here, so an empty queue proves that the header was refused before
        // anything was queued.
        EXPECT_EQ(queue.GetQueuedCount(), 0u);
        EXPECT_EQ(ErrorCount(log, c.message, kLogTypeError), 1);
        request->Release();
    }
}

TEST(AssetBundleUtility, ShortDataMakesNoBundle)
{
    BundleOptions o;
    o.firstName = UniqueName("CAB-short");
    const Bytes file = MakeBundle(o).Write(Stored());
    LogCapture log;
    // Only the last 100 bytes are missing, so the header is whole and passes. The fault shows in
    // the file data, with another message than the one for a truncated header.
    EXPECT_EQ(LoadFromMemory(Bytes(file.begin(), file.end() - 100)), nullptr);
    EXPECT_TRUE(log.Contains("Bad file length."));
    EXPECT_FALSE(IsLoaded(o.firstName));
}

TEST(AssetBundleUtility, SameFilesTwiceAreRefusedUntilTheFirstIsUnloaded)
{
    BundleOptions o;
    o.firstName = UniqueName("CAB-twice");
    o.secondName = o.firstName + "-shared";
    const Bytes file = MakeBundle(o).Write(Compressed());
    AssetBundle* first = LoadFromMemory(file);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(IsLoaded(o.secondName));
    {
        LogCapture log;
        EXPECT_EQ(LoadFromMemory(file), nullptr);
        // Data from memory has no path, so the message names the bundle "<unknown>". Bundles from
        // a file are named by their path instead.
        EXPECT_EQ(ErrorCount(log, "The asset bundle '<unknown>' can't be loaded because another asset bundle with the "
                                  "same files are already loaded", kLogTypeError), 1);
    }
    EXPECT_EQ(InstanceIDToAssetBundle(first->GetInstanceID()), first) << "the loaded one is untouched";
    // The dependency in the second file still loads through the first bundle.
    TextAsset* rock = dynamic_cast<TextAsset*>(LoadAssetFromBundle(*first, "rock", CLASS_TextAsset));
    ASSERT_NE(rock, nullptr);
    ASSERT_NE(Object::IDToPointer(rock->m_Ref.GetInstanceID()), nullptr);
    // The refused second load shares both file names with the first bundle. Reading the dependency
    // now shows that cleaning up after the refusal did not close the first bundle's second file.
    EXPECT_EQ(static_cast<TextAsset*>(Object::IDToPointer(rock->m_Ref.GetInstanceID()))->m_Value, 3);

    UnloadAssetBundle(*first, true);
    EXPECT_FALSE(IsLoaded(o.firstName));
    EXPECT_FALSE(IsLoaded(o.secondName));
    // Unloading closed both files and freed their names, so the same bytes are accepted again. The
    // earlier rock pointer was destroyed with the bundle and has to be looked up anew.
    AssetBundle* again = LoadFromMemory(file);
    ASSERT_NE(again, nullptr);
    rock = dynamic_cast<TextAsset*>(LoadAssetFromBundle(*again, "rock", CLASS_TextAsset));
    ASSERT_NE(rock, nullptr);
    EXPECT_EQ(rock->m_Value, 7);
    UnloadAssetBundle(*again, true);
}

// A bundle made by hand has neither a stream nor files behind it, so there is nothing to unload.
// The call logs an error and leaves the object alone even with true passed, which is why the test
// destroys it itself.
TEST(AssetBundleUtility, ABundleWithoutFilesIsRefusedAndKept)
{
    AssetBundle* bundle = static_cast<AssetBundle*>(Object::Produce(CLASS_AssetBundle));
    ASSERT_NE(bundle, nullptr);
    const int id = bundle->GetInstanceID();
    {
        LogCapture log;
        UnloadAssetBundle(*bundle, true);
        EXPECT_EQ(ErrorCount(log, "Resource file has already been unloaded.", kLogTypeError), 1);
    }
    EXPECT_EQ(Object::IDToPointer(id), bundle) << "nothing is destroyed";
    DestroySingleObject(bundle);
}

TEST(AssetBundleUtility, AFileThatCannotBeOpenedClosesTheOthers)
{
    BundleOptions o;
    o.firstName = UniqueName("CAB-damaged");
    o.secondName = o.firstName + "-shared";
    o.damagedSecondFile = true;
    LogCapture log;
    // The first file is sound and the second one is not. Loading has to take back what it has
    // already opened, or the first file's name would stay occupied and block a later bundle.
    EXPECT_EQ(LoadFromMemory(MakeBundle(o).Write(Stored())), nullptr);
    EXPECT_EQ(ErrorCount(log, "The asset bundle '<unknown>' can't be loaded because it was not built with the right "
                              "version or build target.", kLogTypeError), 1);
    EXPECT_FALSE(IsLoaded(o.firstName)) << "a refused bundle leaves no file open";
    EXPECT_FALSE(IsLoaded(o.secondName));
}

TEST(AssetBundleUtility, StreamMakesItsBundleOnce)
{
    BundleOptions o;
    o.firstName = UniqueName("CAB-stream");
    const Bytes file = MakeBundle(o).Write(Compressed());
    VornaWebStream* stream = VornaWebStream::Create(nullptr, 0, 0);
    // The test's own reference, which keeps the stream alive until the bundle has taken one.
    stream->Retain();
    stream->FeedDownloadedData(file.data(), file.size(), true);
    stream->WaitUntilDone();
    AssetBundle* bundle = ExtractAssetBundle(stream, "stream bundle");
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->GetWebStream(), stream);
    EXPECT_EQ(stream->GetAssetBundleInstanceID(), bundle->GetInstanceID());
    {
        LogCapture log;
        // The stream remembers the bundle by instance ID, so a second call returns the same
        // object. It must not run into the check for files that are already loaded, hence the
        // empty log.
        EXPECT_EQ(ExtractAssetBundle(stream, "stream bundle"), bundle);
        EXPECT_TRUE(log.Lines().empty()) << log.Text();
    }
    EXPECT_EQ(bundle->GetFileNames(), EngineStringVector(1, o.firstName.c_str()));
    // The bundle holds its own reference: the blocks stay valid after the owner lets go.
    stream->Release();
    // Loaded only after the test released the stream, so the data has to come through the bundle's
    // reference.
    TextAsset* rock = dynamic_cast<TextAsset*>(GetAssetBundleMainAsset(*bundle));
    ASSERT_NE(rock, nullptr);
    EXPECT_EQ(rock->m_Value, 7);
    UnloadAssetBundle(*bundle, true);

    LogCapture log;
    EXPECT_EQ(ExtractAssetBundle(nullptr, "none"), nullptr);
    EXPECT_EQ(ErrorCount(log, "Failed to load asset bundle", kLogTypeError), 1);
}

TEST(AssetBundleUtility, FirstFileNameMustBeginWithABundlePrefix)
{
    // The prefix has to stand at the very start and in the right case, so "xxCAB" and "cab-lower"
    // fail. UniqueName appends a number: "CAB" becomes something like "CAB12" and passes, while
    // "BuildPlayer" becomes "BuildPlayer12", which lacks the dash that "BuildPlayer-level" has.
    const struct
    {
        const char* prefix;
        bool accepted;
    } cases[] = {
        {"CABxyz", true},       {"CAB", true},        {"BuildPlayer-level", true}, {"CustomAssetBundle-7", true},
        {"xxCAB", false},       {"cab-lower", false}, {"BuildPlayer", false},      {"Custom", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.prefix);
        BundleOptions o;
        o.firstName = UniqueName(c.prefix);
        const std::string path = WriteBundleFile(MakeBundle(o).Write(Stored()));
        LogCapture log;
        AssetBundle* bundle = CreateAssetBundleFromFile(path.c_str());
        EXPECT_EQ(bundle != nullptr, c.accepted);
        EXPECT_EQ(ErrorCount(log, "The vorna3d file is not a valid asset bundle.", kLogTypeError), c.accepted ? 0 : 1);
        EXPECT_EQ(IsLoaded(o.firstName), c.accepted);
        if (bundle != nullptr)
            UnloadAssetBundle(*bundle, true);
    }
}

TEST(AssetBundleUtility, BundleFileIsReadInPlace)
{
    BundleOptions o;
    o.firstName = UniqueName("CAB-file");
    o.secondName = o.firstName + "-shared";
    const std::string path = WriteBundleFile(MakeBundle(o).Write(Stored()));
    AssetBundle* bundle = CreateAssetBundleFromFile(path.c_str());
    ASSERT_NE(bundle, nullptr);
    // A reference into the bundle, valid until the bundle is unloaded; all uses of it come before
    // that.
    const AssetBundleFileEntries& entries = bundle->GetBundleFileEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, o.firstName.c_str());
    EXPECT_EQ(entries[1].name, o.secondName.c_str());
    // Absolute offsets: the data part follows the header; the second file the first.
    const Bytes file = [&] {
        std::vector<unsigned char> bytes;
        FILE* f = std::fopen(path.c_str(), "rb");
        int ch;
        while (f != nullptr && (ch = std::fgetc(f)) != EOF)
            bytes.push_back(uint8_t(ch));
        if (f != nullptr)
            std::fclose(f);
        return bytes;
    }();
    // Absolute offsets: the data part follows the (padded) header, the first file the
    // directory and the second the first, each at the writer's next 16-byte boundary.
    auto roundUp = [](uint32_t v) { return (v + 15u) & ~15u; };
    const uint32_t headerSize = WebStreamHeaderSize(file);
    // A 4-byte file count, then for each file its name, a terminating zero and 8 more bytes. For
    // "CAB-file12" and "CAB-file12-shared" that is 4 + 19 + 26 = 49, so the first file starts 64
    // bytes after the header.
    const uint32_t directorySize = 4 + uint32_t(o.firstName.size() + 1 + 8) + uint32_t(o.secondName.size() + 1 + 8);
    EXPECT_EQ(headerSize % 16, 0u);
    EXPECT_EQ(entries[0].offset, headerSize + roundUp(directorySize));
    EXPECT_EQ(entries[1].offset, roundUp(entries[0].offset + entries[0].size));
    // The sum is made in 64 bits so that it cannot wrap. The last file ends exactly at the end of
    // the bundle, with no padding after it.
    EXPECT_EQ(uint64_t(entries[1].offset) + entries[1].size, file.size());

    TextAsset* rock = dynamic_cast<TextAsset*>(LoadAssetFromBundle(*bundle, "ROCK", CLASS_TextAsset));
    ASSERT_NE(rock, nullptr);
    EXPECT_EQ(rock->m_Value, 7);
    ASSERT_NE(Object::IDToPointer(rock->m_Ref.GetInstanceID()), nullptr);
    {
        LogCapture log;
        EXPECT_EQ(CreateAssetBundleFromFile(path.c_str()), nullptr);
        EXPECT_EQ(ErrorCount(log, ("The asset bundle '" + path + "' can't be loaded because another asset bundle with "
                                                                 "the same files are already loaded").c_str(),
                             kLogTypeError),
                  1);
    }
    UnloadAssetBundle(*bundle, true);
    // The path is free again once the bundle is unloaded, so the refusal above came from the open
    // files and not from a lasting record of the path.
    bundle = CreateAssetBundleFromFile(path.c_str());
    ASSERT_NE(bundle, nullptr);
    UnloadAssetBundle(*bundle, true);
}

TEST(AssetBundleUtility, BundleFileHeaderFailures)
{
    BundleOptions o;
    o.firstName = UniqueName("CAB-headers");
    const Bytes stored = MakeBundle(o).Write(Stored());
    const uint32_t headerSize = WebStreamHeaderSize(stored);
    // The directory size is the header's last field: after the signature, version, the
    // two strings "test" and "writer 1", kept value, header size, levels needed, level
    // count, one level and the complete file size (the writer pads after it).
    const size_t directorySizeAt = 9 + 4 + 5 + 9 + 4 + 4 + 4 + 4 + 8 + 4;
    Bytes hugeDirectory = stored;
    // Writes 7F FF FF FF, which read high byte first is 0x7FFFFFFF, the largest positive 32-bit
    // value and far more than the file holds.
    for (int i = 0; i < 4; ++i)
        hugeDirectory[directorySizeAt + i] = i == 0 ? 0x7F : 0xFF;
    Bytes badCount = stored;
    // The directory starts right after the header, with its file count. All bits set make a count
    // that no directory of this size can satisfy.
    for (int i = 0; i < 4; ++i)
        badCount[headerSize + i] = 0xFF;  // the directory's file count
    const struct
    {
        const char* what;
        Bytes bytes;
        const char* message;
    } cases[] = {
        {"shorter than the fixed header", Bytes(stored.begin(), stored.begin() + 42), "Error while reading asset bundle header!"},
        {"compressed", MakeBundle(o).Write(Compressed()),
         "This asset bundle was not created with UncompressedAssetBundle flag, expected id 'VornaRaw', got 'VornaWeb'"},
        {"directory past the end", hugeDirectory, "Failed to parsed asset bundle header"},
        {"directory count past the end", badCount, "Failed to parsed asset bundle header"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = WriteBundleFile(c.bytes);
        LogCapture log;
        // The cases reuse one file name inside the bundle, so a case that left its file open would
        // disturb the ones after it.
        EXPECT_EQ(CreateAssetBundleFromFile(path.c_str()), nullptr);
        EXPECT_EQ(ErrorCount(log, c.message, kLogTypeError), 1) << log.Text();
        EXPECT_FALSE(IsLoaded(o.firstName));
    }
    LogCapture log;
    // A file that cannot be opened gives the same message as one that is too short for the header.
    EXPECT_EQ(CreateAssetBundleFromFile("/nonexistent/bundle.vorna3d"), nullptr);
    EXPECT_EQ(ErrorCount(log, "Error while reading asset bundle header!", kLogTypeError), 1);
}

TEST(AssetBundleUtility, StreamedSceneBundleYieldsAnEmptyBundle)
{
    BundleOptions o;
    o.firstName = UniqueName("BuildPlayer-scene");
    o.withAssetBundle = false;
    for (bool fromFile : {false, true})
    {
        SCOPED_TRACE(fromFile ? "file" : "memory");
        // Counted before the bundle is built and loaded, so the comparisons below see just the
        // object that loading creates.
        const int bundlesBefore = CountLive(CLASS_AssetBundle);
        const Bytes bytes = MakeBundle(o).Write(Stored());
        // The temporary path string lives until the end of the full expression, so its characters
        // stay valid during the call.
        AssetBundle* bundle = fromFile ? CreateAssetBundleFromFile(WriteBundleFile(bytes).c_str()) : LoadFromMemory(bytes);
        ASSERT_NE(bundle, nullptr);
        // The file holds no AssetBundle object, so an empty one is created at run time. It has an
        // instance ID but no stored object behind it, and unloading must destroy it as well as
        // close the file.
        EXPECT_FALSE(bundle->IsPersistent());
        EXPECT_NE(bundle->GetInstanceID(), 0);
        EXPECT_EQ(bundle->GetHideFlags(), 4);
        EXPECT_TRUE(bundle->m_Container.empty());
        EXPECT_EQ(bundle->GetFileNames(), EngineStringVector(1, o.firstName.c_str()));
        EXPECT_TRUE(IsLoaded(o.firstName));
        const int id = bundle->GetInstanceID();
        EXPECT_EQ(CountLive(CLASS_AssetBundle), bundlesBefore + 1);
        UnloadAssetBundle(*bundle, true);
        EXPECT_EQ(Object::IDToPointer(id), nullptr);
        EXPECT_EQ(CountLive(CLASS_AssetBundle), bundlesBefore) << "no entry of the bundle is left in the ID map";
        EXPECT_FALSE(IsLoaded(o.firstName));
    }
}

TEST(AssetBundleUtility, ClassHashMismatchRefusesTheBundle)
{
    AssetBundleServices services;
    services.getRuntimeClassHash = &RuntimeHash;
    ScopedServices installed(services);
    const struct
    {
        unsigned runningTextAssetHash;
        bool accepted;
    } cases[] = {{0u, true}, {0x1234u, true}, {0x9999u, false}};
    // The bundle stores 0x1234 for TextAsset. A running hash of 0 skips the comparison, an equal
    // one passes, and 0x9999 refuses the bundle. GameObject is not in the map, so its 0x77 is
    // compared with nothing.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.runningTextAssetHash);
        RuntimeHashes().clear();
        RuntimeHashes()[CLASS_TextAsset] = c.runningTextAssetHash;
        BundleOptions o;
        o.firstName = UniqueName("CAB-classes");
        AssetBundle::ClassHash textAsset, gameObject;
        textAsset.first = CLASS_TextAsset;
        textAsset.second = 0x1234u;
        gameObject.first = CLASS_GameObject;  // not listed by the build: never fails
        gameObject.second = 0x77u;
        o.classHashes = {textAsset, gameObject};
        const int textAssetsBefore = CountLive(CLASS_TextAsset);
        const std::string path = WriteBundleFile(MakeBundle(o).Write(Stored()));
        LogCapture log;
        AssetBundle* bundle = CreateAssetBundleFromFile(path.c_str());
        EXPECT_EQ(bundle != nullptr, c.accepted);
        EXPECT_EQ(ErrorCount(log, "AssetBundle loading failed because the TextAsset class serialization hash does not "
                                  "match. Supported: 00009999, loading: 00001234",
                             kLogTypeWarning),
                  c.accepted ? 0 : 1);
        // Counts the warning for any class, so GameObject must not have added one of its own.
        EXPECT_EQ(ErrorCount(log, "class serialization hash", kLogTypeWarning), c.accepted ? 0 : 1);
        EXPECT_EQ(ErrorCount(log, ("The asset bundle '" + path + "' couldn't be loaded because it contains run-time "
                                                                 "classes of incompatible version. Rebuild the "
                                                                 "AssetBundle to fix this error.").c_str(),
                             kLogTypeError),
                  c.accepted ? 0 : 1);
        EXPECT_EQ(IsLoaded(o.firstName), c.accepted);
        if (bundle != nullptr)
            UnloadAssetBundle(*bundle, true);
        // After a refusal too, no TextAsset may remain, neither from building the bundle nor from
        // loading it.
        EXPECT_EQ(CountLive(CLASS_TextAsset), textAssetsBefore);
    }
}

TEST(AssetBundleUtility, ScriptHashMismatchRefusesTheBundle)
{
    AssetBundleScriptInfo mover, missing;
    mover.className = "Mover";
    mover.nameSpace = "Game";
    mover.assemblyName = "Assembly-CSharp";
    // Copied from mover so that only the class name and the hash differ. The script is not among
    // the loaded ones, so its odd hash must be passed over.
    missing = mover;
    missing.className = "NotLoaded";
    missing.hash = 0xDEADu;
    const struct
    {
        bool scriptsLoaded;
        unsigned storedMoverHash;
        bool accepted;
    } cases[] = {{false, 6u, true}, {true, 5u, true}, {true, 6u, false}};
    // In the first case no lookup service is set, so even the wrong hash 6 is accepted. With
    // FindMover installed, 5 matches the loaded script and 6 does not.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.storedMoverHash);
        AssetBundleServices services;
        if (c.scriptsLoaded)
            services.findLoadedScript = &FindMover;
        ScopedServices installed(services);
        BundleOptions o;
        o.firstName = UniqueName("CAB-scripts");
        mover.hash = c.storedMoverHash;
        // The script that cannot be found comes first, which proves that the check goes on to the
        // next one instead of stopping there.
        o.scripts = {missing, mover};
        LogCapture log;
        AssetBundle* bundle = LoadFromMemory(MakeBundle(o).Write(Stored()));
        EXPECT_EQ(bundle != nullptr, c.accepted);
        EXPECT_EQ(ErrorCount(log, "AssetBundle loading failed because the Game.Mover script serialization hash does "
                                  "not match. Supported: 00000005, loading: 00000006",
                             kLogTypeWarning),
                  c.accepted ? 0 : 1);
        EXPECT_EQ(ErrorCount(log, "The asset bundle '<unknown>' couldn't be loaded because it references scripts that "
                                  "are not compatible with the currently loaded ones. Rebuild the AssetBundle to fix "
                                  "this error.",
                             kLogTypeError),
                  c.accepted ? 0 : 1);
        EXPECT_EQ(IsLoaded(o.firstName), c.accepted);
        if (bundle != nullptr)
            UnloadAssetBundle(*bundle, true);
    }
}

TEST(AssetBundleUtility, BadPreloadRangesLoadNothing)
{
    // The table has one entry, so only 0, 1 and empty ranges at 0 or 1 lie inside it. These ranges
    // start before it, run past its end, have a negative size or overflow when index and size are
    // added.
    const struct
    {
        int index, size;
    } cases[] = {{-1, 1}, {0, 2}, {1, 1}, {0, -1}, {1, 0x7FFFFFFF}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.index << ", " << c.size);
        BundleOptions o;
        o.firstName = UniqueName("CAB-ranges");
        o.rockPreloadIndex = c.index;
        o.rockPreloadSize = c.size;
        AssetBundle* bundle = LoadFromMemory(MakeBundle(o).Write(Stored()));
        ASSERT_NE(bundle, nullptr);
        ASSERT_EQ(bundle->m_PreloadTable.size(), 1u);
        const int dependencyID = bundle->m_PreloadTable[0].GetInstanceID();
        LogCapture log;
        TextAsset* rock = dynamic_cast<TextAsset*>(LoadAssetFromBundle(*bundle, "rock", CLASS_TextAsset));
        ASSERT_NE(rock, nullptr) << "the asset itself still loads";
        EXPECT_EQ(Object::IDToPointer(dependencyID), nullptr) << "nothing of the bad range is loaded";
        // Checked before the main asset is requested, because that entry carries the same bad
        // range.
        EXPECT_EQ(ErrorCount(log, "outside its preload table of 1 entries", kLogTypeError), 1);
        EXPECT_EQ(GetAssetBundleMainAsset(*bundle), rock);
        // A range that is partly inside, such as 0, 2, is dropped as a whole: its valid first
        // entry is not loaded either.
        EXPECT_EQ(Object::IDToPointer(dependencyID), nullptr);
        UnloadAssetBundle(*bundle, true);
    }
}

TEST(AssetBundleUtility, UnloadingKeepsOrDestroysTheLoadedObjects)
{
    for (bool unloadAll : {false, true})
    {
        SCOPED_TRACE(unloadAll);
        BundleOptions o;
        o.firstName = UniqueName("CAB-unload");
        AssetBundle* bundle = LoadFromMemory(MakeBundle(o).Write(Compressed()));
        ASSERT_NE(bundle, nullptr);
        // The IDs are saved now because the objects may be gone after unloading; asking the ID map
        // is then the way to tell.
        const int bundleID = bundle->GetInstanceID();
        TextAsset* rock = dynamic_cast<TextAsset*>(LoadAssetFromBundle(*bundle, "rock", CLASS_TextAsset));
        ASSERT_NE(rock, nullptr);
        const int rockID = rock->GetInstanceID();
        UnloadAssetBundle(*bundle, unloadAll);
        EXPECT_EQ(Object::IDToPointer(bundleID), nullptr);
        EXPECT_FALSE(IsLoaded(o.firstName));
        if (unloadAll)
            EXPECT_EQ(Object::IDToPointer(rockID), nullptr);
        else
        {
            // ASSERT, because the lines below read and destroy the object through the old pointer.
            ASSERT_EQ(Object::IDToPointer(rockID), rock) << "detached from its file, still alive";
            EXPECT_EQ(rock->m_Value, 7);
            Object* dependency = Object::IDToPointer(rock->m_Ref.GetInstanceID());
            ASSERT_NE(dependency, nullptr);
            EXPECT_FALSE(GetPersistentManager().IsObjectAvailable(rockID)) << "no file behind it any more";
            // Unloading with false leaves these objects to the caller, so the test destroys them.
            DestroySingleObject(dependency);
            DestroySingleObject(rock);
        }
    }
}

TEST(AssetBundleUtility, DamagedBundleFilesAreRefusedOrLoadWithoutCrashing)
{
    // Deterministic mutations of the header, the directory and the first file's start.
    BundleOptions o;
    o.firstName = UniqueName("CAB-mutated");
    o.secondName = o.firstName + "-shared";
    const Bytes stored = MakeBundle(o).Write(Stored());
    // Covers the header and up to 160 bytes after it, but no more than the file has, so every
    // mutated index lies inside the data.
    const size_t region = std::min(stored.size(), size_t(WebStreamHeaderSize(stored)) + 160);
    const std::string path = WriteBundleFile(stored);
    // The fixed start value makes each run produce the same mutations, so a failing iteration can
    // be repeated. It must not be 0, because the shifts and XORs below would then yield 0 forever.
    uint32_t x = 0x9E3779B9u;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    int accepted = 0;
    for (int i = 0; i < 400; ++i)
    {
        // Each round starts again from the intact bytes, so damage does not add up.
        Bytes mutated = stored;
        // Replaces one to four bytes with arbitrary values. The same place can be hit twice or get
        // its old value back, so a round may change fewer.
        for (uint32_t flips = 1 + next() % 4; flips != 0; --flips)
            mutated[next() % region] = uint8_t(next());
        // About one round in eight also cuts the file to a random shorter length, possibly to
        // nothing.
        if (next() % 8 == 0)
            mutated.resize(next() % mutated.size());
        WriteBytesFile(path, mutated);
        LogCapture log;
        AssetBundle* bundle = CreateAssetBundleFromFile(path.c_str());
        if (bundle == nullptr)
            continue;
        ++accepted;
        AssetBundleLoadResults results;
        // Every accepted bundle is used in full, since damage in the serialized file may show only
        // when its objects are read.
        LoadAllAssetsFromBundle(*bundle, CLASS_Object, results);
        GetAssetBundleMainAsset(*bundle);
        // A copy, because unloading destroys the bundle. The names come from the bundle itself, as
        // a mutation may have changed them in the directory.
        const EngineStringVector names = bundle->GetFileNames();
        UnloadAssetBundle(*bundle, true);
        for (const EngineString& name : names)
            EXPECT_FALSE(IsLoaded(name.c_str())) << "iteration " << i;
    }
    // Also covers the refused rounds, which skip the check in the loop: none of them may have left
    // a file open under the original names.
    EXPECT_FALSE(IsLoaded(o.firstName));
    EXPECT_FALSE(IsLoaded(o.secondName));
    // Without an accepted round, the loading and unloading part of the loop would not have run at
    // all and the test would prove little.
    EXPECT_GT(accepted, 0) << "some mutations (of padding or kept fields) still load";
}
