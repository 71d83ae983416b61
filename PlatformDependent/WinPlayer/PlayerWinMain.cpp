// Start-up and shutdown of the player process.
//   1. command-line state and options
//   2. data folder and log
//   3. main window
//   4. PlayerWinMain: the start-up road in its fixed order, then shutdown
#include "PlatformDependent/WinPlayer/PlayerWinMain.h"
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <locale>
#include <sys/stat.h>
#include <unistd.h>
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Win32Backend.h"
#include "Platform/Win32/Window.h"
#include "PlatformDependent/Win/FileSystemServices.h"
#include "PlatformDependent/Win/PathUnicodeConversion.h"
#include "PlatformDependent/Win/SingleInstance.h"
#include "PlatformDependent/Win/SpecialFolders.h"
#include "PlatformDependent/Win/SystemServices.h"
#include "PlatformDependent/Win/WinUtils.h"
#include "PlatformDependent/WinPlayer/BatchModeWindow.h"
#include "PlatformDependent/WinPlayer/GLESEntryPoints.h"
#include "PlatformDependent/WinPlayer/PlayerMainWndProc.h"
#include "PlatformDependent/WinPlayer/PlayerShellServices.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Math/CPUFeatures.h"
#include "Runtime/Misc/ReproductionLog.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/CommandLineArgumentStore.h"
#include "Runtime/Utilities/DataPaths.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
int g_ScreenWidth = -1;
int g_ScreenHeight = -1;
int g_ScreenQuality = -1;
int g_AdapterIndex = 0;
bool g_PopupWindow = false;
bool g_EngineInitialized = false;
SingleInstance* g_SingleInstance = nullptr;

const WCHAR kWindowClassName[] = u"VornaWndClass";
const char kLogFileName[] = "output_log.txt";
const char kMainDataName[] = "mainData";

PlayerShellServices& S()
{
    return GetPlayerShellServices();
}

bool HasArgument(const char* name)
{
    return HasCommandLineArgument(name);
}

// The option's value as a decimal integer. A value that is not one (or does not fit an int) is
// treated as absent, with a warning, instead of being read as 0.
bool ReadIntegerOption(const char* name, int& value)
{
    if (!HasArgument(name))
        return false;
    const EngineString text = GetFirstCommandLineValue(name);
    errno = 0;
    char* end = nullptr;
    const long number = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || end == text.c_str() || *end != 0 || errno == ERANGE || number < INT_MIN || number > INT_MAX)
    {
        WarningString(Format("Ignoring command line option -%s: '%s' is not a number", name, text.c_str()).c_str());
        return false;
    }
    value = int(number);
    return true;
}

void OpenCleanedLogFile()
{
    if (!HasArgument("cleanedLogFile"))
        return;
    const EngineString path = GetFirstCommandLineValue("cleanedLogFile");
    FILE* stream = path.empty() ? nullptr : std::fopen(path.c_str(), "w");
    if (stream == nullptr)
    {
        // No stream is installed: the cleaned log stays off rather than writing through null.
        ErrorString(Format("Failed to open cleaned log file '%s' for writing", path.c_str()).c_str());
        return;
    }
    SetCleanedLogFile(stream);
}

char g_CrashLogSource[4096]; // the path of the log being written, ready before any crash
// The crash callback's buffers: it may run on a small signal stack (the managed runtime's).
char g_CrashLogTarget[4096];
char g_CrashCopyBuffer[16384];

EngineString GetDataFolderForCallbacks()
{
    return GetDataFolder();
}

bool GetCompanyAndProductForCallbacks(EngineString& companyName, EngineString& productName)
{
    return S().getCompanyAndProductName && S().getCompanyAndProductName(companyName, productName);
}

void WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const ssize_t written = write(fd, data, size);
        if (written <= 0)
            return;
        data += written;
        size -= size_t(written);
    }
}

WideString ToWide(const EngineString& text)
{
    WideString wide;
    ConvertUTF8ToWideString(text.c_str(), int(text.size()), wide);
    return wide;
}

EngineString ProductName()
{
    return S().getProductName ? S().getProductName() : EngineString();
}
}

// ---------------------------------------------------------------- 1. command line

int GetCommandLineScreenWidth() { return g_ScreenWidth; }
int GetCommandLineScreenHeight() { return g_ScreenHeight; }
int GetCommandLineScreenQuality() { return g_ScreenQuality; }
int GetCommandLineAdapterIndex() { return g_AdapterIndex; }
bool IsPopupWindow() { return g_PopupWindow; }
SingleInstance* GetPlayerSingleInstance() { return g_SingleInstance; }

void ResetPlayerCommandLineState()
{
    g_ScreenWidth = g_ScreenHeight = g_ScreenQuality = -1;
    g_AdapterIndex = 0;
    g_PopupWindow = false;
}

bool CheckSingleInstance(const EngineString& applicationPath)
{
    if (g_SingleInstance == nullptr)
        g_SingleInstance = new SingleInstance(SingleInstance::MakeInstanceName(applicationPath)); // lives for the process
    if (g_SingleInstance->IsAnotherInstanceRunning() && g_SingleInstance->FindOtherInstanceWindow())
    {
        g_SingleInstance->ActivateOtherInstance("dummy");
        return true;
    }
    return false;
}

bool ParseCommandLineOptions(int argc, const char* const* argv)
{
    SetCommandLineArguments(argc, argv);
    SetPlayerBatchMode(InBatchMode());

    int value = 0;
    if (ReadIntegerOption("screen-width", value) && value >= 300)
        g_ScreenWidth = value;
    if (ReadIntegerOption("screen-height", value) && value >= 200)
        g_ScreenHeight = value;
    if (ReadIntegerOption("screen-quality", value) && value >= 1)
        g_ScreenQuality = value;
    if (ReadIntegerOption("adapter", value))
        g_AdapterIndex = value;
    ParseGfxDeviceCommandLine(&HasArgument);
    if (HasArgument("silent-crashes") || HasArgument("no-dialogs"))
        SetDialogsSuppressed(true);
    if (HasArgument("single-instance") && CheckSingleInstance(GetApplicationPath()))
        return false;
    OpenCleanedLogFile();
    if (HasArgument("popupwindow"))
        g_PopupWindow = true;
    return true;
}

void StoreCommandLineOverrides()
{
    if (S().setPlayerPrefsInt == nullptr)
        return;
    if (g_ScreenWidth > 0)
        S().setPlayerPrefsInt("Screenmanager Resolution Width", g_ScreenWidth);
    if (g_ScreenHeight > 0)
        S().setPlayerPrefsInt("Screenmanager Resolution Height", g_ScreenHeight);
    if (g_ScreenQuality >= 0)
        S().setPlayerPrefsInt("VornaGraphicsQuality", g_ScreenQuality);
}

// ---------------------------------------------------------------- 2. data folder and log

EngineString FindDataFolder(const EngineString& executablePath)
{
    EngineString base = executablePath;
    const size_t dot = base.rfind('.');
    const size_t slash = base.rfind('/');
    if (dot != EngineString::npos && (slash == EngineString::npos || dot > slash))
        base.erase(dot);
    const EngineString candidateA = base + "_Data";
    if (IsFileCreated(AppendPathName(candidateA, kMainDataName)))
        return candidateA;
    const EngineString candidateB = AppendPathName(DeleteLastPathNameComponent(executablePath), "Data");
    if (IsFileCreated(AppendPathName(candidateB, kMainDataName)))
        return candidateB;
    return EngineString();
}

EngineString GetDataFolder()
{
    static EngineString* folder = nullptr;
    if (folder == nullptr)
        folder = new EngineString(FindDataFolder(GetApplicationPath())); // kept for the process
    return *folder;
}

EngineString OpenPlayerLog(const EngineString& dataFolder)
{
    EngineString path;
    if (!HasArgument("nolog"))
    {
        path = GetFirstCommandLineValue("logfile");
        if (path.empty())
            path = AppendPathName(dataFolder, kLogFileName);
    }
    path = SetLogFilePath(path);
    if (path.empty())
        return path;
    // Every run starts a fresh log. Only a regular file is ever removed: a folder, a link, a
    // FIFO or a device named as the log stays as it is, and opening it then fails.
    struct stat info;
    if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        unlink(path.c_str());
    OpenLogFile();
    return GetLogFilePath(); // empty when the log could not be opened
}

void SetPlayerCrashLogPath(const EngineString& logPath)
{
    g_CrashLogSource[0] = 0;
    if (logPath.size() < sizeof(g_CrashLogSource))
        std::memcpy(g_CrashLogSource, logPath.c_str(), logPath.size() + 1);
}

void PlayerCrashCallback(const char* reportFolder)
{
    // The cursor is left as it is: releasing it goes through the window system's client library,
    // which takes locks (the crashed thread may hold them), and the process's end releases any
    // grab anyway.
    static const char kCrashLine[] = "**** Crash! ****\n";
    WriteAll(1, kCrashLine, sizeof(kCrashLine) - 1); // standard output is the log once it is open
    if (reportFolder == nullptr || g_CrashLogSource[0] == 0)
        return; // no log is written ("nolog", or it could not be opened): nothing to copy
    char* target = g_CrashLogTarget;
    const size_t folderLength = std::strlen(reportFolder);
    if (folderLength + 1 + sizeof(kLogFileName) > sizeof(g_CrashLogTarget))
        return;
    std::memcpy(target, reportFolder, folderLength);
    size_t at = folderLength;
    if (at == 0 || target[at - 1] != '/')
        target[at++] = '/';
    std::memcpy(target + at, kLogFileName, sizeof(kLogFileName)); // with its terminator
    const int source = open(g_CrashLogSource, O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return;
    // The report folder is new: a file or link already in it is not ours to write through.
    const int destination = open(target, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (destination >= 0)
    {
        ssize_t got;
        while ((got = read(source, g_CrashCopyBuffer, sizeof(g_CrashCopyBuffer))) > 0)
            WriteAll(destination, g_CrashCopyBuffer, size_t(got));
        close(destination);
    }
    close(source);
}

// ---------------------------------------------------------------- 3. main window

void CreateMainWindow()
{
    const DWORD style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    HWND window = CreateWindowExW(0, kWindowClassName, u"", style, CW_USEDEFAULT, CW_USEDEFAULT, 320, 240, nullptr,
                                  nullptr, GetInstanceHandle(), nullptr);
    if (window == nullptr)
        ShowFatalErrorAndExit("Failed to create window");
    SetMainWindow(window);
    if (S().setScreenWindow && !S().setScreenWindow(window))
        ShowFatalErrorAndExit("Failed to initialize OpenGL");
    SetWindowTextW(window, ToWide(ProductName()).c_str());
}

// ---------------------------------------------------------------- 4. start-up and shutdown

void InitializeEngineOnce()
{
    if (g_EngineInitialized)
        return;
    Thread::mainThreadId = Thread::GetCurrentThreadID();
    g_EngineInitialized = true;
    // The main thread's memory set-up runs the default allocator set-up; from here on
    // engine threads bind their allocators when they start.
    MemoryManager::ThreadInitialize();
    std::atexit(&CleanupEngineOnce);
    // A registry that overflowed at static initialisation has already logged why.
    if (!RegisterRuntimeInitializeAndCleanup::ExecuteInitializations())
        ShowFatalErrorAndExit("Failed to initialize player");
}

void CleanupEngineOnce()
{
    if (!g_EngineInitialized)
        return;
    g_EngineInitialized = false;
    RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
    // The memory manager stays: blocks freed by later exit handlers still need it.
}

int PlayerWinMain(HINSTANCE instance, HINSTANCE, int argc, const char* const* argv, int showCommand)
{
    const std::locale previousLocale = std::locale::global(std::locale(std::locale(), "C", std::locale::numeric));
    InitializeEngineOnce();
    CreateProfilerTraceDomain("Vorna.Player");
    SetInstanceHandle(instance);
    if (!CPUHasSSE2)
    {
        AppendErrorDetails("This product requires a SSE2 capable CPU to run.");
        ShowFatalErrorAndExit("SSE2 required");
    }
    if (!ParseCommandLineOptions(argc, argv))
    {
        std::locale::global(previousLocale);
        CleanupEngineOnce();
        return 0;
    }

    const EngineString applicationPath = GetApplicationPath();
    const EngineString applicationFolder = DeleteLastPathNameComponent(applicationPath);
    const EngineString dataFolder = GetDataFolder();
    if (dataFolder.empty())
    {
        AppendErrorDetails("There should be '%s_Data'\r\nfolder next to the executable",
                           DeletePathNameExtension(GetLastPathNameComponent(applicationPath)).c_str());
        ShowFatalErrorAndExit("Data folder not found");
    }
    SetDataPathCallbacks(&GetDataFolderForCallbacks, &GetCompanyAndProductForCallbacks);

    const EngineString logPath = OpenPlayerLog(dataFolder);
    SetPlayerCrashLogPath(logPath);
    // A forced OpenGL ES device draws through the emulation libraries; a missing one shows later
    // as null entry points when the device starts. They are loaded once the log is open, so the
    // line each found entry point prints goes to the log and not to the terminal.
    if (GetForcedGfxDeviceKind() == kGfxDeviceKindGLES11)
        LoadGLESLibrary();
    else if (GetForcedGfxDeviceKind() == kGfxDeviceKindGLES20)
        LoadGLES2Libraries();

    if (S().installCrashReporter)
        S().installCrashReporter(applicationFolder, logPath);

    const EngineString monoFolder = AppendPathName(dataFolder, "Mono");
    EngineStringVector assemblyFolders;
    assemblyFolders.push_back(AppendPathName(dataFolder, "Managed"));
    assemblyFolders.push_back(monoFolder);
    if (!S().loadMono || !S().loadMono(assemblyFolders, monoFolder + "/etc", monoFolder + "/mono.dll", logPath))
        ShowFatalErrorAndExit("Failed to load mono");

    if (!S().initEngineNoGraphics || !S().initEngineNoGraphics(dataFolder, dataFolder))
        ShowFatalErrorAndExit("Failed to initialize player");

    RegisterWindowClass(kWindowClassName, &PlayerMainWndProc, CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_OWNDC);

    const bool batchMode = GetPlayerBatchMode();
    BatchModeWindow* batchWindow = nullptr;
    if (batchMode)
    {
        SetForcedGfxDeviceKind(kGfxDeviceKindNull);
        batchWindow = CreateBatchModeWindow(ToWide(ProductName()).c_str());
        if (batchWindow == nullptr)
            ShowFatalErrorAndExit("Failed to create batch mode window.");
        if (S().setScreenWindow && !S().setScreenWindow(batchWindow->window))
            ShowFatalErrorAndExit("Failed to set screen manager window.");
    }
    else
    {
        // Real windows (and their OpenGL surfaces) when SDL's video starts; headless otherwise.
        if (Win32Backend* sdl = CreateSDLBackend())
            SetWin32Backend(sdl);
        else if (std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr)
            LogPrintf("The window system could not be reached (%s); running without a display.\n", SDLBackendStartError());
        if (!GetWin32Backend().HasDisplay())
        {
            // Nothing a user could see or close: say so where the user started it, not only in the log.
            static const char kNoDisplay[] =
                "No display found: the player runs without a window until the game quits or the process is "
                "stopped (use -batchmode to run headless on purpose).\n";
            LogPrintf("%s", kNoDisplay);
            WriteToStartupStandardError(kNoDisplay);
        }
        CreateMainWindow();
    }
    HWND window = batchMode ? batchWindow->window : GetMainWindow();
    if (g_SingleInstance != nullptr)
        g_SingleInstance->SetInstanceWindow(window);

    bool initialized;
    if (S().initEngineGraphics)
        initialized = S().initEngineGraphics();
    else
    {
        const GfxDeviceSetupInput input = {GetProcessorCount(), batchMode, !IsInteractive() && !batchMode, nullptr};
        initialized = InitializeGfxDevice(input);
    }
    if (!initialized)
        ShowFatalErrorAndExit("Failed to initialize player");

    bool runLoop = true;
    if (!batchMode)
    {
        runLoop = IsReproductionLogActive() || !S().showConfigurationDialog || S().showConfigurationDialog();
        if (runLoop)
        {
            StoreCommandLineOverrides();
            if (S().startInput)
                S().startInput(window);
            if (S().applyStartupResolution && !S().applyStartupResolution())
                ShowFatalErrorAndExit("Failed to switch resolution");
            if (S().inputSetFullscreen)
                S().inputSetFullscreen(window, S().isFullscreen && S().isFullscreen());
        }
    }
    if (runLoop)
    {
        if (S().loadFirstScene)
            S().loadFirstScene();
        SendPauseAndFocusState();
        if (!batchMode && S().setAllowCursorLock)
            S().setAllowCursorLock(true);
        SetPlayerRunning(true);
        if (!batchMode)
            if (HWND mainWindow = GetMainWindow())
                ShowWindow(mainWindow, showCommand);
        RunMainMessageLoop();
        // Later instances' requests stop reaching the window before it goes.
        if (g_SingleInstance != nullptr)
            g_SingleInstance->SetInstanceWindow(nullptr);
        if (batchMode)
            DestroyBatchModeWindow(batchWindow);
    }
    else if (batchWindow != nullptr)
        DestroyBatchModeWindow(batchWindow);

    if (S().releaseCursor)
        S().releaseCursor();
    PlayerCleanup();
    if (S().unloadMono)
        S().unloadMono();
    CloseLogFile();
    if (S().uninstallCrashReporter)
        S().uninstallCrashReporter();

    std::locale::global(previousLocale);
    CleanupEngineOnce();
    return 0;
}
