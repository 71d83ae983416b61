/*
 * Joins, splits and compares path strings purely as text, returning new strings except for the
 * separator conversion, which edits in place. The two named joins differ just in the separator
 * they pass to the shared one. The extension functions accept a dot as the start of an extension
 * when it lies after the last slash, so a dot in a folder name is left alone.
 */
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringUtility.h"

EngineString AppendPathNameWithSeparator(const EngineString& path, const EngineString& name, char separator)
{
    // With one side empty the other comes back as it is, without an added separator; back() and
    // front() below also need both strings to be non-empty.
    if (path.empty())
        return name;
    if (name.empty())
        return path;
    EngineString result;
    result.reserve(path.size() + name.size() + 1);
    const bool pathHas = path.back() == separator;
    const bool nameHas = name.front() == separator;
    result = path;
    // "a/" and "/b" give "a/b": name is appended from index 1 to drop its own separator.
    if (pathHas && nameHas)
        result.append(name, 1, EngineString::npos);
    else if (pathHas || nameHas)
        result += name;
    else
    {
        result += separator;
        result += name;
    }
    return result;
}

EngineString AppendPathName(const EngineString& path, const EngineString& name)
{
    return AppendPathNameWithSeparator(path, name, '/');
}

EngineString AppendWindowsPathName(const EngineString& path, const EngineString& name)
{
    return AppendPathNameWithSeparator(path, name, '\\');
}

EngineString AppendPathNameExtension(const EngineString& path, const EngineString& extension)
{
    if (extension.empty())
        return path;
    EngineString result;
    result.reserve(path.size() + extension.size() + 1);
    result = path;
    result += '.';
    result += extension;
    return result;
}

EngineString GetPathNameExtension(const EngineString& path)
{
    for (size_t i = path.size(); i-- > 0;)
    {
        // Scanning from the end, a slash met before a dot closes the last component: "a.b/c" has
        // no extension.
        if (path[i] == '/')
            return EngineString();
        if (path[i] == '.')
            return path.substr(i + 1);
    }
    return EngineString();
}

EngineString DeletePathNameExtension(const EngineString& path)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == EngineString::npos || (slash != EngineString::npos && dot < slash))
        return path;
    return path.substr(0, dot);
}

EngineString GetLastPathNameComponent(const EngineString& path)
{
    const size_t slash = path.rfind('/');
    return slash == EngineString::npos ? path : path.substr(slash + 1);
}

EngineString DeleteLastPathNameComponent(const EngineString& path)
{
    const size_t slash = path.rfind('/');
    return slash == EngineString::npos ? EngineString() : path.substr(0, slash);
}

bool PathBeginsWithFolder(const EngineString& path, const EngineString& folder)
{
    if (!BeginsWithCaseInsensitive(path, folder))
        return false;
    if (folder.empty() || path.size() == folder.size())
        return true;
    // The match must end at a component boundary: "assets2/x" begins with "assets" but does not
    // lie below it.
    return path[folder.size()] == '/';
}

void ConvertSeparatorsToWindows(EngineString& path)
{
    for (char& c : path)
        if (c == '/')
            c = '\\';
}
