#include "Platform/Win32/RegistryStore.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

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

bool IsBelow(const EngineString& path, const EngineString& ancestor)
{
    return path.size() > ancestor.size() && path[ancestor.size()] == '\\' &&
           strncasecmp(path.c_str(), ancestor.c_str(), ancestor.size()) == 0;
}
}

bool RegistryStore::SameName(const EngineString& a, const EngineString& b)
{
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

bool RegistryStore::Parse(const EngineString& text)
{
    keys.clear();
    size_t start = 0;
    bool first = true;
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
            keys.push_back(RegistryKeyData{name, {}});
            continue;
        }
        char* typeEnd = nullptr;
        const unsigned long type = f.size() == 4 ? std::strtoul(f[2].c_str(), &typeEnd, 10) : 0;
        if (f.size() == 4 && f[0] == "V" && !keys.empty() && typeEnd != nullptr && *typeEnd == 0 && !f[2].empty() &&
            type <= 0xFFFFFFFFul && Unescape(f[1], name) && UnHex(f[3], bytes) &&
            FindValue(keys.back(), name) == nullptr)
        {
            keys.back().values.push_back(RegistryValue{name, DWORD(type), bytes});
            continue;
        }
        keys.clear();
        return false;
    }
    if (start != text.size() || (first && !text.empty()))
    {
        keys.clear();
        return false;
    }
    return true;
}

EngineString RegistryStore::Serialize() const
{
    EngineString out = kHeader;
    out += '\n';
    for (const RegistryKeyData& key : keys)
    {
        out += "K ";
        AppendEscaped(out, key.path);
        out += '\n';
        for (const RegistryValue& value : key.values)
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
    for (RegistryKeyData& key : keys)
        if (SameName(key.path, path))
            return &key;
    return nullptr;
}

bool RegistryStore::KeyExists(const EngineString& path) const
{
    if (path.empty())
        return true;
    for (const RegistryKeyData& key : keys)
        if (SameName(key.path, path) || IsBelow(key.path, path))
            return true;
    return false;
}

RegistryKeyData& RegistryStore::AddKey(const EngineString& path)
{
    if (RegistryKeyData* key = FindKey(path))
        return *key;
    keys.push_back(RegistryKeyData{path, {}});
    return keys.back();
}

bool RegistryStore::RemoveKeyTree(const EngineString& path)
{
    const size_t before = keys.size();
    const bool existed = KeyExists(path);
    for (size_t i = keys.size(); i-- > 0;)
        if (SameName(keys[i].path, path) || IsBelow(keys[i].path, path))
            keys.erase(keys.begin() + long(i));
    return existed || keys.size() != before;
}

RegistryValue* RegistryStore::FindValue(RegistryKeyData& key, const EngineString& name)
{
    for (RegistryValue& value : key.values)
        if (SameName(value.name, name))
            return &value;
    return nullptr;
}
