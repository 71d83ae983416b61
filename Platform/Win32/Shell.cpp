/*
 * Checks the verb, works out a target from the file name or the rundll32 arguments, and starts the
 * desktop's handler on it. A detached thread then waits for the child, so the caller gets its
 * result at once.
 */
#include "Platform/Win32/Shell.h"
#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include "Platform/Win32/Win32State.h"

extern char** environ;

namespace
{
const char kURLHandlerPrefix[] = "url.dll,FileProtocolHandler ";

bool EqualsNoCase(const EngineString& a, const char* b)
{
    // Folds ASCII letters only; the final test rejects a string that is merely a prefix of the
    // other.
    size_t i = 0;
    for (; i < a.size() && b[i] != 0; ++i)
    {
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? char(a[i] - 'A' + 'a') : a[i];
        const char y = b[i] >= 'A' && b[i] <= 'Z' ? char(b[i] - 'A' + 'a') : b[i];
        if (x != y)
            return false;
    }
    return i == a.size() && b[i] == 0;
}

HINSTANCE ShellResult(intptr_t value) { return reinterpret_cast<HINSTANCE>(value); }
}

HINSTANCE ShellExecuteW(HWND, const WCHAR* verb, const WCHAR* file, const WCHAR* parameters, const WCHAR*, int)
{
    if (verb != nullptr && verb[0] != 0 && !EqualsNoCase(WideToUTF8(verb), "open") && !EqualsNoCase(WideToUTF8(verb), "edit"))
        return ShellResult(SE_ERR_NOASSOC);
    const EngineString program = file != nullptr ? WideToUTF8(file) : EngineString();
    EngineString target = program;
    if (EqualsNoCase(program, "rundll32.exe"))
    {
        const EngineString arguments = parameters != nullptr ? WideToUTF8(parameters) : EngineString();
        // sizeof counts the terminating zero, hence the 1 taken off. Arguments that are just the
        // prefix leave an empty target, reported below as not found.
        const size_t prefixLength = sizeof(kURLHandlerPrefix) - 1;
        if (arguments.size() < prefixLength || !EqualsNoCase(arguments.substr(0, prefixLength), kURLHandlerPrefix))
            return ShellResult(SE_ERR_NOASSOC);
        target = arguments.substr(prefixLength);
    }
    if (target.empty())
        return ShellResult(ERROR_FILE_NOT_FOUND);

    char programName[] = "xdg-open";
    char* const argv[] = {programName, &target[0], nullptr};
    pid_t child = 0;
    // posix_spawnp returns the error number itself instead of setting errno.
    const int error = posix_spawnp(&child, programName, nullptr, nullptr, argv, environ);
    if (error != 0)
        return ShellResult(error == ENOENT ? intptr_t(ERROR_FILE_NOT_FOUND) : intptr_t(SE_ERR_ACCESSDENIED));
    // The handler may stay for as long as it shows the document; it is reaped when it ends.
    std::thread([child] {
        int status = 0;
        // Without this wait the ended child would remain as a zombie; a wait interrupted by a
        // signal is repeated.
        while (waitpid(child, &status, 0) < 0 && errno == EINTR)
        {
        }
    }).detach();
    return ShellResult(42);
}
