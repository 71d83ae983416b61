/*
 * Builds the game's streaming, persistent and temporary cache paths and decides whether a path
 * names one of the game's own data files. The data folder and the company and product names come
 * from callbacks held in two atomics, so SetDataPathCallbacks has to run before the results mean
 * anything. The names are cleaned into a relative folder, which is appended to a base folder and
 * created on demand. Path functions report failure as an empty string.
 */
#include "Runtime/Utilities/DataPaths.h"
#include "PlatformDependent/Win/FileSystemServices.h"
#include "PlatformDependent/Win/SpecialFolders.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include <atomic>
#include <climits>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::atomic<DataFolderCallback> s_DataFolder(nullptr);
std::atomic<CompanyAndProductCallback> s_CompanyAndProduct(nullptr);

// Plain ASCII ranges keep the answer independent of the C locale. Each byte of a multi-byte UTF-8
// character fails the test, so one such character turns into several underscores.
bool IsFolderSafe(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '\t' ||
           c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
}

void SetDataPathCallbacks(DataFolderCallback dataFolder, CompanyAndProductCallback companyAndProduct)
{
    s_DataFolder.store(dataFolder);
    s_CompanyAndProduct.store(companyAndProduct);
}

EngineString GetAppDataPath()
{
    DataFolderCallback dataFolder = s_DataFolder.load();
    return dataFolder != nullptr ? dataFolder() : EngineString();
}

namespace
{
// The canonical form of an existing folder; empty when it cannot be resolved.
EngineString DataPathsRealFolder(const EngineString& folder)
{
    // With a null buffer realpath allocates the result itself, so it has to be released with free
    // after copying.
    char* resolved = realpath(folder.c_str(), nullptr);
    if (resolved == nullptr)
        return EngineString();
    EngineString result(resolved);
    free(resolved);
    return result;
}
}

// Resolves only the parent folder, so a symbolic link is judged by its own name and where it
// stands, not by its target. Since lstat does not follow the last component, a dangling link still
// counts as existing.
bool IsGameFileInDataFolder(const EngineString& path)
{
    const EngineString dataFolder = GetAppDataPath();
    struct stat info;
    if (dataFolder.empty() || path.empty() || lstat(path.c_str(), &info) != 0)
        return false;
    const size_t slash = path.rfind('/');
    // Without a slash the parent is the current folder; a slash at position 0 means the root, for
    // which substr would give an empty string.
    const EngineString parent = slash == EngineString::npos ? EngineString(".") : slash == 0 ? EngineString("/") : path.substr(0, slash);
    const EngineString name = slash == EngineString::npos ? path : path.substr(slash + 1);
    const EngineString realParent = DataPathsRealFolder(parent);
    const EngineString realData = DataPathsRealFolder(dataFolder);
    if (realParent.empty() || realData.empty())
        return false;
    if (realParent == realData)
    {
        const auto endsWith = [&name](const char* suffix) {
            const size_t n = std::strlen(suffix);
            return name.size() >= n && name.compare(name.size() - n, n, suffix) == 0;
        };
        // For "level12" digits ends at 2 and 5 + 2 equals the size, so the name matches. "level"
        // keeps 0 digits, and "level1a" stops at 1, leaving 6 against a size of 7.
        size_t digits = 0;
        if (name.size() > 5 && name.compare(0, 5, "level") == 0)
            while (5 + digits < name.size() && std::isdigit(static_cast<unsigned char>(name[5 + digits])))
                ++digits;
        return name == "mainData" || name == "output_log.txt" || (digits > 0 && 5 + digits == name.size()) ||
               endsWith(".assets") || endsWith(".resource") || endsWith(".resS") || name == "." || name == "..";
    }
    // The character after the common prefix must be a slash; otherwise /game/data2 would pass as
    // lying below /game/data.
    if (realParent.size() <= realData.size() || realParent.compare(0, realData.size(), realData) != 0 ||
        realParent[realData.size()] != '/')
        return false;
    // With data folder /game/data, a parent of /game/data/Mono/etc gives "Mono/etc" and top
    // "Mono", so files at any depth are accepted. For a direct subfolder find returns npos and
    // substr keeps the whole text.
    const EngineString below = realParent.substr(realData.size() + 1);
    const EngineString top = below.substr(0, below.find('/'));
    for (const char* folder : {"Managed", "Mono", "Plugins", "Resources", "StreamingAssets"})
        if (top == folder)
            return true;
    return false;
}

EngineString GetStreamingAssetsPath() { return AppendPathName(GetAppDataPath(), "StreamingAssets"); }

EngineString MakeFolderNameSafe(const EngineString& name)
{
    EngineString result(name);
    for (char& c : result)
        if (!IsFolderSafe(static_cast<unsigned char>(c)))
            c = '_';
    return result;
}

// An unsafe character replaces its successor, not itself: "a.b" becomes "a._". The test reads the
// untouched name, so replacements do not influence later steps; the first character is never
// replaced and the last never tested.
EngineString MakeFolderNameSafeLegacy(const EngineString& name)
{
    EngineString result(name);
    for (size_t k = 0; k + 1 < name.size(); ++k)
        if (!IsFolderSafe(static_cast<unsigned char>(name[k])))
            result[k + 1] = '_';
    return result;
}

bool GetCompanyAndProductName(EngineString& companyName, EngineString& productName)
{
    CompanyAndProductCallback names = s_CompanyAndProduct.load();
    if (names != nullptr && names(companyName, productName))
        return true;
    // Discards whatever a failing callback wrote, because GetCompanyProductFolder ignores the
    // result and uses both strings.
    companyName.clear();
    productName.clear();
    return false;
}

EngineString GetCompanyProductFolder(bool legacy)
{
    EngineString company, product;
    GetCompanyAndProductName(company, product);
    if (legacy)
        return AppendPathName(MakeFolderNameSafeLegacy(company), MakeFolderNameSafeLegacy(product));
    return AppendPathName(MakeFolderNameSafe(company), MakeFolderNameSafe(product));
}

EngineString GetCompanyProductPathIn(const EngineString& base)
{
    if (base.empty())
        return EngineString();
    // The two spellings can differ: "Game!" stays as it is in the legacy form but becomes "Game_"
    // in the current one. An existing legacy folder is kept in use, so the files already in it
    // stay reachable.
    EngineString path = AppendPathName(base, GetCompanyProductFolder(true));
    if (!IsDirectoryCreated(path))
        path = AppendPathName(base, GetCompanyProductFolder(false));
    return CreateDirectoryRecursive(path) ? path : EngineString();
}

EngineString GetPersistentDataPath() { return GetCompanyProductPathIn(GetUserLocalLowFolder()); }

EngineString GetPrivateCompanyProductPathIn(const EngineString& base)
{
    if (base.empty())
        return EngineString();
    EngineString relative = GetCompanyProductFolder(true);
    if (!IsDirectoryCreated(AppendPathName(base, relative)))
        relative = GetCompanyProductFolder(false);
    EngineString refusal;
    int fd = OpenFolderOfUser(base, relative, true, &refusal);
    if (fd != -1)
    {
        close(fd);
        return AppendPathName(base, relative);
    }
    if (refusal.empty())
        return EngineString(); // the folder cannot be made: no planted folder involved
    // Someone else's folder or a link stands on the path: the same folders below a folder of
    // this user's alone, which no other user may enter.
    const EngineString privateName = Format("vorna-%u", unsigned(getuid()));
    const EngineString privateFolder = AppendPathName(base, privateName);
    const EngineString fallback = AppendPathName(privateFolder, relative);
    EngineString fallbackRefusal;
    fd = OpenFolderOfUser(base, AppendPathName(privateName, relative), true, &fallbackRefusal);
    // Opening the innermost folder is not enough: the per-user level must also pass the private
    // check. If only that check fails, fd is still open and has to be closed below.
    if (fd != -1 && IsFolderOfUser(privateFolder, true))
    {
        close(fd);
        ErrorString(Format("The temporary cache folder '%s' is not used: %s; using '%s' instead",
                           AppendPathName(base, relative).c_str(), refusal.c_str(), fallback.c_str()));
        return fallback;
    }
    if (fd != -1)
        close(fd);
    // An empty fallbackRefusal selects the message about privateFolder. That joined string is a
    // temporary, but it lives until the end of the full statement, so its c_str stays valid while
    // Format runs.
    ErrorString(Format("The temporary cache folder '%s' is not used: %s; nor is '%s': %s",
                       AppendPathName(base, relative).c_str(), refusal.c_str(), fallback.c_str(),
                       fallbackRefusal.empty() ? ("'" + privateFolder + "' is not private to this user").c_str()
                                               : fallbackRefusal.c_str()));
    return EngineString();
}

EngineString GetTemporaryCachePath() { return GetPrivateCompanyProductPathIn(GetUserTemporaryFolder()); }
