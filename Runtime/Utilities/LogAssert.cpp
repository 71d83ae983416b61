/*
 * Routes engine messages and plain console text to handlers, callbacks and one output stream. A
 * message goes from DebugStringToFile through the optional preprocess hook to
 * DebugStringToFilePostprocessedStacktrace, which calls the entry handler, then the log callbacks,
 * then prints through VPrintConsole; LogPrintf enters at VPrintConsole directly. They share one
 * LogState, whose plain fields are guarded by its lock and whose atomics are read without it. The
 * output stream is undecided until a printed line, OpenLogFile or ReopenLogFileForWriting settles
 * it, so the log path has to be set before that; CloseLogFile makes it undecided again.
 */
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Sections: process-wide state; printers and the log output; the core; hooks and the log file.

namespace
{
typedef std::vector<LogCallback, stl_allocator<LogCallback, kMemUtilityId, 4> > LogCallbackList;
// The list is const because a published one is never modified: AddLogCallback swaps in a longer
// copy, and the old list lives until the last thread iterating it lets go.
typedef std::shared_ptr<const LogCallbackList> LogCallbackSnapshot;

// Handlers change at run time while other threads log: readers copy a snapshot under the
// lock and call outside it, so a handler may itself log, register or clear handlers.
struct LogState
{
    Mutex lock;
    LogCallbackSnapshot callbacks;   // null until the first registration
    LogEntryHandler entryHandler = nullptr;
    bool entryHandlerAnyThread = false;
    EngineString logPath;
    // Duplicates of the original descriptors while the log file holds the standard streams; -1
    // means nothing is saved.
    int savedStdout = -1;
    int savedStderr = -1;
    FILE* reopenedFile = nullptr;    // ReopenLogFileForWriting's stream
    // Null means undecided. Otherwise it is stdout or reopenedFile, and only the latter is closed
    // here.
    std::atomic<FILE*> output{nullptr};
    std::atomic<LogCallback> consoleCallback{nullptr};
    std::atomic<LogPreprocessHook> preprocessHook{nullptr};
    std::atomic<FILE*> cleanedLog{nullptr};
    std::atomic<UsePlayerLogCallback> usePlayerLog{nullptr};
};

// Built on first use in static storage and never destroyed, so logging works from static
// initialisers and at exit, after the allocators are gone.
LogState& GetLogState()
{
    // The only static object with a constructor call is reached through a plain pointer, so no
    // destructor is registered for exit. The language runs the initialiser of state once even when
    // threads race for it.
    alignas(LogState) static unsigned char storage[sizeof(LogState)];
    static LogState* state = new (storage) LogState();
    return *state;
}

// Per thread, so a nested message is dropped while messages from other threads still go through.
thread_local bool t_InsideLog = false;

// Needs s.lock held. Skipping -1 lets it undo a half-finished open and makes a second call
// harmless.
void RestoreStandardDescriptors(LogState& s)
{
    // Flushed before the switch, so buffered text still lands in the file it was printed to.
    std::fflush(stdout);
    std::fflush(stderr);
    if (s.savedStdout != -1)
    {
        dup2(s.savedStdout, STDOUT_FILENO);
        close(s.savedStdout);
        s.savedStdout = -1;
    }
    if (s.savedStderr != -1)
    {
        dup2(s.savedStderr, STDERR_FILENO);
        close(s.savedStderr);
        s.savedStderr = -1;
    }
}

// Needs s.lock held. Each path ends with output set to stdout: on success the stream stays the
// same and the descriptor beneath it changes.
void OpenLogFileLocked(LogState& s)
{
    if (s.logPath.empty())
    {
        s.output.store(stdout);
        return;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    s.savedStdout = dup(STDOUT_FILENO);
    s.savedStderr = dup(STDERR_FILENO);
    // The log is only ever a regular file: no link is followed, and a FIFO or device (opened
    // without blocking) is refused like a folder.
    const int fd = open(s.logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    struct stat info;
    // Setting O_APPEND alone clears O_NONBLOCK, which was needed only during the open.
    const bool regular = fd != -1 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                         fcntl(fd, F_SETFL, O_APPEND) == 0;
    // Evaluated left to right, so stdout is redirected only after both originals are saved and the
    // file is accepted. stderr then duplicates stdout, and both append through one open file.
    if (s.savedStdout == -1 || s.savedStderr == -1 || !regular || dup2(fd, STDOUT_FILENO) == -1 ||
        dup2(STDOUT_FILENO, STDERR_FILENO) == -1)
    {
        if (fd != -1)
            close(fd);
        // Restored before reporting, so the message reaches the original stderr even if stdout had
        // already been redirected. The path is cleared only after it has been printed.
        RestoreStandardDescriptors(s);
        std::fprintf(stderr, "Failed to open log file %s\n", s.logPath.c_str());
        std::fflush(stderr);
        s.logPath.clear();
        s.output.store(stdout);
        return;
    }
    close(fd);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    s.output.store(stdout);
}

// The stream a printed line goes to; decides the log output on the first line after the player settings exist.
FILE* GetLogOutput(LogState& s)
{
    if (FILE* out = s.output.load())
        return out;
    UsePlayerLogCallback usePlayerLog = s.usePlayerLog.load();
    // Asked before the lock is taken, so the callback may itself use functions here that lock.
    const int use = usePlayerLog != nullptr ? usePlayerLog() : -1;
    // The answer is not stored, so the next printed line asks again.
    if (use < 0)
        return stdout;
    Mutex::AutoLock lock(s.lock);
    // Another thread may have settled the output since the first test. Without this second test
    // the file would be opened twice and the saved descriptors overwritten.
    if (s.output.load() == nullptr)
    {
        if (use > 0)
            OpenLogFileLocked(s);
        else
            s.output.store(stdout);
    }
    return s.output.load();
}

void VPrintConsole(int type, const char* format, va_list args)
{
    LogState& s = GetLogState();
    FILE* out = GetLogOutput(s);
    if (LogCallback console = s.consoleCallback.load())
    {
        va_list copy;
        // The callback uses up its argument list, and vfprintf below needs an unread one.
        va_copy(copy, args);
        console(type, format, copy);
        va_end(copy);
    }
    std::vfprintf(out, format, args);
    std::fflush(out);
}

void PrintConsole(int type, const char* format, ...) __attribute__((format(printf, 2, 3)));
void PrintConsole(int type, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    VPrintConsole(type, format, args);
    va_end(args);
}

// Packs the arguments into a new va_list for each call, since a list read by one callback cannot
// be handed to the next.
void CallLogCallback(LogCallback callback, int type, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    callback(type, format, args);
    va_end(args);
}

// Stays registered when the stream is null and then writes nothing.
void CleanedLogCallback(int, const char* format, va_list args)
{
    if (FILE* stream = GetLogState().cleanedLog.load())
    {
        std::vfprintf(stream, format, args);
        std::fflush(stream);
    }
}
}

// Tests run from most to least severe and the first match wins: kScriptingError | kAssert (0x102)
// gives an error, not an assertion. A mode that matches no mask, such as 0, is a plain log.
int LogTypeFromMode(int mode)
{
    if (mode & 0x20000)
        return kLogTypeException;
    if (mode & 0x102951)
        return kLogTypeError;
    if (mode & 0x2)
        return kLogTypeAssert;
    if (mode & 0x1280)
        return kLogTypeWarning;
    return kLogTypeLog;
}

// The order differs from LogTypeFromMode: log bits win here and the fallback is error. So kError |
// kLog (5) is an error to the handlers but prints as a log, and kScriptingException, which has no
// console type of its own, prints as an error.
int ConsoleTypeFromMode(int mode)
{
    if (mode & 0x404)
        return kLogTypeLog;
    if (mode & 0x280)
        return kLogTypeWarning;
    if (mode & 0x2)
        return kLogTypeAssert;
    return kLogTypeError;
}

void DebugStringToFilePostprocessedStacktrace(const char* message, const char* strippedStackTrace,
                                              const char* stackTrace, int errorNumber, const char* file, int line,
                                              int mode, int)
{
    const int logType = LogTypeFromMode(mode);
    if (t_InsideLog)
        return; // a message raised while logging is dropped instead of recursing
    t_InsideLog = true;

    LogState& s = GetLogState();
    LogCallbackSnapshot callbacks;
    LogEntryHandler handler;
    bool handlerAnyThread;
    {
        Mutex::AutoLock lock(s.lock);
        callbacks = s.callbacks;
        handler = s.entryHandler;
        handlerAnyThread = s.entryHandlerAnyThread;
    }
    // On other threads a main-thread handler is skipped, not deferred; the log callbacks below
    // still run there.
    if (handler != nullptr && (handlerAnyThread || Thread::CurrentThreadIsMainThread()))
        handler(message, strippedStackTrace != nullptr ? strippedStackTrace : "", logType);


    if (callbacks)
    {
        for (LogCallback callback : *callbacks)
        {
            if (errorNumber != 0)
                CallLogCallback(callback, logType, "%s (Error: %d)\n\n", message, errorNumber);
            else
                CallLogCallback(callback, logType, "%s\n\n", message);
        }
    }

    // The printed text is the message, then a line break and the stack trace when
    // there is one; both go to the printer as they are (nothing joined on the heap).
    const int printer = ConsoleTypeFromMode(mode);
    const char* separator = stackTrace != nullptr ? "\n" : "";
    const char* trace = stackTrace != nullptr ? stackTrace : "";
    const bool multiLine = stackTrace != nullptr || std::strchr(message, '\n') != nullptr;
    if (errorNumber != 0)
        PrintConsole(printer,
                     multiLine ? "%s%s%s \n(Error: %li Filename: %s Line: %li)\n\n"
                               : "%s%s%s (Error: %li Filename: %s Line: %li)\n",
                     message, separator, trace, long(errorNumber), file, long(line));
    else
        PrintConsole(printer, multiLine ? "%s%s%s \n(Filename: %s Line: %li)\n\n" : "%s%s%s (Filename: %s Line: %li)\n",
                     message, separator, trace, file, long(line));
    t_InsideLog = false;
}

void DebugStringToFile(const char* message, int errorNumber, const char* file, int line, int mode,
                       int objectInstanceID, int)
{
    // Nothing allocated while logging is charged to the caller's allocation root.
    struct NullAllocationRoot
    {
        bool pushed = PushAllocationRoot(nullptr, false);
        ~NullAllocationRoot()
        {
            if (pushed)
                PopAllocationRoot();
        }
    } nullRoot;
    // Loaded once, so the hook that was tested is the hook that is called, even if another thread
    // replaces it meanwhile.
    if (LogPreprocessHook hook = GetLogState().preprocessHook.load())
    {
        EngineString strippedStackTrace, stackTrace, hookFile(file != nullptr ? file : "");
        int hookLine = line;
        hook(EngineString(message), strippedStackTrace, stackTrace, errorNumber, hookFile, hookLine, mode,
             objectInstanceID);
        DebugStringToFilePostprocessedStacktrace(message, strippedStackTrace.c_str(), stackTrace.c_str(),
                                                 errorNumber, hookFile.c_str(), hookLine, mode, objectInstanceID);
        return;
    }
    // The trace is empty rather than null, so a message without a hook still gets the multi-line
    // format.
    DebugStringToFilePostprocessedStacktrace(message, "", "", errorNumber, file != nullptr ? file : "", line, mode,
                                             objectInstanceID);
}

void DebugStringToFile(const EngineString& message, int errorNumber, const char* file, int line, int mode,
                       int objectInstanceID, int identifier)
{
    DebugStringToFile(message.c_str(), errorNumber, file, line, mode, objectInstanceID, identifier);
}

void LogPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    VPrintConsole(kConsolePlainText, format, args);
    va_end(args);
}

void LogPrintLines(const char* text, int maxLineLength)
{
    // Any negative limit means 1023, and 0 is raised to 1 because a zero limit would never advance
    // p.
    const size_t maxLength = maxLineLength < 0 ? 1023 : size_t(maxLineLength == 0 ? 1 : maxLineLength);
    const char* p = text;
    while (*p == '\r' || *p == '\n')
        ++p;
    EngineString line;
    while (*p != 0)
    {
        const char* end = p;
        // The limit counts bytes, and the rest of a cut line is printed as further lines: "abcdef"
        // with limit 4 gives "abcd" and "ef". Runs of CR and LF are skipped together, so blank
        // lines disappear.
        while (*end != 0 && *end != '\r' && *end != '\n' && size_t(end - p) < maxLength)
            ++end;
        line.assign(p, end);
        // Passed as an argument, not as the format, so percent signs in the text print literally.
        LogPrintf("%s\n", line.c_str());
        p = end;
        while (*p == '\r' || *p == '\n')
            ++p;
    }
}

void SetLogEntryHandler(LogEntryHandler handler, bool mayCallFromAnyThread)
{
    LogState& s = GetLogState();
    // Handler and flag change under one lock, so a logging thread never pairs a new handler with
    // the old flag.
    Mutex::AutoLock lock(s.lock);
    s.entryHandler = handler;
    s.entryHandlerAnyThread = mayCallFromAnyThread;
}

void SetLogPreprocessHook(LogPreprocessHook hook) { GetLogState().preprocessHook.store(hook); }

void SetConsoleOutputCallback(LogCallback callback) { GetLogState().consoleCallback.store(callback); }

void SetUsePlayerLogCallback(UsePlayerLogCallback callback) { GetLogState().usePlayerLog.store(callback); }

// Copies the current list, appends and publishes the copy, leaving snapshots in use untouched.
// Duplicates are not filtered: a callback added twice is called twice per message.
void AddLogCallback(LogCallback callback)
{
    LogState& s = GetLogState();
    Mutex::AutoLock lock(s.lock);
    stl_allocator<LogCallbackList, kMemUtilityId, 4> allocator;
    std::shared_ptr<LogCallbackList> list = s.callbacks ? std::allocate_shared<LogCallbackList>(allocator, *s.callbacks)
                                                        : std::allocate_shared<LogCallbackList>(allocator);
    list->push_back(callback);
    s.callbacks = list;
}

// A thread that already took its snapshot may still call the removed callbacks once this returns.
// The cleaned log's callback goes too, until SetCleanedLogFile adds it again.
void ClearLogCallbacks()
{
    LogState& s = GetLogState();
    Mutex::AutoLock lock(s.lock);
    s.callbacks.reset();
}

void SetCleanedLogFile(FILE* stream)
{
    LogState& s = GetLogState();
    s.cleanedLog.store(stream);
    {
        // Looks for an earlier registration, since a second one would write each message twice.
        // The scope releases the lock before AddLogCallback takes it.
        Mutex::AutoLock lock(s.lock);
        if (s.callbacks)
            for (LogCallback callback : *s.callbacks)
                if (callback == CleanedLogCallback)
                    return;
    }
    AddLogCallback(CleanedLogCallback);
}

EngineString SetLogFilePath(const EngineString& path)
{
    LogState& s = GetLogState();
    Mutex::AutoLock lock(s.lock);
    s.logPath = path;
    const char* environment = std::getenv("VORNA_LOG_FILE");
    // An empty path is left empty despite the variable, so a caller can still ask for standard
    // output.
    if (!path.empty() && environment != nullptr && environment[0] != 0)
        s.logPath = environment;
    return s.logPath;
}

EngineString GetLogFilePath()
{
    LogState& s = GetLogState();
    Mutex::AutoLock lock(s.lock);
    return s.logPath;
}

void OpenLogFile()
{
    LogState& s = GetLogState();
    Mutex::AutoLock lock(s.lock);
    OpenLogFileLocked(s);
}

bool IsLogFileOpen()
{
    LogState& s = GetLogState();
    Mutex::AutoLock lock(s.lock);
    return s.savedStderr != -1;
}

void WriteToStartupStandardError(const char* text)
{
    LogState& s = GetLogState();
    // Held during the writes so that CloseLogFile cannot close the saved descriptor in the middle.
    Mutex::AutoLock lock(s.lock);
    std::fflush(stderr);
    const int fd = s.savedStderr != -1 ? s.savedStderr : STDERR_FILENO;
    size_t size = std::strlen(text);
    while (size > 0)
    {
        // write may accept only part of the text, so the loop continues from the first unwritten
        // byte. An interrupted call is retried; any other failure drops the rest silently.
        const ssize_t written = write(fd, text, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text += written;
        size -= size_t(written);
    }
}

// With the path cleared, a later line that settles the output again chooses standard output unless
// a new path has been set.
void CloseLogFile()
{
    LogState& s = GetLogState();
    Mutex::AutoLock lock(s.lock);
    s.output.store(nullptr);
    if (s.reopenedFile != nullptr)
    {
        std::fclose(s.reopenedFile);
        s.reopenedFile = nullptr;
    }
    RestoreStandardDescriptors(s);
    s.logPath.clear();
}

// Changes only the stream used for printed lines: descriptors 1 and 2 are not redirected, so
// IsLogFileOpen does not report this file.
void ReopenLogFileForWriting(const EngineString& path)
{
    LogState& s = GetLogState();
    Mutex::AutoLock lock(s.lock);
    s.logPath = path;
    // Opened before the previous stream is closed, so a failure leaves the current output usable.
    FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr)
        return; // the output stays where it was
    if (s.reopenedFile != nullptr)
        std::fclose(s.reopenedFile);
    s.reopenedFile = file;
    s.output.store(file);
}
