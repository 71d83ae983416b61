#pragma once
// Strings across the managed boundary.
#include "PlatformDependent/Win/MonoFunctions.h"
#include "Runtime/Utilities/EngineString.h"

// A managed string of UTF-8 text in the current domain; the empty managed string when the
// runtime cannot convert the text or the text is null, never null.
MonoString* CreateScriptingString(const char* utf8);
// The UTF-8 text of a managed string; empty for null.
EngineString ScriptingStringToCpp(MonoString* string);

// The managed string of an engine string; never null.
MonoString* CppStringToScripting(const EngineString& text);
// A managed string of `length` UTF-8 bytes in the current domain; never null.
MonoString* CreateScriptingStringWithLength(const char* utf8, int length);
// A managed string of zero-terminated UTF-16 text; never null.
MonoString* CreateScriptingStringFromUTF16(const mono_unichar2* utf16);
// A managed string[] of the texts, in order.
MonoArray* StringVectorToScriptingArray(const EngineString* texts, size_t count);

// Whether every one of the `length` UTF-16 units is below 128.
bool IsUTF16ASCII(const mono_unichar2* chars, int length);
// Copies `length` ASCII units into out (length + 1 bytes, zero-terminated).
void UTF16ToASCII(const mono_unichar2* chars, int length, char* out);

// A managed string argument of an internal call. Trivially destructible, so that a
// binding may raise while one is in scope.
struct ICallString
{
    MonoString* str;

    // The UTF-8 text; empty for null.
    EngineString AsUTF8() const { return ScriptingStringToCpp(str); }
    // Length in UTF-16 units; 0 for null.
    int Length() const;
    bool IsNull() const { return str == nullptr; }
};

// The tag number of a tag name; an unregistered name raises VornaEngine.VornaException
// "Tag: %s is not defined!". Raises: call only from a binding's outer frame.
int ScriptingStringToTag(MonoString* name);
