#include "Runtime/Utilities/DataPaths.h"
#include "PlatformDependent/Win/FileSystemServices.h"
#include "PlatformDependent/Win/SpecialFolders.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include <atomic>
#include <unistd.h>

namespace
{
std::atomic<DataFolderCallback> s_DataFolder(nullptr);
std::atomic<CompanyAndProductCallback> s_CompanyAndProduct(nullptr);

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

EngineString GetStreamingAssetsPath() { return AppendPathName(GetAppDataPath(), "StreamingAssets"); }

EngineString MakeFolderNameSafe(const EngineString& name)
{
    EngineString result(name);
    for (char& c : result)
        if (!IsFolderSafe(static_cast<unsigned char>(c)))
            c = '_';
    return result;
}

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
    if (fd != -1 && IsFolderOfUser(privateFolder, true))
    {
        close(fd);
        ErrorString(Format("The temporary cache folder '%s' is not used: %s; using '%s' instead",
                           AppendPathName(base, relative).c_str(), refusal.c_str(), fallback.c_str()));
        return fallback;
    }
    if (fd != -1)
        close(fd);
    ErrorString(Format("The temporary cache folder '%s' is not used: %s; nor is '%s': %s",
                       AppendPathName(base, relative).c_str(), refusal.c_str(), fallback.c_str(),
                       fallbackRefusal.empty() ? ("'" + privateFolder + "' is not private to this user").c_str()
                                               : fallbackRefusal.c_str()));
    return EngineString();
}

EngineString GetTemporaryCachePath() { return GetPrivateCompanyProductPathIn(GetUserTemporaryFolder()); }
