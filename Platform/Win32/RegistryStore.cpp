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

bool Unescape(const EngineString& field, EngineString& out)
{
    if (field.empty() || field[0] != ':')
        return false;
    out.clear();
    for (size_t i = 1; i < field.size(); ++i)
    {
        if (field[i] != '%')
        {
            out += field[i];
            continue;
        }
        const int high = i + 1 < field.size() ? HexDigit(field[i + 1]) : -1;
        const int low = i + 2 < field.size() ? HexDigit(field[i + 2]) : -1;
        if (high < 0 || low < 0)
            return false;
        out += char(high * 16 + low);
        i += 2;
    }
    return true;
}

bool UnHex(const EngineString& field, EngineString& out)
{
    if (field.empty() || field[0] != ':' || (field.size() - 1) % 2 != 0)
        return false;
    out.clear();
    for (size_t i = 1; i + 1 < field.size(); i += 2)
    {
        const int high = HexDigit(field[i]), low = HexDigit(field[i + 1]);
        if (high < 0 || low < 0)
            return false;
        out += char(high * 16 + low);
    }
    return true;
}

// Splits on single spaces; fields never hold spaces (they are escaped).
std::vector<EngineString> Fields(const EngineString& line)
{
    std::vector<EngineString> fields;
    size_t start = 0;
    for (;;)
    {
        const size_t space = line.find(' ', start);
        fields.push_back(line.substr(start, space == EngineString::npos ? EngineString::npos : space - start));
        if (space == EngineString::npos)
            return fields;
        start = space + 1;
    }
}

char Folded(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
}

size_t RegistryNameHash::operator()(const EngineString& name) const
{
    uint64_t hash = 14695981039346656037ull;
    for (char c : name)
        hash = (hash ^ uint64_t(static_cast<unsigned char>(Folded(c)))) * 1099511628211ull;
    return size_t(hash);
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

RegistryValue* RegistryKeyData::FindValue(const EngineString& name)
{
    const auto it = m_Index.find(name);
    return it != m_Index.end() ? &m_Values[it->second] : nullptr;
}

const RegistryValue* RegistryKeyData::FindValue(const EngineString& name) const
{
    const auto it = m_Index.find(name);
    return it != m_Index.end() ? &m_Values[it->second] : nullptr;
}

void RegistryKeyData::SetValue(const EngineString& name, DWORD type, const EngineString& bytes)
{
    if (RegistryValue* value = FindValue(name))
    {
        value->type = type;
        value->bytes = bytes;
        return;
    }
    m_Index.emplace(name, m_Values.size());
    m_Values.push_back(RegistryValue{name, type, bytes});
}

bool RegistryKeyData::RemoveValue(const EngineString& name)
{
    const auto it = m_Index.find(name);
    if (it == m_Index.end())
        return false;
    const size_t removed = it->second;
    m_Index.erase(it);
    m_Values.erase(m_Values.begin() + long(removed));
    for (auto& entry : m_Index)
        if (entry.second > removed)
            --entry.second;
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
    size_t start = 0;
    bool first = true;
    RegistryKeyData* current = nullptr;
    while (start < text.size())
    {
        const size_t end = text.find('\n', start);
        if (end == EngineString::npos)
            break; // every line ends in '\n'; a cut last line means a damaged file
        const EngineString line = text.substr(start, end - start);
        start = end + 1;
        if (first)
        {
            if (line != kHeader)
                break;
            first = false;
            continue;
        }
        const std::vector<EngineString> f = Fields(line);
        EngineString name, bytes;
        if (f.size() == 2 && f[0] == "K" && Unescape(f[1], name) && FindKey(name) == nullptr)
        {
            m_Keys.emplace_back(name);
            Index(m_Keys.size() - 1);
            current = &m_Keys.back();
            continue;
        }
        char* typeEnd = nullptr;
        const unsigned long type = f.size() == 4 ? std::strtoul(f[2].c_str(), &typeEnd, 10) : 0;
        if (f.size() == 4 && f[0] == "V" && current != nullptr && typeEnd != nullptr && *typeEnd == 0 &&
            !f[2].empty() && f[2][0] != '-' && type <= 0xFFFFFFFFul && Unescape(f[1], name) && UnHex(f[3], bytes) &&
            current->FindValue(name) == nullptr)
        {
            current->SetValue(name, DWORD(type), bytes);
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
