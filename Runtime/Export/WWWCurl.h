#pragma once
// WWWCurl: a web request run by libcurl's easy interface on a download thread of its
// own. It collects the body and the response headers, reports progress, and feeds a
// web-stream body to a VornaWebStream while it arrives.
//
// Transfers verify the server's certificate (against the system's authorities, or the
// file of SetWWWCertificateAuthorityFile), follow redirects to http and https only (at most
// GetWWWMaxRedirects of them), and
// use the proxy of "VORNA_PROXYSERVER", else the user's system proxy setting.
#include <atomic>
#include "Runtime/Export/WWW.h"
#include "Runtime/Threads/Mutex.h"

typedef void CURL;
struct curl_slist;

class WWWCurl : public WWW
{
public:
    enum { kErrorBufferSize = 256 };
    // The most that an announced "Content-Length" reserves before the bytes arrive.
    static const size_t kMaxReservationBeforeData = size_t(64) << 20;

    // Use CreateWWW. Creation errors (bad POST arguments, a header name or value holding
    // CR or LF) leave the error, progress 1 and no thread.
    WWWCurl(const char* url, const void* postData, int postLength, const WWWHeaders* headers, bool cached,
            int cacheVersion, uint32_t expectedCRC);

    const uint8_t* GetData() override;
    const uint8_t* GetPartialData() const override { return m_Buffer; }
    size_t GetSize() override;
    size_t GetPartialSize() const override
    {
        Mutex::AutoLock lock(m_Lock);
        return m_Size;
    }
    double GetETA() const override;
    void LockPartialData() override { m_Lock.Lock(); }
    void UnlockPartialData() override { m_Lock.Unlock(); }
    void Cancel() override;
    float GetProgress() const override { return m_Progress.load(std::memory_order_relaxed); }
    float GetUploadProgress() const override { return m_UploadProgress.load(std::memory_order_relaxed); }
    const char* GetError() override;
    void SetError(const char* error) override;
    const char* GetUrl() const override { return m_Url; }
    EngineString GetResponseHeaders() override;
    bool HasDownloadedOrMayBlock() override;
    void BlockUntilDone() override;
    int GetType() const override { return kTypeCurl; }
    void SetThreadPriority(ThreadPriority priority) override;
    ~WWWCurl() override;
    bool IsDownloadThreadDone() const override { return !m_Thread.IsRunning(); }

    // libcurl's result of the transfer; -1 when the request could not be created.
    int GetResult() const { return m_Result.load(std::memory_order_acquire); }

    // Estimated seconds left: elapsed (at least 0.1 s) x remaining bytes / bytes so far.
    static double EstimateETA(double downloaded, double total, double startTime);
    // The proxy of the system setting's text: what follows "http=" up to ";" (texts of
    // more than 5 characters only); empty without an "http=" entry.
    static EngineString ProxyFromSystemSetting(const EngineString& setting);

private:
    static void* DownloadThread(void* request);
    static size_t WriteCallback(char* data, size_t size, size_t count, void* request);
    static size_t ReadCallback(char* data, size_t size, size_t count, void* request);
    static size_t HeaderCallback(char* data, size_t size, size_t count, void* request);
    static int ProgressCallback(void* request, long long downloadTotal, long long downloaded, long long uploadTotal,
                                long long uploaded);

    void Fail(const char* error);
    int Perform();
    void SetUpProxy(CURL* curl);
    // Appends to the body (growing it); false after a failed growth.
    bool AppendBytes(const uint8_t* data, size_t size);
    void ReserveAnnounced(long long length);
    void FeedWebStream(bool complete);

    mutable Mutex m_Lock; // body and header text
    size_t m_Size;
    size_t m_Capacity;
    uint8_t* m_Buffer;
    mutable Mutex m_ErrorLock;
    char* m_Error;
    char* m_CurlError; // libcurl's own message buffer, read once the transfer has ended
    std::atomic<bool> m_Abort;
    std::atomic<float> m_Progress;
    std::atomic<float> m_UploadProgress;
    std::atomic<long long> m_AnnouncedTotal;
    std::atomic<double> m_ETA;
    double m_StartTime;
    uint8_t* m_PostData;
    int m_PostLength;
    int m_PostPosition;
    WWWHeaders m_Headers;
    curl_slist* m_HeaderList;
    Thread m_Thread;
    char* m_Url;
    std::atomic<int> m_Result;
};

// The file of certificate authorities that transfers verify servers against; empty (the
// default) uses the system's authorities. Set before requests start.
void SetWWWCertificateAuthorityFile(const EngineString& path);
EngineString GetWWWCertificateAuthorityFile();

// The most redirects one transfer follows; past it the request fails with "Too many redirects:
// more than <n> were followed". Negative values are taken as 0 (no redirect followed).
enum { kDefaultWWWMaxRedirects = 20 };
void SetWWWMaxRedirects(int redirects);
int GetWWWMaxRedirects();
