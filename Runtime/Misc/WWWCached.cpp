/*
 * Gets an asset bundle by moving between a cache load and a download, whichever the last result
 * calls for. Step, reached through IsDownloadThreadDone, advances this machine by one transition
 * per call: m_Download set means a transfer is the current state, and m_CacheLoad without it means
 * a cache load is. The constructor starts the first of them; BlockUntilDone and GetAssetBundle
 * poll until the machine settles. m_Done and m_Error keep the outcome of a path that has ended,
 * while an uncached download that succeeded stays in m_Download, because the bundle is built from
 * it.
 */
#include "Runtime/Misc/WWWCached.h"
#include <cstring>
#include "PlatformDependent/CommonWebPlugin/VornaWebStream.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/AssetBundleUtility.h"
#include "Runtime/Misc/AsyncCachedVornaWebStream.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kDataMessage[] = "WWWCached data can only be accessed using the assetBundle property!";
}

WWWCached::WWWCached(const char* url, int version, uint32_t crc)
    : WWW(true, version, crc), m_Url(nullptr), m_Version(version), m_CRC(crc), m_Download(nullptr),
      m_CacheLoad(nullptr), m_LoadingAfterDownload(false), m_Done(false), m_BundleHandedOut(false)
{
    // A null url is stored as a lone terminator, so m_Url can be used as a string until the
    // destructor frees it. The extra byte is the terminator: a 3-character URL takes 4 bytes.
    const size_t length = url != nullptr ? std::strlen(url) : 0;
    m_Url = static_cast<char*>(VORNA_MALLOC(kMemCurl, length + 1));
    std::memcpy(m_Url, url != nullptr ? url : "", length + 1);
    CachingManager& caching = GetCachingManager();
    if (caching.GetEnabled())
        m_CacheLoad = caching.LoadCachedAssetBundleAsync(m_Url, m_Version, m_CRC);
    // Without this download both pointers would be null, and Step would report done with neither a
    // bundle nor an error.
    if (m_CacheLoad == nullptr)
        StartDownload(false);
}

WWWCached::~WWWCached()
{
    if (m_CacheLoad != nullptr)
        m_CacheLoad->Release();
    if (m_Download != nullptr)
        m_Download->Release();
    VORNA_FREE(kMemCurl, m_Url);
}

void WWWCached::StartDownload(bool caching)
{
    // A retry replaces the former download, so its reference is dropped before the pointer is
    // overwritten.
    if (m_Download != nullptr)
        m_Download->Release();
    LogPrintf("starting www download: %s\n", MaskURLCredentials(m_Url).c_str());
    WWWHeaders headers;
    m_Download = CreateWWW(m_Url, nullptr, -1, &headers, caching, m_Version, m_CRC);
    m_Download->SetThreadPriority(m_ThreadPriority);
}

// Polling is what moves the request forward, so this const query changes state through the cast.
bool WWWCached::IsDownloadThreadDone() const { return const_cast<WWWCached*>(this)->Step(); }

// The call that records an error returns false; m_Done then makes the next call return true.
// Callers therefore have to look at the error as well as at this result.
bool WWWCached::Step()
{
    if (m_Done)
        return true;
    if (m_Download == nullptr)
    {
        if (m_CacheLoad == nullptr)
            return true;
        if (!m_CacheLoad->IsDone())
            return false;
        if (AssetBundle* bundle = m_CacheLoad->GetAssetBundle())
        {
            const EngineString url = MaskURLCredentials(m_Url);
            if (!CheckScriptCompatibility(*bundle))
                m_Error = Format("The asset bundle '%s' couldn't be loaded because it references scripts that are not "
                                 "compatible with the currently loaded ones. Rebuild the AssetBundle to fix this error.",
                                 url.c_str());
            else if (!CheckClassCompatibility(*bundle))
                m_Error = Format("The asset bundle '%s' couldn't be loaded because it contains run-time classes of "
                                 "incompatible version. Rebuild the AssetBundle to fix this error.",
                                 url.c_str());
            m_Done = true;
            return m_Error.empty();
        }
        // Ending here without an error avoids fetching the bundle a second time; GetAssetBundle
        // then gives what the load still has, which is null.
        if (m_CacheLoad->GetAssetBundleInstanceID() != 0)
        {
            m_Done = true; // the bundle was made and has gone since
            return true;
        }
        // A refused load ends with its own error. A load that already followed a download falls
        // back to an uncached transfer, which keeps a failing cache from looping between download
        // and load. A first failure tries a caching download if the manager is ready.
        if (m_CacheLoad->WasRefusedAsAlreadyLoaded())
        {
            m_Error = m_CacheLoad->GetError();
            m_Done = true;
        }
        else if (m_LoadingAfterDownload)
        {
            StartDownload(false);
        }
        else
        {
            StartDownload(GetCachingManager().IsReady());
        }
        // Dropped last, because the refusal text above is read from this object.
        m_CacheLoad->Release();
        m_CacheLoad = nullptr;
        return false;
    }
    if (!m_Download->IsDone())
        return false;
    const bool cachedRequest = m_Download->IsCachedRequest();
    const bool failed = m_Download->GetError() != nullptr;
    // A caching download does not deliver the bundle itself: it is released and a second cache
    // load fetches the result. The flag set here tells the branch above that a download has
    // already been tried.
    if (cachedRequest && !failed)
    {
        m_LoadingAfterDownload = true;
        LogPrintf("loading from cache: %s\n", MaskURLCredentials(m_Url).c_str());
        m_Download->Release();
        m_Download = nullptr;
        m_CacheLoad = GetCachingManager().LoadCachedAssetBundleAsync(m_Url, m_Version, m_CRC);
        if (m_CacheLoad == nullptr)
            StartDownload(false);
        return false;
    }
    VornaWebStream* stream = m_Download->GetWebStream();
    // When the stream itself reports an error, the transfer is repeated without caching. A failed
    // retry that is no cached request skips this branch and ends with the error below.
    if (cachedRequest && failed && stream != nullptr && !stream->GetError().empty())
    {
        StartDownload(false);
        return false;
    }
    // m_Done stays false and the download is kept, since GetAssetBundle extracts the bundle from
    // it.
    if (!cachedRequest && !failed)
        return true;
    // The text comes from the download, so it is copied before the release.
    m_Error = m_Download->GetError();
    m_Done = true;
    m_Download->Release();
    m_Download = nullptr;
    return false;
}

void WWWCached::WaitForCacheLoad()
{
    while (m_CacheLoad != nullptr && !m_CacheLoad->IsDone())
    {
        UpdatePreloadQueue();
        if (!m_CacheLoad->IsDone())
            Thread::Sleep(0.05);
    }
}

void WWWCached::BlockUntilDone()
{
    while (!IsDone())
    {
        // Finishing the download may start a cache load in the next Step, so one pass serves both
        // states and then asks again.
        if (m_Download != nullptr)
            m_Download->BlockUntilDone();
        if (m_CacheLoad != nullptr)
            UpdatePreloadQueue();
        if (!IsDone())
            Thread::Sleep(0.05);
    }
}

AssetBundle* WWWCached::GetAssetBundle()
{
    BlockUntilDone();
    if (m_Download != nullptr && !m_Download->IsCachedRequest())
        return ExtractAssetBundleFromWWW(m_Download);
    if (m_CacheLoad != nullptr && m_Error.empty())
    {
        // From here on the caller has the bundle, and Cancel must leave it loaded.
        m_BundleHandedOut = true;
        return m_CacheLoad->GetAssetBundle();
    }
    return nullptr;
}

void WWWCached::Cancel()
{
    if (m_Download != nullptr)
        m_Download->Cancel();
    if (m_CacheLoad != nullptr && !m_BundleHandedOut)
    {
        // The load has to end first; otherwise a bundle arriving after the cancel would stay
        // loaded with no one to unload it.
        WaitForCacheLoad();
        if (AssetBundle* bundle = m_CacheLoad->GetAssetBundle())
            UnloadAssetBundle(*bundle, true);
    }
    m_Done = true;
}

const uint8_t* WWWCached::GetData()
{
    ErrorString(kDataMessage);
    return nullptr;
}

const uint8_t* WWWCached::GetPartialData() const
{
    ErrorString(kDataMessage);
    return nullptr;
}

size_t WWWCached::GetSize()
{
    ErrorString(kDataMessage);
    return 0;
}

size_t WWWCached::GetPartialSize() const
{
    ErrorString(kDataMessage);
    return 0;
}

float WWWCached::GetProgress() const
{
    if (m_LoadingAfterDownload || (m_CacheLoad != nullptr && m_CacheLoad->IsDone() && m_CacheLoad->GetAssetBundle()))
        return 1.0f;
    return m_Download != nullptr ? m_Download->GetProgress() : 0.0f;
}

double WWWCached::GetETA() const
{
    if (GetProgress() == 1.0f && m_Download == nullptr)
        return 0.0;
    return m_Download != nullptr ? m_Download->GetETA() : 0.0;
}

const char* WWWCached::GetError()
{
    if (!m_Error.empty())
        return m_Error.c_str();
    return m_Download != nullptr ? m_Download->GetError() : nullptr;
}

bool WWWCached::HasDownloadedOrMayBlock()
{
    if (const char* error = GetError())
    {
        ErrorString(Format("You are trying to load data from a www stream which had the following error when "
                           "downloading.\n%s",
                           error));
        return false;
    }
    return m_Download != nullptr ? m_Download->HasDownloadedOrMayBlock() : true;
}

void WWWCached::SetThreadPriority(ThreadPriority priority)
{
    if (m_Download != nullptr)
        m_Download->SetThreadPriority(priority);
}
