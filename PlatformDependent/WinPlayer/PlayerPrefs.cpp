/*
 * Stores each preference as one registry value and reads it back by type and size. Writes go to
 * the hashed name only; lookups try that name first and then the plain one. Each operation builds
 * the product key's path from the current player settings and holds the key through a scoped
 * object that closes it on every return. A key that could not be opened ends the operation early.
 * The URL opener at the end is independent of the store.
 */
#include "PlatformDependent/WinPlayer/PlayerPrefs.h"
#include <cstdio>
#include <cstring>
#include "Platform/Win32/Registry.h"
#include "Platform/Win32/Shell.h"
#include "Platform/Win32/WindowMessages.h"
#include "PlatformDependent/Win/PathUnicodeConversion.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kEmptyNameError[] = "PlayerPrefs: the company or product name is empty";

// The company and product names of the player settings; false (logged for writes) while they
// cannot name a key of their own. An empty name would make the product key the company key
// (or "Software" itself), and deleting it would take every other product along.
bool GetNames(EngineString& company, EngineString& product, bool logEmpty)
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings == nullptr)
        return false;
    company = settings->m_CompanyName;
    product = settings->m_ProductName;
    if (company.empty() || product.empty())
    {
        if (logEmpty)
            ErrorString(kEmptyNameError);
        return false;
    }
    return true;
}

// The product's key for one operation, closed when the scope ends.
class PlayerPrefsKey
{
public:
    // Writing creates a missing key; reading does not, so a query leaves no trace in the registry.
    // Any failure leaves the handle null, which callers must test with IsOpen.
    explicit PlayerPrefsKey(bool forWriting)
    {
        EngineString company, product;
        if (!GetNames(company, product, forWriting))
            return;
        const EngineString path = "Software\\" + company + "\\" + product;
        const LONG result = forWriting ? RegCreateKeyA(HKEY_CURRENT_USER, path.c_str(), &m_Key)
                                       : RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &m_Key);
        if (result != ERROR_SUCCESS)
            m_Key = nullptr;
    }
    ~PlayerPrefsKey()
    {
        if (m_Key != nullptr)
            RegCloseKey(m_Key);
    }
    // A copy would close the same handle twice.
    PlayerPrefsKey(const PlayerPrefsKey&) = delete;
    PlayerPrefsKey& operator=(const PlayerPrefsKey&) = delete;

    bool IsOpen() const { return m_Key != nullptr; }
    HKEY Get() const { return m_Key; }

private:
    HKEY m_Key = nullptr;
};

// Type and size of the hashed value, else of the plain one; false when neither exists.
// name receives the value name that was found.
bool FindValue(HKEY key, const EngineString& prefKey, EngineString& name, DWORD& type, DWORD& size)
{
    // The hashed name goes first because it is the one written. A plain value is found only while
    // no hashed one exists.
    name = PlayerPrefs::HashedValueName(prefKey);
    if (RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS)
        return true;
    name = prefKey;
    return RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
}

// Exactly `bytes` bytes of a REG_BINARY or REG_DWORD value (an int 4, a float 8).
bool ReadNumber(const EngineString& prefKey, void* data, DWORD bytes)
{
    PlayerPrefsKey key(false);
    EngineString name;
    DWORD type = 0, size = 0;
    if (!key.IsOpen() || !FindValue(key.Get(), prefKey, name, type, size))
        return false;
    // Integers and floats are both written as REG_DWORD, so the size tells them apart: reading a
    // float's 8 bytes as an int fails here instead of returning half a double.
    if ((type != REG_BINARY && type != REG_DWORD) || size != bytes)
        return false;
    DWORD readSize = bytes;
    return RegQueryValueExA(key.Get(), name.c_str(), nullptr, &type, static_cast<BYTE*>(data), &readSize) ==
               ERROR_SUCCESS &&
           readSize == bytes;
}

bool Write(const EngineString& prefKey, DWORD type, const void* data, DWORD size)
{
    PlayerPrefsKey key(true);
    if (!key.IsOpen())
        return false;
    // A plain value of the same key is left in place, but lookups now find the hashed one first.
    return RegSetValueExA(key.Get(), PlayerPrefs::HashedValueName(prefKey).c_str(), 0, type,
                          static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
}
}

EngineString PlayerPrefs::HashedValueName(const EngineString& key)
{
    // Multiplies by 33 and XORs in each byte, wrapping at 32 bits. For "a", 5381 * 33 = 177573,
    // XOR 97 gives 177604, so the name is "a_h177604". Bytes from 0x80 up are sign-extended
    // whatever the compiler's char is; changing that, or the seed, would orphan stored
    // preferences.
    uint32_t hash = 5381;
    for (const char c : key)
        hash = (hash * 33u) ^ uint32_t(int32_t(static_cast<signed char>(c)));
    // A 32-bit value has at most ten digits, so 16 bytes hold it with its NUL.
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%u", unsigned(hash));
    return key + "_h" + digits;
}

bool PlayerPrefs::SetInt(const EngineString& key, int value)
{
    const uint32_t stored = uint32_t(value);
    // Lowest byte first, so 258 is stored as 02 01 00 00. Going through unsigned keeps the shifts
    // well defined for negative values: -1 becomes four FF bytes.
    const BYTE bytes[4] = {BYTE(stored), BYTE(stored >> 8), BYTE(stored >> 16), BYTE(stored >> 24)};
    return Write(key, REG_DWORD, bytes, sizeof(bytes));
}

bool PlayerPrefs::SetFloat(const EngineString& key, float value)
{
    // Widening to double loses nothing and gives the 8-byte size by which reads recognise a float.
    const double wide = value;
    return Write(key, REG_DWORD, &wide, sizeof(wide));
}

bool PlayerPrefs::SetString(const EngineString& key, const EngineString& value)
{
    // The terminating NUL is stored too, so an empty string takes one byte and is still found on
    // reading. Text after an embedded NUL is written but not read back.
    return Write(key, REG_SZ, value.c_str(), DWORD(value.size() + 1));
}

bool PlayerPrefs::TryGetInt(const EngineString& key, int& value)
{
    BYTE bytes[4];
    if (!ReadNumber(key, bytes, sizeof(bytes)))
        return false;
    value = int(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24);
    return true;
}

bool PlayerPrefs::TryGetFloat(const EngineString& key, float& value)
{
    double wide = 0.0;
    if (!ReadNumber(key, &wide, sizeof(wide)))
        return false;
    value = float(wide);
    return true;
}

int PlayerPrefs::GetInt(const EngineString& key, int defaultValue)
{
    int value = defaultValue;
    return TryGetInt(key, value) ? value : defaultValue;
}

float PlayerPrefs::GetFloat(const EngineString& key, float defaultValue)
{
    float value = defaultValue;
    return TryGetFloat(key, value) ? value : defaultValue;
}

bool PlayerPrefs::TryGetString(const EngineString& key, EngineString& value)
{
    PlayerPrefsKey prefs(false);
    EngineString name;
    DWORD type = 0, size = 0;
    // A value of zero bytes counts as missing, which also keeps the buffer below from being empty.
    if (!prefs.IsOpen() || !FindValue(prefs.Get(), key, name, type, size) || type != REG_SZ || size == 0)
        return false;
    EngineString data(size, '\0');
    // Passes the capacity in and gets the stored length back. If the value grew after FindValue
    // measured it, the query fails and the caller's string stays untouched.
    DWORD readSize = size;
    if (RegQueryValueExA(prefs.Get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&data[0]), &readSize) !=
            ERROR_SUCCESS ||
        readSize > size)
        return false;
    // Up to the first NUL; a stored text without one ends with its last stored byte.
    const size_t length = strnlen(data.c_str(), readSize);
    data.resize(length);
    value = data;
    return true;
}

EngineString PlayerPrefs::GetString(const EngineString& key, const EngineString& defaultValue)
{
    EngineString value = defaultValue;
    return TryGetString(key, value) ? value : defaultValue;
}

bool PlayerPrefs::HasKey(const EngineString& key)
{
    PlayerPrefsKey prefs(false);
    EngineString name;
    DWORD type = 0, size = 0;
    return prefs.IsOpen() && FindValue(prefs.Get(), key, name, type, size);
}

void PlayerPrefs::DeleteKey(const EngineString& key)
{
    // Opened for writing because deletion needs that access; a missing product key is created as a
    // side effect.
    PlayerPrefsKey prefs(true);
    if (!prefs.IsOpen())
        return;
    // Both names must go. With the hashed value alone deleted, the next read would fall back to an
    // old plain one. A name that does not exist is no error, so the results are ignored.
    RegDeleteValueA(prefs.Get(), HashedValueName(key).c_str());
    RegDeleteValueA(prefs.Get(), key.c_str());
}

void PlayerPrefs::DeleteAll()
{
    EngineString company, product;
    if (!GetNames(company, product, true))
        return;
    HKEY companyKey = nullptr;
    // Opens the parent, because the product key is deleted by name from there. If the company key
    // is missing there is nothing to delete.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, ("Software\\" + company).c_str(), 0, DELETE, &companyKey) != ERROR_SUCCESS)
        return;
    SHDeleteKeyA(companyKey, product.c_str());
    RegCloseKey(companyKey);
}

void OpenURL(const EngineString& url)
{
    WideString parameters;
    const EngineString text = "url.dll,FileProtocolHandler " + url;
    ConvertUTF8ToWideString(text.c_str(), int(text.size()), parameters);
    // ShellExecuteW returns a value above 32 on success and an error code otherwise, for example 2
    // when the file is not found. It reports on starting rundll32, not on what the handler does
    // with the URL.
    const intptr_t result = reinterpret_cast<intptr_t>(
        ShellExecuteW(nullptr, u"open", u"rundll32.exe", parameters.c_str(), nullptr, SW_SHOWNORMAL));
    if (result <= 32)
        DebugStringToFile(Format("OpenURL failed with error %i\n", int(result)), 0, __FILE__, __LINE__, kError);
}
