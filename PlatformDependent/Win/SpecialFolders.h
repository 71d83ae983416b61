#pragma once
// Folders of the platform layer: absolute paths, the per-user data and temporary
// folders and the executable's own path, as UTF-8 with '/' separators.
#include "Runtime/Utilities/EngineString.h"

// True when the path begins with '/' or '\', or has ':' as its second character ("C:foo").
bool IsAbsoluteFilePath(const EngineString& path);
// The path unchanged when absolute, else the engine's current directory joined with it (the
// process's working folder while none was set).
EngineString PathToAbsolutePath(const EngineString& path);
// The engine's current directory, kept with '/' separators; independent of the process's
// working folder. Set during start-up and cleared (empty) at shutdown, main thread only.
void SetCurrentDirectoryPath(const EngineString& path);
EngineString GetCurrentDirectoryPath();
// The per-user data folder: XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
// Cached after the first success; empty when no home folder is known.
EngineString GetUserLocalLowFolder();
// TMPDIR when set, else /tmp; cached after the first success.
EngineString GetUserTemporaryFolder();
// The running executable's absolute path; empty when it cannot be read.
EngineString GetExecutablePath();
// The same path (the name the rest of the platform layer uses for it).
inline EngineString GetApplicationPath() { return GetExecutablePath(); }

// The uncached rules behind the two folders, for the given environment values (null = unset).
EngineString UserDataFolderFor(const char* xdgDataHome, const char* home);
EngineString TemporaryFolderFor(const char* tmpdir);
