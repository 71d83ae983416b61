#include "Runtime/Scripting/ScriptingBindingGuard.h"

#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Utilities/LogAssert.h"

void RaiseOffMainThread(const char* text, const char* file, int line)
{
    DebugStringToFile(text, 0, file, line, kError);
    RaiseArgumentException("%s", text);
}
