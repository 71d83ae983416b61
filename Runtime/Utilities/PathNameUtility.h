#pragma once
// Path utilities: engine paths use '/' between components on every platform. None
// of these touch the file system or normalise "." and ".."; '\' is an ordinary
// character except in the two Windows forms. All are reentrant.
#include "Runtime/Utilities/EngineString.h"

// Joins with exactly one separator at the joint (only one separator on each side is looked at).
EngineString AppendPathNameWithSeparator(const EngineString& path, const EngineString& name, char separator);
EngineString AppendPathName(const EngineString& path, const EngineString& name);
EngineString AppendWindowsPathName(const EngineString& path, const EngineString& name);
// path + "." + extension; the path unchanged for an empty extension.
EngineString AppendPathNameExtension(const EngineString& path, const EngineString& extension);
// The text after the last '.' of the last component; empty when that component has none.
EngineString GetPathNameExtension(const EngineString& path);
EngineString DeletePathNameExtension(const EngineString& path);
// The text after the last '/' (the whole path when it has none).
EngineString GetLastPathNameComponent(const EngineString& path);
// The text before the last '/'; empty when the path has none.
EngineString DeleteLastPathNameComponent(const EngineString& path);
// True when path is folder or lies below it, comparing with ASCII letters folded.
bool PathBeginsWithFolder(const EngineString& path, const EngineString& folder);
void ConvertSeparatorsToWindows(EngineString& path);
