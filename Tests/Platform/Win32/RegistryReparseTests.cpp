// Reparse (a store brought up to date with a changed text in place) against a full Parse of
// the same text: whenever Reparse takes the change, the store is the one Parse makes; when it
// does not, the store is as it was. Texts are stores and their edits made at random (a fixed
// seed), damaged ones among them.
#include <gtest/gtest.h>
#include <algorithm>
#include <fstream>
#include <random>
#include <string>
#include "Platform/Win32/Registry.h"
#include "Platform/Win32/RegistryStore.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"
#include "Tests/Utilities/LogCapture.h"

namespace RegistryReparseTestsLocal
{
const char kHexDigits[] = "0123456789ABCDEF";

struct Lines
{
    std::vector<std::string> lines; // each with its '\n'
    std::string Text() const
    {
        std::string text;
        for (const std::string& line : lines)
            text += line;
        return text;
    }
};

std::string RandomName(std::mt19937& random, int key)
{
    std::string name = "Name" + std::to_string(key) + "_" + std::to_string(random() % 100000);
    switch (random() % 6)
    {
    case 0:
        name += "%20x"; // an escaped space
        break;
    case 1:
        name += "%C3%A9";
        break;
    default:
        break;
    }
    if (random() % 4 == 0)
        name += "_padding_that_makes_the_line_longer_than_a_block_of_sixty_four_bytes";
    return name;
}

std::string RandomHex(std::mt19937& random)
{
    const size_t bytes = random() % 3 == 0 ? random() % 40 : 4;
    std::string hex;
    for (size_t i = 0; i < 2 * bytes; ++i)
        hex += kHexDigits[random() % 16];
    return hex;
}

std::string ValueLine(const std::string& name, unsigned type, const std::string& hex)
{
    return "V :" + name + " " + std::to_string(type) + " :" + hex + "\n";
}

Lines RandomStore(std::mt19937& random)
{
    Lines store;
    store.lines.push_back("VornaRegistry 1\n");
    const int keys = 1 + int(random() % 3);
    for (int k = 0; k < keys; ++k)
    {
        store.lines.push_back("K :Software\\Key" + std::to_string(k) + "\n");
        const int values = int(random() % 40);
        for (int v = 0; v < values; ++v)
            store.lines.push_back(ValueLine(RandomName(random, k) + "_" + std::to_string(v), random() % 3 == 0 ? 1 : 4, RandomHex(random)));
    }
    return store;
}

// Changes the text at random: mostly values' bytes and types (what Reparse takes), else names,
// lines added or removed, keys, and damage.
std::string Edit(std::mt19937& random, Lines store)
{
    const int edits = 1 + int(random() % 2);
    for (int e = 0; e < edits; ++e)
    {
        const size_t at = 1 + random() % (store.lines.size() - 1 + 1);
        if (at >= store.lines.size())
        {
            store.lines.push_back(ValueLine("Added" + std::to_string(random() % 1000), 4, "01020304"));
            continue;
        }
        std::string& line = store.lines[at];
        const bool value = line[0] == 'V';
        switch (random() % 16)
        {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
            if (value) // new bytes, perhaps of another length
                line = line.substr(0, line.rfind(':') + 1) + RandomHex(random) + "\n";
            break;
        case 5:
            if (value) // another type
                line = line.substr(0, line.find(' ', 3) + 1) + std::to_string(random() % 12) + line.substr(line.rfind(' '));
            break;
        case 6:
            if (value) // the same name in other case
                for (char& c : line)
                    if (c >= 'a' && c <= 'z' && &c > &line[3])
                    {
                        c = char(c - 'a' + 'A');
                        break;
                    }
            break;
        case 7:
            if (value) // another name
                line[4] = line[4] == 'Q' ? 'R' : 'Q';
            break;
        case 8:
            store.lines.erase(store.lines.begin() + long(at));
            break;
        case 9:
            store.lines.insert(store.lines.begin() + long(at), ValueLine("Inserted" + std::to_string(random() % 1000), 4, "00"));
            break;
        case 10:
            store.lines.insert(store.lines.begin() + long(at), "K :Software\\New" + std::to_string(random() % 1000) + "\n");
            break;
        case 11: // a lower-case hex digit, a space, a bad escape, a byte outside the fields
        {
            const char* damage[] = {"a", " ", "%2", "\t"};
            line.insert(1 + random() % (line.size() - 1), damage[random() % 4]);
            break;
        }
        case 12: // the line's end lost
            line.erase(line.size() - 1);
            break;
        case 13:
            if (value && at + 1 < store.lines.size() && store.lines[at + 1][0] == 'V') // two values of one name
                store.lines[at + 1] = line;
            break;
        case 14:
            if (value) // a type too large, or negative
                line = line.substr(0, line.find(' ', 3) + 1) + (random() % 2 ? "4294967296" : "-1") + line.substr(line.rfind(' '));
            break;
        default: // the same text
            break;
        }
    }
    return store.Text();
}

std::shared_ptr<RegistryFile> FileOf(const std::string& text)
{
    return std::make_shared<RegistryFile>(EngineString(text.data(), text.size()));
}

// The file text read over in place, as a RegistryFileReader's ReadOver leaves it: the new text
// in file's own storage, the old text's end from the start of the first changed line in before.
void ReadOver(RegistryFile& file, const std::string& oldText, const std::string& newText, size_t same,
              RegistryFile& before, size_t* from)
{
    const size_t newline = same == 0 ? std::string::npos : oldText.rfind('\n', same - 1);
    *from = newline == std::string::npos ? 0 : newline + 1;
    const std::string kept = oldText.substr(*from);
    std::copy(kept.begin(), kept.end(), before.Prepare(kept.size()));
    before.Fill(kept.size());
    ASSERT_TRUE(file.HasRoom(newText.size()));
    std::copy(newText.begin(), newText.end(), file.Reopen(newText.size()));
    file.Fill(newText.size());
}

// A file of the text with room for more.
std::shared_ptr<RegistryFile> RoomyFileOf(const std::string& text)
{
    std::shared_ptr<RegistryFile> file = std::make_shared<RegistryFile>();
    std::copy(text.begin(), text.end(), file->Prepare(4 * text.size() + 4096));
    file->Fill(text.size());
    return file;
}

std::string Serialized(const RegistryStore& store) { return std::string(store.Serialize().c_str()); }

// Every value the full parse holds reads the same from the store.
void ExpectSameValues(const RegistryStore& parsed, const RegistryStore& store, const std::string& what)
{
    ASSERT_EQ(parsed.Keys().size(), store.Keys().size()) << what;
    for (const RegistryKeyData& key : parsed.Keys())
    {
        const RegistryKeyData* other = store.FindKey(key.path);
        ASSERT_NE(nullptr, other) << what;
        ASSERT_EQ(key.Values().size(), other->Values().size()) << what;
        for (const RegistryValue& value : key.Values())
        {
            const RegistryValue* found = other->FindValue(key.Name(value));
            ASSERT_NE(nullptr, found) << what;
            EXPECT_EQ(value.type, found->type) << what;
            EXPECT_EQ(key.Bytes(value), other->Bytes(*found)) << what;
        }
    }
}
}

using namespace RegistryReparseTestsLocal;

TEST(RegistryReparseTest, TakesOnlyWhatAFullParseMakesAndLeavesTheRestAlone)
{
    std::mt19937 random(20240611);
    int taken = 0, refused = 0;
    for (int round = 0; round < 4000; ++round)
    {
        const Lines before = RandomStore(random);
        const std::string oldText = before.Text(), newText = Edit(random, before);
        const std::string what = "old:\n" + oldText + "new:\n" + newText;
        std::shared_ptr<RegistryFile> file = FileOf(oldText);
        RegistryStore store;
        ASSERT_TRUE(store.Parse(file)) << what;
        const std::string serializedBefore = Serialized(store);
        RegistryStore parsed;
        const bool parses = parsed.Parse(FileOf(newText));
        // Any count of bytes known to start both alike.
        size_t same = 0;
        while (same < oldText.size() && same < newText.size() && oldText[same] == newText[same])
            ++same;
        std::shared_ptr<RegistryFile> fresh = FileOf(newText);
        // The same change read over the text in place, known alike from the changed line on.
        std::shared_ptr<RegistryFile> overFile = RoomyFileOf(oldText);
        RegistryStore over;
        ASSERT_TRUE(over.Parse(overFile)) << what;
        ASSERT_TRUE(over.ViewsAlone(overFile)) << what;
        RegistryFile overBefore;
        size_t from = 0;
        ReadOver(*overFile, oldText, newText, same, overBefore, &from);
        const bool overTaken = over.ReparseInPlace(overFile, overBefore, from, from + random() % (same - from + 1));
        if (overTaken)
        {
            EXPECT_EQ(Serialized(parsed), Serialized(over)) << what;
            ExpectSameValues(parsed, over, what);
        }
        const bool reparsed = store.Reparse(file, fresh, random() % 2 ? same : random() % (same + 1));
        EXPECT_EQ(reparsed, overTaken) << what;
        if (reparsed)
        {
            ++taken;
            ASSERT_TRUE(parses) << what;
            EXPECT_EQ(Serialized(parsed), Serialized(store)) << what;
            ExpectSameValues(parsed, store, what);
            // The old file keeps the old text and nothing more.
            EXPECT_EQ(oldText, std::string(file->data(), file->size())) << what;
            EXPECT_EQ(1, file.use_count()) << what;
        }
        else
        {
            ++refused;
            EXPECT_EQ(serializedBefore, Serialized(store)) << what;
        }
    }
    // Both ways were taken often.
    EXPECT_GT(taken, 1000);
    EXPECT_GT(refused, 500);
}

TEST(RegistryReparseTest, ChangesAgainAndAgainKeepEveryValue)
{
    // One store changed many times in place: the values after each change move with their
    // lines, escaped names pile up until a full parse is asked for.
    std::mt19937 random(7);
    Lines lines = RandomStore(random);
    while (lines.lines.size() < 30)
        lines = RandomStore(random);
    std::shared_ptr<RegistryFile> file = FileOf(lines.Text());
    RegistryStore store;
    ASSERT_TRUE(store.Parse(file));
    // The same changes read over one file's text in place.
    std::string overText = lines.Text();
    std::shared_ptr<RegistryFile> overFile = RoomyFileOf(overText);
    RegistryStore over;
    ASSERT_TRUE(over.Parse(overFile));
    int reparsed = 0, reparsedOver = 0;
    for (int round = 0; round < 2000; ++round)
    {
        const size_t at = 1 + random() % (lines.lines.size() - 1);
        std::string& line = lines.lines[at];
        if (line[0] != 'V')
            continue;
        line = line.substr(0, line.rfind(':') + 1) + RandomHex(random) + "\n";
        const std::string text = lines.Text();
        std::shared_ptr<RegistryFile> fresh = FileOf(text);
        if (store.Reparse(file, fresh))
        {
            ++reparsed;
            file = fresh;
        }
        else
        {
            store = RegistryStore();
            ASSERT_TRUE(store.Parse(fresh));
            file = fresh;
        }
        size_t same = 0;
        while (same < overText.size() && same < text.size() && overText[same] == text[same])
            ++same;
        RegistryFile overBefore;
        size_t from = 0;
        ASSERT_TRUE(over.ViewsAlone(overFile));
        ReadOver(*overFile, overText, text, same, overBefore, &from);
        if (over.ReparseInPlace(overFile, overBefore, from, same))
            ++reparsedOver;
        else
        {
            over = RegistryStore();
            ASSERT_TRUE(over.Parse(overFile));
        }
        overText = text;
        RegistryStore parsed;
        ASSERT_TRUE(parsed.Parse(FileOf(text)));
        ASSERT_EQ(Serialized(parsed), Serialized(store)) << round;
        ExpectSameValues(parsed, store, text);
        ASSERT_EQ(Serialized(parsed), Serialized(over)) << round;
        ExpectSameValues(parsed, over, text);
    }
    EXPECT_GT(reparsed, 1000);
    EXPECT_EQ(reparsed, reparsedOver);
}

TEST(RegistryReparseTest, NotWhileAnythingElseViewsTheFile)
{
    const std::string oldText = "VornaRegistry 1\nK :A\nV :x 4 :01000000\n";
    const std::string newText = "VornaRegistry 1\nK :A\nV :x 4 :02000000\n";
    std::shared_ptr<RegistryFile> file = FileOf(oldText);
    RegistryStore store;
    ASSERT_TRUE(store.Parse(file));
    {
        const RegistryStore copy = store; // views the file too
        EXPECT_FALSE(store.ViewsAlone(file)); // so its text is not read over in place
        EXPECT_FALSE(store.Reparse(file, FileOf(newText)));
        EXPECT_EQ(std::string("\1\0\0\0", 4), std::string(copy.FindKey("A")->Bytes(*copy.FindKey("A")->FindValue("x")).c_str(), 4));
    }
    // A changed store is no longer the file's parse.
    RegistryStore changed = store;
    changed.FindKey("A")->SetValue("y", 4, EngineString("\3\0\0\0", 4));
    store = RegistryStore();
    EXPECT_FALSE(changed.ViewsAlone(file));
    EXPECT_FALSE(changed.Reparse(file, FileOf(newText)));
    EXPECT_EQ(oldText + "V :y 4 :03000000\n", Serialized(changed));
    changed = RegistryStore();
    // Alone again: taken.
    ASSERT_TRUE(store.Parse(file));
    EXPECT_TRUE(store.ViewsAlone(file));
    EXPECT_FALSE(store.ViewsAlone(FileOf(oldText))); // not the file it was parsed from
    std::shared_ptr<RegistryFile> fresh = FileOf(newText);
    EXPECT_TRUE(store.Reparse(file, fresh));
    EXPECT_EQ(newText, Serialized(store));
}

TEST(RegistryReparseTest, ValuesReadAfterEveryOutsideChangeAreTheFilesValues)
{
    // A store rewritten from outside again and again, faster than its time stamps tell apart:
    // values change length in the middle, names change, lines come and go, the file is
    // damaged and mended. Every read gives what the file holds at that moment.
    TempFolder folder;
    SetRegistryStoreFolder(folder.Sub("store"));
    CreateDirectoryRecursive(folder.Sub("store"));
    const std::string path = std::string(folder.Sub("store/HKEY_CURRENT_USER.reg").c_str());
    std::mt19937 random(99);
    std::vector<std::string> names, hexes;
    for (int i = 0; i < 300; ++i)
    {
        names.push_back("Value" + std::to_string(i) + (i % 7 == 0 ? "%20with%20spaces" : "") + "_h" + std::to_string(i * 7919));
        hexes.push_back(RandomHex(random));
    }
    bool damaged = false;
    const auto write = [&]() {
        std::string text = "VornaRegistry 1\nK :Software\\Co\\Game\n";
        for (size_t i = 0; i < names.size(); ++i)
            text += ValueLine(names[i], 4, hexes[i]);
        if (damaged)
            text += "V :broken 4 :0\n";
        std::ofstream(path.c_str(), std::ios::binary | std::ios::trunc) << text;
    };
    const auto unescaped = [](std::string name) {
        for (size_t at; (at = name.find("%20")) != std::string::npos;)
            name.replace(at, 3, " ");
        return name;
    };
    for (int round = 0; round < 400; ++round)
    {
        const size_t at = random() % names.size();
        switch (random() % 8)
        {
        case 0:
            names[at] += "x"; // a new name
            break;
        case 1:
            names.insert(names.begin() + long(at), "Inserted" + std::to_string(round));
            hexes.insert(hexes.begin() + long(at), "0A0B");
            break;
        case 2:
            damaged = !damaged;
            break;
        default:
            hexes[at] = RandomHex(random);
            break;
        }
        write();
        HKEY key = nullptr;
        LogCapture log;
        const LONG opened = RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Co\\Game", 0, KEY_READ, &key);
        if (damaged)
        {
            EXPECT_EQ(LONG(ERROR_REGISTRY_CORRUPT), opened) << round;
            continue;
        }
        ASSERT_EQ(LONG(ERROR_SUCCESS), opened) << round;
        for (size_t i = 0; i < names.size(); i += 1 + random() % 5)
        {
            DWORD type = 0, size = 0;
            const std::string name = unescaped(names[i]);
            ASSERT_EQ(LONG(ERROR_SUCCESS), RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size)) << round << " " << name;
            std::string bytes(size, '\0');
            ASSERT_EQ(LONG(ERROR_SUCCESS), RegQueryValueExA(key, name.c_str(), nullptr, &type, (BYTE*)&bytes[0], &size));
            std::string hex;
            for (unsigned char c : bytes)
                hex += std::string(1, kHexDigits[c >> 4]) + kHexDigits[c & 15];
            EXPECT_EQ(hexes[i], hex) << round << " " << name;
        }
        RegCloseKey(key);
    }
    SetRegistryStoreFolder("");
}
