// The crash reporter.
//   1. helpers: text copies, the skip list, the debugger check
//   2. set-up (start-up; may allocate)
//   3. the report (inside the crash signal handler)
#include "PlatformDependent/WinPlayer/CrashReporter.h"
#include "Platform/DbgHelp/CrashSignalHandler.h"
#include "Platform/DbgHelp/MiniDump.h"
#include "Platform/DbgHelp/ModuleList.h"
#include "Platform/DbgHelp/SafeFormat.h"
#include "Platform/DbgHelp/SafeTime.h"
#include "PlatformDependent/Win/CrashStackFilter.h"
#include "PlatformDependent/WinPlayer/ReportIniFile.h"
#include "Runtime/Threads/AlternateSignalStack.h"
#include <atomic>
#include <cerrno>
#include <ctime>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to execve so that the message-box program runs with this process's environment, including
// display settings.
extern char** environ;

// Passed as the first argument to the message-box program, followed by the caption and the text.
const char kCrashMessageBoxArgument[] = "--crash-message-box";

namespace
{
// The filter functions are plain function pointers without an object, so they find the reporter
// here. Install and Uninstall change it by compare-and-exchange, which keeps one reporter from
// displacing another.
std::atomic<CrashReporter*> s_ActiveReporter{nullptr};
std::atomic<bool> s_ReportAttempted{false}; // never cleared: at most one report per process
std::atomic<bool> s_ReportBusy{false};

const int kStderrFd = 2;

// The report's buffers live in static storage: the crash handler may run on a small signal stack
// (the managed runtime's), and one report is written at a time (the busy flag).
ReportPrinter s_Printer(-1);
struct ReportScratch
{
    ModuleInfo module;
    char iniPath[1040 + 32];
    char dumpPath[1040 + 32];
    char logPath[1040 + 32];
    char entry[1040 + 64];
    char folderName[1040];
    char text[2048];
    char boxText[2048];
    char status[4096];
} s_Scratch;

// Runs the message-box program and waits for it. Signal-safe: vfork runs no fork handlers, and
// the child only unblocks the signals (the handler's mask is inherited) and replaces itself.
void RunMessageBoxProgram(const char* program, const char* caption, const char* text)
{
    // Built before vfork because the child borrows the parent's memory until execve. The casts
    // suit execve's signature; it does not modify the strings.
    char* arguments[] = {const_cast<char*>(program), const_cast<char*>(kCrashMessageBoxArgument),
                         const_cast<char*>(caption), const_cast<char*>(text), nullptr};
    const pid_t child = vfork();
    if (child == 0)
    {
        sigset_t none;
        sigemptyset(&none);
        // Blocked signals stay blocked across execve, so without this the new program would start
        // with the crash handler's mask.
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execve(program, arguments, environ);
        // Reached when execve failed. _exit skips exit handlers and stdio flushing, which would
        // act on the memory shared with the suspended parent.
        _exit(127);
    }
    if (child < 0)
        return;
    int status = 0;
    // A wait interrupted by a signal is repeated; any other error ends it, so the handler does not
    // loop on a child it cannot wait for.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
}

bool IsAsciiCaseEqual(const char* a, const char* b)
{
    for (; *a != 0 && *b != 0; ++a, ++b)
    {
        const char x = *a >= 'A' && *a <= 'Z' ? char(*a + 32) : *a;
        const char y = *b >= 'A' && *b <= 'Z' ? char(*b + 32) : *b;
        if (x != y)
            return false;
    }
    // At least one string has ended here, so equality means that both have: "ntdll" does not match
    // "ntdll.dll".
    return *a == *b;
}

// Creates a report file: it must not exist yet and a link in its place is not followed.
int CreateReportFile(const char* path)
{
    // Mode 0600 limits the file to its owner, as reports hold stack contents and the user name.
    // The result is -1 on failure, which callers test for.
    return open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// Breakpoints are passed on without a report. For other codes the handler is executed if a report
// was written; otherwise the search goes on.
int CrashReportFilter(ExceptionPointers* exceptionPointers)
{
    CrashReporter* reporter = s_ActiveReporter.load();
    if (exceptionPointers->exceptionRecord->code == kExceptionBreakpoint || reporter == nullptr)
        return kExceptionContinueSearch;
    return reporter->HandleException(exceptionPointers) ? kExceptionExecuteHandler : kExceptionContinueSearch;
}

// Unlike CrashReportFilter, this path does not exempt breakpoints. Without an active reporter the
// result is false.
bool HandleWithActiveReporter(ExceptionPointers* exceptionPointers)
{
    CrashReporter* reporter = s_ActiveReporter.load();
    return reporter != nullptr && reporter->HandleException(exceptionPointers);
}
}

// ---------------------------------------------------------------- 1. helpers

bool IsSkippedCrashModule(const char* fileName)
{
    // Whole file names are compared without regard to ASCII case, so the caller must pass the last
    // path component, not a full path.
    static const char* const kSkipped[] = {
        "iexplore.exe", "firefox.exe", "Flash9.ocx", "ntdll.dll", "Explorer.EXE", "QuickTimeH264.qtx",
        "wmnetmgr.dll", "RPCRT4.dll", "mshtml.dll", "ieframe.dll", "dirapi.dll", "mswsock.dll",
        "ole32.dll", "Download.dll", "WebHelper.dll", "AcroIEHelper.dll", "Shockwave 3d Asset.x32", "Flash9b.ocx",
        "Flash9c.ocx", "Flash9d.ocx", "Flash9e.ocx", "Flash9f.ocx", "Flash9g.ocx"};
    for (const char* name : kSkipped)
        if (IsAsciiCaseEqual(fileName, name))
            return true;
    return false;
}

// Reads the kernel's status text for this process and looks for a non-zero tracer process ID. If
// the file can't be opened or the entry isn't found, the answer is false and reporting goes ahead.
bool IsDebuggerAttached()
{
    const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char* text = s_Scratch.status;
    const size_t size = sizeof(s_Scratch.status);
    size_t length = 0;
    for (;;)
    {
        // One byte is held back for the terminator. Once the buffer is full the requested size is
        // 0, read returns 0 and the loop ends, so a longer file is cut off instead of overrunning.
        const ssize_t got = read(fd, text + length, size - 1 - length);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        length += size_t(got);
    }
    close(fd);
    text[length] = 0;
    // The leading newline ties the match to the start of a line, so the same letters inside
    // another value don't count.
    static const char kKey[] = "\nTracerPid:";
    for (size_t i = 0; i + sizeof(kKey) - 1 <= length; ++i)
    {
        size_t k = 0;
        while (kKey[k] != 0 && text[i + k] == kKey[k])
            ++k;
        if (kKey[k] != 0)
            continue;
        const char* p = text + i + k;
        while (*p == ' ' || *p == '\t')
            ++p;
        // The first digit decides: "0" means no tracer, while a process ID such as 1234 starts
        // with 1 to 9.
        return *p >= '1' && *p <= '9';
    }
    return false;
}

// ---------------------------------------------------------------- 2. set-up

CrashReporter::CrashReporter(const EngineString& applicationName, const EngineString& versionText,
                             const EngineString& baseFolder)
{
    // The strings are copied into fixed arrays so that the crash handler does not depend on heap
    // memory, which may be damaged by then.
    SafeCopyText(m_ApplicationName, sizeof(m_ApplicationName), applicationName.c_str());
    SafeCopyText(m_VersionText, sizeof(m_VersionText), versionText.c_str());
    SafeCopyText(m_BaseFolder, sizeof(m_BaseFolder), baseFolder.c_str());
    m_FolderPath[0] = 0;
    // The offset must be captured before the folder name is formatted with it below. The report
    // reuses the stored value, because time zone conversion is not allowed in a signal handler.
    CaptureLocalTimeOffset();
    const size_t prefix = SafeCopyText(m_FolderName, sizeof(m_FolderName), "Crash_");
    // The time is appended after "Crash_", so the folder is named after the construction of the
    // reporter. The time of the crash itself is taken in WriteReport.
    FormatReportTime(GetSafeCurrentTime(), GetCapturedLocalTimeOffset(), m_FolderName + prefix,
                     sizeof(m_FolderName) - prefix);
    GatherCrashSystemFacts(m_Facts);
}

CrashReporter::~CrashReporter()
{
    // The active pointer must not outlive the object. For a reporter that isn't the active one
    // this does nothing.
    Uninstall();
}

// The callback is called from the crash handler, after the folder is created and before the report
// files are, so it must keep to signal-safe calls. The silent flag suppresses both the standard
// error message and the box.
void CrashReporter::SetCrashCallback(CrashCallback callback, bool silent)
{
    m_Callback = callback;
    m_Silent = silent;
}

void CrashReporter::SetMessageBoxProgram(const char* program)
{
    // A null or overlong path leaves the setting empty, which means no box. The path is not
    // shortened, since a cut path could name a different program.
    m_MessageBoxProgram[0] = 0;
    if (program != nullptr && std::strlen(program) < sizeof(m_MessageBoxProgram))
        std::strcpy(m_MessageBoxProgram, program);
}

bool CrashReporter::Install()
{
    CrashReporter* expected = nullptr;
    // The first reporter wins: a second one gets false, while installing the active one again
    // returns true without replacing the saved previous filter.
    if (!s_ActiveReporter.compare_exchange_strong(expected, this))
        return expected == this;
    InstallCrashSignalHandlers(); // false when installed already: the handlers stay as they are
    m_PreviousFilter = SetUnhandledExceptionFilter(&CrashReportFilter);
    SetCrashReportHandler(&HandleWithActiveReporter);
    return true;
}

void CrashReporter::Uninstall()
{
    CrashReporter* expected = this;
    // The pointer is cleared before the handlers are removed, so a crash in between finds no
    // reporter and is passed on.
    if (!s_ActiveReporter.compare_exchange_strong(expected, nullptr))
        return;
    SetCrashReportHandler(nullptr);
    SetUnhandledExceptionFilter(m_PreviousFilter);
    UninstallCrashSignalHandlers();
}

bool CrashReporter::AddFile(const EngineString& path, const EngineString& description)
{
    // The extra 2 bytes are for the '|' and the terminator: a path of 10 and a description of 5
    // characters need 17. An entry that does not fit is refused whole.
    if (m_ExtraFileCount >= kMaxExtraFiles || path.size() + description.size() + 2 > sizeof(ExtraFile::entry))
        return false;
    // Formatting happens now, so the crash handler just writes the finished entry. The file is
    // listed by this path and is not copied into the report folder.
    SafeFormat(m_ExtraFiles[m_ExtraFileCount++].entry, sizeof(ExtraFile::entry), "%s|%s", path.c_str(),
               description.c_str());
    return true;
}

bool WriteMiniDump(int fd, ExceptionPointers* exceptionPointers)
{
    if (exceptionPointers == nullptr || fd < 0)
        return false;
    uintptr_t stackLow = 0, stackHigh = 0;
    GetCurrentThreadStackBounds(stackLow, stackHigh);
    const uintptr_t sp = uintptr_t(exceptionPointers->contextRecord->rsp);
    // The upper bound is passed only if the crashed stack pointer lies within this thread's
    // bounds, low included and high excluded; otherwise 0 stands for an unknown top.
    const bool written = MiniDumpWriteDump(fd, *exceptionPointers, sp >= stackLow && sp < stackHigh ? stackHigh : 0);
    // A failed fsync counts as a failed dump, and WriteReport then deletes the file.
    return written && fsync(fd) == 0;
}

CrashReporter* CrashReporter::GetActive()
{
    return s_ActiveReporter.load();
}

// ---------------------------------------------------------------- 3. the report

bool CrashReporter::HandleException(ExceptionPointers* exceptionPointers)
{
    // This test comes before WriteReport uses up the single attempt, so a crash seen under a
    // debugger does not prevent a later report.
    if (IsDebuggerAttached())
        return false;
    return WriteReport(exceptionPointers);
}

bool CrashReporter::CreateReportFolder()
{
    // Two processes started in the same two seconds share the name: the second one takes the
    // next free suffix instead of writing into the first one's folder.
    for (int attempt = 1; attempt <= 100; ++attempt)
    {
        if (attempt == 1)
            SafeFormat(m_FolderPath, sizeof(m_FolderPath), "%s/%s/", m_BaseFolder, m_FolderName);
        else
            SafeFormat(m_FolderPath, sizeof(m_FolderPath), "%s/%s_%d/", m_BaseFolder, m_FolderName, attempt);
        // mkdir tests and claims the name in one step. The names tried are the plain one, then
        // "_2" up to "_100"; an error other than an existing name, such as a missing permission,
        // ends the search at once.
        if (mkdir(m_FolderPath, 0700) == 0)
            return true;
        if (errno != EEXIST)
            break;
    }
    m_FolderPath[0] = 0;
    return false;
}

bool CrashReporter::WriteReport(ExceptionPointers* exceptionPointers)
{
    // The flag is set before the skip list is consulted, so a crash in a skipped module uses up
    // the process's one attempt too. A second thread crashing during a report also gets false
    // here.
    if (s_ReportAttempted.exchange(true))
        return false;
    if (s_ReportBusy.exchange(true))
        return false;
    const ExceptionRecord& record = *exceptionPointers->exceptionRecord;

    ModuleInfo& module = s_Scratch.module;
    const char* moduleName = "Unknown";
    if (FindModuleForAddress(record.address, module))
        moduleName = SafeLastPathComponent(module.path);
    // Checked before anything is created, so a skipped crash leaves nothing on disk.
    if (IsSkippedCrashModule(moduleName))
    {
        s_ReportBusy = false;
        return false;
    }

    const bool folderCreated = CreateReportFolder();
    if (folderCreated && m_Callback != nullptr)
        m_Callback(m_FolderPath);

    char* iniPath = s_Scratch.iniPath;
    char* logPath = s_Scratch.logPath;
    // The folder path already ends in a slash, so file names are appended directly.
    SafeFormat(iniPath, sizeof(s_Scratch.iniPath), "%sreport.ini", m_FolderPath);
    SafeFormat(logPath, sizeof(s_Scratch.logPath), "%serror.log", m_FolderPath);
    ReportIniFile ini;
    // The index is optional: if it cannot be created the report goes on, whereas the log opened
    // below is required.
    if (folderCreated && ini.Create(iniPath))
    {
        ini.WriteString("AppName", m_ApplicationName);
        ini.WriteString("Info", m_VersionText);
        ini.WriteString("FilesPath", m_FolderPath);
    }
    const int logFd = folderCreated ? CreateReportFile(logPath) : -1;
    // Without a log the attempt is undone. The index has to be deleted first, because rmdir
    // removes nothing but an empty folder.
    if (logFd < 0)
    {
        if (ini.IsOpen())
        {
            ini.Close();
            unlink(iniPath);
        }
        if (folderCreated)
            rmdir(m_FolderPath); // only when nothing else was put in it
        m_FolderPath[0] = 0;
        s_ReportBusy = false;
        return false;
    }

    char* entry = s_Scratch.entry;
    int fileNumber = 1;
    char key[16];
    SafeFormat(entry, sizeof(s_Scratch.entry), "%s|%s", logPath, "Error log");
    // The number advances for listed files alone: the log is File01 and the dump File02, and if
    // the dump fails the first extra file takes File02 instead.
    SafeFormat(key, sizeof(key), "File%02d", fileNumber++);
    ini.WriteString(key, entry);

    char crashTime[64];
    FormatReportTime(GetSafeCurrentTime(), GetCapturedLocalTimeOffset(), crashTime, sizeof(crashTime));
    {
        ReportPrinter& out = s_Printer;
        // The printer is static, so Reset points it at this log and discards anything still
        // pending.
        out.Reset(logFd);
        out.Printf("%s [version: %s]\r\n\r\n", m_ApplicationName, m_VersionText);
        out.Printf("%s caused %s (0x%08x)\r\n  in module %s at %04x:%08llx.\r\n\r\n", moduleName,
                   DescribeExceptionCode(record.code), record.code, moduleName,
                   unsigned(exceptionPointers->contextRecord->segCs), (unsigned long long)record.address);
        DumpSystemInfo(out, m_Facts, crashTime);
        ini.WriteString("Time", crashTime);
        // The parameter count is checked before the two values are used: the first is 0 for a read
        // and otherwise taken as a write, the second is the address accessed.
        if (record.code == kExceptionAccessViolation && record.numberParameters >= 2)
            out.Printf("%s location %08llx caused an access violation.\r\n",
                       record.parameters[0] == 0 ? "Read from" : "Write to", (unsigned long long)record.parameters[1]);
        const ExceptionContext& context = *exceptionPointers->contextRecord;
        DumpRegisters(out, context);
        DumpCodeBytes(out, record.address);
        uintptr_t stackLow = 0, stackHigh = 0;
        GetCurrentThreadStackBounds(stackLow, stackHigh);
        const bool onThisStack = context.rsp >= stackLow && context.rsp < stackHigh;
        // With a top of 0, DumpStack reads on from the stack pointer for at most 8 KB, which
        // covers a crash on a stack other than the one these bounds describe.
        DumpStack(out, uintptr_t(context.rsp), onThisStack ? stackHigh : 0);
        DumpModuleList(out, GetCapturedLocalTimeOffset());
        out.Printf("\r\n== [end of %s] ==\r\n", "error.log");
        // The tail of the log is still in the printer's buffer and would be lost if the descriptor
        // were closed first.
        out.Flush();
    }
    // The log is completed and closed before the dump is started, so trouble while dumping leaves
    // a whole log behind.
    fsync(logFd);
    close(logFd);

    // The dump is listed only when it was written whole; a failed one is deleted.
    char* dumpPath = s_Scratch.dumpPath;
    SafeFormat(dumpPath, sizeof(s_Scratch.dumpPath), "%scrash.dmp", m_FolderPath);
    const int dumpFd = CreateReportFile(dumpPath);
    if (dumpFd >= 0)
    {
        const bool written = WriteMiniDump(dumpFd, exceptionPointers);
        close(dumpFd);
        if (written)
        {
            SafeFormat(entry, sizeof(s_Scratch.entry), "%s|%s", dumpPath, "Error dump");
            SafeFormat(key, sizeof(key), "File%02d", fileNumber++);
            ini.WriteString(key, entry);
        }
        else
            unlink(dumpPath);
    }
    for (int i = 0; i < m_ExtraFileCount; ++i)
    {
        SafeFormat(key, sizeof(key), "File%02d", fileNumber++);
        ini.WriteString(key, m_ExtraFiles[i].entry);
    }
    // Closed before the message is shown, since the box can keep this handler waiting until the
    // user dismisses it.
    ini.Close();

    if (!m_Silent)
    {
        // The folder's own name, with its suffix when it got one.
        char* folderName = s_Scratch.folderName;
        const size_t length = SafeCopyText(folderName, sizeof(s_Scratch.folderName), m_FolderPath);
        // The closing slash is cut off so that the last path component is the folder: a path
        // ending in "Crash_X_2/" gives "Crash_X_2".
        if (length > 0 && folderName[length - 1] == '/')
            folderName[length - 1] = 0;
        char* boxText = s_Scratch.boxText;
        SafeFormat(boxText, sizeof(s_Scratch.boxText),
                   "The game crashed.\nThe crash report folder named \"%s\" next to game executable.\nIt would be "
                   "great if you'd send it to the developer of the game!",
                   SafeLastPathComponent(folderName));
        // Standard error always gets the message; the box only where a program shows it.
        char* text = s_Scratch.text;
        // Needs its own buffer, because boxText is an input here and is used again for the box.
        SafeFormat(text, sizeof(s_Scratch.text), "%s\n%s\n", "Oops!", boxText);
        SafeWriteText(kStderrFd, text);
        if (m_MessageBoxProgram[0] != 0)
            RunMessageBoxProgram(m_MessageBoxProgram, "Oops!", boxText);
    }
    s_ReportBusy = false;
    // True makes CrashReportFilter execute the handler. Failures of the index, the dump or the box
    // do not change this result; the log alone decides it.
    return true;
}
