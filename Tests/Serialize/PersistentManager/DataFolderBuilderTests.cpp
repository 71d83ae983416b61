/*
 * Turns text descriptions into data files with DataFolderBuilder and checks them by loading the
 * objects through the engine's own PersistentManager. The path is Parse, then Build into a
 * temporary folder, then a path remap, then reading objects by file name and path ID. Mistakes are
 * caught in two stages: Parse refuses what the text alone shows to be wrong, Build what needs the
 * fields of the classes. The PersistentManager is shared by the tests, so those that load objects
 * unload them again at the end.
 */
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include "Runtime/BaseClasses/NamedObject.h"
#include "Tests/Serialize/PersistentManager/PersistentManagerTestEnvironment.h"
#include "Tools/DataFolderBuilder/DataFolderBuilder.h"

using namespace PersistentManagerTestClasses;

namespace
{
PersistentManager& PM() { return GetPersistentManager(); }

// Maps the folder's file names (as externals name them) onto the folder.
void RemapFolder(const std::string& folder, const std::vector<std::string>& names)
{
    // For example, level0 is mapped to folder/level0. This has to happen before the first read,
    // because ReadBack and the references between files use the bare names.
    for (const std::string& name : names)
        PM().SetPathRemap(name.c_str(), (folder + "/" + name).c_str());
}

// Turns file name and path ID into an instance ID and loads the object behind it. Callers pass the
// result through dynamic_cast, so a missing object and one of the wrong class both end as null in
// their assertion.
Object* ReadBack(const char* file, int pathID)
{
    return PM().ReadObject(PM().GetInstanceIDFromPathAndFileID(file, pathID));
}
}

TEST(DataFolderBuilder, WritesAFolderThatTheEngineReadsBack)
{
    const std::string folder = MakeTempDirectory("dfb");
    // Covers both comment positions, an empty line, labelled and unlabelled objects, and files
    // that differ in version, type trees and byte order. A reference goes by label and may cross
    // files: the mesh in level0 refers to rock in sharedassets0.assets.
    const char* description =
        "# global managers\n"
        "file mainData\n"
        "object 1 TimeManager\n"
        "set m_FixedTimestep 0.5\n"
        "\n"
        "file sharedassets0.assets version=7 typetrees=no\n"
        "object 1 Material shiny   # a labelled asset\n"
        "set m_Shininess -2.25\n"
        "set m_Name \"polished brass\"\n"
        "object 2 Mesh rock\n"
        "set m_Value 2147483647\n"
        "ref m_Ref shiny\n"
        "file level0 version=8 endian=big\n"
        "object 5 Mesh\n"
        "set m_Name \"ab\"\n"
        "set m_Value -7\n"
        "ref m_Ref rock\n";
    DataFolderBuilder builder;
    std::string error;
    ASSERT_TRUE(builder.Parse(description, error)) << error;
    ASSERT_TRUE(builder.Build(folder, error)) << error;
    RemapFolder(folder, {"mainData", "sharedassets0.assets", "level0"});

    TimeManager* time = dynamic_cast<TimeManager*>(ReadBack("mainData", 1));
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->m_FixedTimestep, 0.5f);
    Mesh* level = dynamic_cast<Mesh*>(ReadBack("level0", 5));
    ASSERT_NE(level, nullptr);
    EXPECT_STREQ(level->GetName(), "ab");
    EXPECT_EQ(level->m_Value, -7);
    // rock is not read by its path here: following the reference from level0 has to load it from
    // the other file.
    Mesh* rock = dynamic_cast<Mesh*>(level->m_Ref.operator->());
    ASSERT_NE(rock, nullptr);
    // The largest signed 32-bit value still fits; the refusal test below shows that one more does
    // not.
    EXPECT_EQ(rock->m_Value, 2147483647);
    // Compares IDs before the reference is followed, so a wrong target is told apart from one that
    // fails to load.
    EXPECT_EQ(rock->m_Ref.GetInstanceID(), PM().GetInstanceIDFromPathAndFileID("sharedassets0.assets", 1));
    Material* shiny = dynamic_cast<Material*>(rock->m_Ref.operator->());
    ASSERT_NE(shiny, nullptr);
    EXPECT_EQ(shiny->m_Shininess, -2.25f);
    EXPECT_STREQ(shiny->GetName(), "polished brass");
    // The vector's type is spelled out because the four pointers have different types, from which
    // a plain braced list could not deduce one.
    for (Object* o : std::vector<Object*>{time, level, rock, shiny})
        UnloadObjectWithInstanceID(o->GetInstanceID());
    PM().UnloadUnusedSerializedFiles();
}

TEST(DataFolderBuilder, QuotedTextsTakeEscapedQuotesBackslashesAndLineBreaks)
{
    const std::string folder = MakeTempDirectory("dfbescape");
    DataFolderBuilder builder;
    std::string error;
    // After the C++ escapes the parser still sees a backslash before each inner quote, a doubled
    // backslash, and a backslash followed by n, all on one line. It turns them into a quote, one
    // backslash and a line break. The # inside the quotes stays text and starts no comment.
    ASSERT_TRUE(builder.Parse("file level7\nobject 5 Mesh\nset m_Name \"say \\\"hi\\\" \\\\ \\n# kept\"\n", error)) << error;
    ASSERT_TRUE(builder.Build(folder, error)) << error;
    RemapFolder(folder, {"level7"});
    Mesh* mesh = dynamic_cast<Mesh*>(ReadBack("level7", 5));
    ASSERT_NE(mesh, nullptr);
    EXPECT_STREQ(mesh->GetName(), "say \"hi\" \\ \n# kept");
    UnloadObjectWithInstanceID(mesh->GetInstanceID());
    PM().UnloadUnusedSerializedFiles();
}

TEST(DataFolderBuilder, RefusesBadDescriptionsWithTheLine)
{
    // Errors that Parse finds without knowing any class's fields: statement order, names, options,
    // duplicate IDs and labels, unknown labels. The number in each message is the line of the
    // offending statement, counted from 1.
    struct
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"file ../evil\n", "line 1: file needs a name"},
        {"file level0\nfile level0\n", "line 2: file 'level0' given twice"},
        {"file level1 version=4\n", "line 1: unknown file option 'version=4'"},
        {"file level1 version=6 typetrees=no\n", "line 1: files without type trees need version 7"},
        {"object 1 Mesh\n", "line 1: object before any file"},
        {"file mainData\nobject 0 Mesh\n", "line 2: bad path ID '0'"},
        {"file mainData\nobject 1 NoSuchClass\n", "line 2: unknown or abstract class 'NoSuchClass'"},
        {"file mainData\nobject 1 Mesh a\nobject 1 Mesh b\n", "line 3: path ID 1 used twice"},
        {"file mainData\nobject 1 Mesh a\nobject 2 Mesh a\n", "line 3: label 'a' used twice"},
        {"file mainData\nset m_Value 1\n", "line 2: set before any object"},
        {"file mainData\nobject 1 Mesh\nref m_Ref nobody\n", "line 3: unknown label 'nobody'"},
        {"file mainData\nobject 1 Mesh\nset m_Name \"open\n", "line 3: unterminated string"},
        {"frobnicate\n", "line 1: unknown statement 'frobnicate'"},
        {"file mainData\nobject 1 Mesh a\ncomponent a\n", "line 3: component outside a game object"},
        {"file mainData\nobject 1 GameObject\ncomponent\n", "line 3: component needs the label of a component"},
        {"file mainData\nobject 1 Mesh a\nentry m_Data key a\n", "line 3: entry needs a field, a quoted key and a label"},
        {"file mainData\nobject 1 Mesh a\nentry m_Data \"key\"\n", "line 3: entry needs a field, a quoted key and a label"},
        {"file mainData\nobject 1 Mesh\nentry m_Data \"key\" nobody\n", "line 3: unknown label 'nobody'"},
        {"file bundle1 bundle=b.vorna3d\n", "line 1: a bundle's file needs a name that begins with CAB"},
        {"file CAB-x bundle=../b.vorna3d\n", "line 1: unknown file option 'bundle=../b.vorna3d'"},
        {"file CAB-x bundle=/tmp/b.vorna3d\n", "line 1: unknown file option 'bundle=/tmp/b.vorna3d'"},
        {"file level0\nasset \"a\" b\n", "line 2: asset outside a bundle's file"},
        {"file CAB-x bundle=b.vorna3d\nasset a b\n", "line 2: asset needs a quoted name and a label"},
        {"file CAB-x bundle=b.vorna3d\nasset \"a\" nobody\n", "line 2: unknown label 'nobody'"},
    };
    for (const auto& c : cases)
    {
        // A new builder for each case, so files and labels of one description cannot clash with
        // those of the next.
        DataFolderBuilder builder;
        std::string error;
        EXPECT_FALSE(builder.Parse(c.text, error)) << c.text;
        // Compares only the beginning, so the message may go on after the expected text; a shorter
        // message fails.
        EXPECT_EQ(error.compare(0, std::strlen(c.error), c.error), 0) << error;
    }
    const std::string folder = MakeTempDirectory("dfbbad");
    // These descriptions are well formed, so Parse accepts them. Build refuses them once it
    // compares the values with the class's fields: 2147483648 is one above the signed 32-bit
    // range, and 1x has a character left over after the number.
    struct
    {
        const char* text;
        const char* error;
    } buildCases[] = {
        {"file mainData\nobject 1 Mesh\nset m_Missing 1\n", "line 3: no field 'm_Missing' in class Mesh"},
        {"file mainData\nobject 1 Mesh\nset m_Value 2147483648\n", "line 3: bad value '2147483648'"},
        {"file mainData\nobject 1 Mesh\nset m_Value 1x\n", "line 3: bad value '1x'"},
        {"file mainData\nobject 1 Mesh\nset m_Name unquoted\n", "line 3: field 'm_Name' needs a quoted string"},
        {"file mainData\nobject 1 Mesh a\nref m_Value a\n", "line 3: field 'm_Value' is not a reference"},
        {"file mainData\nobject 1 Mesh\nset m_Data 1\n", "line 3: field 'm_Data' of type vector cannot be set"},
        {"file mainData\nobject 1 GameObject\ncomponent m\nobject 2 Mesh m\n", "line 3: 'm' is not a component"},
        {"file mainData\nobject 1 Mesh a\nadd m_Name a\n", "line 3: field 'm_Name' is not an array of references"},
        {"file mainData\nobject 1 Mesh a\nentry m_Data \"k\" a\n", "line 3: field 'm_Data' is not a map of strings to references"},
        {"file mainData\nobject 1 Mesh\nentry m_Data \"k\" 1 2\n",
         "line 3: field 'm_Data' is not a map of strings to values of 2 numbers"},
    };
    for (const auto& c : buildCases)
    {
        DataFolderBuilder builder;
        std::string error;
        // Has to succeed, otherwise the refusal checked next would not come from Build.
        ASSERT_TRUE(builder.Parse(c.text, error)) << error;
        EXPECT_FALSE(builder.Build(folder, error)) << c.text;
        EXPECT_EQ(error.compare(0, std::strlen(c.error), c.error), 0) << error;
    }
}

namespace
{
// Reads in binary mode, so zero bytes and line ends arrive unchanged. A path that cannot be opened
// gives an empty string.
std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// RecordBundle is a free function with no context argument, so it leaves what it received in these
// globals for the test to look at. Each call replaces the values of the one before.
std::vector<std::pair<std::string, int> > g_BundleAssets;
std::vector<int> g_BundlePreload;
int g_BundleObject = 0;
// Records its arguments and returns true, which lets Build go on. It changes neither the bundle
// object nor the string passed last.
bool RecordBundle(Object& bundle, const std::vector<std::pair<std::string, int> >& assets, const std::vector<int>& preload,
                  std::string&)
{
    g_BundleObject = bundle.GetInstanceID();
    g_BundleAssets = assets;
    g_BundlePreload = preload;
    return true;
}
}

// A file with bundle= becomes the one serialized file of a stored bundle below the folder: its
// object 1 is handed to the bundle callback with the named assets and every other object of the
// file, and nothing of it enters the data folder's files.
TEST(DataFolderBuilder, ABundlesFileIsWrittenAsAStoredBundleAndItsBundleObjectFilled)
{
    const std::string folder = MakeTempDirectory("dfbbundle");
    // The asset lines use rock and shiny before the objects with these labels appear, so a label
    // may be used ahead of its definition. The level0 file beside the bundle is there to show that
    // the two stay apart.
    const char* description =
        "file level0\n"
        "object 1 Mesh scene\n"
        "file CAB-test bundle=Bundles/test.vorna3d\n"
        "object 1 Material bundle\n"
        "asset \"second\" rock\n"
        "asset \"first\" shiny\n"
        "object 2 Material shiny\n"
        "object 3 Mesh rock\n"
        "ref m_Ref shiny\n";
    DataFolderBuilder builder;
    std::string error;
    ASSERT_TRUE(builder.Parse(description, error)) << error;
    // Object 1 is a Material here, which is refused without a callback. The same builder succeeds
    // further down without a second Parse, so a failed Build keeps the parsed description.
    EXPECT_FALSE(builder.Build(folder, error)) << "no callback: nothing fills the bundle";
    EXPECT_NE(std::string::npos, error.find("needs an AssetBundle as object 1")) << error;
    builder.SetBundleFillCallback(&RecordBundle);
    ASSERT_TRUE(builder.Build(folder, error)) << error;
    // The assets arrive in the order of their lines, second before first, not sorted by name or
    // path ID.
    ASSERT_EQ(2u, g_BundleAssets.size());
    EXPECT_EQ("second", g_BundleAssets[0].first);
    EXPECT_EQ("first", g_BundleAssets[1].first);
    // Objects 2 and 3. Object 1 is the bundle object itself and must not be in its own list, which
    // the loop below confirms.
    EXPECT_EQ(2u, g_BundlePreload.size());
    EXPECT_NE(0, g_BundleObject);
    for (int id : g_BundlePreload)
        EXPECT_NE(g_BundleObject, id);
    const std::string bundle = ReadFileBytes(folder + "/Bundles/test.vorna3d");
    // The length 9 takes in the literal's closing zero byte after its 8 characters, so the name
    // has to be zero-terminated in the file; position 0 means the file begins with it. The search
    // for CAB-test below counts the same way.
    EXPECT_EQ(0u, bundle.find(std::string("VornaRaw", 9))) << "a stored bundle";
    EXPECT_NE(std::string::npos, bundle.find(std::string("CAB-test", 9))) << "its directory names the file";
    EXPECT_EQ(std::string::npos, ReadFileBytes(folder + "/level0").find("CAB-test")) << "the level lists no bundle";
}

TEST(DataFolderBuilder, CommandLineToolWritesTheFolder)
{
    const std::string folder = MakeTempDirectory("dfbcli");
    const std::string description = folder + "/game.txt";
    const std::string text = "file sharedassets3.assets\nobject 4 Texture2D\nset m_Name \"bricks\"\n";
    WriteWholeFile(description, std::vector<unsigned char>(text.begin(), text.end()));
    // The tool takes the description's path and then the output folder, and reports success
    // through exit status 0.
    const std::string command = std::string(VORNA_DATA_FOLDER_BUILDER) + " " + description + " " + folder;
    ASSERT_EQ(std::system(command.c_str()), 0);
    // The description does not exist, so the status has to be nonzero; the redirection keeps the
    // expected message out of the test output. This run names the same folder, and the reads below
    // show that the file written before is still intact.
    const std::string bad = std::string(VORNA_DATA_FOLDER_BUILDER) + " " + folder + "/missing.txt " + folder + " 2>/dev/null";
    EXPECT_NE(std::system(bad.c_str()), 0);
    // The full path is used here, so no remap is needed.
    const EngineString path = (folder + "/sharedassets3.assets").c_str();
    // Cast just to NamedObject, which is enough for GetName; the exact class is checked through
    // its ID instead.
    NamedObject* texture = dynamic_cast<NamedObject*>(PM().ReadObject(PM().GetInstanceIDFromPathAndFileID(path, 4)));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetClassID(), CLASS_Texture2D);
    EXPECT_STREQ(texture->GetName(), "bricks");
    UnloadObjectWithInstanceID(texture->GetInstanceID());
    PM().UnloadUnusedSerializedFiles();
}
