#include "Platform/Win32/RegistryStore.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
const char kHeader[] = "VornaRegistry 1";
const char kHex[] = "0123456789ABCDEF";

// ':' then every byte outside '!'..'~', and '%', as %XX.
void AppendEscaped(EngineString& out, const EngineString& text)
{
    out += ':';
    for (unsigned char c : text)
    {
        if (c > ' ' && c <= '~' && c != '%')
            out += char(c);
        else
        {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A field of a line: bytes between single spaces (never holding a space: they are escaped).
struct RegistryField
{
    const char* data;
    size_t size;
    bool Is(const char* text) const { return size == std::strlen(text) && std::memcmp(data, text, size) == 0; }
};

bool Unescape(const RegistryField& field, EngineString& out)
{
    if (field.size == 0 || field.data[0] != ':')
        return false;
    out.clear();
    const char* at = field.data + 1;
    const char* const end = field.data + field.size;
    while (at < end)
    {
        const char* percent = static_cast<const char*>(std::memchr(at, '%', size_t(end - at)));
        if (percent == nullptr)
        {
            out.append(at, size_t(end - at));
            break;
        }
        out.append(at, size_t(percent - at));
        const int high = percent + 1 < end ? HexDigit(percent[1]) : -1;
        const int low = percent + 2 < end ? HexDigit(percent[2]) : -1;
        if (high < 0 || low < 0)
            return false;
        out += char(high * 16 + low);
        at = percent + 3;
    }
    return true;
}

bool UnHex(const RegistryField& field, EngineString& out)
{
    if (field.size == 0 || field.data[0] != ':' || (field.size - 1) % 2 != 0)
        return false;
    out.resize((field.size - 1) / 2);
    for (size_t i = 0; i < out.size(); ++i)
    {
        const int high = HexDigit(field.data[1 + 2 * i]), low = HexDigit(field.data[2 + 2 * i]);
        if (high < 0 || low < 0)
            return false;
        out[i] = char(high * 16 + low);
    }
    return true;
}

// Splits on single spaces into at most kMaxFields fields; the count of fields, or
// kMaxFields + 1 when the line holds more (no line of a store does).
const size_t kMaxFields = 4;
size_t SplitFields(const char* line, size_t size, RegistryField* fields)
{
    size_t count = 0;
    const char* const end = line + size;
    for (;;)
    {
        const char* space = static_cast<const char*>(std::memchr(line, ' ', size_t(end - line)));
        if (count == kMaxFields)
            return kMaxFields + 1;
        fields[count++] = RegistryField{line, size_t((space != nullptr ? space : end) - line)};
        if (space == nullptr)
            return count;
        line = space + 1;
    }
}

// The value type: decimal digits, as strtoul reads them, of at most 0xFFFFFFFF and not negative.
bool ParseType(const RegistryField& field, unsigned long& type)
{
    if (field.size == 0 || field.data[0] == '-')
        return false;
    if (field.size <= 9)
    {
        unsigned long value = 0;
        size_t i = 0;
        while (i < field.size && field.data[i] >= '0' && field.data[i] <= '9')
            value = value * 10 + unsigned(field.data[i++] - '0');
        if (i == field.size)
        {
            type = value;
            return true;
        }
    }
    // Anything else (signs, leading white space, many digits) as strtoul takes it.
    const EngineString text(field.data, field.size);
    char* typeEnd = nullptr;
    type = std::strtoul(text.c_str(), &typeEnd, 10);
    return typeEnd != nullptr && *typeEnd == 0 && type <= 0xFFFFFFFFul;
}

char Folded(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
}

size_t RegistryNameHash::operator()(const EngineString& name) const { return Of(name.data(), name.size()); }

namespace
{
// Eight bytes at once with A-Z turned to a-z and every other byte (also 0x80 and above) kept,
// as Folded does byte by byte.
inline uint64_t RegistryFoldedWord(uint64_t x)
{
    const uint64_t ones = 0x0101010101010101ull, high = 0x8080808080808080ull;
    const uint64_t low = x & ~high; // no byte carries into the next below
    const uint64_t atLeastA = low + ones * (0x80 - 'A'), aboveZ = low + ones * (0x7F - 'Z');
    return x | ((atLeastA & ~aboveZ & ~x & high) >> 2);
}
}

size_t RegistryNameHash::Of(const char* name, size_t size)
{
    const uint64_t k = 0x9E3779B97F4A7C15ull;
    uint64_t hash = (uint64_t(size) + 1) * k;
    for (size_t at = 0; at < size; at += 8)
    {
        uint64_t word = 0;
        std::memcpy(&word, name + at, size - at < 8 ? size - at : 8);
        hash = (hash ^ RegistryFoldedWord(word)) * k;
        hash ^= hash >> 29;
    }
    return size_t(hash ^ (hash >> 32));
}

bool RegistryNameEqual::operator()(const EngineString& a, const EngineString& b) const
{
    return RegistryStore::SameName(a, b);
}

bool RegistryStore::SameName(const EngineString& a, const EngineString& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Folded(a[i]) != Folded(b[i]))
            return false;
    return true;
}

namespace
{
inline uint32_t RegistrySlotTag(size_t hash) { return uint32_t(uint64_t(hash) >> 32) ^ uint32_t(hash); }
}

size_t RegistryKeyData::FindIndex(const EngineString& name, size_t hash) const
{
    if (m_Slots.empty())
        return EngineString::npos;
    const uint32_t tag = RegistrySlotTag(hash);
    const size_t mask = m_Slots.size() - 1;
    for (size_t slot = tag & mask;; slot = (slot + 1) & mask)
    {
        const uint64_t entry = m_Slots[slot];
        if (entry == 0)
            return EngineString::npos;
        const size_t position = size_t(uint32_t(entry)) - 1;
        if (uint32_t(entry >> 32) == tag && RegistryStore::SameName(m_Values[position].name, name))
            return position;
    }
}

void RegistryKeyData::IndexValue(size_t position, size_t hash)
{
    // Kept at most half full, so probes stay short and always end at an empty slot. The tags
    // held place the entries again when the table grows.
    if ((position + 1) * 2 > m_Slots.size())
    {
        std::vector<uint64_t> old(m_Slots.empty() ? 16 : m_Slots.size() * 2, 0);
        old.swap(m_Slots);
        for (uint64_t entry : old)
            if (entry != 0)
                PlaceSlot(entry);
    }
    PlaceSlot(uint64_t(RegistrySlotTag(hash)) << 32 | uint64_t(position + 1));
}

void RegistryKeyData::PlaceSlot(uint64_t entry)
{
    const size_t mask = m_Slots.size() - 1;
    size_t slot = size_t(entry >> 32) & mask;
    while (m_Slots[slot] != 0)
        slot = (slot + 1) & mask;
    m_Slots[slot] = entry;
}

void RegistryKeyData::Reindex()
{
    m_Slots.clear();
    for (size_t i = 0; i < m_Values.size(); ++i)
        IndexValue(i, RegistryNameHash::Of(m_Values[i].name.data(), m_Values[i].name.size()));
}

RegistryValue* RegistryKeyData::FindValue(const EngineString& name)
{
    const size_t position = FindIndex(name, RegistryNameHash::Of(name.data(), name.size()));
    return position != EngineString::npos ? &m_Values[position] : nullptr;
}

const RegistryValue* RegistryKeyData::FindValue(const EngineString& name) const
{
    const size_t position = FindIndex(name, RegistryNameHash::Of(name.data(), name.size()));
    return position != EngineString::npos ? &m_Values[position] : nullptr;
}

void RegistryKeyData::SetValue(const EngineString& name, DWORD type, const EngineString& bytes)
{
    if (RegistryValue* value = FindValue(name))
    {
        value->type = type;
        value->bytes = bytes;
        return;
    }
    AddNewValue(EngineString(name), type, EngineString(bytes));
}

bool RegistryKeyData::AddNewValue(EngineString&& name, DWORD type, EngineString&& bytes)
{
    const size_t hash = RegistryNameHash::Of(name.data(), name.size());
    if (FindIndex(name, hash) != EngineString::npos)
        return false;
    m_Values.push_back(RegistryValue{std::move(name), type, std::move(bytes)});
    IndexValue(m_Values.size() - 1, hash);
    return true;
}

bool RegistryKeyData::RemoveValue(const EngineString& name)
{
    const size_t removed = FindIndex(name, RegistryNameHash::Of(name.data(), name.size()));
    if (removed == EngineString::npos)
        return false;
    m_Values.erase(m_Values.begin() + long(removed));
    Reindex();
    return true;
}

void RegistryStore::Clear()
{
    m_Keys.clear();
    m_KeyIndex.clear();
    m_Subtrees.clear();
}

void RegistryStore::Index(size_t keyIndex)
{
    const EngineString& path = m_Keys[keyIndex].path;
    m_KeyIndex.emplace(path, keyIndex);
    for (size_t end = path.find('\\'); end != EngineString::npos; end = path.find('\\', end + 1))
        ++m_Subtrees[path.substr(0, end)];
    ++m_Subtrees[path];
}

bool RegistryStore::Parse(const EngineString& text)
{
    Clear();
    const char* const begin = text.data();
    size_t start = 0;
    bool first = true;
    RegistryKeyData* current = nullptr;
    RegistryField f[kMaxFields];
    EngineString name, bytes;
    while (start < text.size())
    {
        const char* newline = static_cast<const char*>(std::memchr(begin + start, '\n', text.size() - start));
        if (newline == nullptr)
            break; // every line ends in '\n'; a cut last line means a damaged file
        const char* const line = begin + start;
        const size_t lineSize = size_t(newline - line);
        start += lineSize + 1;
        if (first)
        {
            if (lineSize != sizeof(kHeader) - 1 || std::memcmp(line, kHeader, lineSize) != 0)
                break;
            first = false;
            continue;
        }
        const size_t count = SplitFields(line, lineSize, f);
        if (count == 2 && f[0].Is("K") && Unescape(f[1], name) && FindKey(name) == nullptr)
        {
            m_Keys.emplace_back(name);
            Index(m_Keys.size() - 1);
            current = &m_Keys.back();
            continue;
        }
        unsigned long type = 0;
        if (count == 4 && f[0].Is("V") && current != nullptr && ParseType(f[2], type) && Unescape(f[1], name) &&
            UnHex(f[3], bytes) && current->AddNewValue(std::move(name), DWORD(type), std::move(bytes)))
        {
            name = EngineString();
            bytes = EngineString();
            continue;
        }
        Clear();
        return false;
    }
    if (start != text.size() || (first && !text.empty()))
    {
        Clear();
        return false;
    }
    return true;
}

EngineString RegistryStore::Serialize() const
{
    EngineString out = kHeader;
    out += '\n';
    for (const RegistryKeyData& key : m_Keys)
    {
        out += "K ";
        AppendEscaped(out, key.path);
        out += '\n';
        for (const RegistryValue& value : key.Values())
        {
            out += "V ";
            AppendEscaped(out, value.name);
            out += ' ';
            char type[16];
            std::snprintf(type, sizeof(type), "%u", unsigned(value.type));
            out += type;
            out += " :";
            for (unsigned char c : value.bytes)
            {
                out += kHex[c >> 4];
                out += kHex[c & 15];
            }
            out += '\n';
        }
    }
    return out;
}

RegistryKeyData* RegistryStore::FindKey(const EngineString& path)
{
    const auto it = m_KeyIndex.find(path);
    return it != m_KeyIndex.end() ? &m_Keys[it->second] : nullptr;
}

const RegistryKeyData* RegistryStore::FindKey(const EngineString& path) const
{
    const auto it = m_KeyIndex.find(path);
    return it != m_KeyIndex.end() ? &m_Keys[it->second] : nullptr;
}

bool RegistryStore::KeyExists(const EngineString& path) const
{
    return path.empty() || m_Subtrees.count(path) != 0;
}

RegistryKeyData& RegistryStore::AddKey(const EngineString& path)
{
    if (RegistryKeyData* key = FindKey(path))
        return *key;
    m_Keys.emplace_back(path);
    Index(m_Keys.size() - 1);
    return m_Keys.back();
}

bool RegistryStore::RemoveKeyTree(const EngineString& path)
{
    if (!KeyExists(path))
        return false;
    std::vector<RegistryKeyData> kept;
    kept.reserve(m_Keys.size());
    for (RegistryKeyData& key : m_Keys)
    {
        const bool below = key.path.size() > path.size() && key.path[path.size()] == '\\' &&
                           SameName(key.path.substr(0, path.size()), path);
        if (!SameName(key.path, path) && !below)
            kept.push_back(std::move(key));
    }
    Clear();
    m_Keys = std::move(kept);
    for (size_t i = 0; i < m_Keys.size(); ++i)
        Index(i);
    return true;
}
