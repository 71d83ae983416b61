#pragma once
// Folders of the platform layer: absolute paths, the per-user data and temporary
// folders and the executable's own path, as UTF-8 with '/' separators.
#include "Runtime/Utilities/EngineString.h"

// The path unchanged when it starts with '/', '\' or a drive letter and ':', else the current folder joined with it.
EngineString PathToAbsolutePath(const EngineString& path);
// The per-user data folder: XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
// Cached after the first success; empty when no home folder is known.
EngineString GetUserLocalLowFolder();
// TMPDIR when set, else /tmp; cached after the first success.
EngineString GetUserTemporaryFolder();
// The running executable's absolute path; empty when it cannot be read.
EngineString GetExecutablePath();

// The uncached rules behind the two folders, for the given environment values (null = unset).
EngineString UserDataFolderFor(const char* xdgDataHome, const char* home);
EngineString TemporaryFolderFor(const char* tmpdir);
