#pragma once
// WWWCached: the request for an asset bundle of a URL and version through the download
// cache. It loads the bundle from the cache; when that fails it downloads the URL with
// caching on and loads the result from the cache; when caching cannot be used it
// downloads without caching and builds the bundle from memory. Its only result is the
// bundle (GetAssetBundle); the data accessors log and give nothing. Main thread only.
#include "Runtime/Export/WWW.h"

class AssetBundle;
class AsyncCachedVornaWebStream;

class WWWCached : public WWW
{
public:
    WWWCached(const char* url, int version, uint32_t crc);

    const uint8_t* GetData() override;
    const uint8_t* GetPartialData() const override;
    size_t GetSize() override;
    size_t GetPartialSize() const override;
    double GetETA() const override;
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    // Cancels the download; a loaded bundle that was never handed out is unloaded.
    void Cancel() override;
    float GetProgress() const override;
    float GetUploadProgress() const override { return 0.0f; }
    const char* GetError() override;
    void SetError(const char*) override {}
    const char* GetUrl() const override { return m_Url; }
    EngineString GetResponseHeaders() override { return m_ResponseHeaders; }
    bool HasDownloadedOrMayBlock() override;
    void BlockUntilDone() override;
    int GetType() const override { return kTypeCached; }
    VornaWebStream* GetWebStream() const override { return nullptr; }
    void SetThreadPriority(ThreadPriority priority) override;
    ~WWWCached() override;
    // Steps the state machine: cache load, download, load after download, done.
    bool IsDownloadThreadDone() const override;

    // Waits until done; the bundle (handed out to the caller) or null.
    AssetBundle* GetAssetBundle();

private:
    void StartDownload(bool caching);
    bool Step();
    void WaitForCacheLoad();

    char* m_Url;
    int m_Version;
    uint32_t m_CRC;
    WWW* m_Download;
    AsyncCachedVornaWebStream* m_CacheLoad;
    EngineString m_Error;
    bool m_LoadingAfterDownload;
    bool m_Done;
    bool m_BundleHandedOut;
};
