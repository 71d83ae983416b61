#include "Runtime/Scripting/ScriptingStrings.h"

#include "PlatformDependent/Win/MonoLoader.h"
#include <cstdio>
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"

namespace
{
// Short ASCII texts (names, tags) are widened here: the runtime's own UTF-8 path makes a temporary
// UTF-16 copy on the C heap for every string, which scripts reading a name each frame would pay.
const size_t kWidenedASCIILength = 256;

// The managed string of a short ASCII text, or null when the text is longer or not ASCII.
MonoString* WidenShortASCII(const char* utf8)
{
    mono_unichar2 chars[kWidenedASCIILength + 1];
    size_t length = 0;
    for (; utf8[length] != '\0'; ++length)
    {
        if (length == kWidenedASCIILength || static_cast<unsigned char>(utf8[length]) >= 128)
            return nullptr;
        chars[length] = mono_unichar2(utf8[length]);
    }
    chars[length] = 0;
    return mono_string_from_utf16(chars);
}
}

MonoString* CreateScriptingString(const char* utf8)
{
    if (utf8 == nullptr)
        utf8 = "";
    MonoString* result = WidenShortASCII(utf8);
    if (result == nullptr)
        result = mono_string_new_wrapper(utf8);
    return result != nullptr ? result : mono_string_new_wrapper("");
}

EngineString ScriptingStringToCpp(MonoString* string)
{
    if (string == nullptr)
        return EngineString();
    // Short ASCII strings are copied directly; everything else goes through the runtime.
    int length = GetScriptingStringLength(string);
    const mono_unichar2* chars = GetScriptingStringChars(string);
    if (length <= 256)
    {
        EngineString result;
        result.reserve(length);
        bool ascii = true;
        for (int i = 0; i < length && ascii; ++i)
        {
            ascii = chars[i] < 128;
            result.push_back(char(chars[i]));
        }
        if (ascii)
            return result;
    }
    char* utf8 = mono_string_to_utf8(string);
    EngineString result = utf8 != nullptr ? EngineString(utf8) : EngineString();
    g_free(utf8);
    return result;
}

namespace
{
MonoString* EmptyWhenNull(MonoString* s)
{
    return s != nullptr ? s : mono_string_new_wrapper("");
}
}

MonoString* CppStringToScripting(const EngineString& text)
{
    return CreateScriptingString(text.c_str());
}

MonoString* CreateScriptingStringWithLength(const char* utf8, int length)
{
    if (utf8 == nullptr || length < 0)
        return mono_string_new_wrapper("");
    return EmptyWhenNull(mono_string_new_len(mono_domain_get(), utf8, unsigned(length)));
}

MonoString* CreateScriptingStringFromUTF16(const mono_unichar2* utf16)
{
    if (utf16 == nullptr)
        return mono_string_new_wrapper("");
    return EmptyWhenNull(mono_string_from_utf16(const_cast<mono_unichar2*>(utf16)));
}

MonoArray* StringVectorToScriptingArray(const EngineString* texts, size_t count)
{
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_string_class(), count);
    if (array == nullptr)
        return nullptr;
    MonoString** elements = GetScriptingArrayData<MonoString*>(array);
    for (size_t i = 0; i < count; ++i)
        StoreScriptingArrayReference(array, &elements[i], reinterpret_cast<MonoObject*>(CppStringToScripting(texts[i])));
    return array;
}

bool IsUTF16ASCII(const mono_unichar2* chars, int length)
{
    for (int i = 0; i < length; ++i)
        if (chars[i] >= 128)
            return false;
    return true;
}

void UTF16ToASCII(const mono_unichar2* chars, int length, char* out)
{
    for (int i = 0; i < length; ++i)
        out[i] = char(chars[i]);
    out[length] = '\0';
}

int ICallString::Length() const
{
    return str != nullptr ? GetScriptingStringLength(str) : 0;
}

namespace
{
// The tag of the name, or -1; the name's copy is gone before the caller raises.
int LookUpTag(MonoString* name)
{
    return name != nullptr ? StringToTag(ScriptingStringToCpp(name)) : -1;
}

// Plain storage for the name in the exception text.
thread_local char tTagName[kScriptingExceptionBufferSize];
}

int ScriptingStringToTag(MonoString* name)
{
    const int tag = LookUpTag(name);
    if (tag != -1)
        return tag;
    tTagName[0] = '\0';
    if (name != nullptr)
    {
        char* utf8 = mono_string_to_utf8(name);
        if (utf8 != nullptr)
        {
            std::snprintf(tTagName, sizeof(tTagName), "%s", utf8);
            g_free(utf8);
        }
    }
    RaiseEngineException("Tag: %s is not defined!", tTagName);
}
