/*
 * Owns the FreeType library and an index from font family and style to a file and face.
 * InitializeDynamicFonts creates one state object that the other functions share, and
 * CleanupDynamicFonts deletes it; without it, look-ups return empty results instead of failing.
 * The first look-up triggers the scan: GetOSFontPaths lists candidate files, ReadFontFileInfo
 * opens each face, and ScanOSFonts files it under its key. References and pointers into the state
 * become invalid at clean-up.
 */
#include "Runtime/Filters/Misc/DynamicFontSystem.h"
#include <dirent.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include <set>
#include "Platform/Win32/SystemQueries.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
struct DynamicFontState
{
    FT_Library library = nullptr;
    bool freeTypeInitialized = false;
    // Uninitialised until hasConversionBitmap is set, so clean-up must test that flag before
    // releasing it.
    FT_Bitmap conversionBitmap;
    bool hasConversionBitmap = false;
    std::vector<EngineString> fontFolders;
    std::map<OSFontKey, OSFontLocation> osFonts;
    // The system's fonts are scanned on the first look-up (reading every font file's names
    // costs more than a start-up that uses no system font should pay); the lock guards it.
    bool osFontsScanned = false;
    Mutex scanMutex;
    std::vector<EngineString> fallbackNames;
};
DynamicFontState* s_DynamicFontState = nullptr;
// Kept outside the state so that it survives clean-up; the first start-up gives 1, the next 2, and
// so on.
int s_DynamicFontGeneration = 0;

// Every folder fontconfig knows (its configured folders and the folders below them).
void FontconfigFontFolders(std::vector<EngineString>& folders)
{
    // This configuration belongs to the caller and is destroyed below. The folder strings belong
    // to fontconfig, so they are copied before the list is released.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr)
        return;
    if (FcStrList* dirs = FcConfigGetFontDirs(config))
    {
        while (FcChar8* dir = FcStrListNext(dirs))
            folders.push_back(EngineString(reinterpret_cast<const char*>(dir)));
        FcStrListDone(dirs);
    }
    FcConfigDestroy(config);
}
SystemFontFoldersFn s_SystemFontFolders = &FontconfigFontFolders;

// The entries of one folder (not recursive), as sorted full paths.
std::set<EngineString> GetFolderContentsAtPath(const EngineString& folder)
{
    std::set<EngineString> paths;
    DIR* dir = opendir(folder.c_str());
    // A folder that cannot be opened yields an empty set, so folders absent on this system simply
    // add nothing.
    if (dir == nullptr)
        return paths;
    while (dirent* entry = readdir(dir))
    {
        const EngineString name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        paths.insert(folder + (folder.empty() || folder.back() == '/' ? "" : "/") + name);
    }
    closedir(dir);
    return paths;
}

// The comparison is case-sensitive and covers the final letters only. The size test comes first
// because path.size() - n would wrap around for a shorter path.
bool HasFontFileExtension(const EngineString& path)
{
    static const char* const kExtensions[] = {"ttf", "ttc", "otf", "dfont"};
    for (const char* extension : kExtensions)
    {
        const size_t n = std::char_traits<char>::length(extension);
        if (path.size() >= n && path.compare(path.size() - n, n, extension) == 0)
            return true;
    }
    return false;
}
}

// Changes only later scans: an index that is already built is not rebuilt until ScanOSFonts runs
// again or the system is restarted.
void SetSystemFontFoldersSource(SystemFontFoldersFn source)
{
    s_SystemFontFolders = source != nullptr ? source : &FontconfigFontFolders;
}

// The two flag sets use opposite bit orders, so the value cannot be passed through as it is,
// although 0 and 3 happen to map to themselves.
int FreeTypeStyleToFontStyle(long styleFlags)
{
    return ((styleFlags & FT_STYLE_FLAG_BOLD) ? 1 : 0) | ((styleFlags & FT_STYLE_FLAG_ITALIC) ? 2 : 0);
}

void InitializeDynamicFonts()
{
    // Releases an earlier state first, so repeated start-ups do not leak a library.
    CleanupDynamicFonts();
    ++s_DynamicFontGeneration;
    s_DynamicFontState = new DynamicFontState();
    if (FT_Init_FreeType(&s_DynamicFontState->library) != 0)
    {
        // The state is kept after a failure. ReadFontFileInfo then rejects every face because the
        // library is null, and scans leave the index empty.
        s_DynamicFontState->library = nullptr;
        ErrorString("Could not initialize FreeType");
    }
    s_DynamicFontState->freeTypeInitialized = s_DynamicFontState->library != nullptr;
}

void CleanupDynamicFonts()
{
    if (s_DynamicFontState == nullptr)
        return;
    // The bitmap's memory is released through the library, so this must come before
    // FT_Done_FreeType.
    if (s_DynamicFontState->hasConversionBitmap)
        FT_Bitmap_Done(s_DynamicFontState->library, &s_DynamicFontState->conversionBitmap);
    if (s_DynamicFontState->freeTypeInitialized)
        FT_Done_FreeType(s_DynamicFontState->library);
    delete s_DynamicFontState;
    s_DynamicFontState = nullptr;
}

// Without a state this gives -1, which no start-up produces.
int GetDynamicFontLibraryGeneration() { return s_DynamicFontState != nullptr ? s_DynamicFontGeneration : -1; }

FT_Library GetDynamicFontLibrary() { return s_DynamicFontState != nullptr ? s_DynamicFontState->library : nullptr; }

FT_Bitmap* GetFontConversionBitmap()
{
    if (s_DynamicFontState == nullptr)
        return nullptr;
    if (!s_DynamicFontState->hasConversionBitmap)
    {
        FT_Bitmap_New(&s_DynamicFontState->conversionBitmap);
        s_DynamicFontState->hasConversionBitmap = true;
    }
    return &s_DynamicFontState->conversionBitmap;
}

void GetOSFontPaths(std::vector<EngineString>& paths)
{
    paths.clear();
    if (s_DynamicFontState == nullptr)
        return;
    std::vector<EngineString>& folders = s_DynamicFontState->fontFolders;
    folders.clear();
    std::vector<char> buffer(260);
    // On success the call returns the length without the terminator, so "C:\Windows" gives 10. If
    // the buffer is too small it returns the size needed including the terminator: 300 leads to a
    // 300-byte buffer and a second result of 299, hence the comparison with again + 1.
    UINT length = GetWindowsDirectoryA(buffer.data(), UINT(buffer.size()));
    if (length == 0)
        folders.push_back("C:\\Windows\\Fonts");
    else
    {
        EngineString windows;
        if (length > buffer.size())
        {
            buffer.resize(length);
            const UINT again = GetWindowsDirectoryA(buffer.data(), UINT(buffer.size()));
            windows = again + 1 == length ? EngineString(buffer.data(), again) : EngineString("C:\\Windows");
        }
        else
            windows.assign(buffer.data(), length);
        folders.push_back(windows + "\\Fonts");
    }
    s_SystemFontFolders(folders);
    // Paths are sorted within a folder but folders keep their order, which matters because
    // ScanOSFonts favours the first file found for a key.
    for (const EngineString& folder : folders)
        for (const EngineString& path : GetFolderContentsAtPath(folder))
            if (HasFontFileExtension(path))
                paths.push_back(path);
}

bool ReadFontFileInfo(const EngineString& path, int faceIndex, int& faceCount, EngineString& family,
                      EngineString& styleName, long& styleFlags, long& faceFlags)
{
    FT_Library library = GetDynamicFontLibrary();
    FT_Face face = nullptr;
    if (library == nullptr || FT_New_Face(library, path.c_str(), faceIndex, &face) != 0)
        return false;
    // Set even for a face without a family name, so the caller's loop can still go on to the
    // file's remaining faces.
    faceCount = int(face->num_faces);
    const bool named = face->family_name != nullptr;
    if (named)
    {
        // The names are copied because FT_Done_Face frees the originals.
        family = face->family_name;
        styleName = face->style_name != nullptr ? face->style_name : "";
        styleFlags = face->style_flags;
        faceFlags = face->face_flags;
    }
    FT_Done_Face(face);
    return named;
}

bool StyleNameMatches(const EngineString& name, int style)
{
    static const char* const kStyleNames[] = {"Regular", "Bold", "Italic", "Bold Italic"};
    return style >= 0 && style <= 3 && name == kStyleNames[style];
}

void ScanOSFonts()
{
    if (s_DynamicFontState == nullptr)
        return;
    Mutex::AutoLock lock(s_DynamicFontState->scanMutex);
    s_DynamicFontState->osFontsScanned = true;
    std::vector<EngineString> paths;
    GetOSFontPaths(paths);
    std::map<OSFontKey, OSFontLocation>& fonts = s_DynamicFontState->osFonts;
    for (const EngineString& path : paths)
    {
        // Starts at 1 so that face 0 is tried; ReadFontFileInfo then raises it to the real count.
        // A collection with 4 faces is read for j = 0 to 3, while an unreadable file ends after
        // one attempt.
        int faceCount = 1;
        for (int j = 0; j < faceCount; ++j)
        {
            EngineString family, styleName;
            long styleFlags = 0, faceFlags = 0;
            // Faces without scalable outlines are left out of the index.
            if (!ReadFontFileInfo(path, j, faceCount, family, styleName, styleFlags, faceFlags) ||
                !(faceFlags & FT_FACE_FLAG_SCALABLE))
                continue;
            const OSFontKey key(family, FreeTypeStyleToFontStyle(styleFlags));
            const OSFontLocation location(path, j);
            // The first face keeps a key unless a later one carries the canonical style name. If
            // "Light" and "Regular" faces of one family both have style bits 0, "Regular" takes
            // the entry whenever it comes second and keeps it when it comes first.
            auto found = fonts.find(key);
            if (found == fonts.end())
                fonts.insert(std::make_pair(key, location));
            else if (found->second != location && StyleNameMatches(styleName, key.second))
                found->second = location;
        }
    }
}

namespace
{
void ScanOSFontsOnce()
{
    if (s_DynamicFontState == nullptr)
        return;
    Mutex::AutoLock lock(s_DynamicFontState->scanMutex);
    if (!s_DynamicFontState->osFontsScanned)
        ScanOSFonts();
}
}

OSFontLocation OSFontMap::Lookup(const OSFontKey& key)
{
    ScanOSFontsOnce();
    if (s_DynamicFontState != nullptr)
    {
        auto found = s_DynamicFontState->osFonts.find(key);
        if (found != s_DynamicFontState->osFonts.end())
            return found->second;
    }
    return OSFontLocation(EngineString(), 0);
}

// May run the full scan. The reference must not be held across a clean-up or a new start-up.
const std::map<OSFontKey, OSFontLocation>& OSFontMap::GetEntries()
{
    static const std::map<OSFontKey, OSFontLocation> kNone;
    ScanOSFontsOnce();
    return s_DynamicFontState != nullptr ? s_DynamicFontState->osFonts : kNone;
}

const std::vector<EngineString>& GetFallbackFontNames()
{
    static std::vector<EngineString> kNoState;
    std::vector<EngineString>& names = s_DynamicFontState != nullptr ? s_DynamicFontState->fallbackNames : kNoState;
    // Filled once per state and returned in this order; without a state, a static list serves
    // instead.
    if (names.empty())
        for (const char* name : {"Arial", "Arial Unicode MS", "Microsoft Sans Serif", "Microsoft YaHei", "Gulim",
                                 "MS Gothic", "LastResort"})
            names.push_back(name);
    return names;
}
