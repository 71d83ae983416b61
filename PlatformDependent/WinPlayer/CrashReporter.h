#pragma once
// The crash reporter: on a crash it writes a report folder next to the executable with
// "error.log", the minidump "crash.dmp" (when it could be written), the files registered with
// AddFile (copied by the crash callback) and the index "report.ini", then tells the user where the
// folder is. At most one report per process. Everything from HandleException on runs inside the
// crash signal handler: fixed buffers, plain system calls, no locks and no allocation.
#include "Platform/DbgHelp/ExceptionInfo.h"
#include "PlatformDependent/WinPlayer/CrashReportSections.h"
#include "Runtime/Utilities/EngineString.h"

// Called with the report folder's path (UTF-8) while the report is being written.
typedef void (*CrashCallback)(const char* reportFolder);

class CrashReporter
{
public:
    // baseFolder is where report folders go (the executable's folder). The folder's name is
    // "Crash_" + the local time now, "%d-%02d-%02d_%02d%02d%02d".
    CrashReporter(const EngineString& applicationName, const EngineString& versionText, const EngineString& baseFolder);
    ~CrashReporter();
    CrashReporter(const CrashReporter&) = delete;
    CrashReporter& operator=(const CrashReporter&) = delete;

    void SetCrashCallback(CrashCallback callback, bool silent);
    // The program that shows the "Oops!" message box once a report is written (not silent):
    // run as program, kCrashMessageBoxArgument, the caption, the text, and waited for. Empty (the
    // default) or too long: no box, the message goes to standard error only.
    void SetMessageBoxProgram(const char* program);
    // Installs the crash signal handlers with this reporter's filter and becomes the active
    // reporter. With a reporter active already: whether it is this one.
    bool Install();
    // When active: puts the previous filter and signal actions back and stops being active.
    void Uninstall();
    // Registers an extra file for the index (in registration order); false when the list is full
    // or the path is too long.
    bool AddFile(const EngineString& path, const EngineString& description);

    // False when a debugger is attached, else WriteReport.
    bool HandleException(ExceptionPointers* exceptionPointers);
    // Writes the report; false when one was attempted before, another is being written, the
    // faulting module is one of the skipped ones, or error.log could not be created.
    bool WriteReport(ExceptionPointers* exceptionPointers);

    const char* GetReportFolderName() const { return m_FolderName; }
    // The folder the report was written to (empty before a report).
    const char* GetReportFolderPath() const { return m_FolderPath; }

    static CrashReporter* GetActive();

private:
    bool CreateReportFolder();

    static const int kMaxExtraFiles = 16;
    static const size_t kPathSize = 1040;
    struct ExtraFile
    {
        char entry[kPathSize + 64]; // the path, "|", the description
    };

    char m_ApplicationName[256];
    char m_VersionText[256];
    char m_BaseFolder[kPathSize];
    char m_FolderName[64];
    char m_FolderPath[kPathSize];
    ExtraFile m_ExtraFiles[kMaxExtraFiles];
    int m_ExtraFileCount = 0;
    CrashSystemFacts m_Facts;
    CrashCallback m_Callback = nullptr;
    bool m_Silent = false;
    char m_MessageBoxProgram[kPathSize] = {};
    TopLevelExceptionFilter m_PreviousFilter = nullptr;
};

// The first argument of the message-box program (the player runs itself with it).
extern const char kCrashMessageBoxArgument[];

// The faulting-module names no report is written for (compared without regard to case).
bool IsSkippedCrashModule(const char* fileName);
// True when the process's status file shows a tracer (a debugger is attached). Signal-safe.
bool IsDebuggerAttached();
// Writes the minidump of the exception (raised on the calling thread) into fd; false when it
// was not written whole (the caller then deletes the file).
bool WriteMiniDump(int fd, ExceptionPointers* exceptionPointers);
