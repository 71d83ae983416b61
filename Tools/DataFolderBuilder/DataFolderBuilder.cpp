/*
 * Turns a line-based text description into serialized files and asset bundles. Parse turns the
 * text into files, objects and field statements in m_Files and checks what needs no live object;
 * Build then makes the objects, applies the statements in order and writes each file. A plain
 * field is set by writing the object to bytes, finding the field's range through the type tree,
 * splicing in new bytes and reading the object back. Labels connect the statements: Parse keeps
 * them unique, and Build resolves them to instance IDs.
 */
#include "Tools/DataFolderBuilder/DataFolderBuilder.h"
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Serialize/ByteArrayCacheReader.h"
#include "Runtime/Serialize/SerializationMetaFlags.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tools/DataFolderBuilder/AssetBundleFileWriter.h"
#include "Tools/DataFolderBuilder/SerializedFileWriter.h"

namespace
{
// One resource file under two names: the first is its place in the data folder, the second the
// path by which other files list it.
const char kBuiltinResourceFile[] = "Resources/vorna default resources";
const char kBuiltinResourceLibraryPath[] = "library/vorna default resources";

// The map is a function-local static, built on first use, so a filler registered during another
// file's static initialization finds it ready.
std::map<std::string, DataFolderFiller>& Fillers()
{
    static std::map<std::string, DataFolderFiller> fillers;
    return fillers;
}

// Tests the half-open range [from, to). An empty range does not count as a number, so "level"
// alone is refused while "level0" passes.
bool IsDigits(const std::string& s, size_t from, size_t to)
{
    if (from >= to)
        return false;
    for (size_t i = from; i < to; ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return true;
}

bool ParseInt(const std::string& text, long long minimum, long long maximum, long long& out)
{
    if (text.empty())
        return false;
    // strtoll sets errno on overflow but does not clear it on success, so a stale error would
    // reject a good number.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // The test of *end refuses trailing text: for "12x" the parse stops at the x. out is written
    // only after every test has passed.
    if (errno != 0 || *end != 0 || v < minimum || v > maximum)
        return false;
    out = v;
    return true;
}

// Splits a line into words; a word in double quotes may hold spaces, and inside it \" stands for
// a quote, \\ for a backslash and \n for a line break (shader texts quote their names).
bool SplitWords(const std::string& line, std::vector<std::string>& words, std::string& error)
{
    size_t i = 0;
    while (i < line.size())
    {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')
        {
            ++i;
            continue;
        }
        // A # opens a comment only where a new word would begin; inside quotes, or within a word
        // such as a#b, it is an ordinary character.
        if (line[i] == '#')
            break;
        if (line[i] == '"')
        {
            // The stored word keeps its outer quotes, by which Parse and SetField tell a quoted
            // string from a label or a number. Escapes are resolved here, so those callers strip
            // just the first and last character.
            std::string word = "\"";
            size_t j = i + 1;
            for (; j < line.size() && line[j] != '"'; ++j)
            {
                // An escape takes the next character with it, so \" does not end the word. A
                // backslash at the very end of the line is kept as it is, and the word then counts
                // as unterminated.
                if (line[j] == '\\' && j + 1 < line.size())
                {
                    const char next = line[++j];
                    word.push_back(next == 'n' ? '\n' : next);
                }
                else
                    word.push_back(line[j]);
            }
            if (j >= line.size())
            {
                error = "unterminated string";
                return false;
            }
            words.push_back(word + "\"");
            i = j + 1;
            continue;
        }
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r')
            ++j;
        words.push_back(line.substr(i, j - i));
        i = j;
    }
    return true;
}

// The bytes [start, end) of one field within the serialized object, where end includes padding
// added by the node's own alignment. node points into the tree that was walked and is valid only
// as long as that tree lives.
struct NodeRange
{
    const TypeTree* node = nullptr;
    size_t start = 0;
    size_t end = 0;
    bool alignAfter = false;
};

// Walks the serialized bytes of one node, recording the byte range of the node at target.
bool WalkNode(const TypeTree& node, const std::vector<unsigned char>& data, size_t& pos, const std::string& path,
              const std::string& target, NodeRange& found)
{
    // Everything is walked even though one field is wanted, since the offset of a field depends on
    // the lengths of the arrays and strings before it.
    const size_t start = pos;
    bool align = (node.m_MetaFlag & kMetaAlignAfter) != 0;
    if (node.IsArray())
    {
        // An array node has two children, the size and the element, and is stored as a 4-byte
        // count followed by the elements.
        if (node.m_Children.size() != 2 || pos + 4 > data.size())
            return false;
        int32_t count;
        std::memcpy(&count, &data[pos], 4);
        pos += 4;
        // A negative count, or one larger than the whole buffer, fails here before the loop runs
        // on it.
        if (count < 0 || size_t(count) > data.size())
            return false;
        const TypeTree& element = node.m_Children.back();
        // Elements are walked with an empty target, so a path can name an array but nothing inside
        // it; the recursion serves only to move pos past each element.
        for (int32_t i = 0; i < count; ++i)
            if (!WalkNode(element, data, pos, path + "[]", std::string(), found))
                return false;
    }
    else if (node.m_Children.empty())
    {
        // A leaf without a fixed positive size, or one that would run past the data, fails the
        // whole walk, because nothing behind it could be located.
        if (node.m_ByteSize <= 0 || pos + size_t(node.m_ByteSize) > data.size())
            return false;
        pos += size_t(node.m_ByteSize);
    }
    else
    {
        for (const TypeTree& child : node.m_Children)
        {
            // A string's characters align after their array: replacing the string must re-pad.
            if ((child.m_MetaFlag & kMetaAlignAfter) != 0 && child.IsArray() && node.m_Type == "string")
                align = true;
            // The root's path is empty, so its children go by their bare names and deeper ones are
            // joined with dots: child b of field a is "a.b".
            const std::string childPath = path.empty() ? child.m_Name.c_str() : path + "." + child.m_Name.c_str();
            if (!WalkNode(child, data, pos, childPath, target, found))
                return false;
        }
    }
    // Rounds pos up to a multiple of 4, counted from the start of the object's bytes: 5 becomes 8,
    // and 8 stays 8.
    if ((node.m_MetaFlag & kMetaAlignAfter) != 0)
        pos = (pos + 3) & ~size_t(3);
    // Recorded after the children and the padding have moved pos, so the range covers the whole
    // field. The empty target passed for array elements matches nothing.
    if (!target.empty() && path == target)
    {
        found.node = &node;
        found.start = start;
        found.end = pos;
        found.alignAfter = align;
    }
    return true;
}

// Leaves bytes holding just this value in the machine's own byte order; earlier content is
// replaced, not extended.
template<class T>
void PutValue(std::vector<unsigned char>& bytes, T value)
{
    bytes.resize(sizeof(T));
    std::memcpy(bytes.data(), &value, sizeof(T));
}

// The array node of a field (the field itself, or its one array child); null for any other field.
const TypeTree* ArrayNodeOf(const TypeTree& node)
{
    if (node.IsArray())
        return &node;
    return node.m_Children.size() == 1 && node.m_Children.front().IsArray() ? &node.m_Children.front() : nullptr;
}

// The array's bytes with its element count raised by one, ready for the new element.
std::vector<unsigned char> GrownArray(const std::vector<unsigned char>& data, const NodeRange& range)
{
    std::vector<unsigned char> grown(data.begin() + std::ptrdiff_t(range.start), data.begin() + std::ptrdiff_t(range.end));
    int32_t count = 0;
    // The range begins with the count, and callers must have checked that it holds at least these
    // 4 bytes. They append the new element themselves, and until then the count is one ahead of
    // the data.
    std::memcpy(&count, grown.data(), 4);
    ++count;
    std::memcpy(grown.data(), &count, 4);
    return grown;
}

// A string element: length, bytes, padding to 4.
void AppendStringElement(std::vector<unsigned char>& bytes, const std::string& text)
{
    const int32_t length = int32_t(text.size());
    const size_t at = bytes.size();
    bytes.resize(at + 4);
    std::memcpy(bytes.data() + at, &length, 4);
    bytes.insert(bytes.end(), text.begin(), text.end());
    // From an aligned start, a text of 5 characters takes 4 + 5 = 9 bytes and is padded to 12,
    // while the stored length stays 5.
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
}

// A GUID element from 32 hex digits (each word's eight digits, least significant first, as the
// engine prints them); false for any other text.
bool AppendGUIDElement(std::vector<unsigned char>& bytes, const std::string& text)
{
    if (text.size() != 32)
        return false;
    uint32_t words[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < 32; ++i)
    {
        const char c = text[i];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0)
            return false;
        // Digit i lands in word i / 8 at bit 4 * (i % 8), so a text that begins with "1f" gives
        // the first word the low byte 0xF1.
        words[i / 8] |= uint32_t(digit) << (4 * (i % 8));
    }
    // Nothing is appended until all 32 digits have proved good, so a refused text leaves bytes as
    // they were.
    const size_t at = bytes.size();
    bytes.resize(at + sizeof(words));
    std::memcpy(bytes.data() + at, words, sizeof(words));
    return true;
}

// A reference element: the instance ID, then 0.
void AppendReferenceElement(std::vector<unsigned char>& bytes, int instanceID)
{
    const size_t at = bytes.size();
    bytes.resize(at + 8, 0);
    std::memcpy(bytes.data() + at, &instanceID, 4);
}

// Encodes the text of one leaf into the bytes its type stores. Floats, doubles and bools are
// chosen by type name, every other type by its byte size. On false, bytes is unchanged; on true it
// holds the value alone, without padding.
bool EncodeScalar(const TypeTree& node, const std::string& text, std::vector<unsigned char>& bytes)
{
    const std::string type = node.m_Type.c_str();
    if (type == "float" || type == "double")
    {
        errno = 0;
        char* end = nullptr;
        const double v = std::strtod(text.c_str(), &end);
        // For an empty text strtod reports no error and leaves end at the terminator, so the
        // explicit check is what refuses it.
        if (text.empty() || errno != 0 || *end != 0)
            return false;
        if (type == "float")
            PutValue(bytes, float(v));
        else
            PutValue(bytes, v);
        return true;
    }
    if (type == "bool")
    {
        if (text != "true" && text != "false" && text != "1" && text != "0")
            return false;
        PutValue<uint8_t>(bytes, (text == "true" || text == "1") ? 1 : 0);
        return true;
    }
    // Signedness comes from the type's name: UInt16 and "unsigned int" are unsigned, while int and
    // SInt32 are signed. It sets the accepted range, so -1 is refused for an unsigned field.
    const bool isUnsigned = type.compare(0, 1, "U") == 0 || type.compare(0, 8, "unsigned") == 0;
    long long v = 0;
    switch (node.m_ByteSize)
    {
    case 1:
        // One-byte fields take the words true and false whatever their type is called, so a flag
        // stored as UInt8 can be set like a bool.
        if (text == "true" || text == "false")
            v = text == "true" ? 1 : 0;
        else if (!ParseInt(text, isUnsigned ? 0 : -128, isUnsigned ? 255 : 127, v))
            return false;
        // The cast keeps the low bits, so a signed -1 is stored as 0xFF; the 2-, 4- and 8-byte
        // cases work the same way.
        PutValue<uint8_t>(bytes, uint8_t(v));
        return true;
    case 2:
        if (!ParseInt(text, isUnsigned ? 0 : -32768, isUnsigned ? 65535 : 32767, v))
            return false;
        PutValue<uint16_t>(bytes, uint16_t(v));
        return true;
    case 4:
        if (!ParseInt(text, isUnsigned ? 0 : -2147483648LL, isUnsigned ? 4294967295LL : 2147483647LL, v))
            return false;
        PutValue<uint32_t>(bytes, uint32_t(v));
        return true;
    case 8:
        // ParseInt works in long long, so the upper bound is the signed maximum for unsigned
        // fields as well.
        if (!ParseInt(text, isUnsigned ? 0 : INT64_MIN, INT64_MAX, v))
            return false;
        PutValue<uint64_t>(bytes, uint64_t(v));
        return true;
    default:
        return false;
    }
}

// Sets one field of object by patching its serialized bytes and reading them back.
bool SetField(Object& object, const DataFolderBuilder::Field& field, int targetInstanceID, std::string& error)
{
    std::vector<unsigned char> data;
    {
        dynamic_array<unsigned char> bytes;
        WriteObjectToBytes(&object, bytes, 0);
        data.assign(bytes.begin(), bytes.end());
    }
    TypeTree tree;
    // Built from the object in its present state and with the same flags as the write above, so
    // that tree and bytes describe one layout. For objects whose fields depend on their data, an
    // earlier tree may no longer fit.
    BuildTypeTreeOf(object, tree, 0);
    NodeRange range;
    size_t pos = 0;
    // The walk returns false when tree and bytes disagree, and true with a null node when the path
    // names nothing; both are reported as a missing field.
    if (!WalkNode(tree, data, pos, std::string(), field.path, range) || range.node == nullptr)
    {
        error = "no field '" + field.path + "' in class " + object.GetClassName().c_str();
        return false;
    }
    std::vector<unsigned char> replacement;
    const std::string type = range.node->m_Type.c_str();
    // The order of the branches matters: Parse marks an entry as an append too, so both kinds of
    // entry must be tested before the append branches.
    if (field.isEntry && !field.numbers.empty())
    {
        // A map of strings to values of plain numeric fields: one more pair (key, value).
        const TypeTree* array = ArrayNodeOf(*range.node);
        // Each pointer stays null when the level above has the wrong shape, so one combined test
        // further down covers every case.
        const TypeTree* pair = array != nullptr && array->m_Children.size() == 2 ? &array->m_Children.back() : nullptr;
        const TypeTree* value = pair != nullptr && pair->m_Children.size() == 2 ? &pair->m_Children.back() : nullptr;
        // The key is a string, or a property name holding one (the same bytes).
        const TypeTree* key = pair != nullptr && pair->m_Children.size() == 2 ? &pair->m_Children.front() : nullptr;
        const bool stringKey = key != nullptr && (key->m_Type == "string" || (key->m_Children.size() == 1 &&
                                                                            key->m_Children.front().m_Type == "string"));
        // The words must match the value's children one to one: a colour stored as four floats
        // takes exactly four numbers. The length test makes sure that GrownArray finds a count to
        // raise.
        bool plain = value != nullptr && stringKey &&
                     value->m_Children.size() == field.numbers.size() && range.end - range.start >= 4;
        // Each word is encoded as a single leaf, so a value with a nested struct or array is
        // refused.
        if (plain)
            for (const TypeTree& child : value->m_Children)
                plain = plain && child.m_Children.empty() && !child.IsArray();
        if (!plain)
        {
            error = "field '" + field.path + "' is not a map of strings to values of " +
                    std::to_string(field.numbers.size()) + " numbers";
            return false;
        }
        // The new pair goes to the end, key first and then the numbers in tree order. A key equal
        // to one already present is not looked for.
        replacement = GrownArray(data, range);
        AppendStringElement(replacement, field.key);
        size_t i = 0;
        for (const TypeTree& child : value->m_Children)
        {
            std::vector<unsigned char> number;
            if (!EncodeScalar(child, field.numbers[i++], number))
            {
                // The call has already moved i past the bad word, so the message steps back by
                // one.
                error = "bad value '" + field.numbers[i - 1] + "' in the entry of field '" + field.path + "'";
                return false;
            }
            replacement.insert(replacement.end(), number.begin(), number.end());
        }
    }
    else if (field.isEntry)
    {
        // A map of strings to references, or of references to strings (a shader name map): one
        // more pair (key, reference), or (reference, key).
        const TypeTree* array = ArrayNodeOf(*range.node);
        const TypeTree* pair = array != nullptr && array->m_Children.size() == 2 ? &array->m_Children.back() : nullptr;
        // Holds what all four accepted shapes have in common. Each shape test begins with it, so
        // pair is not followed while it is null.
        const bool paired = pair != nullptr && pair->m_Children.size() == 2 && range.end - range.start >= 4;
        // The type tree names references PPtr<Class>, so comparing the first five characters
        // accepts a reference to any class.
        const bool byName = paired && pair->m_Children.front().m_Type == "string" &&
                            pair->m_Children.back().m_Type.compare(0, 5, "PPtr<") == 0;
        const bool byReference = paired && pair->m_Children.back().m_Type == "string" &&
                                 pair->m_Children.front().m_Type.compare(0, 5, "PPtr<") == 0;
        // The network manager's prefabs: an asset GUID to a prefab.
        const bool byGUID = paired && pair->m_Children.front().m_Type == "GUID" &&
                            pair->m_Children.back().m_Type.compare(0, 5, "PPtr<") == 0;
        // A material's textures: a property name to (texture, scale, offset), written with scale
        // (1, 1) and offset (0, 0).
        const TypeTree* key = paired ? &pair->m_Children.front() : nullptr;
        const TypeTree* value = paired ? &pair->m_Children.back() : nullptr;
        const bool texEnv = paired && key->m_Children.size() == 1 && key->m_Children.front().m_Type == "string" &&
                            value->m_Children.size() == 3 && value->m_Children.front().m_Type.compare(0, 5, "PPtr<") == 0;
        if (!byName && !byReference && !texEnv && !byGUID)
        {
            error = "field '" + field.path + "' is not a map of strings to references";
            return false;
        }
        replacement = GrownArray(data, range);
        if (texEnv)
        {
            AppendStringElement(replacement, field.key);
            AppendReferenceElement(replacement, targetInstanceID);
            const float scaleOffset[4] = { 1.0f, 1.0f, 0.0f, 0.0f };
            const size_t at = replacement.size();
            replacement.resize(at + sizeof(scaleOffset));
            std::memcpy(replacement.data() + at, scaleOffset, sizeof(scaleOffset));
        }
        else if (byName)
        {
            AppendStringElement(replacement, field.key);
            AppendReferenceElement(replacement, targetInstanceID);
        }
        else if (byGUID)
        {
            if (!AppendGUIDElement(replacement, field.key))
            {
                error = "field '" + field.path + "' takes a GUID of 32 hex digits, not '" + field.key + "'";
                return false;
            }
            AppendReferenceElement(replacement, targetInstanceID);
        }
        else
        {
            // In this shape the reference is the key of the pair, so it must be written before the
            // string.
            AppendReferenceElement(replacement, targetInstanceID);
            AppendStringElement(replacement, field.key);
        }
    }
    else if (field.isAppend && field.isReference)
    {
        // An array of references, or of records of references only (a lightmap's pair of
        // textures): the new element's first reference is the target, the others are null.
        const TypeTree* array = ArrayNodeOf(*range.node);
        const TypeTree* element = array != nullptr && array->m_Children.size() == 2 ? &array->m_Children.back() : nullptr;
        // Counts the references in one element: 1 for a plain reference, the number of children
        // for a record made only of references, and 0 for anything else. A single child of another
        // type sets it to 0 for good, since the loop does not raise it again.
        size_t references = element != nullptr && element->m_Type.compare(0, 5, "PPtr<") == 0 ? 1 : 0;
        if (element != nullptr && references == 0 && !element->m_Children.empty())
        {
            references = element->m_Children.size();
            for (const TypeTree& child : element->m_Children)
                if (child.m_Type.compare(0, 5, "PPtr<") != 0)
                    references = 0;
        }
        if (references == 0 || range.end - range.start < 4)
        {
            error = "field '" + field.path + "' is not an array of references";
            return false;
        }
        replacement = GrownArray(data, range);
        AppendReferenceElement(replacement, targetInstanceID);
        // An element must be written at its full width, or reading the array back would run past
        // the new element's bytes.
        for (size_t r = 1; r < references; ++r)
            AppendReferenceElement(replacement, 0);
    }
    else if (field.isAppend)
    {
        const TypeTree* array = ArrayNodeOf(*range.node);
        // The value still carries the quotes kept by SplitWords, so a size of 2 is the empty
        // string and anything shorter was not quoted.
        if (array == nullptr || array->m_Children.size() != 2 || array->m_Children.back().m_Type != "string" ||
            field.value.size() < 2 || field.value.front() != '"' || range.end - range.start < 4)
        {
            error = "field '" + field.path + "' is not an array of strings, or the value is not a quoted string";
            return false;
        }
        replacement = GrownArray(data, range);
        AppendStringElement(replacement, field.value.substr(1, field.value.size() - 2));
    }
    else if (field.isReference)
    {
        if (type.compare(0, 5, "PPtr<") != 0)
        {
            error = "field '" + field.path + "' is not a reference";
            return false;
        }
        // All 8 bytes are replaced: the instance ID fills the first 4 and the others stay zero.
        replacement.resize(8, 0);
        std::memcpy(replacement.data(), &targetInstanceID, 4);
    }
    else if (type == "string")
    {
        if (field.value.size() < 2 || field.value.front() != '"')
        {
            error = "field '" + field.path + "' needs a quoted string";
            return false;
        }
        const std::string text = field.value.substr(1, field.value.size() - 2);
        const int32_t length = int32_t(text.size());
        replacement.resize(4);
        std::memcpy(replacement.data(), &length, 4);
        replacement.insert(replacement.end(), text.begin(), text.end());
        // Padding is counted from the field's place in the object, not from the string's own
        // start, so that what follows stays aligned. With start 8 and 5 characters the string ends
        // at 8 + 4 + 5 = 17, and three zeros bring it to 20.
        if (range.alignAfter)
            while ((range.start + replacement.size()) % 4 != 0)
                replacement.push_back(0);
    }
    else if (range.node->m_Children.empty() && !range.node->IsArray())
    {
        if (!EncodeScalar(*range.node, field.value, replacement))
        {
            error = "bad value '" + field.value + "' for field '" + field.path + "' of type " + type;
            return false;
        }
        replacement.resize(range.end - range.start, 0);  // keeps the alignment padding that followed
    }
    else
    {
        error = "field '" + field.path + "' of type " + type + " cannot be set";
        return false;
    }
    // The old range is cut out and the replacement inserted because their lengths may differ; the
    // bytes behind the field move along with it.
    data.erase(data.begin() + std::ptrdiff_t(range.start), data.begin() + std::ptrdiff_t(range.end));
    data.insert(data.begin() + std::ptrdiff_t(range.start), replacement.begin(), replacement.end());
    dynamic_array<unsigned char> bytes;
    bytes.assign(data.data(), data.data() + data.size());
    if (object.GetNeedsPerObjectTypeTree())
    {
        // The layout follows the data (a behaviour's fields follow its script): the patched
        // bytes are read by the tree they were written with, so a newly set script finds
        // its fields missing rather than reading past the bytes.
        ByteArrayCacheReader reader(bytes);
        SafeBinaryRead transfer;
        CachedReader& cache = transfer.Init(tree, 0, bytes.size(), 0);
        cache.InitRead(reader, 0, bytes.size());
        object.VirtualRedirectTransfer(transfer);
        cache.End();
    }
    else
        ReadObjectFromBytes(&object, bytes, 0);
    return true;
}
}

// Registering a name a second time replaces the earlier filler. Parse refuses names it does not
// find in the map, so fillers must be registered before a description that uses them is parsed.
void RegisterDataFolderFiller(const char* name, DataFolderFiller filler) { Fillers()[name] = filler; }

bool IsDataFolderFileName(const std::string& name)
{
    if (name == "mainData" || name == kBuiltinResourceFile)
        return true;
    if (name.compare(0, 5, "level") == 0)
        return IsDigits(name, 5, name.size());
    const std::string suffix = ".assets";
    // The length test leaves room for at least one digit between prefix and suffix.
    // "sharedassets3.assets" has 20 characters, so the digits are looked for in the range from 12
    // to 13.
    if (name.compare(0, 12, "sharedassets") == 0 && name.size() > 12 + suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        return IsDigits(name, 12, name.size() - suffix.size());
    return false;
}

// Reads one statement a line. An object belongs to the last file and a field statement to the last
// object, so the order of lines gives the structure. Parsing stops at the first error with m_Files
// partly filled. Build must follow only a true result, because it looks up labels and fillers
// without checking that they exist.
bool DataFolderBuilder::Parse(const std::string& text, std::string& error)
{
    m_Files.clear();
    std::istringstream in(text);
    std::string line;
    std::set<std::string> labels;
    std::vector<std::pair<std::string, int> > bundleAssetLines;  // (label, line) of every asset statement
    int number = 0;
    // number is captured by reference, so the message names the current line. The label checks
    // after the loop set it back to the line of the statement at fault before they call this.
    auto fail = [&](const std::string& message) {
        error = "line " + std::to_string(number) + ": " + message;
        return false;
    };
    while (std::getline(in, line))
    {
        ++number;
        std::vector<std::string> words;
        std::string splitError;
        if (!SplitWords(line, words, splitError))
            return fail(splitError);
        if (words.empty())
            continue;
        const std::string& keyword = words[0];
        if (keyword == "file")
        {
            // A name with spaces comes in double quotes.
            if (words.size() >= 2 && words[1].size() >= 2 && words[1].front() == '"')
                words[1] = words[1].substr(1, words[1].size() - 2);
            // The bundle option decides which names are allowed, so it is looked for before the
            // name is checked and before the options are read in full.
            bool bundle = false;
            for (size_t i = 2; i < words.size(); ++i)
                bundle = bundle || words[i].compare(0, 7, "bundle=") == 0;
            if (words.size() >= 2 && bundle)
            {
                const std::string& name = words[1];
                if (name.compare(0, 3, "CAB") != 0 && name.compare(0, 17, "CustomAssetBundle") != 0 &&
                    name.compare(0, 12, "BuildPlayer-") != 0)
                    return fail("a bundle's file needs a name that begins with CAB, CustomAssetBundle or BuildPlayer-");
            }
            else if (words.size() < 2 || !IsDataFolderFileName(words[1]))
                return fail("file needs a name: mainData, level<N>, sharedassets<N>.assets or Resources/vorna default resources");
            for (const FileDesc& f : m_Files)
                if (f.name == words[1])
                    return fail("file '" + words[1] + "' given twice");
            FileDesc file;
            file.name = words[1];
            for (size_t i = 2; i < words.size(); ++i)
            {
                const std::string& option = words[i];
                long long v = 0;
                // A version outside 5 to 9, or one that is not a number, fails this test and is
                // reported as an unknown option.
                if (option.compare(0, 8, "version=") == 0 && ParseInt(option.substr(8), 5, 9, v))
                    file.version = unsigned(v);
                else if (option == "endian=little" || option == "endian=big")
                    file.bigEndian = option == "endian=big";
                else if (option == "typetrees=yes" || option == "typetrees=no")
                    file.typeTrees = option == "typetrees=yes";
                else if (option.compare(0, 7, "bundle=") == 0 && option.size() > 7 && option[7] != '/' &&
                         option.find("..") == std::string::npos)
                    file.bundlePath = option.substr(7);
                else
                    return fail("unknown file option '" + option + "'");
            }
            // Checked only after all options are read, since version and typetrees may come in
            // either order.
            if (!file.typeTrees && file.version < 7)
                return fail("files without type trees need version 7 or above");
            m_Files.push_back(file);
        }
        else if (keyword == "object")
        {
            if (m_Files.empty())
                return fail("object before any file");
            if (words.size() < 3 || words.size() > 4)
                return fail("object needs a path ID, a class name and an optional label");
            long long pathID = 0;
            if (!ParseInt(words[1], 1, 0x7FFFFFFF, pathID))
                return fail("bad path ID '" + words[1] + "'");
            const int classID = Object::StringToClassID(words[2].c_str());
            Object::RTTI* rtti = classID >= 0 ? Object::ClassIDToRTTI(classID) : nullptr;
            // Refusing classes without a factory here keeps Build from trying to produce an object
            // of a class that cannot be instantiated.
            if (rtti == nullptr || rtti->isAbstract || rtti->factory == nullptr)
                return fail("unknown or abstract class '" + words[2] + "'");
            // Path IDs need to be unique only within their file, while labels are unique across
            // the whole description because references may cross files.
            for (const ObjectDesc& o : m_Files.back().objects)
                if (o.pathID == int(pathID))
                    return fail("path ID " + words[1] + " used twice in file '" + m_Files.back().name + "'");
            ObjectDesc object{int(pathID), classID, words.size() == 4 ? words[3] : std::string(), {}, number};
            // An object without a label is allowed any number of times, but no statement can refer
            // to it.
            if (!object.label.empty() && !labels.insert(object.label).second)
                return fail("label '" + object.label + "' used twice");
            m_Files.back().objects.push_back(object);
        }
        else if (keyword == "asset")
        {
            if (m_Files.empty() || m_Files.back().bundlePath.empty())
                return fail("asset outside a bundle's file");
            if (words.size() != 3 || words[1].size() < 2 || words[1].front() != '"' || words[1].back() != '"')
                return fail("asset needs a quoted name and a label");
            m_Files.back().bundleAssets.emplace_back(words[1].substr(1, words[1].size() - 2), words[2]);
            // The object may be described further down, so the label is kept with its line and
            // checked after the last line is read.
            bundleAssetLines.emplace_back(words[2], number);
        }
        else if (keyword == "awake")
        {
            if (m_Files.empty() || m_Files.back().objects.empty())
                return fail("awake before any object");
            if (words.size() != 1)
                return fail("awake takes no arguments");
            // Statements that name no field share the list with those that do, so Build runs them
            // exactly where they stand among the set lines. A flag tells each kind apart.
            Field awake{std::string(), std::string(), false, number, false};
            awake.isAwake = true;
            m_Files.back().objects.back().fields.push_back(awake);
        }
        else if (keyword == "fill")
        {
            if (m_Files.empty() || m_Files.back().objects.empty())
                return fail("fill before any object");
            if (words.size() != 2 || Fillers().count(words[1]) == 0)
                return fail("fill needs the name of a registered filler");
            Field fill{std::string(), words[1], false, number, false};
            fill.isFill = true;
            m_Files.back().objects.back().fields.push_back(fill);
        }
        else if (keyword == "component")
        {
            // Build casts the object to GameObject without a check of its own and relies on this
            // test of the class.
            if (m_Files.empty() || m_Files.back().objects.empty() || m_Files.back().objects.back().classID != CLASS_GameObject)
                return fail("component outside a game object");
            if (words.size() != 2)
                return fail("component needs the label of a component");
            Field component{"m_Component", words[1], true, number, false};
            component.isComponent = true;
            m_Files.back().objects.back().fields.push_back(component);
        }
        else if (keyword == "entry")
        {
            if (m_Files.empty() || m_Files.back().objects.empty())
                return fail("entry before any object");
            if (words.size() < 4 || words[2].size() < 2 || words[2].front() != '"' || words[2].back() != '"')
                return fail("entry needs a field, a quoted key and a label");
            // A label names the referenced object; numbers are the fields of a value (a colour).
            const bool numbers = words.size() > 4 || std::isdigit(static_cast<unsigned char>(words[3][0])) ||
                                 words[3][0] == '-' || words[3][0] == '.';
            // With numbers the value stays empty and the entry is no reference, so the label check
            // at the end passes over it. A lone last word that starts with a digit, a minus or a
            // dot is taken as a number, so a label of that form cannot be used here.
            Field entry{words[1], numbers ? std::string() : words[3], !numbers, number, true};
            entry.isEntry = true;
            entry.key = words[2].substr(1, words[2].size() - 2);
            if (numbers)
                entry.numbers.assign(words.begin() + 3, words.end());
            m_Files.back().objects.back().fields.push_back(entry);
        }
        else if (keyword == "set" || keyword == "ref" || keyword == "add")
        {
            if (m_Files.empty() || m_Files.back().objects.empty())
                return fail(keyword + " before any object");
            if (words.size() != 3)
                return fail(keyword + " needs a field and a value");
            // A field name with spaces comes in double quotes.
            if (words[1].size() >= 2 && words[1].front() == '"')
                words[1] = words[1].substr(1, words[1].size() - 2);
            // "add" with a label (no quotes) appends a reference to an array of references.
            const bool reference = keyword == "ref" || (keyword == "add" && words[2].front() != '"');
            m_Files.back().objects.back().fields.push_back(Field{words[1], words[2], reference, number, keyword == "add"});
        }
        else
            return fail("unknown statement '" + keyword + "'");
    }
    // References must name labels.
    for (const std::pair<std::string, int>& asset : bundleAssetLines)
        if (labels.count(asset.first) == 0)
        {
            number = asset.second;
            return fail("unknown label '" + asset.first + "'");
        }
    // Runs after the whole text is read, so statements may name objects described later. Component
    // lines are covered too, since they are stored as references.
    for (const FileDesc& file : m_Files)
        for (const ObjectDesc& object : file.objects)
            for (const Field& field : object.fields)
                if (field.isReference && labels.count(field.value) == 0)
                {
                    number = field.line;
                    return fail("unknown label '" + field.value + "'");
                }
    return true;
}

// Produces all objects, applies their statements, writes the files and destroys the objects. A
// failure only clears ok and skips the remaining work, so control still reaches the destruction at
// the end. Files written before a failure stay on disk.
bool DataFolderBuilder::Build(const std::string& folder, std::string& error) const
{
    // What a reference from elsewhere needs: the live object for its instance ID, and its file's
    // index in m_Files with the path ID for its place on disk.
    struct Made
    {
        Object* object;
        size_t file;
        int pathID;
    };
    // Runs parallel to m_Files: objects[f][o] belongs to m_Files[f].objects[o]. An object that
    // could not be produced keeps its place as null, so the indices still match.
    std::vector<std::vector<Object*>> objects(m_Files.size());
    std::map<std::string, Made> byLabel;
    bool ok = true;
    // Described managers are data to write: those that enter their slot when made leave it
    // to the running managers (a running script manager gives behaviours their fields).
    ManagerContext running = GetManagerContext();
    // Every object is made before any statement runs, so a statement can refer to an object of a
    // later line or file whose instance ID already exists.
    for (size_t f = 0; f < m_Files.size(); ++f)
        for (const ObjectDesc& desc : m_Files[f].objects)
        {
            Object* object = Object::Produce(desc.classID);
            if (object != nullptr)
                object->Reset();
            objects[f].push_back(object);
            if (object != nullptr && !desc.label.empty())
                byLabel[desc.label] = Made{object, f, desc.pathID};
        }
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        SetManagerPtrInContext(slot, running.m_Managers[slot]);
    // An optional hook that runs once, after the managers are back in their slots and before any
    // statement is applied.
    if (m_ObjectsMade != nullptr)
        m_ObjectsMade();
    // Scripts take their fields first, wherever their file stands in the description: a behaviour
    // stores its fields in its script's layout, which the script knows once it was set and awoken.
    for (int pass = 0; pass < 2 && ok; ++pass)
    {
        for (size_t f = 0; f < m_Files.size() && ok; ++f)
            for (size_t o = 0; o < m_Files[f].objects.size() && ok; ++o)
            {
                const ObjectDesc& desc = m_Files[f].objects[o];
                // Pass 0 takes the MonoScript objects and pass 1 all the others, so each object is
                // handled in exactly one pass.
                if ((desc.classID == CLASS_MonoScript) != (pass == 0))
                    continue;
                if (objects[f][o] == nullptr)
                {
                    error = "line " + std::to_string(desc.line) + ": could not produce the object";
                    ok = false;
                    break;
                }
                for (const Field& field : desc.fields)
                {
                    if (field.isAwake)
                    {
                        // Takes effect at its place in the list: statements before it are already
                        // in the object, and those after it change the awoken object.
                        objects[f][o]->AwakeFromLoad(kDidLoadFromDisk);
                        continue;
                    }
                    if (field.isFill)
                    {
                        // A filler changes the live object directly. A set line after it builds on
                        // the result, because SetField serializes the object afresh each time.
                        std::string fillError;
                        if (!Fillers().at(field.value)(*objects[f][o], fillError))
                        {
                            error = "line " + std::to_string(field.line) + ": " + fillError;
                            ok = false;
                            break;
                        }
                        continue;
                    }
                    if (field.isComponent)
                    {
                        Vorna::Component* component = dynamic_cast<Vorna::Component*>(byLabel.at(field.value).object);
                        if (component == nullptr)
                        {
                            error = "line " + std::to_string(field.line) + ": '" + field.value + "' is not a component";
                            ok = false;
                            break;
                        }
                        // The pair goes straight into the container without passing through
                        // SetField, so the components stand in the order of their lines.
                        static_cast<Vorna::GameObject*>(objects[f][o])
                            ->GetComponentContainerInternal()
                            .push_back(Vorna::GameObject::ComponentPair(component->GetClassID(), component));
                        continue;
                    }
                    // In memory a reference is written as the target's instance ID; the file and
                    // path ID it stands for are given to the writer later through MapObject. Plain
                    // values pass 0, which SetField does not use for them.
                    const int target = field.isReference ? byLabel.at(field.value).object->GetInstanceID() : 0;
                    std::string fieldError;
                    if (!SetField(*objects[f][o], field, target, fieldError))
                    {
                        error = "line " + std::to_string(field.line) + ": " + fieldError;
                        ok = false;
                        break;
                    }
                }
            }
    }
    // With ok still true both passes have met every object and found none null, so the hook gets
    // live objects only, in the order of the description.
    if (ok && m_ObjectsFilled != nullptr)
    {
        std::vector<Object*> all;
        for (const auto& list : objects)
            all.insert(all.end(), list.begin(), list.end());
        m_ObjectsFilled(all);
    }
    for (size_t f = 0; f < m_Files.size() && ok; ++f)
    {
        const FileDesc& file = m_Files[f];
        SerializedFileWriterOptions options;
        options.version = file.version;
        options.bigEndian = file.bigEndian;
        options.typeTrees = file.typeTrees;
        SerializedFileWriter writer(options);
        // Maps an index in m_Files to the number the writer gave that external file, so a file is
        // added once however many of its objects are mapped.
        std::map<size_t, int> externals;
        // Maps every labelled object of the other files, whether this file refers to it or not; an
        // unlabelled one cannot be the target of a statement. The walk goes by sorted label, so
        // the externals are added in that order and not in the order of the files.
        for (const auto& labelled : byLabel)
        {
            const Made& made = labelled.second;
            // A bundle's objects are loaded from the bundle: the data folder's files never list it.
            if (made.file == f || !m_Files[made.file].bundlePath.empty())
                continue;
            auto found = externals.find(made.file);
            if (found == externals.end())
            {
                // The player reaches the built-in resources under their library path (remapped to
                // the data folder's file), the one path its resource table also loads them from.
                const std::string& name = m_Files[made.file].name;
                const char* external = name == kBuiltinResourceFile ? kBuiltinResourceLibraryPath : name.c_str();
                found = externals.emplace(made.file, writer.AddExternal(external)).first;
            }
            writer.MapObject(made.object->GetInstanceID(), found->second, made.pathID);
        }
        if (!file.bundlePath.empty())
        {
            // Object 1 is the bundle; it lists the named assets and preloads every other object.
            Object* bundleObject = nullptr;
            std::vector<int> preload;
            for (size_t o = 0; o < file.objects.size(); ++o)
                if (file.objects[o].pathID == 1)
                    bundleObject = objects[f][o];
                else
                    preload.push_back(objects[f][o]->GetInstanceID());
            std::vector<std::pair<std::string, int> > assets;
            for (const std::pair<std::string, std::string>& asset : file.bundleAssets)
                assets.emplace_back(asset.first, byLabel.at(asset.second).object->GetInstanceID());
            // The bundle object must be filled before the file is serialized below, or its asset
            // and preload lists would not reach the file.
            if (bundleObject == nullptr || m_BundleFill == nullptr || !m_BundleFill(*bundleObject, assets, preload, error))
            {
                // When the fill function itself ran and failed, its own message in error is kept;
                // only the cases where it was not called get one here.
                if (bundleObject == nullptr || m_BundleFill == nullptr)
                    error = "the bundle's file '" + file.name + "' needs an AssetBundle as object 1 and a running engine";
                ok = false;
                break;
            }
        }
        for (size_t o = 0; o < file.objects.size(); ++o)
            writer.AddObject(*objects[f][o], file.objects[o].pathID);
        if (!file.bundlePath.empty())
        {
            const std::string path = folder + "/" + file.bundlePath;
            std::error_code made;
            // With an error code the call reports failure without throwing. The code is not looked
            // at, as a folder that could not be made shows when the file in it cannot be opened.
            std::filesystem::create_directories(std::filesystem::path(path).parent_path(), made);
            AssetBundleFileWriter bundle;
            WebStreamWriterOptions bundleOptions;
            bundleOptions.alignment = AssetBundleFileWriter::kFileAlignment;
            if (!bundle.AddFile(file.name, writer) || !bundle.WriteToFile(path, bundleOptions))
            {
                error = "could not write the bundle '" + path + "'";
                ok = false;
            }
            // A bundle's serialized file exists only inside the bundle and is not also written
            // under its own name.
            continue;
        }
        const std::string path = folder + "/" + file.name;
        // The built-in resource file lives in its own sub-folder.
        std::error_code made;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), made);
        if (!writer.WriteToFile(path.c_str()))
        {
            error = "could not write '" + path + "'";
            ok = false;
        }
    }
    // Objects must live until the last file is written, since each file maps the instance IDs of
    // objects in the others. The loop also runs after a failure, when some entries may be null.
    for (auto& list : objects)
        for (Object* object : list)
            if (object != nullptr)
                DestroySingleObject(object);
    return ok;
}
