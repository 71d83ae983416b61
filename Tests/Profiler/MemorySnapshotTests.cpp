/*
 * Tests the per-class object statistics and the memory snapshot that lists objects, allocation
 * roots and the managed heap. The classes are registered once for the process; each fixture test
 * then gets its own statistics, makes objects through a helper that remembers them, and destroys
 * what is left before the statistics go. The snapshot is a flat array of 32-bit words, decoded
 * here by a small reader of its own, so a change in the written layout shows up as a mismatch.
 * Counts are compared with values taken at the start of a test, because other objects may already
 * be counted.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <map>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectServices.h"
#include "Runtime/Misc/EngineInitializationServices.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Profiler/MemoryProfiler.h"
#include "Runtime/Profiler/MemoryProfilerStats.h"
#include "Runtime/Profiler/MemorySnapshot.h"
#include "Runtime/Profiler/ProfilerManager.h"
#include "Runtime/Profiler/ProfilerServices.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/Utilities/LogCapture.h"

namespace MemorySnapshotTests
{

namespace
{
// The object model of the process: every class registered once.
class ObjectModelEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterAllClasses();
        Object::InitializeAllClasses();
        Object::CallInitializeClass();
    }
};
// Runs during static initialization, before the tests start. GoogleTest takes ownership of the
// environment and calls its SetUp once ahead of the first test, so the pointer is never deleted
// here.
testing::Environment* const s_ObjectModel = testing::AddGlobalTestEnvironment(new ObjectModelEnvironment);

// The profiler's object statistics installed for one test.
class MemoryStats : public ::testing::Test
{
protected:
    MemoryStats()
    {
        InstallProfilerServices();
        InitializeMemoryProfilerStats();
    }
    ~MemoryStats() override
    {
        // Leftover objects are destroyed while the statistics still exist, because destroying an
        // object takes it off their lists. The services are then set back to empty ones, so later
        // tests run without these callbacks.
        for (Object* o : m_Objects)
            DestroySingleObject(o);
        CleanupMemoryProfilerStats();
        SetObjectProfilerServices(ObjectProfilerServices());
        SetProfilerFrameServices(ProfilerFrameServices());
        SetPlayerLoopServices(PlayerLoopProfilerServices());
        SetEngineInitializationServices(EngineInitializationServices());
    }
    // With the default 0, Produce gives each object an ID of its own; the snapshot test relies on
    // that when it looks entries up by ID.
    Object* Make(int classID, int instanceID = 0)
    {
        Object* o = Object::Produce(classID, instanceID);
        m_Objects.push_back(o);
        return o;
    }
    void Destroy(Object* o)
    {
        // The object leaves the list first, or the fixture's destructor would destroy it a second
        // time. It must have come from Make: erasing the end iterator is undefined.
        m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), o));
        DestroySingleObject(o);
    }
    MemoryProfilerStats& Stats() { return *GetMemoryProfilerStatsPtr(); }

    std::vector<Object*> m_Objects;
};

// ---- an independent reader of the snapshot words -----------------------------------

struct SnapshotEntry
{
    UInt32 id, size, kind;
    std::string name, typeName;
};

struct SnapshotReader
{
    const std::vector<UInt32> words;
    size_t at = 0;
    // Stays set once a read has gone past the end, so one check after many reads is enough.
    bool failed = false;

    UInt32 Word()
    {
        // A truncated snapshot yields zeros and the flag instead of an out-of-range read.
        if (at >= words.size())
        {
            failed = true;
            return 0;
        }
        return words[at++];
    }
    // Bytes up to the first zero byte, consuming whole words.
    std::string String()
    {
        std::string text;
        for (;;)
        {
            // A text whose length is a multiple of four is followed by a word of zeros: "Mesh" is
            // 0x6873654D and then 0. Returning at the first zero byte skips the padding, since the
            // whole word is already consumed.
            const UInt32 w = Word();
            if (failed)
                return text;
            for (int b = 0; b < 4; ++b)
            {
                const char c = char((w >> (8 * b)) & 0xFF);  // little-endian bytes
                if (c == 0)
                    return text;
                text.push_back(c);
            }
        }
    }
};

std::vector<UInt32> ToVector(const dynamic_array<UInt32>& a) { return std::vector<UInt32>(a.begin(), a.end()); }
}

TEST(MemorySnapshotStrings, StringsTakeTheirBytesWithAZeroInWholeWords)
{
    struct Case
    {
        const char* text;
        // Length / 4 + 1, which leaves room for the zero byte: 3 / 4 + 1 = 1, 4 / 4 + 1 = 2, 9 / 4
        // + 1 = 3.
        size_t words;
    } cases[] = { { "", 1 }, { "abc", 1 }, { "Mesh", 2 }, { "Texture2D", 3 }, { "12345678", 3 } };
    for (const Case& c : cases)
    {
        dynamic_array<UInt32> out(kMemProfiler);
        // A word already in the array shows that the string is appended; the text therefore starts
        // at index 1.
        out.push_back(7);
        WriteSnapshotString(out, c.text);
        ASSERT_EQ(1 + c.words, out.size()) << c.text;
        EXPECT_EQ(0, std::memcmp(reinterpret_cast<const char*>(out.data() + 1), c.text, std::strlen(c.text) + 1)) << c.text;
        // The padding is zeros.
        const char* bytes = reinterpret_cast<const char*>(out.data() + 1);
        // Starts at the terminator and runs to the end of the last word: bytes 9 to 11 for
        // "Texture2D".
        for (size_t i = std::strlen(c.text); i < c.words * 4; ++i)
            EXPECT_EQ(0, bytes[i]) << c.text;
    }
}

TEST_F(MemoryStats, ObjectsAreCountedByClassListAndPersistence)
{
    const int scene = Stats().GetSceneObjectCount();
    const int sceneGameObjects = Stats().GetSceneGameObjectCount();
    const int assets = Stats().GetAssetCount();
    const int textures = Stats().GetClassCount(CLASS_Texture2D);
    Object* texture = Make(CLASS_Texture2D);
    Object* material = Make(CLASS_Material);
    Object* go = Make(CLASS_GameObject);
    EXPECT_EQ(textures + 1, Stats().GetClassCount(CLASS_Texture2D));
    EXPECT_EQ(scene + 3, Stats().GetSceneObjectCount());
    EXPECT_EQ(sceneGameObjects + 1, Stats().GetSceneGameObjectCount());
    // List 0 holds the textures and list 2 the materials; a new object goes to the back of its
    // list.
    dynamic_array<Object*> listed = Stats().GetObjects(0);
    EXPECT_EQ(texture, listed.back());
    EXPECT_EQ(material, Stats().GetObjects(2).back());

    // Persistence moves an object from the scene count to the asset count, so the three scene
    // objects become two. A game object also leaves the scene's game object count and returns to
    // it when the flag is cleared.
    texture->SetIsPersistent(true);
    EXPECT_EQ(assets + 1, Stats().GetAssetCount());
    EXPECT_EQ(scene + 2, Stats().GetSceneObjectCount());
    go->SetIsPersistent(true);
    EXPECT_EQ(sceneGameObjects, Stats().GetSceneGameObjectCount());
    go->SetIsPersistent(false);
    EXPECT_EQ(sceneGameObjects + 1, Stats().GetSceneGameObjectCount());

    Destroy(texture);
    Destroy(material);
    Destroy(go);
    EXPECT_EQ(textures, Stats().GetClassCount(CLASS_Texture2D));
    EXPECT_EQ(scene, Stats().GetSceneObjectCount());
    EXPECT_EQ(assets, Stats().GetAssetCount());
}

TEST_F(MemoryStats, ATextureRemovedTwiceIsReported)
{
    Object* texture = Make(CLASS_Texture2D);
    LogCapture log;
    // The first removal finds the texture and is silent; only the second one, with the texture
    // already gone from its list, is reported.
    Stats().RemoveObject(texture);
    EXPECT_FALSE(log.Contains("was not found"));
    Stats().RemoveObject(texture);
    EXPECT_TRUE(log.Contains("An object that was removed, was not found in the object list for that type (Texture2D)"));
    Stats().AddObject(texture);  // back in, so that its destruction balances
    Stats().AddObject(texture);
}

TEST_F(MemoryStats, SnapshotListsObjectsRootsAndTheManagedHeap)
{
    PlayerPersistentManager* files = new PlayerPersistentManager(2);
    MemoryProfiler::StaticInitialize();
    MemoryManager::ThreadInitialize();
    void* root = VORNA_MALLOC(kMemDefault, 96);
    PopAndRegisterAllocationRoot(root, kMemDefault, "RootType", "RootName");

    // An object made with the ID of an entry in the default resources file is expected to be
    // classed as built in, kind 1.
    const int builtinID = files->GetInstanceIDFromPathAndFileID("library/vorna default resources", 5);
    struct Expected
    {
        Object* object;
        UInt32 kind;
    };
    Object* go = Make(CLASS_GameObject);
    Object* builtin = Make(CLASS_EditorExtension, builtinID);
    builtin->SetIsPersistent(true);
    Object* dontSave = Make(CLASS_EditorExtension);
    dontSave->SetHideFlags(4);
    Object* runtime = Make(CLASS_Material);
    Object* wrapped = Make(CLASS_Material);
    // The pointer holds its own address: non-null, so that the objects count as wrapped, but with
    // no managed object behind it. It has to be cleared before the objects are destroyed.
    MonoObject* fakeWrapper = reinterpret_cast<MonoObject*>(&fakeWrapper);
    wrapped->SetCachedScriptingObject(fakeWrapper);
    Object* asset = Make(CLASS_Texture2D);
    asset->SetIsPersistent(true);
    Object* wrappedAsset = Make(CLASS_Texture2D);
    wrappedAsset->SetIsPersistent(true);
    wrappedAsset->SetCachedScriptingObject(fakeWrapper);
    // A managed wrapper raises the kind by one: 5 becomes 6 for a runtime object and 8 becomes 9
    // for an asset.
    const Expected expected[] = { { go, 0 }, { builtin, 1 }, { dontSave, 2 }, { runtime, 5 }, { wrapped, 6 }, { asset, 8 }, { wrappedAsset, 9 } };

    dynamic_array<UInt32> words(kMemProfiler);
    BuildMemorySnapshot(words);
    SnapshotReader reader{ ToVector(words) };
    EXPECT_EQ(1u, reader.Word());
    EXPECT_EQ(1u, reader.Word());
    const UInt32 count = reader.Word();
    std::vector<SnapshotEntry> entries;
    // The failed flag also ends the loop, so a wrong count cannot keep it running past the data.
    for (UInt32 i = 0; i < count && !reader.failed; ++i)
    {
        SnapshotEntry e;
        e.id = reader.Word();
        e.size = reader.Word();
        e.kind = reader.Word();
        e.name = reader.String();
        e.typeName = reader.String();
        entries.push_back(e);
    }
    EXPECT_EQ(UInt32(kMemorySnapshotEndMarker), reader.Word());
    EXPECT_FALSE(reader.failed);
    // The end marker must be the last word, with nothing behind it.
    EXPECT_EQ(reader.words.size(), reader.at);
    // Seven objects, the root and the two heap entries at least; other roots or objects may add
    // more.
    ASSERT_GE(entries.size(), 3u + 7u);

    for (const Expected& x : expected)
    {
        // The snapshot stores IDs as unsigned words, so the object's ID is converted the same way
        // before comparing.
        const auto it = std::find_if(entries.begin(), entries.end(),
                                     [&](const SnapshotEntry& e) { return e.id == UInt32(x.object->GetInstanceID()); });
        ASSERT_NE(entries.end(), it) << x.kind;
        EXPECT_EQ(x.kind, it->kind);
        EXPECT_EQ(x.object->GetClassName().c_str(), it->typeName);
    }
    // Roots have no instance ID, so this entry is found by its type name.
    const auto rootEntry = std::find_if(entries.begin(), entries.end(), [](const SnapshotEntry& e) { return e.typeName == "RootType"; });
    ASSERT_NE(entries.end(), rootEntry);
    EXPECT_EQ(0u, rootEntry->id);
#if VORNA_PLAIN_MALLOC
    EXPECT_EQ(0u, rootEntry->size);  // plain malloc keeps no headers to account in
#else
    EXPECT_EQ(96u, rootEntry->size);
#endif
    EXPECT_EQ(10u, rootEntry->kind);
    EXPECT_EQ("RootName", rootEntry->name);
    // The heap entries close the list, used size before unused size.
    const SnapshotEntry& used = entries[entries.size() - 2];
    const SnapshotEntry& unused = entries.back();
    EXPECT_EQ("ManagedHeap.UsedSize", used.typeName);
    EXPECT_EQ("ManagedHeap.ReservedUnusedSize", unused.typeName);
    for (const SnapshotEntry* heap : { &used, &unused })
    {
        EXPECT_EQ(0u, heap->id);
        EXPECT_EQ(10u, heap->kind);
        EXPECT_EQ("", heap->name);
    }

    wrapped->SetCachedScriptingObject(nullptr);
    wrappedAsset->SetCachedScriptingObject(nullptr);
    // Iterates over a copy because Destroy erases from m_Objects. The objects go before the file
    // manager is deleted, and the fixture's destructor then finds an empty list.
    for (Object* o : std::vector<Object*>(m_Objects))
        Destroy(o);
    delete files;
    VORNA_FREE(kMemDefault, root);
    MemoryProfiler::StaticDestroy();
}
}  // namespace MemorySnapshotTests
