#pragma once
// Files and folders of the platform layer: existence tests, creation, deletion and listing.
// A path whose wide form does not fit the platform's path buffer (kMaxPathWideChars) fails
// every operation here: it is never cut to a shorter path.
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
inline bool CreateDirectoryAtPath(const EngineString& path) { return CreateDirectory(path); }
// Creates the folder and its missing parents; true when the folder exists at the end. Logs nothing.
bool CreateDirectoryRecursive(const EngineString& path);
// Deletes a file, or a directory with everything below it (symbolic links themselves, never their targets).
bool DeleteFileOrDirectory(const EngineString& path);
// Deletes everything below the directory and then the directory. Links are removed, never
// followed; read-only entries are deleted too. False when anything is left (or the path is empty).
bool DeleteDirectoryRecursive(const EngineString& path);
// True for the entries a listing leaves out: hidden ones (names beginning with '.'), "cvs" in any
// case, empty names, names ending in '~' and names ending in ".tmp" in any case.
bool IsSkippedDirectoryEntry(const char* name);
// Adds the paths of the directory's entries (files and folders, without the skipped ones) to the
// set, below folders too when recursing. False when the path is empty or any folder cannot be read.
bool ListDirectoryEntries(const EngineString& path, EngineStringSet& paths, bool recurse);
// ListDirectoryEntries without recursion.
bool GetFolderContentsAtPath(const EngineString& path, EngineStringSet& paths);
// True when the path itself (never a link's target) is a folder owned by this process's user;
// with privateOnly also only that user may enter it (mode 0700).
bool IsFolderOfUser(const EngineString& path, bool privateOnly);
// Opens base/relative one component at a time, never following a link below base (base itself is
// opened as given): every component must be a real folder owned by this user. With create, missing
// components are made with mode 0700. Returns the open descriptor (the caller closes it), or -1; then
// refusal says which component was refused and why ("'<path>' is a link", "... belongs to another
// user", "... is not a folder"), and is empty when a component is missing or could not be made.
int OpenFolderOfUser(const EngineString& base, const EngineString& relative, bool create, EngineString* refusal);
// The same below an open folder; basePath is that folder's path, for the refusal text only.
int OpenFolderOfUserAt(int baseFd, const EngineString& basePath, const EngineString& relative, bool create,
                       EngineString* refusal);
// Deletes the entry of the open folder: a file or link itself, or a folder with everything below it,
// reached only through descriptors, so no link on the way is ever followed. False when anything is left.
bool DeleteEntryAt(int dirFd, const char* name);
// True when a file below the path (or the file itself) is open in this process for writing, or a
// writer would be refused on it; false for a path that is neither file nor folder.
bool IsFileOrDirectoryInUse(const EngineString& path);
