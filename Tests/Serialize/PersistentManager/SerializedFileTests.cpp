/*
 * Drives serialized files through the disk: a writer produces bytes in a temporary directory, some
 * tests patch them, and a SerializedFile then opens the result. The fixture writes one sample with
 * three entries that several tests share, while small helpers open a file with fixed settings and
 * read one object by path ID. Patching relies on the header being big-endian 32-bit words whatever
 * byte order the contents use: metadata size at 0, file size at 4, version at 8 and data offset at
 * 12. Refusals are checked twice, by the result of opening and by the captured log. Objects that a
 * test produces or reads are destroyed by that test.
 */
#include <cstring>
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Serialize/PersistentManager/PersistentManagerTestEnvironment.h"

using namespace PersistentManagerTestClasses;

namespace
{
// The tables fill this by position, so {9, false, true, false} means version 9, little-endian,
// with type trees and without big path IDs. Reordering the fields would silently change the
// meaning of such rows.
struct FormatCase
{
    unsigned version;
    bool bigEndian;
    bool typeTrees;
    bool bigIDs;
};

class SerializedFileTest : public testing::Test
{
protected:
    void SetUp() override { m_Dir = MakeTempDirectory("sf"); }

    std::string Path(const char* name) const { return m_Dir + "/" + name; }

    // Writes a mesh (path ID 1), a material (path ID 0x7FFFFF00), a destroyed entry (3) and one external.
    std::string WriteSample(const FormatCase& c, const char* name)
    {
        SerializedFileWriterOptions options;
        options.version = c.version;
        options.bigEndian = c.bigEndian;
        options.typeTrees = c.typeTrees;
        options.bigPathIDs = c.bigIDs;
        SerializedFileWriter writer(options);
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(CLASS_Mesh));
        mesh->SetName("hull");
        mesh->m_Value = -123456;
        mesh->m_Data = {1, 2, 300000};
        Material* material = static_cast<Material*>(Object::Produce(CLASS_Material));
        material->m_Shininess = 0.75f;
        writer.AddExternal("other.assets");
        // The entries are added out of path ID order on purpose. The round-trip test expects 1
        // before 0x7FFFFF00, which holds only if the writer sorts them.
        writer.AddObject(*material, 0x7FFFFF00);
        writer.AddObject(*mesh, 1);
        writer.AddRawObject(3, CLASS_Mesh, std::vector<unsigned char>(), true);
        const std::string path = Path(name);
        // EXPECT is used because ASSERT returns without a value and so cannot compile in a
        // function that returns a string.
        EXPECT_TRUE(writer.WriteToFile(path.c_str()));
        // The writer is finished with both objects once the file is written, so they can go before
        // any test reads them back.
        DestroySingleObject(mesh);
        DestroySingleObject(material);
        return path;
    }

    std::string m_Dir;
};

// Returns the result instead of asserting it, because many tests expect the file to be refused.
bool Open(SerializedFile& file, const std::string& path, int options = 0)
{
    return file.InitializeRead(path.c_str(), ResourceImageGroup(), 7168, 2, options, 0);
}

// Returns null when ReadObject produces nothing, as for destroyed or absent entries. The cast is
// unchecked, so T must be the class stored under pathID. When safe is given, it receives whether
// the safe reader was used.
template<class T>
T* Read(SerializedFile& file, int pathID, bool* safe = nullptr)
{
    Object* object = nullptr;
    const TypeTree* tree = nullptr;
    bool safeRead = false;
    file.ReadObject(pathID, 0, kCreateObjectDefault, true, &tree, &safeRead, &object);
    if (safe != nullptr)
        *safe = safeRead;
    return static_cast<T*>(object);
}

// Writes v with its highest byte first, so 10 becomes 00 00 00 0A. There is no bounds check: at +
// 3 must lie inside bytes.
void PutBE(std::vector<unsigned char>& bytes, size_t at, uint32_t v)
{
    bytes[at] = (unsigned char)(v >> 24);
    bytes[at + 1] = (unsigned char)(v >> 16);
    bytes[at + 2] = (unsigned char)(v >> 8);
    bytes[at + 3] = (unsigned char)v;
}
}

TEST_F(SerializedFileTest, RoundTripsEveryVersionAndByteOrder)
{
    // Covers versions 5 to 9. Version 9 runs in both byte orders, once with type trees and small
    // path IDs and once without trees and with big ones.
    const FormatCase cases[] = {
        {9, false, true, false}, {9, true, true, false}, {9, false, false, true}, {9, true, false, true},
        {8, false, true, true},  {8, true, false, false}, {7, false, true, true}, {7, false, false, false},
        {6, false, true, false}, {5, true, true, false},
    };
    int n = 0;
    for (const FormatCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " big " << c.bigEndian << " trees " << c.typeTrees
                                        << " bigIDs " << c.bigIDs);
        // A separate name for each case keeps one case from reading the file of another.
        const std::string name = "rt" + std::to_string(n++);
        const std::string path = WriteSample(c, name.c_str());
        SerializedFile file;
        ASSERT_TRUE(Open(file, path));
        EXPECT_EQ(file.IsBigEndian(), c.bigEndian);
        EXPECT_EQ(file.HasTypes(), c.typeTrees);
        ASSERT_EQ(file.GetExternals().size(), 1u);
        EXPECT_EQ(file.GetExternals()[0].pathName, "other.assets");
        // The version string is compared only for formats 7 and later.
        if (c.version >= 7)
        {
            EXPECT_EQ(file.GetVersionString(), "4.1.3f3");
        }
        // The destroyed entry 3 still counts as an object here, while CollectPathIDs below returns
        // just the two live ones.
        ASSERT_EQ(file.GetObjects().size(), 3u);
        EXPECT_EQ(file.LastPathID(), 0x7FFFFF00);
        EXPECT_TRUE(file.HasLiveObject(1));
        EXPECT_FALSE(file.HasLiveObject(3));
        EXPECT_EQ(file.ClassIDOfObject(0x7FFFFF00), CLASS_Material);
        std::vector<int> ids;
        file.CollectPathIDs(ids);
        EXPECT_EQ(ids, (std::vector<int>{1, 0x7FFFFF00}));

        Mesh* mesh = Read<Mesh>(file, 1);
        ASSERT_NE(mesh, nullptr);
        EXPECT_STREQ(mesh->GetName(), "hull");
        // A negative number, and 300000 in the data, need more than one byte, so a mistake in byte
        // order or sign would show.
        EXPECT_EQ(mesh->m_Value, -123456);
        EXPECT_EQ(mesh->m_Data, (std::vector<int>{1, 2, 300000}));
        EXPECT_TRUE(mesh->IsPersistent());
        Material* material = Read<Material>(file, 0x7FFFFF00);
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material->m_Shininess, 0.75f);
        EXPECT_EQ(Read<Mesh>(file, 3), nullptr);  // destroyed
        EXPECT_EQ(Read<Mesh>(file, 2), nullptr);  // absent
        DestroySingleObject(mesh);
        DestroySingleObject(material);
    }
}

TEST_F(SerializedFileTest, VersionStringOfFilesWithoutTypeTrees)
{
    // Without type trees the engine version decides whether a file loads. For a version containing
    // a newline, the part after it matters: "custom build\n1" loads and "custom build\n2" does
    // not.
    struct
    {
        const char* version;
        bool loads;
    } cases[] = {{"4.1.3f3", true}, {"4.1.2f1", false}, {"custom build\n1", true}, {"custom build\n2", false}, {"", false}};
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        SerializedFileWriterOptions options;
        options.typeTrees = false;
        options.engineVersion = c.version;
        SerializedFileWriter writer(options);
        Material* material = static_cast<Material*>(Object::Produce(CLASS_Material));
        writer.AddObject(*material, 1);
        const std::string path = Path(("v" + std::to_string(n++)).c_str());
        ASSERT_TRUE(writer.WriteToFile(path.c_str()));
        DestroySingleObject(material);
        // Capturing must begin before Open, since the message is logged while the file is being
        // opened.
        LogCapture log;
        SerializedFile file;
        EXPECT_EQ(Open(file, path), c.loads);
        const std::string text = log.Take();
        if (!c.loads)
        {
            EXPECT_NE(text.find("Invalid serialized file version. File: \"" + path + "\". Expected version: 4.1.3f3. Actual version: " +
                                c.version + "."),
                      std::string::npos)
                << text;
        }
    }
}

TEST_F(SerializedFileTest, RefusesBadHeadersWithoutMessage)
{
    const std::string path = WriteSample({9, false, true, false}, "good9");
    const std::vector<unsigned char> good = ReadWholeFile(path);
    struct
    {
        // Each row overwrites one header word. Versions 1 and 10 lie just outside what is accepted
        // or written here, and the huge values make the metadata size, file size or data offset
        // point far past the end.
        size_t at;
        uint32_t value;
    } cases[] = {{8, 1}, {8, 10}, {0, 0xFFFFFFFFu}, {4, 0xFFFFFF00u}, {12, 0xFFFFFF00u}};
    for (const auto& c : cases)
    {
        // Starting from a fresh copy means that only one word is wrong in each case.
        std::vector<unsigned char> bytes = good;
        PutBE(bytes, c.at, c.value);
        WriteWholeFile(Path("bad"), bytes);
        LogCapture log;
        SerializedFile file;
        EXPECT_FALSE(Open(file, Path("bad")));
        // These refusals must stay silent, unlike corrupt metadata, which the next test expects to
        // be logged.
        EXPECT_EQ(log.Take(), "");
    }
    std::vector<unsigned char> endian = good;
    // Byte 16 holds the byte order in a version 9 header, and 2 is neither of its two values.
    endian[16] = 2;
    WriteWholeFile(Path("bad"), endian);
    SerializedFile file;
    EXPECT_FALSE(Open(file, Path("bad")));
    // Each kept byte still has its good value, so only the missing length can cause the refusal.
    WriteWholeFile(Path("short"), std::vector<unsigned char>(good.begin(), good.begin() + 19));
    SerializedFile shortFile;
    EXPECT_FALSE(Open(shortFile, Path("short")));
}

TEST_F(SerializedFileTest, CorruptMetadataIsReported)
{
    // A version-8 file whose metadata is only its endianness byte.
    std::vector<unsigned char> tiny(21, 0);
    // The three words give a metadata size of 1, a file size of 21 and version 8. The header is
    // therefore consistent, and reading gets as far as the metadata before it fails.
    PutBE(tiny, 0, 1);
    PutBE(tiny, 4, 21);
    PutBE(tiny, 8, 8);
    WriteWholeFile(Path("tiny"), tiny);
    {
        LogCapture log;
        SerializedFile file;
        EXPECT_FALSE(Open(file, Path("tiny")));
        EXPECT_NE(log.Take().find("Failed to read file '" + Path("tiny") + "' because it is corrupted."), std::string::npos);
    }
    // Every truncation of a good file's metadata is refused without a crash.
    const std::string path = WriteSample({9, false, true, true}, "good");
    const std::vector<unsigned char> good = ReadWholeFile(path);
    // Widening each byte before the shift keeps a top byte of 0x80 or more from being shifted into
    // the sign bit of an int.
    const uint32_t metadataSize = (uint32_t(good[0]) << 24) | (uint32_t(good[1]) << 16) | (uint32_t(good[2]) << 8) | good[3];
    // Tries sizes 0, 7, 14 and so on below the real one. Only the size word shrinks; the bytes of
    // the file stay complete.
    for (uint32_t size = 0; size < metadataSize; size += 7)
    {
        std::vector<unsigned char> bytes = good;
        PutBE(bytes, 0, size);
        WriteWholeFile(Path("cut"), bytes);
        LogCapture log;
        SerializedFile file;
        EXPECT_FALSE(Open(file, Path("cut"))) << size;
    }
}

TEST_F(SerializedFileTest, ObjectTableMustBeAscendingAndInsideTheFile)
{
    // Raw entries: (path ID, size) in the order given; the writer sorts, so the table is patched afterwards.
    SerializedFileWriterOptions options;
    options.typeTrees = false;
    SerializedFileWriter writer(options);
    writer.AddRawObject(1, CLASS_Material, std::vector<unsigned char>(8, 0), false);
    writer.AddRawObject(2, CLASS_Material, std::vector<unsigned char>(8, 0), false);
    std::vector<unsigned char> good;
    ASSERT_TRUE(writer.WriteToBytes(good));
    // Locate the second entry's path ID (int32 2 followed by its start) in the metadata.
    size_t secondPathID = 0;
    // Table entries are 20 bytes apart, so a 2 counts only if a 1 stands 20 bytes before it. That
    // rules out an unrelated 2, and starting at 20 keeps i - 20 from wrapping. The memcpy reads in
    // the host's byte order, which the file must share.
    for (size_t i = 20; i + 4 <= good.size(); ++i)
    {
        int32_t v;
        std::memcpy(&v, &good[i], 4);
        int32_t prev;
        std::memcpy(&prev, &good[i - 20], 4);
        if (v == 2 && prev == 1)
        {
            secondPathID = i;
            break;
        }
    }
    // Zero can mean "not found" because the search begins at 20.
    ASSERT_NE(secondPathID, 0u);
    {
        std::vector<unsigned char> bytes = good;
        // The path IDs become 1, 1: a repeated ID breaks the ascending order just as a smaller one
        // would.
        const int32_t one = 1;
        std::memcpy(&bytes[secondPathID], &one, 4);
        WriteWholeFile(Path("dup"), bytes);
        SerializedFile file;
        LogCapture log;
        EXPECT_FALSE(Open(file, Path("dup")));
        EXPECT_NE(log.Take().find("because it is corrupted"), std::string::npos);
    }
    // The last object's size reaching the file end exactly is accepted; one byte more is refused.
    const uint32_t fileSize = uint32_t(good.size());
    uint32_t start;
    std::memcpy(&start, &good[secondPathID + 4], 4);
    const uint32_t dataOffset = (uint32_t(good[12]) << 24) | (uint32_t(good[13]) << 16) | (uint32_t(good[14]) << 8) | good[15];
    for (uint32_t extra : {0u, 1u})
    {
        std::vector<unsigned char> bytes = good;
        // An object's start counts from the data offset. In a file of 200 bytes with data at 160
        // and a start of 8, a size of 32 ends exactly at 200 and 33 runs past it.
        const uint32_t size = fileSize - dataOffset - start + extra;
        std::memcpy(&bytes[secondPathID + 8], &size, 4);
        WriteWholeFile(Path("bound"), bytes);
        SerializedFile file;
        LogCapture log;
        EXPECT_EQ(Open(file, Path("bound")), extra == 0);
    }
}

TEST_F(SerializedFileTest, OtherBuildTargetIsRefused)
{
    SerializedFileWriterOptions options;
    options.targetPlatform = 9;
    SerializedFileWriter writer(options);
    // The file holds no objects, so the refusal depends on its target alone.
    ASSERT_TRUE(writer.WriteToFile(Path("target").c_str()));
    LogCapture log;
    SerializedFile file;
    EXPECT_FALSE(Open(file, Path("target")));
    EXPECT_NE(log.Take().find("The file can not be loaded because it was created for another build target that is not "
                              "compatible with this platform.\nPlease make sure to build asset bundles using the build "
                              "target platform that it is used by.\nFile's Build target is: 9\n"),
              std::string::npos);
}

TEST_F(SerializedFileTest, ChangedLayoutIsReadSafelyAndUnknownClassIsReported)
{
    // A stored tree that differs from the running one (the field m_Value missing) forces the safe reader.
    SerializedFileWriter writer;
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(CLASS_Mesh));
    mesh->m_Value = 77;
    mesh->m_Data = {5};
    writer.AddObject(*mesh, 1);
    // No class has ID 999, yet the file must still open; the failure appears only when entry 2 is
    // read.
    writer.AddRawObject(2, 999, std::vector<unsigned char>(4, 0), false);
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(writer.WriteToBytes(bytes));
    DestroySingleObject(mesh);
    // Rename the stored field "m_Value" to "m_Other" (same length) so the layouts differ.
    const char* from = "m_Value";
    // Searches for 7 characters without the terminator and patches the first match. The equal
    // length keeps each later offset in the file valid.
    auto it = std::search(bytes.begin(), bytes.end(), from, from + 7);
    ASSERT_NE(it, bytes.end());
    std::memcpy(&*it, "m_Other", 7);
    WriteWholeFile(Path("changed"), bytes);
    SerializedFile file;
    ASSERT_TRUE(Open(file, Path("changed")));
    bool safe = false;
    Mesh* read = Read<Mesh>(file, 1, &safe);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(safe);
    EXPECT_EQ(read->m_Value, 0);  // not found under its name
    // The renamed field is stepped over by its stored size, so the data after it is still found.
    EXPECT_EQ(read->m_Data, std::vector<int>{5});
    DestroySingleObject(read);
    LogCapture log;
    EXPECT_EQ(Read<Mesh>(file, 2), nullptr);
    EXPECT_NE(log.Take().find("Could not produce class with ID 999"), std::string::npos);
}

TEST_F(SerializedFileTest, MarkObjectDestroyedInsertsAtSortedPlace)
{
    const std::string path = WriteSample({9, false, true, false}, "mark");
    SerializedFile file;
    ASSERT_TRUE(Open(file, path));
    // Entry 1 exists and is live, so it is marked in place and the call returns true. ID 2 has no
    // entry: the call returns false, but a destroyed entry is inserted between 1 and 3, which
    // makes four.
    EXPECT_TRUE(file.MarkObjectDestroyed(1));
    EXPECT_FALSE(file.MarkObjectDestroyed(2));
    EXPECT_TRUE(file.IsDirty());
    ASSERT_EQ(file.GetObjects().size(), 4u);
    EXPECT_EQ(file.GetObjects()[1].pathID, 2);
    EXPECT_FALSE(file.HasLiveObject(1));
    std::vector<int> ids;
    file.CollectPathIDs(ids);
    EXPECT_EQ(ids, std::vector<int>{0x7FFFFF00});
}
