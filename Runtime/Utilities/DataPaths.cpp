#include "Runtime/Utilities/DataPaths.h"
#include "PlatformDependent/Win/FileSystemServices.h"
#include "PlatformDependent/Win/SpecialFolders.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include <atomic>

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

EngineString GetTemporaryCachePath() { return GetCompanyProductPathIn(GetUserTemporaryFolder()); }
