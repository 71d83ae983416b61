#pragma once
// The background load of a bundle from the download cache: the loading thread reads the
// download folder's "__info", checks the CRC when one is expected and opens the files in
// the persistent manager; the main thread then finds (or creates) the AssetBundle.
#include <cstdint>
#include "PlatformDependent/CommonWebPlugin/WebStreamCache.h"
#include "Runtime/Misc/AsyncOperation.h"

class AssetBundle;

class AsyncCachedVornaWebStream : public AsyncOperation
{
public:
    AsyncCachedVornaWebStream(const EngineString& url, int version, uint32_t crc);

    void Perform() override;
    void IntegrateMainThread() override;
    EngineString GetDebugName() override { return "AsyncCachedVornaWebStream"; }

    // Empty on success. Read once the operation is done.
    const EngineString& GetError() const { return m_Error; }
    // The files' names were already loaded from another bundle.
    bool WasRefusedAsAlreadyLoaded() const { return m_RefusedAsLoaded; }
    int GetAssetBundleInstanceID() const { return m_AssetBundleInstanceID; }
    AssetBundle* GetAssetBundle() const;

private:
    ~AsyncCachedVornaWebStream() override;
    bool CheckCRC(const EngineString& folder);

    EngineString m_URL;
    int m_Version;
    uint32_t m_CRC;
    EngineString m_Error;
    bool m_RefusedAsLoaded;
    bool m_Opened;
    CachedFileNames m_Names;
    int m_AssetBundleInstanceID;
};
