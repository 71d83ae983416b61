#include "Runtime/Mono/MonoStackTraceText.h"

#include <unistd.h>
#include <climits>
#include <cstdlib>
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Parses the location starting at `at` ("(at " already matched); false when malformed.
bool ParseLocation(const EngineString& text, size_t at, EngineString& file, int& line)
{
    size_t begin = at + 4;
    // A drive letter ("C:") belongs to the file; the separator is the last ":" before ")".
    size_t close = text.find(')', begin);
    if (close == EngineString::npos)
        return false;
    size_t colon = text.rfind(':', close);
    if (colon == EngineString::npos || colon < begin)
        return false;
    const char* digits = text.c_str() + colon + 1;
    char* end = nullptr;
    long value = std::strtol(digits, &end, 10);
    if (end == digits || value < 0 || value > INT_MAX)
        return false;
    file = text.substr(begin, colon - begin);
    line = int(value);
    return true;
}

bool IsAbsolutePath(const EngineString& path)
{
    return !path.empty() && (path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':'));
}
}

void ExtractFileAndLineFromStackTrace(const EngineString& stackTrace, EngineString& file, int& line)
{
    char cwd[PATH_MAX];
    EngineString currentDirectory = getcwd(cwd, sizeof(cwd)) != nullptr ? EngineString(cwd) : EngineString();
    size_t at = stackTrace.find("(at ");
    EngineString firstFile;
    int firstLine = 0;
    while (at != EngineString::npos && !ParseLocation(stackTrace, at, firstFile, firstLine))
        at = stackTrace.find("(at ", at + 4);
    if (at == EngineString::npos)
        return;
    file = firstFile;
    line = firstLine;
    bool insideProject = !currentDirectory.empty() && firstFile.compare(0, currentDirectory.size(), currentDirectory) == 0;
    if (insideProject || !IsAbsolutePath(firstFile))
        return;
    for (at = stackTrace.find("(at ", at + 4); at != EngineString::npos; at = stackTrace.find("(at ", at + 4))
    {
        EngineString laterFile;
        int laterLine = 0;
        if (ParseLocation(stackTrace, at, laterFile, laterLine) && !IsAbsolutePath(laterFile))
        {
            file = laterFile;
            line = laterLine;
            return;
        }
    }
}

EngineString PostprocessStackTraceText(const EngineString& stackTrace)
{
    const ScriptingMethod* method = GetCommonScriptingClasses().postprocessStacktrace;
    if (method == nullptr)
        return stackTrace;
    mono_byte strip = 1;
    void* arguments[] = { CreateScriptingString(stackTrace.c_str()), &strip };
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method->monoMethod, nullptr, arguments, &exception);
    if (exception != nullptr)
    {
        LogPrintf("Failed to postprocess stacktrace\n");
        return EngineString();
    }
    return ScriptingStringToCpp(reinterpret_cast<MonoString*>(result));
}
