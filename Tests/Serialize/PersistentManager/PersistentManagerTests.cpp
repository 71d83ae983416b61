/*
 * Tests the persistent manager through real files: a test writes objects with
 * SerializedFileWriter, asks the manager for the instance ID of a path and path ID, and reads the
 * object through that ID. It then checks what is loaded, logged or forgotten after an unload or a
 * destroy. The manager is shared by the whole run, so its path table and open files carry over
 * from test to test. For that reason tests work in their own temporary directory, measure indices
 * and pool sizes against a starting value, and unload what they opened.
 */
#include <unistd.h>
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/PlatformDependent/Win/SpecialFiles.h"
#include "Tests/Serialize/PersistentManager/PersistentManagerTestEnvironment.h"

namespace PersistentManagerTests
{

using namespace PersistentManagerTestClasses;

namespace
{
class PersistentManagerTest : public testing::Test
{
protected:
    // The directory is made for each test, which keeps the names tests reuse, such as "assets",
    // from meeting mappings left by an earlier test.
    void SetUp() override { m_Dir = MakeTempDirectory("pm"); }
    EngineString Path(const char* name) const { return (m_Dir + "/" + name).c_str(); }

    // "assets": a material at path ID 2 and a mesh at 1 that refers to the material of "shared" (path ID 7).
    void WriteAssetsAndShared()
    {
        SerializedFileWriter shared;
        Material* sharedMaterial = static_cast<Material*>(Object::Produce(CLASS_Material));
        sharedMaterial->m_Shininess = 0.5f;
        shared.AddObject(*sharedMaterial, 7);
        ASSERT_TRUE(shared.WriteToFile(Path("shared")));

        SerializedFileWriter assets;
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(CLASS_Mesh));
        mesh->m_Value = 41;
        // The reference holds the live material's instance ID, which means nothing in a file. The
        // MapObject call below tells the writer to store it as path ID 7 of the external file
        // instead.
        mesh->m_Ref = PPtr<Object>(sharedMaterial->GetInstanceID());
        Material* material = static_cast<Material*>(Object::Produce(CLASS_Material));
        material->m_Shininess = 2.0f;
        const int external = assets.AddExternal(Path("shared"));
        assets.MapObject(sharedMaterial->GetInstanceID(), external, 7);
        assets.AddObject(*mesh, 1);
        assets.AddObject(*material, 2);
        ASSERT_TRUE(assets.WriteToFile(Path("assets")));
        // The objects go only after both files are written, because the writer works from the live
        // objects and the shared material's instance ID is needed for the second file.
        DestroySingleObject(mesh);
        DestroySingleObject(material);
        DestroySingleObject(sharedMaterial);
    }

    std::string m_Dir;
};

PersistentManager& PM() { return GetPersistentManager(); }
}

// The activation queue's entries come from its own pool, one block each, reused once the queue
// has been emptied.
TEST_F(PersistentManagerTest, TheActivationQueueTakesItsEntriesFromItsPool)
{
    PersistentManager& pm = GetPersistentManager();
    AwakeFromLoadQueue drained;
    // Emptying the queue first frees the entries left by earlier tests, so the bubble count taken
    // next describes a pool with no block in use.
    pm.ExtractAwakeFromLoadQueue(drained);
    const MemoryPool& pool = pm.GetActivationPool();
    const size_t before = pool.GetBubbleCount();
    // One entry more than the bubbles there are can hold (they are all free now).
    const int entries = int(before + 1) * pool.GetBlocksPerBubble() + 1;
    // With 1 bubble of 100 blocks at the start, entries is 2 * 100 + 1 = 201, which needs 3
    // bubbles, hence before + 2 below. The IDs are odd, while IDs mapped to files are even, so
    // they cannot meet a mapped object.
    for (int i = 0; i < entries; ++i)
        pm.AddToActivationQueue(900001 + 2 * i);
    EXPECT_EQ(pool.GetBubbleCount(), before + 2);
    const size_t filled = pool.GetBubbleCount();
    pm.ExtractAwakeFromLoadQueue(drained);
    // The same number of entries goes in again. Had the extraction not given the blocks back, the
    // pool would have to grow here.
    for (int i = 0; i < entries; ++i)
        pm.AddToActivationQueue(900001 + 2 * i);
    EXPECT_EQ(pool.GetBubbleCount(), filled);
    pm.ExtractAwakeFromLoadQueue(drained);
    EXPECT_EQ(drained.GetItems(0).size() + drained.GetItems(1).size(), 0u) << "entries without objects are dropped";
}

TEST_F(PersistentManagerTest, PathTableIgnoresCaseAndKeepsFirstSpelling)
{
    const EngineString upper = Path("Scene.Assets");
    const EngineString lower = Path("scene.assets");
    // With false the call only looks the path up and answers -1 for an unknown one; with true it
    // adds the path.
    EXPECT_EQ(PM().InsertPathNameToFileIndex(upper, false), -1);
    EXPECT_EQ(PM().InsertPathNameToFileIndex(upper, false), -1);  // the lookup created nothing
    // The probe takes the next free index, so the following assertion holds however many paths
    // earlier tests have added.
    const int known = PM().InsertPathNameToFileIndex(Path("probe"), true);
    const int index = PM().InsertPathNameToFileIndex(upper, true);
    EXPECT_EQ(index, known + 1);
    EXPECT_EQ(PM().InsertPathNameToFileIndex(lower, true), index);
    EXPECT_EQ(PM().GetPathName(index), upper);
    const ExternalFileRef ref = PM().GetFileIdentifier(index);
    EXPECT_EQ(ref.pathName, upper);
    // The OR of the four words is zero only if each of them is zero: a file known by its path
    // alone carries no GUID.
    EXPECT_EQ(ref.guid.data[0] | ref.guid.data[1] | ref.guid.data[2] | ref.guid.data[3], 0u);
}

TEST_F(PersistentManagerTest, PathRemapKeepsFirstEntryAndRemovesOnEmpty)
{
    PM().SetPathRemap("Library/Remapped", "/first");
    // The key differs only in case, so this counts as the same entry and leaves "/first" in place.
    PM().SetPathRemap("library/remapped", "/second");
    EXPECT_EQ(PM().RemapToAbsolutePath("LIBRARY/REMAPPED"), "/first");
    // An empty target removes the entry, again whatever the case of the key.
    PM().SetPathRemap("library/REMAPPED", "");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    // With the remap gone, a relative path is joined to the current directory in the spelling the
    // caller used. An absolute path comes back unchanged.
    EXPECT_EQ(PM().RemapToAbsolutePath("library/remapped"), EngineString(cwd) + "/library/remapped");
    EXPECT_EQ(PM().RemapToAbsolutePath("/abs/file"), "/abs/file");
}

TEST_F(PersistentManagerTest, ReadsObjectsOnFirstUseAndResolvesExternals)
{
    WriteAssetsAndShared();
    const int meshID = PM().GetInstanceIDFromPathAndFileID(Path("assets"), 1);
    // IDs given to objects in files are positive and even.
    EXPECT_GT(meshID, 0);
    EXPECT_EQ(meshID % 2, 0);
    EXPECT_FALSE(PM().IsFileLoaded(Path("assets")));  // a mapping alone opens nothing
    EXPECT_EQ(Object::IDToPointer(meshID), nullptr);
    EXPECT_TRUE(PM().IsObjectAvailable(meshID));
    AwakeLog().clear();
    // The dereference is what loads the object: the pointer lookup above found nothing for this
    // ID, and the manager now opens the file and reads the mesh.
    Mesh* mesh = dynamic_cast<Mesh*>(PPtr<Object>(meshID).operator->());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->m_Value, 41);
    EXPECT_TRUE(mesh->IsPersistent());
    ASSERT_EQ(AwakeLog().size(), 1u);
    EXPECT_EQ(AwakeLog()[0].mode, int(kDidLoadFromDisk));
    EXPECT_TRUE(PM().IsFileLoaded(Path("assets")));
    EXPECT_EQ(PM().GetPathNameFromInstanceID(meshID), Path("assets"));

    // The reference went through the external table to the shared file.
    const int sharedID = PM().GetInstanceIDFromPathAndFileID(Path("shared"), 7);
    EXPECT_EQ(mesh->m_Ref.GetInstanceID(), sharedID);
    Material* shared = dynamic_cast<Material*>(mesh->m_Ref.operator->());
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->m_Shininess, 0.5f);
    const int assetsIndex = PM().InsertPathNameToFileIndex(Path("assets"), false);
    const int sharedIndex = PM().InsertPathNameToFileIndex(Path("shared"), false);
    // Local index 0 is the file itself, and externals follow from 1 in the order they were added,
    // so the shared file is at 1.
    EXPECT_EQ(PM().GetLocalToGlobal(assetsIndex).at(0), assetsIndex);
    EXPECT_EQ(PM().GetLocalToGlobal(assetsIndex).at(1), sharedIndex);

    EXPECT_EQ(PM().GetClassIDFromPathAndFileID(Path("assets"), 2), CLASS_Material);
    // An unknown path ID and a missing file both answer -1 rather than failing.
    EXPECT_EQ(PM().GetClassIDFromPathAndFileID(Path("assets"), 9), -1);
    EXPECT_EQ(PM().GetClassIDFromPathAndFileID(Path("missing"), 1), -1);
    std::set<int> loaded;
    PM().GetLoadedInstanceIDsAtPath(Path("assets"), loaded);
    // Only the mesh is in the set. The material at path ID 2 was asked for its class, which did
    // not load it.
    EXPECT_EQ(loaded, std::set<int>{meshID});
    // Even a path with no file behind it gets an instance ID; it is the read that fails, with
    // null.
    EXPECT_EQ(PM().ReadObject(PM().GetInstanceIDFromPathAndFileID(Path("missing"), 1)), nullptr);

    // Unloading forgets the mapping but keeps the file's data: a new ID reads the object again.
    DestroySingleObject(shared);
    UnloadObjectWithInstanceID(meshID);
    const int againID = PM().GetInstanceIDFromPathAndFileID(Path("assets"), 1);
    EXPECT_NE(againID, meshID);
    Mesh* again = dynamic_cast<Mesh*>(PPtr<Object>(againID).operator->());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->m_Value, 41);
    UnloadObjectWithInstanceID(againID);
    const int materialID = PM().GetInstanceIDFromPathAndFileID(Path("assets"), 2);
    // The result tells whether the path had anything to remove. The material was mapped but not
    // loaded, and that is enough for true.
    EXPECT_TRUE(PM().RemoveObjectsFromPath(Path("assets")));
    EXPECT_FALSE(PM().RemoveObjectsFromPath(Path("never seen")));
    // The old mapping is gone, so the same path ID now gets a different instance ID.
    EXPECT_NE(PM().GetInstanceIDFromPathAndFileID(Path("assets"), 2), materialID);
}

// A reference that names another class than its object's reads as none without loading the object
// (its file says its class): named once by the field's dereference, silent for a class-tested cast.
TEST_F(PersistentManagerTest, AReferenceToAnotherClassDoesNotLoadItsObject)
{
    WriteAssetsAndShared();
    LogCapture log;
    const int materialID = PM().GetInstanceIDFromPathAndFileID(Path("assets"), 2);
    AwakeLog().clear();
    EXPECT_EQ(CheckedPPtrCast<Mesh>(materialID), nullptr);
    // The dereference runs twice so that the check at the end can show the message is logged for
    // the first one only.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(static_cast<Mesh*>(PPtr<Mesh>(materialID)), nullptr);
    EXPECT_EQ(Object::IDToPointer(materialID), nullptr) << "loaded for the test";
    EXPECT_TRUE(AwakeLog().empty());
    // Its own class loads it; the wrong one still reads as none.
    Material* material = PPtr<Material>(materialID);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->m_Shininess, 2.0f);
    // The object is loaded by now, and the mismatch still reads as null without adding a second
    // message.
    EXPECT_EQ(static_cast<Mesh*>(PPtr<Mesh>(materialID)), nullptr);
    UnloadObjectWithInstanceID(materialID);
    const std::string text = log.Take();
    const std::string named = "A reference to a Mesh is expected, but the referenced object (instance ID " +
                              std::to_string(materialID) + ") is a Material; the reference is read as null.";
    EXPECT_NE(text.find(named), std::string::npos) << text;
    // The first and the last match are at the same position only if the text occurs once; the
    // check before it rules out that it is absent.
    EXPECT_EQ(text.find("A reference to a "), text.rfind("A reference to a ")) << "named once\n" << text;
}

TEST_F(PersistentManagerTest, ASpecialFileInPlaceOfADataFileIsReportedOnceByNameAndNeverWaitedOn)
{
    for (const SpecialFileCase& c : kSpecialFileCases)
    {
        SCOPED_TRACE(c.what);
        // Each form gets its own path, since a path that has been refused once is not reported
        // again.
        const EngineString path = Path(("level" + std::to_string(int(c.form))).c_str());
        ASSERT_TRUE(MakeSpecialFile(path.c_str(), c.form));
        LogCapture log;
        // Opening some special files, such as a FIFO without a writer, can block for good. The
        // time limit turns such a hang into a failure.
        RunWithinOrEndTestRun(60, "a lookup of a special file", [&] {
            EXPECT_EQ(PM().GetSerializedFileAtPath(path), nullptr);
            // Later lookups (an object of the file) find it refused again without a second error.
            EXPECT_EQ(PM().ReadObject(PM().GetInstanceIDFromPathAndFileID(path, 1)), nullptr);
            EXPECT_EQ(PM().GetSerializedFileAtPath(path), nullptr);
        });
        const std::string text = log.Take();
        const std::string expected = std::string("The file '") + path.c_str() + "' could not be loaded: it is not a regular file.";
        const size_t first = text.find(expected);
        EXPECT_NE(first, std::string::npos) << text;
        // The search starts one character after the first match, so it finds a second report if
        // there is one.
        EXPECT_EQ(text.find(expected, first + 1), std::string::npos) << text;
    }
    // A file that is not there is no error: lookups name files that need not exist.
    LogCapture log;
    EXPECT_EQ(PM().GetSerializedFileAtPath(Path("absent")), nullptr);
    EXPECT_EQ(log.Take(), "");
}

TEST_F(PersistentManagerTest, UnloadUnusedKeepsStreamAndMemoryFiles)
{
    WriteAssetsAndShared();
    // Closes files left open by earlier tests, because the log line checked below counts every
    // open file.
    PM().UnloadUnusedSerializedFiles();
    const int meshID = PM().GetInstanceIDFromPathAndFileID(Path("assets"), 1);
    ASSERT_NE(PM().ReadObject(meshID), nullptr);
    // With its only loaded object gone, "assets" counts as unused. The mesh's reference was not
    // followed, so "shared" has not been opened under its own path.
    UnloadObjectWithInstanceID(meshID);
    // The contents of "shared" are loaded under the name "stream", and later calls use that name
    // alone.
    ASSERT_TRUE(PM().LoadStreamAtOffset(Path("stream"), Path("shared"), 0, 0));
    EXPECT_FALSE(PM().LoadStreamAtOffset(Path("stream"), Path("shared"), 0, 0));  // slot already filled
    EXPECT_FALSE(PM().LoadStreamAtOffset(Path("nofile"), Path("nofile"), 0, 0));
    std::vector<unsigned char> bytes = ReadWholeFile(std::string(Path("shared").c_str()));
    std::vector<unsigned char> block(102400, 0);
    // The whole file has to fit in the single block of 102400 bytes; a longer one would need more
    // entries in the pointer array.
    ASSERT_LE(bytes.size(), block.size());
    std::copy(bytes.begin(), bytes.end(), block.begin());
    unsigned char* blocks[] = {block.data()};
    ASSERT_TRUE(PM().LoadMemoryBlockStream(Path("memory"), blocks, 0, int(bytes.size())));
    EXPECT_TRUE(PM().IsStreamLoaded(Path("memory")));
    {
        LogCapture log;
        // Three files are open here: "assets", "stream" and "memory". Only the first was opened by
        // a plain read, so 1 is unloaded and 2 remain.
        PM().UnloadUnusedSerializedFiles();
        EXPECT_NE(log.Take().find("Unloading 1 Unused Serialized files (Serialized files now loaded: 2 / Dirty serialized files: 0)"),
                  std::string::npos);
    }
    EXPECT_FALSE(PM().IsFileLoaded(Path("assets")));
    EXPECT_TRUE(PM().IsFileLoaded(Path("stream")));
    // The memory file's object reads from the caller's block.
    Material* fromMemory = static_cast<Material*>(PM().ReadObject(PM().GetInstanceIDFromPathAndFileID(Path("memory"), 7)));
    ASSERT_NE(fromMemory, nullptr);
    EXPECT_EQ(fromMemory->m_Shininess, 0.5f);
    DestroySingleObject(fromMemory);
    PM().UnloadStream(Path("stream"));
    // The manager reads from the local block, so the stream has to be unloaded before the block
    // goes out of scope.
    PM().UnloadStream(Path("memory"));
    EXPECT_FALSE(PM().IsStreamLoaded(Path("memory")));
    EXPECT_FALSE(PM().IsFileLoaded(Path("stream")));

    ASSERT_TRUE(PM().LoadExternalStream(Path("external"), Path("shared")));
    LogCapture log;
    // A repeated load succeeds here and only logs a message, unlike LoadStreamAtOffset, which
    // returns false for a slot already filled.
    EXPECT_TRUE(PM().LoadExternalStream(Path("external"), Path("shared")));
    EXPECT_NE(log.Take().find("Tryng to load a stream which is already loaded."), std::string::npos);
    PM().UnloadStream(Path("external"));
}

TEST_F(PersistentManagerTest, ReloadAndUnpersist)
{
    WriteAssetsAndShared();
    {
        Material* runtime = static_cast<Material*>(Object::Produce(CLASS_Material));
        LogCapture log;
        // An object made at run time has no file to read from, so the reload is refused with a
        // message.
        EXPECT_FALSE(PM().ReloadFromDisk(runtime));
        EXPECT_NE(log.Take().find("Trying to reload asset from disk that is not stored on disk"), std::string::npos);
        DestroySingleObject(runtime);
    }
    const int materialID = PM().GetInstanceIDFromPathAndFileID(Path("assets"), 2);
    Material* material = static_cast<Material*>(PM().ReadObject(materialID));
    ASSERT_NE(material, nullptr);
    material->m_Shininess = 9.0f;
    // The reload reads into the existing object: the value goes from 9.0 back to the stored 2.0,
    // and the pointer and instance ID stay the same.
    EXPECT_TRUE(PM().ReloadFromDisk(material));
    EXPECT_EQ(material->m_Shininess, 2.0f);
    EXPECT_EQ(Object::IDToPointer(materialID), material);

    // Destroying a persistent object marks it destroyed in its file; the mapping goes.
    DestroySingleObject(material);
    EXPECT_EQ(PM().ReadObject(materialID), nullptr);
    const int newID = PM().GetInstanceIDFromPathAndFileID(Path("assets"), 2);
    EXPECT_NE(newID, materialID);
    // A new ID can still be mapped to path ID 2, but the file remembers that its object was
    // destroyed. An object that is only unloaded can be read again through a new ID.
    EXPECT_FALSE(PM().IsObjectAvailable(newID));
    EXPECT_EQ(PM().ReadObject(newID), nullptr);
    PM().UnloadUnusedSerializedFiles();
}

TEST_F(PersistentManagerTest, ResourceSideFilesAreWrittenAndOpenedWithTheFile)
{
    SerializedFileWriter writer;
    Material* material = static_cast<Material*>(Object::Produce(CLASS_Material));
    material->m_Shininess = 3.0f;
    writer.AddObject(*material, 1);
    // The name given here becomes the extension, so the bytes land beside the main file as
    // "withres.resS".
    writer.AddResourceFile("resS", {1, 2, 3});
    writer.AddResourceFile("res", {9});
    ASSERT_TRUE(writer.WriteToFile(Path("withres")));
    DestroySingleObject(material);
    EXPECT_EQ(ReadWholeFile(std::string(Path("withres.resS").c_str())), (std::vector<unsigned char>{1, 2, 3}));
    EXPECT_EQ(ReadWholeFile(std::string(Path("withres.res").c_str())), std::vector<unsigned char>{9});
    Material* read = static_cast<Material*>(PM().ReadObject(PM().GetInstanceIDFromPathAndFileID(Path("withres"), 1)));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->m_Shininess, 3.0f);
    // Unloading the object leaves its file unused, so the next call can close it and later tests
    // do not count it.
    UnloadObjectWithInstanceID(read->GetInstanceID());
    PM().UnloadUnusedSerializedFiles();
}
}  // namespace PersistentManagerTests
