#pragma once
// PlayerPrefs: the game's persistent integers, floats and strings, kept in the registry under
// the current user's "Software\" + companyName + "\" + productName key of the player settings.
// A preference K is stored under the value name K + "_h" + the decimal hash of K; reads and
// deletions fall back to the plain name K. Every call opens the key, does one operation and
// closes it again: nothing is cached, nothing is lost when the process ends.
// While no player settings exist, or while the company or the product name is empty, writes and
// deletions are refused (false) and reads give their defaults.
#include "Runtime/Utilities/EngineString.h"

class PlayerPrefs
{
public:
    // False when the key cannot be opened or the registry write fails.
    static bool SetInt(const EngineString& key, int value);
    static bool SetFloat(const EngineString& key, float value);
    static bool SetString(const EngineString& key, const EngineString& value);

    // The stored value, or the default when it is missing or of another kind.
    static int GetInt(const EngineString& key, int defaultValue = 0);
    static float GetFloat(const EngineString& key, float defaultValue = 0.0F);
    static EngineString GetString(const EngineString& key, const EngineString& defaultValue = EngineString());
    // Whether an int (a float) was found; value is left alone otherwise.
    static bool TryGetInt(const EngineString& key, int& value);
    static bool TryGetFloat(const EngineString& key, float& value);
    // Whether a string was found (up to its first NUL); value is left alone otherwise.
    static bool TryGetString(const EngineString& key, EngineString& value);

    // True when the hashed or the plain value exists, of any kind.
    static bool HasKey(const EngineString& key);
    // Deletes the hashed and the plain value.
    static void DeleteKey(const EngineString& key);
    // Deletes the product's key with everything below it; the company's other products stay.
    static void DeleteAll();

    // The value name of a preference: key + "_h" + its hash.
    static EngineString HashedValueName(const EngineString& key);
};

// Opens the URL with the desktop's default handler; a failure is logged.
void OpenURL(const EngineString& url);
