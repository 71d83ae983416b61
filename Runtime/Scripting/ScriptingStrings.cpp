#include "Runtime/Scripting/ScriptingStrings.h"

#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"

MonoString* CreateScriptingString(const char* utf8)
{
    MonoString* result = utf8 != nullptr ? mono_string_new_wrapper(utf8) : nullptr;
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
