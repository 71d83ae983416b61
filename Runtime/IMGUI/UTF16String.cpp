/*
 * Converts and copies text between UTF-8, UTF-16 and managed strings while tracking who frees the
 * characters. The functions that set a text begin by releasing the old one, so an object holds at
 * most one buffer at a time. The owns flag decides whether that release frees memory or only
 * forgets a pointer. Copying from a borrowed text gives an owned one, which is how a text outlives
 * the managed string it came from.
 */
#include "Runtime/IMGUI/UTF16String.h"
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Misc/UTF8.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Scripting/ScriptingStrings.h"

// The members are set first because AssignUTF8 starts with Release, which reads owns and text.
UTF16String::UTF16String(const char* utf8) : text(nullptr), length(0), owns(false)
{
    AssignUTF8(utf8);
}

UTF16String::UTF16String(const UTF16String& other) : text(nullptr), length(0), owns(false)
{
    CopyString(other);
}

UTF16String& UTF16String::operator=(const UTF16String& other)
{
    if (this != &other)
        CopyString(other);
    return *this;
}

UTF16String::~UTF16String()
{
    Release();
}

void UTF16String::Release()
{
    if (owns && text != nullptr)
        VORNA_FREE(kMemUTF16String, text);
    text = nullptr;
    length = 0;
    owns = false;
}

void UTF16String::Assign(uint16_t* buffer, int bufferLength)
{
    Release();
    text = buffer;
    // A non-null buffer with a length of 0 or less reads as empty but is still owned, so it is
    // freed later.
    length = buffer != nullptr && bufferLength > 0 ? bufferLength : 0;
    owns = buffer != nullptr;
}

void UTF16String::CopyString(const UTF16String& other)
{
    // Releasing first would free the very characters about to be copied.
    if (&other == this)
        return;
    // A copy of its own of the same text already (a window's title each frame): kept.
    if (owns && other.length > 0 && other.text != nullptr && *this == other)
        return;
    Release();
    if (other.length <= 0 || other.text == nullptr)
        return;
    text = static_cast<uint16_t*>(VORNA_MALLOC(kMemUTF16String, sizeof(uint16_t) * size_t(other.length)));
    std::memcpy(text, other.text, sizeof(uint16_t) * size_t(other.length));
    length = other.length;
    owns = true;
}

void UTF16String::AssignUTF8(const char* utf8)
{
    Release();
    const size_t bytes = utf8 != nullptr ? std::strlen(utf8) : 0;
    if (bytes == 0 || bytes > size_t(INT32_MAX))
        return;
    // One code unit per byte always suffices: no UTF-8 sequence yields more units than bytes.
    text = static_cast<uint16_t*>(VORNA_MALLOC(kMemUTF16String, sizeof(uint16_t) * bytes));
    owns = true;
    int written = 0;
    if (!ConvertUTF8toUTF16(utf8, int(bytes), text, &written))
        written = 0;
    length = written;
}

void UTF16String::BorrowString(MonoString* managed)
{
    Release();
    if (managed == nullptr)
        return;
    const int managedLength = GetScriptingStringLength(managed);
    if (managedLength <= 0)
        return;
    // owns stays false after Release, so these characters are never freed here; the managed string
    // must outlive their use.
    text = const_cast<uint16_t*>(reinterpret_cast<const uint16_t*>(GetScriptingStringChars(managed)));
    length = managedLength;
}

MonoString* UTF16String::ToScriptingString() const
{
    if (length <= 0 || text == nullptr)
        return nullptr;
    // The creating call receives no length, so it gets a temporary copy with a closing zero, which
    // text itself need not have.
    uint16_t* terminated = static_cast<uint16_t*>(VORNA_MALLOC(kMemUTF16String, sizeof(uint16_t) * (size_t(length) + 1)));
    std::memcpy(terminated, text, sizeof(uint16_t) * size_t(length));
    terminated[length] = 0;
    MonoString* result = CreateScriptingStringFromUTF16(reinterpret_cast<const mono_unichar2*>(terminated));
    VORNA_FREE(kMemUTF16String, terminated);
    return result;
}

bool UTF16String::operator==(const UTF16String& other) const
{
    if (length != other.length)
        return false;
    // Equal lengths are known here; testing for 0 first keeps null buffers away from memcmp.
    return length == 0 || std::memcmp(text, other.text, sizeof(uint16_t) * size_t(length)) == 0;
}
