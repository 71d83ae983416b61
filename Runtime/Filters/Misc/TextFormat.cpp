/*
 * Turns rich-text markup into format changes and tracks the format in force while a text is
 * walked. ParseFormatChanges records where each known tag stands, how many characters it takes up
 * and what it sets, with ParseTextColor reading the colours. It then checks that the records nest;
 * one mismatch gives up the whole list, so the text shows its tags as plain characters. Callers
 * feed the records in order to TextFormatStack::Push, which stacks a changed copy of the format
 * for an opening record and drops it for a closing one.
 */
#include "Runtime/Filters/Misc/TextFormat.h"
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// Indexed by the enum below, so both lists and kTagFlags in ParseFormatChanges must keep the same
// order.
const char* const kTextFormatTagNames[] = {"b", "i", "color", "size", "material", "quad", "x", "y", "width", "height"};
enum { kTagBold, kTagItalic, kTagColor, kTagSize, kTagMaterial, kTagQuad, kTagX, kTagY, kTagWidth, kTagHeight,
       kTagCount };

// rgba holds red in the top byte and alpha in the lowest: orange, 0xffa500ff, is red 255, green
// 165, blue 0, alpha 255.
struct NamedTextColor
{
    const char* name;
    UInt32 rgba;
};
const NamedTextColor kNamedTextColors[] = {
    {"red", 0xff0000ff},     {"cyan", 0x00ffffff},   {"blue", 0x0000ffff},   {"darkblue", 0x0000a0ff},
    {"lightblue", 0xadd8e6ff}, {"purple", 0x800080ff}, {"yellow", 0xffff00ff}, {"lime", 0x00ff00ff},
    {"fuchsia", 0xff00ffff}, {"white", 0xffffffff},  {"silver", 0xc0c0c0ff}, {"grey", 0x808080ff},
    {"black", 0x000000ff},   {"orange", 0xffa500ff}, {"brown", 0xa52a2aff},  {"maroon", 0x800000ff},
    {"green", 0x008000ff},   {"olive", 0x808000ff},  {"navy", 0x000080ff},   {"teal", 0x008080ff},
    {"aqua", 0x00ffffff},    {"magenta", 0xff00ffff}};

int FoldTagLetter(int c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// Whether name's letters stand at text[at...] (A-Z folded) with a character after them.
bool TagNameAt(const uint16_t* text, int length, int at, const char* name)
{
    const int n = int(std::strlen(name));
    // Asks for one character more than the name, so callers may read the one after it without a
    // bounds check of their own.
    if (at + n >= length)
        return false;
    for (int k = 0; k < n; ++k)
        if (FoldTagLetter(text[at + k]) != name[k])
            return false;
    return true;
}

// The value from 'from' to the next '>' (or also ' ' when stopAtSpace) or the end, one byte per
// code unit, with equal first and last characters dropped from values longer than two.
std::string TagValue(const uint16_t* text, int length, int from, bool stopAtSpace, int* end)
{
    std::string value;
    int i = from;
    while (i < length && text[i] != '>' && !(stopAtSpace && text[i] == ' '))
        value.push_back(char(text[i++] & 0xFF));
    *end = i;
    if (value.size() > 2 && value.front() == value.back())
        value = value.substr(1, value.size() - 2);
    return value;
}

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
}

PackedColor32 ParseTextColor(const char* value, int length)
{
    const PackedColor32 white(255, 255, 255, 255);
    if (length <= 0 || value[0] != '#')
    {
        for (const NamedTextColor& named : kNamedTextColors)
        {
            const int n = int(std::strlen(named.name));
            // Comparing lengths first keeps the loop below inside value, which need not end in a
            // null.
            if (n != length)
                continue;
            int k = 0;
            while (k < n && FoldTagLetter(value[k]) == named.name[k])
                ++k;
            if (k == n)
                return PackedColor32(UInt8(named.rgba >> 24), UInt8(named.rgba >> 16), UInt8(named.rgba >> 8),
                                     UInt8(named.rgba));
        }
        return white;
    }
    std::string digits(value + 1, value + length);
    // The length still counts '#': 4 or 5 means one digit per channel, and each is doubled, so
    // #f80 becomes ff8800.
    if (length == 4 || length == 5)
    {
        std::string doubled;
        for (char c : digits)
            doubled += std::string(2, c);
        digits = doubled;
    }
    if (digits.size() != 6 && digits.size() != 8)
        return white;
    UInt8 bytes[4] = {0, 0, 0, 255};
    for (size_t k = 0; k < digits.size() / 2; ++k)
    {
        const int high = HexDigitValue(digits[2 * k]), low = HexDigitValue(digits[2 * k + 1]);
        if (high < 0 || low < 0)
            return white;
        bytes[k] = UInt8(high * 16 + low);
    }
    return PackedColor32(bytes[0], bytes[1], bytes[2], bytes[3]);
}

// Works in two passes: the first collects the records, the second walks them with a stack of open
// flags. A closing record must show exactly the flags that the innermost open one has.
TextFormatChanges ParseFormatChanges(const uint16_t* text, int length)
{
    static const int kTagFlags[kTagCount] = {kFormatBold, kFormatItalic, kFormatColor, kFormatSize,
                                             kFormatMaterial, kFormatImage, 0, 0, 0, 0};
    TextFormatChanges changes;
    for (int i = 0; i + 1 < length; ++i)
    {
        if (text[i] != '<')
            continue;
        int at = i + 1;
        const bool closing = text[at] == '/';
        if (closing)
            ++at;
        int tag = -1;
        for (int k = 0; k < kTagCount && tag < 0; ++k)
        {
            if (!TagNameAt(text, length, at, kTextFormatTagNames[k]))
                continue;
            const uint16_t next = text[at + std::strlen(kTextFormatTagNames[k])];
            // The character after the name decides: the word bold after '<' matches b but goes on
            // with 'o', so it is no tag. Only an opening quad may go on with a space, before its
            // attributes.
            if (next == '>' || (!closing && next == '=') || (!closing && k == kTagQuad && next == ' '))
                tag = k;
        }
        if (tag < 0)
            continue;
        TextFormatChange change;
        change.startPosition = i;
        int pos = at + int(std::strlen(kTextFormatTagNames[tag]));
        // An opening x, y, width or height tag gets kFormatPop with no kind, which equals no open
        // record in the check below, so the whole list is dropped.
        if (closing || tag >= kTagX)
            change.flags = (closing ? kTagFlags[tag] : 0) | kFormatPop;
        else
            change.flags = kTagFlags[tag];
        if (!closing && tag == kTagQuad)
        {
            static const char* const kAttributes[] = {"color", "size", "material", "x", "y", "width", "height"};
            while (pos < length && text[pos] != '>')
            {
                int attribute = -1;
                for (int k = 0; k < 7 && attribute < 0; ++k)
                    if (TagNameAt(text, length, pos, kAttributes[k]) && text[pos + std::strlen(kAttributes[k])] == '=')
                        attribute = k;
                if (attribute < 0)
                {
                    ++pos;
                    continue;
                }
                int end = 0;
                const std::string value =
                    TagValue(text, length, pos + int(std::strlen(kAttributes[attribute])) + 1, true, &end);
                pos = end;
                switch (attribute)
                {
                case 0: change.flags |= kFormatColor; change.color = ParseTextColor(value.c_str(), int(value.size())); break;
                case 1: change.flags |= kFormatSize; change.size = std::atoi(value.c_str()); break;
                case 2: change.flags |= kFormatMaterial; change.material = std::atoi(value.c_str()); break;
                case 3: change.imageRect.x = float(std::atof(value.c_str())); break;
                case 4: change.imageRect.y = float(std::atof(value.c_str())); break;
                case 5: change.imageRect.width = float(std::atof(value.c_str())); break;
                default: change.imageRect.height = float(std::atof(value.c_str())); break;
                }
            }
        }
        else if (!closing && text[pos] == '=')
        {
            int end = 0;
            const std::string value = TagValue(text, length, pos + 1, false, &end);
            pos = end;
            if (tag == kTagColor)
                change.color = ParseTextColor(value.c_str(), int(value.size()));
            else if (tag == kTagSize)
                change.size = std::atoi(value.c_str());
            else if (tag == kTagMaterial)
                change.material = std::atoi(value.c_str());
        }
        // A tag without its '>' is ordinary text.
        if (pos >= length || text[pos] != '>')
            continue;
        // Counts from '<' through '>': for a bold tag after one character, i is 1 and pos is 3, so
        // 3 characters are skipped.
        change.skipCharacters = pos - i + 1;
        changes.push_back(change);
        // A quad encloses no text, so its closing record follows at once. It keeps the same flags,
        // to match in the nesting check, and takes up no characters, since the opening record
        // already skips the tag.
        if ((change.flags & kFormatImage) && !(change.flags & kFormatPop))
        {
            TextFormatChange end = change;
            end.flags |= kFormatPop;
            end.skipCharacters = 0;
            changes.push_back(end);
        }
        // Goes on after the '>', so a '<' inside a tag's value begins no tag of its own.
        i = pos;
    }

    std::vector<int> open;
    for (const TextFormatChange& change : changes)
    {
        if (!(change.flags & kFormatPop))
        {
            open.push_back(change.flags);
            continue;
        }
        // Only the innermost open tag may close: a b that ends while an i inside it is still open
        // fails here.
        if (open.empty() || open.back() != (change.flags & ~kFormatPop))
            return TextFormatChanges();
        open.pop_back();
    }
    if (!open.empty())
        return TextFormatChanges();
    return changes;
}

void TextFormatStack::Push(const TextFormatChange& change)
{
    // Popping relies on the order that ParseFormatChanges checked. The first record is the base
    // format and stays, so Top has a record in any case.
    if (change.flags & kFormatPop)
    {
        if (m_Stack.size() > 1)
            m_Stack.pop_back();
        return;
    }
    // Starts from a copy of the current format, so nested tags add up: italic inside bold gives
    // style 1 | 2 = 3. A quad without attributes changes nothing but still pushes, so that its
    // closing record has something to pop.
    TextFormat format = m_Stack.back();
    if (change.flags & kFormatBold)
        format.style |= 1;
    if (change.flags & kFormatItalic)
        format.style |= 2;
    if (change.flags & kFormatColor)
        format.color = change.color;
    if (change.flags & kFormatSize)
        format.size = change.size;
    if (change.flags & kFormatMaterial)
        format.material = change.material;
    m_Stack.push_back(format);
}
