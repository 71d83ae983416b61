#pragma once
// Files and folders of the platform layer: existence tests, creation, deletion and listing.
#include <functional>
#include <set>
#include "Runtime/Utilities/EngineString.h"

typedef std::set<EngineString, std::less<EngineString>, stl_allocator<EngineString, kMemStringId, 4> > EngineStringSet;

// True when the path exists and is not a directory.
bool IsFileCreated(const EngineString& path);
// True when the path exists and is a directory (relative paths from the current folder).
bool IsDirectoryCreated(const EngineString& path);
// False when a file of that name exists; true when the directory exists or was created.
// A failure logs "CreateDirectory '%s' failed: %s\n" through LogPrintf.
bool CreateDirectory(const EngineString& path);
// Creates the folder and its missing parents; true when the folder exists at the end. Logs nothing.
bool CreateDirectoryRecursive(const EngineString& path);
// Deletes a file, or a directory with everything below it (symbolic links themselves, never their targets).
bool DeleteFileOrDirectory(const EngineString& path);
// The entries of a directory (not recursive) as paths below it; false when it cannot be listed.
bool GetFolderContentsAtPath(const EngineString& path, EngineStringSet& paths);
