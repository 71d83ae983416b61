#include "Runtime/Misc/AsyncCachedVornaWebStream.h"
#include <ctime>
#include "PlatformDependent/Win/File.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/AssetBundleUtility.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringUtility.h"

AsyncCachedVornaWebStream::AsyncCachedVornaWebStream(const EngineString& url, int version, uint32_t crc)
    : m_URL(url), m_Version(version), m_CRC(crc), m_RefusedAsLoaded(false), m_Opened(false), m_AssetBundleInstanceID(0)
{
}

AsyncCachedVornaWebStream::~AsyncCachedVornaWebStream() {}

AssetBundle* AsyncCachedVornaWebStream::GetAssetBundle() const
{
    return InstanceIDToAssetBundle(m_AssetBundleInstanceID);
}

bool AsyncCachedVornaWebStream::CheckCRC(const EngineString& folder)
{
    enum { kPieceSize = 65536 };
    uint8_t* piece = static_cast<uint8_t*>(VORNA_MALLOC(kMemFileTemp, kPieceSize));
    uint32_t crc = BeginCRC32();
    for (const EngineString& name : m_Names)
    {
        File file;
        if (!file.Open(AppendPathName(folder, name), kReadPermission))
            continue; // a missing file fails the comparison below
        for (int read; (read = file.Read(piece, kPieceSize)) > 0;)
            crc = UpdateCRC32(crc, piece, size_t(read));
        file.Close();
    }
    VORNA_FREE(kMemFileTemp, piece);
    crc = FinishCRC32(crc);
    if (crc == m_CRC)
        return true;
    m_Error = Format("CRC Mismatch. Expected %lx, got %lx. Will not load cached AssetBundle", (unsigned long)m_CRC,
                     (unsigned long)crc);
    // A damaged copy is not an error of the request (it is downloaded again), but it is reported.
    WarningString(m_Error);
    return false;
}

void AsyncCachedVornaWebStream::Perform()
{
    CachingManager& caching = GetCachingManager();
    const EngineString folder = caching.GetCachedFolderPath(m_URL, m_Version);
    if (folder.empty())
    {
        m_Error = "Cannot find cache folder for " + m_URL;
        return;
    }
    time_t written = 0;
    if (!ReadCachedFolderInfo(folder, written, m_Names))
    {
        m_Error = "Could not read __info file.";
        return;
    }
    const time_t now = std::time(nullptr);
    caching.WriteCachedFolderInfo(folder, m_Names, now);
    caching.GetActiveCache().MarkFolderUsed(folder, int64_t(now));
    if (m_CRC != 0 && !CheckCRC(folder))
        return;

    PersistentManager& manager = GetPersistentManager();
    manager.Lock();
    for (const EngineString& name : m_Names)
        if (manager.IsFileLoaded(name))
        {
            manager.Unlock();
            m_Error = "Cannot load cached AssetBundle. A file of the same name is already loaded from another "
                      "AssetBundle.";
            m_RefusedAsLoaded = true;
            return;
        }
    for (size_t i = 0; i < m_Names.size(); ++i)
        if (!manager.LoadExternalStream(m_Names[i], AppendPathName(folder, m_Names[i])))
        {
            for (size_t j = 0; j <= i; ++j)
                manager.UnloadStream(m_Names[j]);
            manager.Unlock();
            m_Error = "Cannot load cached AssetBundle.";
            return;
        }
    manager.Unlock();
    m_Opened = true;
    SetProgress(1.0f);
}

void AsyncCachedVornaWebStream::IntegrateMainThread()
{
    if (m_Opened)
    {
        GetPersistentManager().IntegrateAllThreadedObjects();
        AssetBundle* bundle = FindAssetBundleInFile(m_Names.front());
        if (bundle == nullptr)
        {
            bundle = dynamic_cast<AssetBundle*>(
                Object::Produce(CLASS_AssetBundle, 0, MemLabelId(kMemBaseObjectId), kCreateObjectDefault));
            if (bundle != nullptr)
            {
                bundle->Reset();
                bundle->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
            }
        }
        if (bundle != nullptr)
        {
            bundle->SetCachedFileNames(EngineStringVector(m_Names.begin(), m_Names.end()));
            m_AssetBundleInstanceID = bundle->GetInstanceID();
        }
        else
        {
            m_Error = "Cannot load cached AssetBundle.";
        }
    }
    SetProgress(1.0f);
    SetDone();
}
