// The crash reporter as the player installs it. Each crash runs in a child: this program run again
// with the case's name in VORNA_CRASH_REPORT_CASE, in a temporary folder of its own that plays the
// executable's folder (its "Game_Data" holds the log). The parent checks the signal that ended
// the child and reads the report files itself (report.ini through iconv).
#include <gtest/gtest.h>
#include <cstdlib>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <iconv.h>
#include <signal.h>
#include <string>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <atomic>
#include <sched.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>
#include "Platform/DbgHelp/SafeMemory.h"
#include "Platform/DbgHelp/SafeUtf16.h"
#include "PlatformDependent/Win/CrashStackWalker.h"
#include "PlatformDependent/WinPlayer/CrashReportSections.h"
#include "PlatformDependent/WinPlayer/CrashReporter.h"
#include "PlatformDependent/WinPlayer/PlayerCrashReporter.h"
#include "PlatformDependent/WinPlayer/PlayerWinMain.h"
#include "PlatformDependent/WinPlayer/ReportIniFile.h"
#include "PlayerProcess.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"

namespace
{
// ---------------------------------------------------------------- the child's side

volatile int g_Zero = 0;
volatile int g_DepthLimit = 1 << 30; // never reached: the stack runs out first
// The pointer is volatile as well as what it points to, so the compiler must load the address each
// time and can't see that the access is bad. Address 0x10 lies in the unmapped first page, and the
// tests look for it in error.log as "location 00000010".
volatile int* volatile g_Low = reinterpret_cast<volatile int*>(0x10);

// Each level keeps a 512-byte volatile block on the stack, so a few thousand calls use up a stack
// of some megabytes.
__attribute__((noinline)) int Recurse(int depth)
{
    volatile char block[512];
    block[0] = char(depth);
    if (depth >= g_DepthLimit)
        return block[0];
    // The addition after the call means it is no tail call. Turned into a loop, the recursion
    // would use no more stack and never fault.
    return Recurse(depth + 1) + block[0];
}

// The sanitizer is switched off here so that the processor's own trap (SIGFPE) reaches the
// reporter. The divisor comes from the volatile g_Zero, so the division can't be worked out at
// compile time.
__attribute__((no_sanitize_undefined, noinline)) int DivideBy(int divisor)
{
    return 7 / divisor;
}

void FaultingCallback(const char*)
{
    *g_Low = 2;
}

// Lets the second thread fault while the first crash's report is being written.
std::atomic<bool> g_SecondThreadGo{false};
// Runs on the crashing thread while it handles its crash. Setting the flag lets FaultWhenReleased
// fault, and the 300 ms sleep holds the first report open long enough for that second fault to
// arrive in the middle of it.
void ReleaseSecondFaultCallback(const char*)
{
    g_SecondThreadGo = true;
    const struct timespec wait = {0, 300 * 1000 * 1000};
    nanosleep(&wait, nullptr);
}

// Spins until the first crash is being handled. Faulting any earlier would make this thread the
// first to crash, and the case would then test something else.
void* FaultWhenReleased(void*)
{
    while (!g_SecondThreadGo)
        sched_yield();
    *g_Low = 3;
    return nullptr;
}

// The frame walk through engine code: a job on a worker thread and a delayed call, each faulting
// after a call of its own (so that it has a frame under any compiler).
__attribute__((noinline)) int CrashingJob(void*)
{
    sched_yield();
    *g_Low = 4;
    return 0;
}

// The job runs on the scheduler's one worker: this thread never waits for the group (a waiting
// thread would run the job itself), it only waits for the signal that ends the process.
__attribute__((noinline)) void CrashOnAWorker()
{
    // The scheduler is never deleted, because the process is meant to end by the signal while the
    // job is running. If the job can't be queued, the child exits with 10 and the parent sees no
    // signal.
    JobScheduler* scheduler = new JobScheduler(1, 1);
    const int group = scheduler->BeginGroup(1);
    if (!scheduler->SubmitJob(group, &CrashingJob, nullptr, nullptr))
        _exit(10);
    // pause returns whenever a signal handler has run and returned, so a single call would not be
    // enough to keep this thread waiting.
    for (;;)
        pause();
}

__attribute__((noinline)) void CrashingDelayedCall(Object*, void*)
{
    sched_yield();
    *g_Low = 5;
}

__attribute__((noinline)) void CrashInADelayedCall()
{
    // The classes are registered and initialized first, because Produce makes the manager from
    // nothing but its class ID.
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Object::CallInitializeClass();
    DelayedCallManager* calls = static_cast<DelayedCallManager*>(Object::Produce(CLASS_DelayedCallManager));
    if (calls == nullptr)
        _exit(11);
    // The call is queued on the manager's own instance ID with zero times, and both lines pass the
    // same mode, so the Update right below runs it. The fault therefore has Update, this function
    // and RunCrashCase beneath it, in the order the stack test expects.
    calls->CallDelayed(&CrashingDelayedCall, calls->GetInstanceID(), 0.0f, nullptr, 0.0f, nullptr,
                       DelayedCallManager::kRunDynamicFrameRate);
    calls->Update(DelayedCallManager::kRunDynamicFrameRate);
}

// Sets up the player as its start does, then faults as the case demands. The order matters:
// options are parsed before the log is opened, the log's path is needed to install the reporter,
// and the hooks of single cases need the active reporter. It never returns: the process ends by a
// signal or by _exit. Each exit code from 3 to 11 stands for one failed step, and the parent then
// finds signal 0 instead of the expected one.
void RunCrashCase(const std::string& name)
{
    // RunCrashChild has already changed to the temporary folder, so the working folder is the one
    // that plays the executable's folder.
    char folder[1024];
    if (getcwd(folder, sizeof(folder)) == nullptr)
        _exit(6);
    const std::string root = folder;
    const std::string data = root + "/Game_Data";
    mkdir(data.c_str(), 0755);
    std::vector<const char*> argv = {"Game"};
    const std::string customLog = root + "/custom.log";
    if (name == "logfile")
    {
        // A leftover file in the default place, while the real log goes to custom.log. The test
        // can then tell from the text which of the two was copied into the report.
        WriteTextFile(data + "/output_log.txt", "stale log of an earlier run\n");
        argv.push_back("-logfile");
        argv.push_back(customLog.c_str());
    }
    // Only these three cases go through the part that shows "Oops!". The others crash silently, so
    // their logs lack that text and no message box program is started.
    if (name != "write" && name != "read" && name != "box")
        argv.push_back("-silent-crashes");
    ParseCommandLineOptions(int(argv.size()), argv.data());
    const EngineString logPath = OpenPlayerLog(data.c_str());
    SetPlayerCrashLogPath(logPath);
    // The base lies beneath a regular file, so no folder can be made there whatever rights the
    // user has. Plain permission bits would not stop a test run as root.
    const std::string base = name == "unwritable" ? root + "/file/sub" : root;
    if (name == "unwritable")
        WriteTextFile(root + "/file", "a file, not a folder\n");
    InstallPlayerCrashReporter(base.c_str(), logPath);
    if (name == "collision")
    {
        // Another process that crashed in the same two seconds has the folder's name already.
        const std::string taken = root + "/" + CrashReporter::GetActive()->GetReportFolderName();
        // The reporter can already name its folder before any crash, which is why the name can be
        // taken in advance. This has to follow the installation, as there is no active reporter
        // before it.
        mkdir(taken.c_str(), 0755);
        WriteTextFile(taken + "/other.txt", "another report\n");
    }
    // The box's program records its arguments and the report files that are there when it runs.
    const std::string boxProgram = root + "/box.sh";
    if (name == "box" || name == "silent")
    {
        // Each argument is followed by '|', which shows where one ends and the next begins. With a
        // single Crash_ folder, ls prints just the names of its files, one per line, since its
        // output is not a terminal. Both paths are relative to the working folder.
        WriteTextFile(boxProgram, "#!/bin/sh\nprintf '%s|' \"$@\" > box.txt\nls Crash_* >> box.txt\n");
        chmod(boxProgram.c_str(), 0755);
        CrashReporter::GetActive()->SetMessageBoxProgram(boxProgram.c_str());
    }
    if (name == "inject")
        CrashReporter::GetActive()->SetCrashCallback(&FaultingCallback, true);
    // Declared outside the if so that the object still exists when the main thread faults further
    // down. In the other cases it is never run.
    Thread second;
    if (name == "two-threads")
    {
        // The callback is in place before the second thread starts. That thread spins until the
        // callback runs, so the main thread's fault comes first however the two are scheduled.
        CrashReporter::GetActive()->SetCrashCallback(&ReleaseSecondFaultCallback, true);
        second.Run(&FaultWhenReleased, nullptr);
    }
    if (name == "second")
    {
        // A hand-made access violation: the values 1 and 0x20 come out in the report as "Write to
        // location 00000020". Once it is handled, the case goes on to the real fault at 0x10, so
        // the address in error.log shows which of the two was reported.
        ExceptionRecord record = {kExceptionAccessViolation, 0, 2, {1, 0x20}};
        ExceptionContext context = {};
        ExceptionPointers pointers = {&record, &context, SIGSEGV};
        if (!CrashReporter::GetActive()->HandleException(&pointers))
            _exit(7);
    }

    if (name == "dumpfail")
    {
        // Files may not grow past 68 KB: error.log (at most 8 KB of stack words) fits, the dump
        // (64 KB of stack after 128 KB used here) does not.
        signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the
        // process by that signal, so the reporter meets an ordinary write error. The log and the
        // report files written before the dump must stay below 69632 bytes each.
        const struct rlimit limit = {68 * 1024, 68 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        // Volatile, and touched at both ends, so the array really takes up the stack. The fault is
        // raised inside this block, while the array is still in use, and not with the shared
        // faults below.
        volatile char used[128 * 1024];
        used[0] = 1;
        used[sizeof(used) - 1] = used[0];
        *g_Low = used[sizeof(used) - 1];
    }
    if (name == "write" || name == "logfile" || name == "collision" || name == "inject" || name == "unwritable" ||
        name == "traced" || name == "second" || name == "silent" || name == "two-threads" || name == "box")
        *g_Low = 1;
    else if (name == "read")
        std::printf("%d", *g_Low);
    else if (name == "job")
        CrashOnAWorker();
    else if (name == "delayed")
        CrashInADelayedCall();
    else if (name == "divide")
        std::printf("%d", DivideBy(g_Zero));
    else if (name == "overflow")
    {
        Thread thread;
        // The recursion's result becomes the thread's return value, so the calls can't be dropped
        // as unused. The main thread waits in WaitForExit; without that it would go on to _exit(3)
        // and end the process before the stack ran out.
        thread.Run([](void*) -> void* { return reinterpret_cast<void*>(intptr_t(Recurse(0))); }, nullptr);
        thread.WaitForExit();
    }
    else if (name == "abort")
        std::abort();
    else if (name == "ntdll")
    {
        void* library = dlopen(VORNA_CRASH_TEST_NTDLL, RTLD_NOW);
        if (library == nullptr)
            _exit(8);
        // The faulting instruction belongs to the loaded library, so the crash is put down to that
        // module and not to the test program.
        reinterpret_cast<void (*)()>(dlsym(library, "CrashInsideLibrary"))();
    }
    _exit(3); // the case did not crash
}

// ---------------------------------------------------------------- the parent's side

std::string Utf16BytesOf(const std::u16string& text)
{
    std::string bytes;
    for (char16_t unit : text)
    {
        // Low byte first, as in UTF-16LE: 'ü' (0x00FC) gives FC 00. A character beyond U+FFFF
        // arrives as two units and gives four bytes.
        bytes.push_back(char(unit & 0xff));
        bytes.push_back(char(unit >> 8));
    }
    return bytes;
}

// How one child ended and what it left behind. Either signal or exitCode is set; the other keeps
// its start value, so signal 0 means that the child ended without one.
struct CrashRun
{
    int signal = 0;
    int exitCode = -1;
    std::string root;
    std::vector<std::string> reportFolders; // names starting with "Crash_", sorted
    std::string Report(size_t index, const char* file) const
    {
        // An index past the last folder gives an empty text instead of reading outside the vector.
        return index < reportFolders.size() ? ReadTextFile(root + "/" + reportFolders[index] + "/" + file) : "";
    }
    // Reads the default place only. In the "logfile" case this is the stale file, not the log that
    // the player wrote.
    std::string Log() const { return ReadTextFile(root + "/Game_Data/output_log.txt"); }
};

// Waits for the traced child, passing each signal on and stepping over the exec stop.
int WaitTraced(pid_t child)
{
    int status = 0;
    for (;;)
    {
        // A failed wait returns 0, which reads as a normal exit with code 0, so a test that
        // expects a signal fails.
        if (waitpid(child, &status, 0) != child)
            return 0;
        if (!WIFSTOPPED(status))
            return status;
        const int signal = WSTOPSIG(status);
        // The exec stop shows up as SIGTRAP and is continued with 0, since delivering it would
        // kill the child. Any other signal is handed on: a SIGSEGV stop is continued with SIGSEGV,
        // so the child's own handler runs and the child can still end by that signal.
        ptrace(PTRACE_CONT, child, nullptr, reinterpret_cast<void*>(intptr_t(signal == SIGTRAP ? 0 : signal)));
    }
}

// Forks and then executes the program anew, so the child starts without the parent's threads,
// handlers and engine state. The folder is listed only after the child has ended, when nothing
// more can be written to it.
CrashRun RunCrashChild(const TempFolder& temp, const char* caseName)
{
    CrashRun run;
    run.root = temp.Path().c_str();
    const bool traced = std::string(caseName) == "traced";
    const pid_t child = fork();
    if (child == 0)
    {
        if (chdir(run.root.c_str()) != 0)
            _exit(4);
        // Makes the parent the tracer, which lasts across the exec. Without a tracer the child
        // would be an ordinary crash and would write a report.
        if (traced && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            _exit(9);
        // execl hands on the current environment, so the changes made here reach the child. They
        // happen after the fork and leave the parent's own environment as it was.
        setenv("VORNA_CRASH_REPORT_CASE", caseName, 1);
        unsetenv("VORNA_LOG_FILE");
        // With a display named the player's reporter would run this program for its box.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        // The link /proc/self/exe leads to this program whatever the working folder is, so the
        // chdir above does no harm. The filter picks the one test that runs the case. Only a
        // failed exec reaches the next line.
        execl("/proc/self/exe", "WinPlayerTests", "--gtest_filter=CrashReportChild.Run", static_cast<char*>(nullptr));
        _exit(5);
    }
    int status = 0;
    if (traced)
        status = WaitTraced(child);
    else
        waitpid(child, &status, 0);
    if (WIFSIGNALED(status))
        run.signal = WTERMSIG(status);
    if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    if (DIR* folder = opendir(run.root.c_str()))
    {
        while (dirent* entry = readdir(folder))
            if (std::string(entry->d_name).rfind("Crash_", 0) == 0)
                run.reportFolders.push_back(entry->d_name);
        closedir(folder);
    }
    // readdir gives names in no fixed order. Sorted, a name comes before the same name with "_2"
    // added, and the collision test relies on that.
    std::sort(run.reportFolders.begin(), run.reportFolders.end());
    return run;
}

std::string Utf16ToUtf8(const std::string& bytes)
{
    iconv_t convert = iconv_open("UTF-8", "UTF-16LE");
    // Two bytes of UTF-16 become at most three of UTF-8, so twice the input is always enough. For
    // 100 bytes of plain ASCII text the buffer holds 216, iconv leaves 166 unused, and the resize
    // below cuts it to 50. Callers take off the byte order mark first, as it would otherwise be
    // converted like any character.
    std::string out(bytes.size() * 2 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char* outPointer = &out[0];
    size_t outLeft = out.size();
    iconv(convert, &in, &inLeft, &outPointer, &outLeft);
    iconv_close(convert);
    out.resize(out.size() - outLeft);
    return out;
}

size_t Count(const std::string& text, const std::string& piece)
{
    size_t count = 0;
    // The search goes on one character after each hit, so overlapping hits count too: "aa" is
    // found twice in "aaa".
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

// A pattern match where '#' stands for a decimal digit, '%' for a lower-case hex digit and '*'
// for any run of characters; everything else matches itself.
bool Like(const char* text, const char* pattern)
{
    // Text and pattern advance together, and both must end together, so a pattern that fits only
    // the beginning needs a '*' at its end.
    for (; *pattern != 0; ++pattern, ++text)
    {
        if (*pattern == '*')
        {
            // Tries the rest of the pattern at each remaining position, the text's end included,
            // so '*' may also stand for nothing. For "ab12" and "*##" the tries at 'a' and 'b'
            // fail and the one at '1' succeeds.
            for (const char* rest = text;; ++rest)
            {
                if (Like(rest, pattern + 1))
                    return true;
                if (*rest == 0)
                    return false;
            }
        }
        const bool digit = *text >= '0' && *text <= '9';
        // Upper-case hex digits don't match '%', so the patterns also check the case in which
        // numbers are printed.
        const bool matches = *pattern == '#'   ? digit
                             : *pattern == '%' ? digit || (*text >= 'a' && *text <= 'f')
                                               : *text == *pattern;
        if (*text == 0 || !matches)
            return false;
    }
    return *text == 0;
}

bool Like(const std::string& text, const std::string& pattern)
{
    return Like(text.c_str(), pattern.c_str());
}

bool Contains(const std::string& text, const std::string& piece)
{
    return text.find(piece) != std::string::npos;
}

// The section between the stack trace's header and footer, one entry per frame line.
std::vector<std::string> FrameLines(const std::string& log)
{
    std::vector<std::string> lines;
    const std::string header = "========== OUTPUTING STACK TRACE ==================\n\n";
    const size_t start = log.find(header);
    const size_t end = log.find("\n========== END OF STACKTRACE ===========", start);
    // Without a header, or with no footer after it, the result is empty. Callers check the number
    // of lines before they use an index.
    if (start == std::string::npos || end == std::string::npos)
        return lines;
    std::string section = log.substr(start + header.size(), end - start - header.size());
    for (size_t at = 0; at < section.size();)
    {
        size_t next = section.find('\n', at);
        if (next == std::string::npos)
            next = section.size();
        // Blank lines are dropped, so an index into the result counts frames only.
        if (next > at)
            lines.push_back(section.substr(at, next - at));
        at = next + 1;
    }
    return lines;
}
}

TEST(CrashReportChild, Run)
{
    const char* name = std::getenv("VORNA_CRASH_REPORT_CASE");
    if (name == nullptr)
        GTEST_SKIP() << "runs only as the child of a crash case";
    // Does not return, so a child never gets as far as a test result; the parent judges it by its
    // signal and its files.
    RunCrashCase(name);
}

TEST(CrashReporter, AWriteTo0x10WritesTheWholeReport)
{
    TempFolder temp;
    const CrashRun run = RunCrashChild(temp, "write");
    EXPECT_EQ(SIGSEGV, run.signal);
    ASSERT_EQ(1u, run.reportFolders.size());
    const std::string folder = run.reportFolders[0];
    EXPECT_TRUE(Like(folder, "Crash_####-##-##_######")) << folder;
    struct stat info;
    ASSERT_EQ(0, stat((run.root + "/" + folder).c_str(), &info));
    // The mode is compared exactly: only the owner may enter the folder, which holds pieces of the
    // process's memory.
    EXPECT_EQ(0700u, info.st_mode & 0777u);

    const std::string log = run.Report(0, "error.log");
    // The twelve '%' are the hex digits after the version, and the last '*' covers the rest of the
    // log.
    EXPECT_TRUE(Like(log, "Vorna Player [version: Vorna 4.1.3f3_%%%%%%%%%%%%]\r\n\r\n*"))
        << log.substr(0, 200);
    EXPECT_TRUE(Contains(log, "caused an Access Violation (0xc0000005)\r\n  in module WinPlayerTests at "));
    EXPECT_TRUE(Contains(log, "Write to location 00000010 caused an access violation.\r\n"));
    // RDI and RIP are x86-64 register names, so these checks hold for that processor only.
    EXPECT_TRUE(Contains(log, "\r\nContext:\r\nRDI:    0x"));
    EXPECT_TRUE(Contains(log, "\r\nBytes at CS:RIP:\r\n"));
    EXPECT_TRUE(Contains(log, "\r\n\r\nStack:\r\n0x"));
    EXPECT_TRUE(Contains(log, "Module 1\r\n"));
    EXPECT_TRUE(Contains(log, "   FileVer:    0.0.0.0\r\n"));
    const std::string end = "\r\n== [end of error.log] ==\r\n";
    ASSERT_GE(log.size(), end.size());
    EXPECT_EQ(end, log.substr(log.size() - end.size()));

    const std::string iniBytes = run.Report(0, "report.ini");
    // Checked first because the substr(2) below throws on a shorter text.
    ASSERT_GE(iniBytes.size(), 2u);
    EXPECT_EQ("\xff\xfe", iniBytes.substr(0, 2));
    const std::string ini = Utf16ToUtf8(iniBytes.substr(2));
    const std::string folderPath = run.root + "/" + folder + "/";
    // Files are numbered in the order they are listed. File03 names the player's own log in
    // Game_Data, not the copy in the report folder. The time comes between File01 and File02.
    const std::string expected = "[VornaCrashHandler]\r\nAppName=Vorna Player\r\nInfo=Vorna 4.1.3f3_%%%%%%%%%%%%\r\n"
                                 "FilesPath=" + folderPath + "\r\nFile01=" + folderPath + "error.log|Error log\r\n"
                                 "Time=####-##-##_######\r\nFile02=" + folderPath +
                                 "crash.dmp|Error dump\r\nFile03=" + run.root +
                                 "/Game_Data/output_log.txt|Output log file\r\n";
    EXPECT_TRUE(Like(ini, expected)) << ini;

    EXPECT_EQ("MDMP", run.Report(0, "crash.dmp").substr(0, 4));

    const std::string playerLog = run.Log();
    for (const char* line : {"Crash!!!\n", "**** Crash! ****\n", "SymInit: Symbol-SearchPath: '", "OS-Version: ",
                             "Oops!\nThe game crashed.\nThe crash report folder named \""})
        EXPECT_TRUE(Contains(playerLog, line)) << line;
    const std::vector<std::string> frames = FrameLines(playerLog);
    ASSERT_FALSE(frames.empty()) << playerLog;
    // The first frame has to be the function that faulted. Frames of the signal handler or the
    // reporter above it would fail this check.
    EXPECT_TRUE(Like(frames[0], "(0x%%%%%%%%%%%%%%%%) (WinPlayerTests): (filename not available): *RunCrashCase* + 0x*"))
        << frames[0];
    // The copy holds the log as it was when the report folder was made (the stack is in it).
    const std::string copied = run.Report(0, "output_log.txt");
    EXPECT_TRUE(Contains(copied, "========== END OF STACKTRACE ===========")) << copied.size();
    EXPECT_TRUE(Contains(copied, "**** Crash! ****\n"));
}

TEST(CrashReporter, EachFaultIsDescribed)
{
    const struct
    {
        const char* name;
        int signal;
        const char* text;
    } cases[] = {
        {"read", SIGSEGV, "Read from location 00000010 caused an access violation.\r\n"},
        {"divide", SIGFPE, "caused an Integer Divide by Zero (0xc0000094)"},
        {"overflow", SIGSEGV, "caused a Stack Overflow (0xc00000fd)"},
        // An abort ends where an uncaught C++ exception ends.
        {"abort", SIGABRT, "caused a Microsoft C++ Exception (0xe06d7363)"},
    };
    for (const auto& c : cases)
    {
        TempFolder temp;
        const CrashRun run = RunCrashChild(temp, c.name);
        EXPECT_EQ(c.signal, run.signal) << c.name;
        ASSERT_EQ(1u, run.reportFolders.size()) << c.name;
        // A bad read and a stack overflow both end by SIGSEGV, so only this text tells them apart.
        EXPECT_TRUE(Contains(run.Report(0, "error.log"), c.text)) << c.name;
    }
}

// The stack of each report names the engine's frames below the fault, in call order.
TEST(CrashReporter, TheStackFollowsTheFramesOfJobsAndDelayedCalls)
{
    const struct
    {
        const char* name;
        std::vector<const char*> frames; // patterns of consecutive frame names, from the fault down
    } cases[] = {
        {"job", {"*CrashingJob*", "*JobScheduler*"}},
        {"delayed", {"*CrashingDelayedCall*", "*DelayedCallManager*Update*", "*CrashInADelayedCall*", "*RunCrashCase*"}},
    };
    for (const auto& c : cases)
    {
        TempFolder temp;
        const CrashRun run = RunCrashChild(temp, c.name);
        EXPECT_EQ(SIGSEGV, run.signal) << c.name;
        const std::vector<std::string> frames = FrameLines(run.Log());
        ASSERT_GE(frames.size(), c.frames.size()) << c.name << "\n" << run.Log();
        // Pattern i must fit frame i exactly, with no frames skipped. That is why the crashing
        // functions are marked noinline: an inlined one would have no frame of its own and shift
        // the rest.
        for (size_t i = 0; i < c.frames.size(); ++i)
            EXPECT_TRUE(Like(frames[i], c.frames[i])) << c.name << " frame " << i << ": " << frames[i];
        if (std::string(c.name) == "job")
        {
            // Below the scheduler's frames, the thread's entry.
            size_t at = 1;
            // The number of scheduler frames is left open. The first frame after them must be the
            // thread's entry, which shows that the walk got through the scheduler without losing
            // its way.
            while (at < frames.size() && Like(frames[at], "*JobScheduler*"))
                ++at;
            ASSERT_LT(at, frames.size()) << run.Log();
            EXPECT_TRUE(Like(frames[at], "*Thread*RunThreadWrapper*")) << run.Log();
        }
    }
}

TEST(CrashReporter, SkippedCasesWriteNoReportAndStillEndByTheSignal)
{
    for (const char* name : {"ntdll", "traced", "unwritable"})
    {
        TempFolder temp;
        const CrashRun run = RunCrashChild(temp, name);
        EXPECT_EQ(SIGSEGV, run.signal) << name;
        EXPECT_TRUE(run.reportFolders.empty()) << name;
        EXPECT_TRUE(Contains(run.Log(), "Crash!!!\n")) << name; // the stack is still logged
        struct stat info;
        EXPECT_NE(0, stat((run.root + "/file/sub").c_str(), &info)) << name;
    }
}

TEST(CrashReporter, OnlyTheFirstReportIsWritten)
{
    TempFolder temp;
    const CrashRun run = RunCrashChild(temp, "second");
    EXPECT_EQ(SIGSEGV, run.signal);
    ASSERT_EQ(1u, run.reportFolders.size());
    // The one report is the hand-made first exception's (a write to 0x20), not the real crash's.
    EXPECT_TRUE(Contains(run.Report(0, "error.log"), "Write to location 00000020 caused an access violation."));
}

TEST(CrashReporter, SilentCrashWritesTheFolderWithoutOops)
{
    TempFolder temp;
    const CrashRun run = RunCrashChild(temp, "silent");
    EXPECT_EQ(SIGSEGV, run.signal);
    EXPECT_EQ(1u, run.reportFolders.size());
    EXPECT_TRUE(Contains(run.Log(), "Crash!!!\n"));
    EXPECT_FALSE(Contains(run.Log(), "Oops!"));
}

// The box's program runs after the report is written, with the caption and the folder's name;
// silent crashes (the "silent" case sets the same program) run nothing.
TEST(CrashReporter, TheMessageBoxProgramRunsOnceTheReportIsWritten)
{
    TempFolder temp;
    const CrashRun run = RunCrashChild(temp, "box");
    EXPECT_EQ(SIGSEGV, run.signal);
    ASSERT_EQ(1u, run.reportFolders.size());
    const std::string box = ReadTextFile(run.root + "/box.txt");
    // The script's listing starts right after the last '|'. All four files are in it, so they
    // existed before the box's program ran. The folder's name in the message must be the one on
    // disk.
    EXPECT_EQ("--crash-message-box|Oops!|The game crashed.\nThe crash report folder named \"" + run.reportFolders[0] +
                  "\" next to game executable.\nIt would be great if you'd send it to the developer of the game!|crash.dmp\nerror.log\noutput_log.txt\nreport.ini\n",
              box);

    TempFolder silentTemp;
    const CrashRun silent = RunCrashChild(silentTemp, "silent");
    EXPECT_EQ(SIGSEGV, silent.signal);
    EXPECT_EQ(1u, silent.reportFolders.size());
    struct stat info;
    EXPECT_NE(0, stat((silent.root + "/box.txt").c_str(), &info));
}

TEST(CrashReporter, AFaultInsideTheHandlerIsLoggedOnce)
{
    TempFolder temp;
    const CrashRun run = RunCrashChild(temp, "inject");
    EXPECT_EQ(SIGSEGV, run.signal);
    // The callback faults while the first crash is being handled. One such line means that the
    // nested fault was noticed and did not start the handling over again.
    EXPECT_EQ(1u, Count(run.Log(), "Crash in winutils::ProcessInternalCrash(PEXCEPTION_POINTERS pExInfo)\n"))
        << run.Log();
    EXPECT_EQ(1u, Count(run.Log(), "Crash!!!\n"));
}

TEST(CrashReporter, AnotherThreadCrashingMeanwhileWaitsForTheReport)
{
    TempFolder temp;
    const CrashRun run = RunCrashChild(temp, "two-threads");
    EXPECT_EQ(SIGSEGV, run.signal);
    ASSERT_EQ(1u, run.reportFolders.size());
    // The closing line shows that the second thread's fault did not end the process halfway
    // through the file.
    EXPECT_TRUE(Contains(run.Report(0, "error.log"), "\r\n== [end of error.log] ==\r\n"));
    EXPECT_EQ(1u, Count(run.Log(), "Crash!!!\n"));
    // The second fault comes from another thread, so it must not be taken for one inside the
    // handler, unlike in the "inject" case.
    EXPECT_FALSE(Contains(run.Log(), "Crash in winutils::ProcessInternalCrash")) << run.Log();
}

TEST(CrashReporter, TheReportCopiesTheLogActuallyWritten)
{
    TempFolder temp;
    const CrashRun run = RunCrashChild(temp, "logfile");
    EXPECT_EQ(SIGSEGV, run.signal);
    ASSERT_EQ(1u, run.reportFolders.size());
    // The copy is called output_log.txt even though the log itself is custom.log, while report.ini
    // gives the log's real path.
    const std::string copied = run.Report(0, "output_log.txt");
    EXPECT_TRUE(Contains(copied, "Crash!!!\n"));
    EXPECT_FALSE(Contains(copied, "stale log"));
    const std::string ini = Utf16ToUtf8(run.Report(0, "report.ini").substr(2));
    EXPECT_TRUE(Contains(ini, "\r\nFile03=" + run.root + "/custom.log|Output log file\r\n")) << ini;
}

TEST(CrashReporter, ADumpThatCouldNotBeWrittenIsDeletedAndNotListed)
{
    TempFolder temp;
    const CrashRun run = RunCrashChild(temp, "dumpfail");
    EXPECT_EQ(SIGSEGV, run.signal);
    ASSERT_EQ(1u, run.reportFolders.size());
    struct stat info;
    // The dump must be gone altogether, not left behind cut short.
    EXPECT_NE(0, stat((run.root + "/" + run.reportFolders[0] + "/crash.dmp").c_str(), &info));
    const std::string errorLog = run.Report(0, "error.log");
    EXPECT_TRUE(Contains(errorLog, "== [end of error.log] ==")) << errorLog.size();
    const std::string ini = Utf16ToUtf8(run.Report(0, "report.ini").substr(2));
    EXPECT_FALSE(Contains(ini, "crash.dmp")) << ini;
    // The numbers have no gap: without the dump, the log moves up from File03 to File02.
    EXPECT_TRUE(Contains(ini, "\r\nFile02=" + run.root + "/Game_Data/output_log.txt|Output log file\r\n")) << ini;
}

TEST(CrashReporter, AFolderOfTheSameNameGetsASuffixInsteadOfBeingWrittenInto)
{
    TempFolder temp;
    const CrashRun run = RunCrashChild(temp, "collision");
    EXPECT_EQ(SIGSEGV, run.signal);
    ASSERT_EQ(2u, run.reportFolders.size());
    const std::string& taken = run.reportFolders[0];
    EXPECT_EQ(taken + "_2", run.reportFolders[1]);
    // Nothing was added to the folder that was already there, and its own file is unchanged. The
    // report is in the one with the suffix.
    EXPECT_EQ("", run.Report(0, "error.log"));
    EXPECT_EQ("another report\n", run.Report(0, "other.txt"));
    EXPECT_TRUE(Contains(run.Report(1, "error.log"), "Write to location 00000010"));
}

// ---------------------------------------------------------------- in-process pieces

namespace
{
// What a section writes, read back from a file of the test's folder.
template <typename Write>
std::string Printed(Write write)
{
    TempFolder temp;
    const std::string path = std::string(temp.Path().c_str()) + "/out.txt";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    {
        ReportPrinter out(fd);
        write(out);
        // Text still held in the printer's buffer has to reach the descriptor before it is closed.
        // The inner block also ends the printer first.
        out.Flush();
    }
    close(fd);
    return ReadTextFile(path);
}
}

TEST(CrashReportSections, StackLinesKeepFourColumnsAndTheirCharacters)
{
    // Six words: one full line and a last line of two words with two blank columns.
    alignas(16) uint32_t words[6] = {0x64636261, 0x00000041, 0x7f7e2019, 0xffffffff, 0x34333231, 0x0000005a};
    const uintptr_t sp = uintptr_t(words);
    const std::string text = Printed([&](ReportPrinter& out) { DumpStack(out, sp, sp + sizeof(words)); });
    char first[32], second[32];
    std::snprintf(first, sizeof(first), "0x%08llx: ", (unsigned long long)sp);
    std::snprintf(second, sizeof(second), "0x%08llx: ", (unsigned long long)(sp + 16));
    // Each word's bytes are shown as characters in memory order. 0x7f7e2019 is stored as 19 20 7e
    // 7f and gives ". ~.", so the space and '~' are the outermost characters shown as themselves.
    // A missing word leaves nine blanks, 18 for two, which keeps the characters in their column.
    const std::string expected = std::string("\r\n\r\nStack:\r\n") + first +
                                 "64636261 00000041 7f7e2019 ffffffff abcdA.... ~.....\r\n" + second +
                                 "34333231 0000005a " + std::string(18, ' ') + "1234Z...\r\n\r\n";
    EXPECT_EQ(expected, text);
}

TEST(CrashReportSections, UnreadableCodeBytesAndStackShowAsSuch)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    char* pages = static_cast<char*>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(MAP_FAILED, pages);
    // Makes the second page unreadable, so a read that crosses the boundary fails at an exactly
    // known byte.
    ASSERT_EQ(0, mprotect(pages + page, page, PROT_NONE));
    for (int i = 0; i < 4; ++i)
        pages[page - 4 + i] = char(0x90 + i);
    const std::string bytes = Printed([&](ReportPrinter& out) { DumpCodeBytes(out, uintptr_t(pages + page - 4)); });
    std::string expected = "\r\nBytes at CS:RIP:\r\n90 91 92 93 ";
    for (int i = 0; i < 12; ++i)
        expected += "?? ";
    EXPECT_EQ(expected, bytes);
    // A stack whose top lies past a page that cannot be read: the readable words, then the notice.
    const uintptr_t sp = uintptr_t(pages + page - 8);
    // The range is 72 bytes long, but only 8 can be read: a zero word of the fresh page and the
    // bytes 90 91 92 93, which read as the word 93929190. The unfinished line is still padded and
    // closed before the notice.
    const std::string stack = Printed([&](ReportPrinter& out) { DumpStack(out, sp, sp + 72); });
    char address[32];
    std::snprintf(address, sizeof(address), "0x%08llx: ", (unsigned long long)sp);
    EXPECT_EQ(std::string("\r\n\r\nStack:\r\n") + address + "00000000 93929190 " + std::string(18, ' ') +
                  "........\r\n\r\nException encountered during stack dump.\r\n",
              stack);
    munmap(pages, 2 * page);
}

TEST(CrashReportSections, EveryExceptionCodeHasItsText)
{
    const struct
    {
        uint32_t code;
        const char* text;
    } table[] = {
        {0x40010005, "a Control-C"}, {0x40010008, "a Control-Break"}, {0x80000002, "a Datatype Misalignment"},
        {0x80000003, "a Breakpoint"}, {0xC0000005, "an Access Violation"}, {0xC0000006, "an In Page Error"},
        {0xC0000017, "a No Memory"}, {0xC000001D, "an Illegal Instruction"},
        {0xC0000025, "a Noncontinuable Exception"}, {0xC0000026, "an Invalid Disposition"},
        {0xC000008C, "a Array Bounds Exceeded"}, {0xC000008D, "a Float Denormal Operand"},
        {0xC000008E, "a Float Divide by Zero"}, {0xC000008F, "a Float Inexact Result"},
        {0xC0000090, "a Float Invalid Operation"}, {0xC0000091, "a Float Overflow"},
        {0xC0000092, "a Float Stack Check"}, {0xC0000093, "a Float Underflow"},
        {0xC0000094, "an Integer Divide by Zero"}, {0xC0000095, "an Integer Overflow"},
        {0xC0000096, "a Privileged Instruction"}, {0xC00000FD, "a Stack Overflow"},
        {0xC0000142, "a DLL Initialization Failed"}, {0xE06D7363, "a Microsoft C++ Exception"},
        {0x00000000, "an Unknown exception type"}, {0xC0000004, "an Unknown exception type"},
    };
    // The article belongs to the text, because error.log puts it straight after "caused ". The
    // last two rows of the table stand for codes without a text of their own.
    for (const auto& row : table)
        EXPECT_STREQ(row.text, DescribeExceptionCode(row.code)) << std::hex << row.code;
}

TEST(CrashReportSections, PrinterWritesOncePastTheThreshold)
{
    // Nine pieces of 1000 bytes: after eight, more than 7168 bytes are pending, so they are written
    // before the ninth, which would not fit the buffer on top of them. Nothing is cut.
    const std::string piece(1000, 'x');
    const std::string text = Printed([&](ReportPrinter& out) {
        for (int i = 0; i < 9; ++i)
            out.Printf("%s", piece.c_str());
    });
    // After seven pieces 7000 bytes are pending, still under the threshold; the eighth makes it
    // 8000. A total of exactly 9000 shows that no piece was lost or written twice.
    EXPECT_EQ(9000u, text.size());
}

TEST(CrashReporter, SkipListAndDebuggerCheck)
{
    // Names are compared whole and without regard to case, so "ntdll.dll.so" does not count as
    // "ntdll.dll".
    EXPECT_TRUE(IsSkippedCrashModule("ntdll.dll"));
    EXPECT_TRUE(IsSkippedCrashModule("NTDLL.DLL"));
    EXPECT_TRUE(IsSkippedCrashModule("Shockwave 3d Asset.x32"));
    EXPECT_FALSE(IsSkippedCrashModule("ntdll.dll.so"));
    EXPECT_FALSE(IsSkippedCrashModule("Unknown"));
    EXPECT_FALSE(IsDebuggerAttached()); // tests run untraced
}

TEST(ReportIniFile, WritesUtf16WithAByteOrderMarkAndRefusesExistingFilesAndLinks)
{
    TempFolder temp;
    const std::string path = std::string(temp.Path().c_str()) + "/report.ini";
    {
        ReportIniFile ini;
        ASSERT_TRUE(ini.Create(path.c_str()));
        // The bytes spell "Grüß 🎮" in UTF-8. The last character lies beyond U+FFFF and takes a
        // surrogate pair, D83C DFAE, stored as 3C D8 AE DF.
        EXPECT_TRUE(ini.WriteString("AppName", "Gr\xc3\xbc\xc3\x9f \xf0\x9f\x8e\xae"));
    }
    const std::string bytes = ReadTextFile(path);
    const std::string expected = std::string("\xff\xfe", 2) + Utf16BytesOf(u"[VornaCrashHandler]\r\nAppName=Grüß 🎮\r\n");
    EXPECT_EQ(expected, bytes);
    ReportIniFile again;
    EXPECT_FALSE(again.Create(path.c_str()));
    const std::string victim = std::string(temp.Path().c_str()) + "/victim.txt";
    WriteTextFile(victim, "keep\n");
    const std::string link = std::string(temp.Path().c_str()) + "/link.ini";
    ASSERT_EQ(0, symlink(victim.c_str(), link.c_str()));
    // A link is refused even though its target could be written, and the target must keep its
    // text.
    EXPECT_FALSE(again.Create(link.c_str()));
    EXPECT_EQ("keep\n", ReadTextFile(victim));
}

TEST(ReportIniFile, InvalidUtf8BecomesReplacementCharacters)
{
    // "\x80" and "b" are separate literals because 'b' would otherwise be read as part of the hex
    // escape. C0 can't start a character, so it and the AF after it are replaced one by one. A
    // cut-off sequence, an encoded surrogate (ED A0 80) and a value above U+10FFFF (F4 90 80 80)
    // each give a single replacement character.
    const struct
    {
        const char* in;
        std::u16string out;
    } cases[] = {
        {"a\x80" "b", u"a\uFFFDb"}, {"\xc0\xaf", u"\uFFFD\uFFFD"}, {"\xe2\x82", u"\uFFFD"},
        {"\xed\xa0\x80", u"\uFFFD"}, {"\xf4\x90\x80\x80", u"\uFFFD"}, {"\xe2\x82\xac", u"\u20AC"},
    };
    for (const auto& c : cases)
    {
        unsigned char out[64];
        // The length is in bytes, not units. The longest case gives three units, so 6 of the 64
        // bytes are used.
        const size_t length = ConvertUtf8ToUtf16LEBytes(c.in, out, sizeof(out));
        EXPECT_EQ(Utf16BytesOf(c.out), std::string(reinterpret_cast<char*>(out), length)) << c.in;
    }
}
