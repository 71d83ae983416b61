/*
 * Fills two font assets in place, each through a downcast of the object it is given. The font path
 * loads a system TrueType file into memory, rewrites its family name there, then opens the result
 * with FreeType to confirm the name and measure the face. The Font is changed only after all of
 * that succeeds, so a failure leaves it untouched and sets the error text. The texture path just
 * allocates an alpha texture.
 */
#include "Tools/DataFolderBuilder/FontFiller.h"
#include <algorithm>
#include <fstream>
#include <iterator>
#include <ft2build.h>
#include FT_FREETYPE_H
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"

namespace
{
const char kBuiltinFontFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char kBuiltinFamily[] = "Arial";
const int kBuiltinFontSize = 16;

// Does no range check: callers must first compare the offset with the file size. Bytes 01 02 read
// as 258.
UInt32 ReadBE(const std::vector<UInt8>& b, size_t at, int bytes)
{
    UInt32 v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | b[at + size_t(i)];
    return v;
}
void AppendBE(std::vector<UInt8>& b, UInt32 v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        b.push_back(UInt8(v >> (8 * i)));
}

// Gives the font file the family name (name IDs 1 and 16): a new "name" table is appended and
// the table directory points at it; every other record is kept as it was.
bool RenameFontFamily(std::vector<UInt8>& file, const char* family)
{
    if (file.size() < 12)
        return false;
    const size_t tables = ReadBE(file, 4, 2);
    if (12 + tables * 16 > file.size())
        return false;
    // Zero can mean "not found" because directory entries start at byte 12, behind the header.
    size_t entry = 0;
    for (size_t t = 0; t < tables && entry == 0; ++t)
        if (ReadBE(file, 12 + t * 16, 4) == 0x6E616D65u)  // 'name'
            entry = 12 + t * 16;
    if (entry == 0)
        return false;
    // A directory entry is tag, checksum, offset and length, four bytes each. The table needs at
    // least 6 bytes for its own header, read next.
    const size_t offset = ReadBE(file, entry + 8, 4), length = ReadBE(file, entry + 12, 4);
    if (offset + length > file.size() || length < 6)
        return false;
    const size_t count = ReadBE(file, offset + 2, 2), strings = offset + ReadBE(file, offset + 4, 2);
    if (6 + count * 12 > length)
        return false;
    std::vector<UInt8> records, storage;
    // Strings are laid out afresh in record order, since a new name of another length shifts all
    // that follow; each record gets a new length and offset.
    for (size_t r = 0; r < count; ++r)
    {
        const size_t at = offset + 6 + r * 12;
        const UInt32 platform = ReadBE(file, at, 2), nameID = ReadBE(file, at + 6, 2);
        const size_t size = ReadBE(file, at + 8, 2), from = strings + ReadBE(file, at + 10, 2);
        if (from + size > file.size())
            return false;
        std::vector<UInt8> text(file.begin() + ptrdiff_t(from), file.begin() + ptrdiff_t(from + size));
        if (nameID == 1 || nameID == 16)
        {
            text.clear();
            for (const char* c = family; *c != 0; ++c)
            {
                // A zero byte before each character is valid UTF-16BE only for ASCII names:
                // "Arial" takes 10 bytes here and 5 on other platforms.
                if (platform == 0 || platform == 3)
                    text.push_back(0);  // UTF-16BE
                text.push_back(UInt8(*c));
            }
        }
        // The first 8 bytes (platform, encoding, language, name ID) stay as they were.
        records.insert(records.end(), file.begin() + ptrdiff_t(at), file.begin() + ptrdiff_t(at + 8));
        AppendBE(records, UInt32(text.size()), 2);
        AppendBE(records, UInt32(storage.size()), 2);
        storage.insert(storage.end(), text.begin(), text.end());
    }
    std::vector<UInt8> table;
    AppendBE(table, 0, 2);
    AppendBE(table, UInt32(count), 2);
    AppendBE(table, UInt32(6 + records.size()), 2);
    table.insert(table.end(), records.begin(), records.end());
    table.insert(table.end(), storage.begin(), storage.end());
    // Tables must start on a 4-byte boundary: a file of 101 bytes grows to 104.
    while (file.size() % 4 != 0)
        file.push_back(0);
    const UInt32 newOffset = UInt32(file.size());
    file.insert(file.end(), table.begin(), table.end());
    UInt32 sum = 0;
    // The checksum adds big-endian 32-bit words, with bytes past the end counted as zero; the
    // recorded length stays unpadded.
    for (size_t i = 0; i < table.size(); i += 4)
        for (size_t k = 0; k < 4; ++k)
            sum += UInt32(i + k < table.size() ? table[i + k] : 0) << (8 * (3 - k));
    std::vector<UInt8> fields;
    AppendBE(fields, sum, 4);
    AppendBE(fields, newOffset, 4);
    AppendBE(fields, UInt32(table.size()), 4);
    // Overwrites checksum, offset and length behind the tag; the old table's bytes remain, no
    // longer referenced.
    std::copy(fields.begin(), fields.end(), file.begin() + ptrdiff_t(entry + 4));
    while (file.size() % 4 != 0)
        file.push_back(0);
    return true;
}
}

bool FillBuiltinDynamicFont(Object& object, std::string& error)
{
    Font* font = dynamic_cast<Font*>(&object);
    if (font == nullptr)
    {
        error = "the built-in font filler needs a Font";
        return false;
    }
    std::ifstream in(kBuiltinFontFile, std::ios::binary);
    // A file that cannot be opened gives an empty vector, which the rename rejects by its size
    // check.
    std::vector<UInt8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (!RenameFontFamily(bytes, kBuiltinFamily))
    {
        error = std::string("the built-in font filler cannot rename the family of ") + kBuiltinFontFile;
        return false;
    }
    // FreeType reads the buffer in place, so bytes must stay unchanged until the face is released.
    if (FT_Init_FreeType(&library) != 0 ||
        FT_New_Memory_Face(library, bytes.data(), FT_Long(bytes.size()), 0, &face) != 0)
    {
        if (library != nullptr)
            FT_Done_FreeType(library);
        error = std::string("the built-in font filler cannot read ") + kBuiltinFontFile;
        return false;
    }
    // Copied into a flag and floats now, because the name and metrics belong to the face freed
    // below.
    const bool renamed = face->family_name != nullptr && std::string(face->family_name) == kBuiltinFamily;
    // Sizes are in 1/64 point, and at 72 dpi a point is a pixel: 16 * 64 = 1024 asks for 16
    // pixels. The metrics are divided by 64 for the same reason.
    FT_Set_Char_Size(face, 0, kBuiltinFontSize * 64, 72, 72);
    const float lineSpacing = float(face->size->metrics.height) / 64.0f;
    const float ascent = float(face->size->metrics.ascender) / 64.0f;
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (!renamed)
    {
        error = "the built-in font's family was not renamed";
        return false;
    }

    font->SetConvertCase(-2);
    font->SetFontSize(kBuiltinFontSize);
    font->SetLineSpacing(lineSpacing);
    font->SetAscent(ascent);
    font->GetFontData() = bytes;
    font->SetFontNames({"Arial"});
    return true;
}

bool FillFontTexture(Object& object, std::string& error)
{
    Texture2D* texture = dynamic_cast<Texture2D*>(&object);
    // A wrong object type and a failed allocation both end in this one error.
    if (texture == nullptr || !texture->InitTexture(256, 256, kTexFormatAlpha8, 0, 1))
    {
        error = "the font texture filler needs a Texture2D";
        return false;
    }
    return true;
}
