#include "Runtime/ExportGenerated/StandalonePlayer/Subsystems/ScriptingPropertyName.h"

#include "Runtime/Misc/UTF8.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Scripting/ScriptingStrings.h"

namespace
{
enum { kStackNameUnits = 256 };
}

FastPropertyName ScriptingStringToPropertyName(MonoString* name)
{
    FastPropertyName result;
    if (name == nullptr)
        return result;
    const int length = GetScriptingStringLength(name);
    if (length < kStackNameUnits)
    {
        // Three UTF-8 bytes at most per UTF-16 unit (a surrogate pair gives four for two).
        char utf8[kStackNameUnits * 3 + 1];
        int written = 0, read = 0;
        const UTFConversionResult converted = ConvertUTF16toUTF8Bytes(
            reinterpret_cast<const uint16_t*>(GetScriptingStringChars(name)), length, utf8, sizeof(utf8) - 1, &written, &read);
        if (converted == kUTFConversionOK)
        {
            utf8[written] = '\0';
            result.Init(utf8);
            return result;
        }
    }
    result.Init(ScriptingStringToCpp(name).c_str());
    return result;
}
