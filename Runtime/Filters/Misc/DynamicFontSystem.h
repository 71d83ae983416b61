#pragma once
// The process-wide side of dynamic fonts: the FreeType library, the conversion bitmap of
// non-grey glyphs, and the index of the system's font files by (family, style), built once at
// start-up. Main thread only.
#include <map>
#include <utility>
#include <vector>
#include "Runtime/Utilities/EngineString.h"

struct FT_LibraryRec_;
typedef FT_LibraryRec_* FT_Library;
struct FT_Bitmap_;
typedef FT_Bitmap_ FT_Bitmap;

typedef std::pair<EngineString, int> OSFontKey;        // family, style bits
typedef std::pair<EngineString, int> OSFontLocation;   // file path, face index

class OSFontMap
{
public:
    // An exact key match, else an empty path and face index 0.
    static OSFontLocation Lookup(const OSFontKey& key);
    static const std::map<OSFontKey, OSFontLocation>& GetEntries();
};

// The Font class's start-up and clean-up callbacks. The system's fonts are scanned on the first
// OSFontMap look-up after a start-up (or by ScanOSFonts).
void InitializeDynamicFonts();
void CleanupDynamicFonts();
// Null until InitializeDynamicFonts succeeded.
FT_Library GetDynamicFontLibrary();
// Changes with every start-up: faces opened under an earlier one were freed with its library.
int GetDynamicFontLibraryGeneration();
// The shared bitmap non-grey glyphs are converted into (made on first use).
FT_Bitmap* GetFontConversionBitmap();

// The folders scanned for font files: "C:\Windows\Fonts" (or the Windows folder's "Fonts")
// first, then the system's own font folders. Tests replace the system's folders with theirs
// (null restores the default).
typedef void (*SystemFontFoldersFn)(std::vector<EngineString>& folders);
void SetSystemFontFoldersSource(SystemFontFoldersFn source);
// The sorted font file paths of the folders (names ending exactly in "ttf", "ttc", "otf" or "dfont").
void GetOSFontPaths(std::vector<EngineString>& paths);
void ScanOSFonts();
bool ReadFontFileInfo(const EngineString& path, int faceIndex, int& faceCount, EngineString& family,
                      EngineString& styleName, long& styleFlags, long& faceFlags);
// Byte equality with the style's canonical name ("Regular", "Bold", "Italic", "Bold Italic").
bool StyleNameMatches(const EngineString& name, int style);
const std::vector<EngineString>& GetFallbackFontNames();
// The font style bits of FreeType style flags (bold 2 gives 1, italic 1 gives 2).
int FreeTypeStyleToFontStyle(long styleFlags);
