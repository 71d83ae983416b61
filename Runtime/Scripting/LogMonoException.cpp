#include "Runtime/Scripting/LogMonoException.h"

#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/Mono/MonoStackTraceText.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/LogAssert.h"

void LogMonoException(MonoObject* exception, int contextInstanceID, const char* prefix)
{
    if (exception == nullptr)
        return;
    const ScriptingMethod* extract = GetCommonScriptingClasses().extractStringFromExceptionInternal;
    MonoString* message = nullptr;
    MonoString* stackTrace = nullptr;
    EngineString messageText = prefix != nullptr ? prefix : "";
    EngineString traceText;
    if (extract != nullptr)
    {
        void* arguments[] = { exception, &message, &stackTrace };
        MonoObject* inner = nullptr;
        mono_runtime_invoke(extract->monoMethod, nullptr, arguments, &inner);
        if (inner != nullptr)
        {
            ErrorString(EngineString("Couldn't extract exception string from exception (another exception of class '") +
                        mono_class_get_name(mono_object_get_class(inner)) +
                        "' was thrown while processing the stack trace)");
            return;
        }
        messageText += ScriptingStringToCpp(message);
        traceText = ScriptingStringToCpp(stackTrace);
    }
    else
    {
        // Without the engine assembly the exception's class names the failure.
        messageText += mono_class_get_name(mono_object_get_class(exception));
    }

    EngineString stripped;
    EngineString file;
    int line = -1;
    if (!traceText.empty())
    {
        stripped = PostprocessStackTraceText(traceText);
        ExtractFileAndLineFromStackTrace(stripped, file, line);
    }
    DebugStringToFilePostprocessedStacktrace(messageText.c_str(), stripped.c_str(), traceText.c_str(), 0, file.c_str(),
                                             line, kScriptingException | kScriptingError | kLog, contextInstanceID);
}
