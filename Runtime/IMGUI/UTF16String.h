#pragma once
// UTF16String: the GUI's text as UTF-16 code units. It either owns its buffer (allocated under
// kMemUTF16String, freed with it) or borrows the characters of a managed string for the length
// of one binding call. An empty string has no buffer, length 0 and owns nothing. Main thread.
#include <cstdint>
#include "PlatformDependent/Win/MonoFunctions.h"

struct UTF16String
{
    UTF16String() : text(nullptr), length(0), owns(false) {}
    // The conversion of a UTF-8 C string (null or "" give an empty string); illegal UTF-8 gives
    // length 0.
    explicit UTF16String(const char* utf8);
    UTF16String(const UTF16String& other);
    UTF16String& operator=(const UTF16String& other);
    ~UTF16String();

    // Frees an owned buffer and takes over the given one (allocated under kMemUTF16String).
    void Assign(uint16_t* buffer, int bufferLength);
    // Frees an owned buffer and stores a deep copy of the other text (an owned copy of the same
    // text is kept as it is).
    void CopyString(const UTF16String& other);
    // Frees an owned buffer and stores the conversion of the UTF-8 C string.
    void AssignUTF8(const char* utf8);
    // Frees an owned buffer and points at the managed string's characters (null: empty).
    void BorrowString(MonoString* managed);
    // A new managed string; null for an empty text.
    MonoString* ToScriptingString() const;

    bool operator==(const UTF16String& other) const;
    bool operator!=(const UTF16String& other) const { return !(*this == other); }

    uint16_t* text;
    int32_t length;
    bool owns;

private:
    void Release();
};
