/*
 * Runs the system font scan over font files it builds itself and checks which file and face
 * OSFontMap gives for a family and style. The files are made once for the suite, partly by copying
 * installed DejaVu and Liberation fonts and partly by a Python script using fontTools, so tests
 * that need the script's output assert s_FontToolsOK first. A test picks its folders through Scan,
 * which hands them to the font system in a namespace variable and rebuilds the map. TearDown then
 * scans no folders, so one test's entries do not reach the next.
 */
#include <gtest/gtest.h>
#include <fstream>
#include <sys/stat.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <string>
#include "Runtime/Filters/Misc/DynamicFontSystem.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Tests/Filters/Misc/FontTestSupport.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"

namespace DynamicFontSystemTests
{
using namespace FontTestSupport;

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/";
const char* const kLiberation = "/usr/share/fonts/truetype/liberation2/";

// The folder source is a plain function pointer and cannot capture a fixture, so the list it
// reports lives at namespace scope.
std::vector<std::string> s_ScannedFolders;
void ScannedFolders(std::vector<EngineString>& folders)
{
    // Appends in the order given to Scan; that order takes part in deciding which file wins a key.
    for (const std::string& folder : s_ScannedFolders)
        folders.push_back(folder.c_str());
}
void NoFolders(std::vector<EngineString>&) {}

void CopyFile(const std::string& from, const std::string& to)
{
    std::ofstream(to, std::ios::binary) << std::ifstream(from, std::ios::binary).rdbuf();
}

// One folder of font files for the whole suite: a three-face collection, two files of
// (Liberation Sans, 0) with the canonical style name and one renamed "Book", a bitmap-only face,
// a name ending in "ttf" without a dot and one ending in ".TTF".
class DynamicFontSystemTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Folder = new TempFolder();
        const std::string root = s_Folder->Path().c_str();
        const std::string canonical = root + "/canonical", renamed = root + "/renamed";
        // Both folders must exist before the copies, because opening an ofstream does not create
        // directories.
        mkdir(canonical.c_str(), 0700);
        mkdir(renamed.c_str(), 0700);
        // a.ttf and c.ttf are the same bytes under two names, so only their scan order can decide
        // between them.
        CopyFile(std::string(kLiberation) + "LiberationSans-Regular.ttf", canonical + "/a.ttf");
        CopyFile(std::string(kLiberation) + "LiberationSans-Regular.ttf", canonical + "/c.ttf");
        CopyFile(std::string(kDejaVu) + "DejaVuSerif.ttf", canonical + "/serifttf");
        // The only file with DejaVu Sans; a failed lookup of that family therefore shows that this
        // name was skipped.
        CopyFile(std::string(kDejaVu) + "DejaVuSans.ttf", canonical + "/upper.TTF");
        CopyFile(std::string(kLiberation) + "LiberationSans-Regular.ttf", renamed + "/a.ttf");
        // A bitmap font (BDF) under a font file extension: FreeType opens it by its content.
        std::ofstream(renamed + "/bitmap.otf")
            << "STARTFONT 2.1\nFONT -test-bitmaponly-medium-r-normal--8-80-75-75-c-80-iso10646-1\n"
               "SIZE 8 75 75\nFONTBOUNDINGBOX 8 8 0 0\nSTARTPROPERTIES 2\nFAMILY_NAME \"Bitmap Only\"\n"
               "FONT_ASCENT 8\nENDPROPERTIES\nCHARS 1\nSTARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 8 0\n"
               "BBX 8 8 0 0\nBITMAP\n18\n24\n42\n42\n7E\n42\n42\n00\nENDCHAR\nENDFONT\n";
        // The order of c.fonts fixes the face indices in three.ttc: Mono is 0, Mono Bold 1, Serif
        // Bold 2. In b.ttf only name record 2, the style name, changes to "Book"; the family stays
        // Liberation Sans, so it competes with a.ttf for the same key.
        s_FontToolsOK = RunPython(
            "from fontTools.ttLib import TTCollection, TTFont\n"
            "d = '" + std::string(kDejaVu) + "'\n"
            "c = TTCollection()\n"
            "c.fonts = [TTFont(d + n, lazy=True) for n in ['DejaVuSansMono.ttf', 'DejaVuSansMono-Bold.ttf', 'DejaVuSerif-Bold.ttf']]\n"
            "c.save('" + renamed + "/three.ttc', shareTables=False)\n"
            "f = TTFont('" + kLiberation + "LiberationSans-Regular.ttf')\n"
            "for r in f['name'].names:\n"
            "    if r.nameID == 2: r.string = 'Book'\n"
            "f.save('" + renamed + "/b.ttf')\n");
        s_Canonical = canonical;
        s_Renamed = renamed;
    }
    static void TearDownTestSuite()
    {
        delete s_Folder;
        s_Folder = nullptr;
    }
    // Sets the list and the source before initialising, so that the rebuilt map reflects them. A
    // second call in the same test replaces the first set of folders.
    void Scan(const std::vector<std::string>& folders)
    {
        s_ScannedFolders = folders;
        SetSystemFontFoldersSource(&ScannedFolders);
        InitializeDynamicFonts();
    }
    void TearDown() override
    {
        // The source has to be swapped before initialising again, otherwise the test's folders
        // would be scanned once more.
        SetSystemFontFoldersSource(&NoFolders);
        InitializeDynamicFonts();
    }
    static TempFolder* s_Folder;
    static bool s_FontToolsOK;
    static std::string s_Canonical, s_Renamed;
};
TempFolder* DynamicFontSystemTest::s_Folder = nullptr;
bool DynamicFontSystemTest::s_FontToolsOK = false;
std::string DynamicFontSystemTest::s_Canonical, DynamicFontSystemTest::s_Renamed;

TEST_F(DynamicFontSystemTest, FoldersStartWithTheWindowsFontsFolderAndKeepExactExtensions)
{
    Scan({s_Canonical});
    std::vector<EngineString> paths;
    GetOSFontPaths(paths);
    const std::vector<EngineString> expected = {(s_Canonical + "/a.ttf").c_str(), (s_Canonical + "/c.ttf").c_str(),
                                                (s_Canonical + "/serifttf").c_str()};
    EXPECT_EQ(expected, paths) << "sorted; \".TTF\" is not a font file extension";
    EXPECT_EQ(OSFontLocation((s_Canonical + "/serifttf").c_str(), 0), OSFontMap::Lookup(OSFontKey("DejaVu Serif", 0)));
    // A default-constructed location is what Lookup gives for a key that no scanned file supplies.
    EXPECT_EQ(OSFontLocation(), OSFontMap::Lookup(OSFontKey("DejaVu Sans", 0)));
}

TEST_F(DynamicFontSystemTest, CanonicalStyleNamesDecideBetweenFilesOfOneKey)
{
    ASSERT_TRUE(s_FontToolsOK);
    // Sorted: a.ttf (Regular), b.ttf (Book): the canonical one stays.
    Scan({s_Renamed});
    EXPECT_EQ(OSFontLocation((s_Renamed + "/a.ttf").c_str(), 0), OSFontMap::Lookup(OSFontKey("Liberation Sans", 0)));
    // Both folders: the later canonical file in order wins.
    Scan({s_Renamed, s_Canonical});
    // The scan order is renamed/a, renamed/b, canonical/a, canonical/c, and the last file with the
    // canonical style name wins. Passing s_Renamed first matters: if full paths were sorted across
    // folders, "canonical" would come before "renamed" and renamed/a.ttf would be last.
    EXPECT_EQ(OSFontLocation((s_Canonical + "/c.ttf").c_str(), 0), OSFontMap::Lookup(OSFontKey("Liberation Sans", 0)));
    EXPECT_TRUE(StyleNameMatches("Bold Italic", 3));
    // Style 4 lies beyond the combinations of bold and italic, and "Regular" does not match it.
    EXPECT_FALSE(StyleNameMatches("Regular", 4));
    // The comparison is case sensitive.
    EXPECT_FALSE(StyleNameMatches("regular", 0));
}

TEST_F(DynamicFontSystemTest, CollectionsAddEveryFaceAndBitmapFacesNothing)
{
    ASSERT_TRUE(s_FontToolsOK);
    Scan({s_Renamed});
    const EngineString ttc = (s_Renamed + "/three.ttc").c_str();
    EXPECT_EQ(OSFontLocation(ttc, 0), OSFontMap::Lookup(OSFontKey("DejaVu Sans Mono", 0)));
    EXPECT_EQ(OSFontLocation(ttc, 1), OSFontMap::Lookup(OSFontKey("DejaVu Sans Mono", 1)));
    // Face index and style are separate numbers: the third face of the file (index 2) is
    // registered under style 1, bold.
    EXPECT_EQ(OSFontLocation(ttc, 2), OSFontMap::Lookup(OSFontKey("DejaVu Serif", 1)));
    int faces = 0;
    EngineString family, styleName;
    long styleFlags = 0, faceFlags = 0;
    // Reading the file directly shows that it opens and names a family, so its absence from the
    // map below cannot be blamed on an unreadable file.
    ASSERT_TRUE(ReadFontFileInfo((s_Renamed + "/bitmap.otf").c_str(), 0, faces, family, styleName, styleFlags, faceFlags))
        << "the bitmap file opens";
    EXPECT_EQ("Bitmap Only", family);
    EXPECT_EQ(0, faceFlags & FT_FACE_FLAG_SCALABLE);
    for (const auto& entry : OSFontMap::GetEntries())
        EXPECT_EQ(EngineString::npos, entry.second.first.find("bitmap.otf")) << entry.first.first;
    // The four are Liberation Sans regular, which a.ttf and b.ttf share, and the three faces of
    // the collection.
    EXPECT_EQ(4u, OSFontMap::GetEntries().size());
}

TEST_F(DynamicFontSystemTest, UnknownFamiliesAreSkippedForTheNextName)
{
    Scan({s_Canonical});
    // Confirms the precondition: the first of the font's two names really is unknown to the map.
    EXPECT_EQ(OSFontLocation(), OSFontMap::Lookup(OSFontKey("No Such Family", 0)));
    Font* font = CreateObjectFromCode<Font>();
    font->SetConvertCase(-2);
    font->SetFontSize(16);
    font->SetFontNames({"No Such Family", "Liberation Sans"});
    unsigned w = 0, h = 0;
    int pitch = 0;
    Rectf vert;
    float advance = 0;
    EXPECT_NE(nullptr, font->RenderGlyph(w, h, pitch, vert, advance, 'A', 16, 0));
    EXPECT_GT(w, 0u);
    EXPECT_GT(advance, 0.0f);
    FT_Face face = nullptr;
    // The face is cached under the family that was found, not under the first name in the font's
    // list.
    EXPECT_TRUE(font->GetFaceCache().Find(FontFaceKey("Liberation Sans", 0), &face));
    EXPECT_NE(nullptr, face);
    // The scanned files hold only Liberation Sans and DejaVu Serif, neither of which has this
    // character.
    EXPECT_EQ(nullptr, font->RenderGlyph(w, h, pitch, vert, advance, 0x4E2D, 16, 0))
        << "no face has the character, and there is no built-in font";
    // advance still held the positive value from 'A', so zero shows that the failing call resets
    // it.
    EXPECT_EQ(0.0f, advance);
    DestroySingleObject(font);
    const std::vector<EngineString>& fallbacks = GetFallbackFontNames();
    ASSERT_EQ(7u, fallbacks.size());
    EXPECT_EQ("Arial", fallbacks.front());
    EXPECT_EQ("LastResort", fallbacks.back());
}
}
