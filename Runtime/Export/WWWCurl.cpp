// Sections: settings and helpers; creation and destruction; the download thread and the
// transfer's options; libcurl callbacks; body growth and web-stream feeding; the
// request's operations.
#include "Runtime/Export/WWWCurl.h"
#include "Runtime/Export/CurlLibrary.h"
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include "PlatformDependent/CommonWebPlugin/VornaWebStream.h"
#include "PlatformDependent/CommonWebPlugin/WebStreamHeader.h"
#include "PlatformDependent/Win/SystemServices.h"
#include "Platform/Win32/WinHttp.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kUserAgent[] = "VornaPlayer/1.0 (https://vorna.example)";
const char kCancelledText[] = "WWW request was cancelled";

std::mutex s_SettingsLock;
EngineString* s_CertificateAuthorityFile = nullptr;
std::atomic<int> s_MaxRedirects(kDefaultWWWMaxRedirects);

char* CopyText(const char* text)
{
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    char* copy = static_cast<char*>(VORNA_MALLOC(kMemCurl, length + 1));
    if (length > 0)
        std::memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

bool HoldsLineBreak(const EngineString& text)
{
    return text.find_first_of("\r\n") != EngineString::npos;
}

bool StartsWithNoCase(const char* text, const char* prefix)
{
    for (; *prefix != 0; ++text, ++prefix)
    {
        char a = *text, b = *prefix;
        if (a >= 'A' && a <= 'Z')
            a = char(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z')
            b = char(b - 'A' + 'a');
        if (a != b)
            return false;
    }
    return true;
}
}

void SetWWWCertificateAuthorityFile(const EngineString& path)
{
    std::lock_guard<std::mutex> lock(s_SettingsLock);
    static EngineString stored;
    stored = path;
    s_CertificateAuthorityFile = &stored;
}

EngineString GetWWWCertificateAuthorityFile()
{
    std::lock_guard<std::mutex> lock(s_SettingsLock);
    return s_CertificateAuthorityFile != nullptr ? *s_CertificateAuthorityFile : EngineString();
}

void SetWWWMaxRedirects(int redirects) { s_MaxRedirects.store(redirects > 0 ? redirects : 0); }

int GetWWWMaxRedirects() { return s_MaxRedirects.load(); }

double WWWCurl::EstimateETA(double downloaded, double total, double startTime)
{
    const double elapsed = std::max(GetTimeSinceStartup() - startTime, 0.1);
    const double rate = downloaded / elapsed;
    if (!(rate > 0.0))
        return std::numeric_limits<double>::infinity();
    return std::max(total - downloaded, 0.0) / rate;
}

EngineString WWWCurl::ProxyFromSystemSetting(const EngineString& setting)
{
    if (setting.size() <= 5)
        return EngineString();
    const size_t entry = setting.find("http=");
    if (entry == EngineString::npos)
        return EngineString();
    const size_t start = entry + 5;
    const size_t end = setting.find(';', start);
    return setting.substr(start, end == EngineString::npos ? EngineString::npos : end - start);
}

// ---- Creation and destruction -------------------------------------------------------

WWW* CreateWWW(const char* url, const void* postData, int postLength, const WWWHeaders* headers, bool cached,
               int cacheVersion, uint32_t expectedCRC)
{
    return VORNA_NEW(WWWCurl, kMemCurl)(url, postData, postLength, headers, cached, cacheVersion, expectedCRC);
}

WWWCurl::WWWCurl(const char* url, const void* postData, int postLength, const WWWHeaders* headers, bool cached,
                 int cacheVersion, uint32_t expectedCRC)
    : WWW(cached, cacheVersion, expectedCRC), m_Size(0), m_Capacity(0), m_Buffer(nullptr), m_Error(nullptr),
      m_CurlError(nullptr), m_Abort(false), m_Progress(0.0f), m_UploadProgress(0.0f), m_AnnouncedTotal(0),
      m_ETA(std::numeric_limits<double>::infinity()), m_StartTime(GetTimeSinceStartup()), m_PostData(nullptr),
      m_PostLength(-1), m_PostPosition(0), m_HeaderList(nullptr), m_Url(CopyText(url)), m_Result(0)
{
    m_Error = static_cast<char*>(VORNA_CALLOC(kMemCurl, kErrorBufferSize, 1));
    m_CurlError = static_cast<char*>(VORNA_CALLOC(kMemCurl, CURL_ERROR_SIZE + 1, 1));

    if (postData == nullptr && postLength > 0)
    {
        Fail("Internal error when creating request. Post data is NULL but length is larger than 0");
        return;
    }
    if (postData != nullptr && postLength == 0)
    {
        Fail("Error when creating request. POST request with a zero-sized post buffer is not supported.");
        return;
    }
    if (headers != nullptr)
    {
        // A line break in a header from a script would start a header (or a request) of its own.
        for (const auto& header : *headers)
        {
            if (HoldsLineBreak(header.first) || HoldsLineBreak(header.second))
            {
                Fail("Error when creating request. A request header holds a line break.");
                return;
            }
        }
        m_Headers = *headers;
    }
    if (postData != nullptr && postLength > 0)
    {
        m_PostData = static_cast<uint8_t*>(VORNA_MALLOC(kMemCurl, size_t(postLength)));
        std::memcpy(m_PostData, postData, size_t(postLength));
        m_PostLength = postLength;
    }
    if (CurlLibrary::Get() == nullptr)
    {
        Fail("Error when creating request. The web request library could not be loaded.");
        return;
    }
    m_Thread.SetName("WWW download");
    m_Thread.Run(DownloadThread, this);
}

void WWWCurl::Fail(const char* error)
{
    m_Result.store(-1, std::memory_order_release);
    SetError(error);
    m_Progress.store(1.0f);
    m_UploadProgress.store(1.0f);
    m_ETA.store(0.0);
}

WWWCurl::~WWWCurl()
{
    m_Abort.store(true, std::memory_order_release);
    m_Thread.WaitForExit();
    if (VornaWebStream* stream = GetWebStream())
        stream->Stop();
    VORNA_FREE(kMemCurl, m_Buffer);
    VORNA_FREE(kMemCurl, m_Error);
    VORNA_FREE(kMemCurl, m_CurlError);
    VORNA_FREE(kMemCurl, m_PostData);
    VORNA_FREE(kMemCurl, m_Url);
    if (m_HeaderList != nullptr)
        CurlLibrary::Get()->slistFreeAll(m_HeaderList);
}

// ---- The download thread --------------------------------------------------------------

void* WWWCurl::DownloadThread(void* userData)
{
    WWWCurl& request = *static_cast<WWWCurl*>(userData);
    const int result = request.Perform();
    request.m_Result.store(result, std::memory_order_release);
    if (!request.m_Abort.load(std::memory_order_acquire) && request.GetError() == nullptr)
    {
        request.FeedWebStream(true);
        return nullptr;
    }
    // The error stays the transfer's; the stream's feed thread is told no more bytes come.
    request.m_TransferFailed.store(true, std::memory_order_release);
    Mutex::AutoLock lock(request.m_Lock);
    if (VornaWebStream* stream = request.GetWebStream())
        stream->FeedDownloadedData(nullptr, 0, true);
    return nullptr;
}

void WWWCurl::SetUpProxy(CURL* curl)
{
    const CurlLibrary& library = *CurlLibrary::Get();
    if (const char* proxy = std::getenv("VORNA_PROXYSERVER"))
    {
        LogPrintf("Setting up proxyserver from VORNA_PROXYSERVER environment variable. Setting to: %s\n",
                  MaskURLCredentials(proxy).c_str());
        library.easySetopt(curl, CURLOPT_PROXY, proxy);
        return;
    }
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config;
    if (!WinHttpGetIEProxyConfigForCurrentUser(&config) || config.lpszProxy.empty())
        return;
    const EngineString proxy = ProxyFromSystemSetting(ConvertWideToUTF8(config.lpszProxy));
    if (!proxy.empty())
        library.easySetopt(curl, CURLOPT_PROXY, proxy.c_str());
}

int WWWCurl::Perform()
{
    const CurlLibrary& library = *CurlLibrary::Get();
    CURL* curl = library.easyInit();
    if (curl == nullptr)
        return 1;

    library.easySetopt(curl, CURLOPT_URL, m_Url);
    library.easySetopt(curl, CURLOPT_WRITEDATA, this);
    library.easySetopt(curl, CURLOPT_WRITEFUNCTION, WriteCallback);
    library.easySetopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    library.easySetopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    const EngineString authorities = GetWWWCertificateAuthorityFile();
    if (!authorities.empty())
        library.easySetopt(curl, CURLOPT_CAINFO, authorities.c_str());
    library.easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    if (m_PostData != nullptr)
    {
        library.easySetopt(curl, CURLOPT_POST, 1L);
        library.easySetopt(curl, CURLOPT_POSTFIELDSIZE, long(m_PostLength));
        library.easySetopt(curl, CURLOPT_READDATA, this);
        library.easySetopt(curl, CURLOPT_READFUNCTION, ReadCallback);
        m_Headers["Content-Length"] = Format("%d", m_PostLength);
    }
    if (!m_Headers.empty())
    {
        for (const auto& header : m_Headers)
        {
            const EngineString line = header.first + ": " + header.second;
            curl_slist* list = library.slistAppend(m_HeaderList, line.c_str());
            if (list != nullptr)
                m_HeaderList = list;
        }
        library.easySetopt(curl, CURLOPT_HTTPHEADER, m_HeaderList);
    }
    library.easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
    library.easySetopt(curl, CURLOPT_XFERINFODATA, this);
    library.easySetopt(curl, CURLOPT_XFERINFOFUNCTION, ProgressCallback);
    library.easySetopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    // Bounded: a server redirecting to itself would otherwise be asked without end.
    const int maxRedirects = GetWWWMaxRedirects();
    library.easySetopt(curl, CURLOPT_MAXREDIRS, long(maxRedirects));
    library.easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,file");
    library.easySetopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    library.easySetopt(curl, CURLOPT_ERRORBUFFER, m_CurlError);
    library.easySetopt(curl, CURLOPT_USERAGENT, kUserAgent);
    library.easySetopt(curl, CURLOPT_HEADERDATA, this);
    library.easySetopt(curl, CURLOPT_HEADERFUNCTION, HeaderCallback);
    SetUpProxy(curl);

    const CURLcode result = library.easyPerform(curl);
    library.easyCleanup(curl);

    // A cancel or an HTTP status already set the error; otherwise libcurl's message is it.
    if (result != CURLE_OK && !m_Abort.load(std::memory_order_acquire))
    {
        Mutex::AutoLock lock(m_ErrorLock);
        if (m_Error[0] == 0 && result == CURLE_TOO_MANY_REDIRECTS)
            std::snprintf(m_Error, kErrorBufferSize, "Too many redirects: more than %d were followed", maxRedirects);
        else if (m_Error[0] == 0)
        {
            const char* message = m_CurlError[0] != 0 ? m_CurlError : library.easyStrerror(result);
            std::snprintf(m_Error, kErrorBufferSize, "%s", message);
        }
    }
    m_Progress.store(1.0f);
    m_UploadProgress.store(1.0f);
    m_ETA.store(0.0);
    return int(result);
}

// ---- libcurl callbacks ----------------------------------------------------------------

size_t WWWCurl::WriteCallback(char* data, size_t size, size_t count, void* userData)
{
    WWWCurl& request = *static_cast<WWWCurl*>(userData);
    if (request.m_Abort.load(std::memory_order_acquire))
        return 0;
    if (count != 0 && size > std::numeric_limits<size_t>::max() / count)
        return 0;
    const size_t bytes = size * count;
    if (!request.AppendBytes(reinterpret_cast<const uint8_t*>(data), bytes))
        return 0;
    request.FeedWebStream(false);
    return bytes;
}

size_t WWWCurl::ReadCallback(char* data, size_t size, size_t count, void* userData)
{
    WWWCurl& request = *static_cast<WWWCurl*>(userData);
    if (request.m_Abort.load(std::memory_order_acquire))
        return CURL_READFUNC_ABORT;
    const size_t requested = count != 0 && size > std::numeric_limits<size_t>::max() / count ? 0 : size * count;
    const size_t remaining = size_t(request.m_PostLength - request.m_PostPosition);
    const size_t bytes = std::min(requested, remaining);
    std::memcpy(data, request.m_PostData + request.m_PostPosition, bytes);
    request.m_PostPosition += int(bytes);
    return bytes;
}

int WWWCurl::ProgressCallback(void* userData, long long downloadTotal, long long downloaded, long long uploadTotal,
                              long long uploaded)
{
    WWWCurl& request = *static_cast<WWWCurl*>(userData);
    if (request.m_Abort.load(std::memory_order_acquire))
        return 1;
    if (downloadTotal > 0)
    {
        request.m_AnnouncedTotal.store(downloadTotal);
        request.m_Progress.store(std::min(1.0f, float(double(downloaded) / double(downloadTotal))));
        request.m_ETA.store(EstimateETA(double(downloaded), double(downloadTotal), request.m_StartTime));
        request.m_UploadProgress.store(1.0f);
    }
    else if (uploadTotal > 0)
    {
        request.m_UploadProgress.store(std::min(1.0f, float(double(uploaded) / double(uploadTotal))));
    }
    return 0;
}

size_t WWWCurl::HeaderCallback(char* data, size_t size, size_t count, void* userData)
{
    WWWCurl& request = *static_cast<WWWCurl*>(userData);
    if (request.m_Abort.load(std::memory_order_acquire))
        return 0;
    if (count != 0 && size > std::numeric_limits<size_t>::max() / count)
        return 0;
    const size_t bytes = size * count;
    const EngineString line(data, bytes);

    // A header field name is case-insensitive; the length is read as 64 bits and a
    // negative value is ignored.
    if (StartsWithNoCase(line.c_str(), "Content-Length:"))
    {
        char* end = nullptr;
        errno = 0;
        const long long length = std::strtoll(line.c_str() + 15, &end, 10);
        if (end != line.c_str() + 15 && errno == 0 && length > 0)
            request.ReserveAnnounced(length);
    }

    bool firstLine = false;
    {
        Mutex::AutoLock lock(request.m_Lock);
        firstLine = request.m_ResponseHeaders.empty();
        request.m_ResponseHeaders += line;
        request.m_ResponseHeaders += "\r\n";
    }
    // Only the first status line counts: a redirect's target answers with a status of its own.
    if (firstLine && line.compare(0, 4, "HTTP") == 0)
    {
        const size_t lineEnd = line.find('\n');
        const EngineString statusLine = line.substr(0, lineEnd);
        const size_t space = statusLine.find(' ');
        if (space != EngineString::npos)
        {
            const EngineString status = statusLine.substr(space + 1);
            int code = 0;
            if (std::sscanf(status.c_str(), "%d", &code) == 1 && code > 399)
                request.SetError(status.c_str());
        }
    }
    return bytes;
}

// ---- Body growth and web-stream feeding -----------------------------------------------

void WWWCurl::ReserveAnnounced(long long length)
{
    Mutex::AutoLock lock(m_Lock);
    m_AnnouncedTotal.store(length);
    const size_t reserve = size_t(std::min<unsigned long long>((unsigned long long)length, kMaxReservationBeforeData));
    if (reserve <= m_Capacity)
        return;
    void* grown = realloc_internal(m_Buffer, reserve, 16, kMemCurl, kAllocateOptionReturnNullIfOutOfMemory, __FILE__,
                                   __LINE__);
    if (grown == nullptr)
        return; // only a hint: the body grows as the bytes arrive
    m_Buffer = static_cast<uint8_t*>(grown);
    m_Capacity = reserve;
}

bool WWWCurl::AppendBytes(const uint8_t* data, size_t bytes)
{
    Mutex::AutoLock lock(m_Lock);
    if (bytes > std::numeric_limits<size_t>::max() - m_Size)
    {
        ErrorString("WWW: out of memory");
        return false;
    }
    const size_t needed = m_Size + bytes;
    if (m_Capacity < needed)
    {
        unsigned long long expected = 0;
        const long long announced = m_AnnouncedTotal.load();
        if (announced > 0)
            expected = (unsigned long long)announced;
        else if (VornaWebStream* stream = GetWebStream(); stream != nullptr && stream->IsHeaderParsed())
            expected = stream->GetCompleteFileSize();
        const size_t geometric = std::max(needed, m_Capacity + m_Capacity / 2 + bytes);
        // An announced total may lie: when allocating it fails, grow by half instead.
        size_t attempts[2] = {geometric, 0};
        if (expected >= (unsigned long long)m_Capacity + bytes && expected <= std::numeric_limits<size_t>::max())
        {
            attempts[0] = std::max(needed, size_t(expected));
            attempts[1] = geometric;
        }
        void* grown = nullptr;
        size_t capacity = 0;
        for (size_t attempt : attempts)
        {
            if (attempt == 0 || grown != nullptr)
                continue;
            grown = realloc_internal(m_Buffer, attempt, 16, kMemCurl, kAllocateOptionReturnNullIfOutOfMemory, __FILE__,
                                     __LINE__);
            capacity = attempt;
        }
        if (grown == nullptr)
        {
            ErrorString("WWW: out of memory");
            return false;
        }
        m_Buffer = static_cast<uint8_t*>(grown);
        m_Capacity = capacity;
    }
    std::memcpy(m_Buffer + m_Size, data, bytes);
    m_Size = needed;
    return true;
}

void WWWCurl::FeedWebStream(bool complete)
{
    Mutex::AutoLock lock(m_Lock);
    if (!m_StreamCheckDone)
    {
        WebStreamHeader header;
        const int result = ParseWebStreamHeader(header, m_Buffer, m_Buffer + m_Size);
        if (result == 0)
        {
            VornaWebStream* stream = VornaWebStream::Create(m_Cached ? m_Url : nullptr, m_Cached ? m_CacheVersion : 0,
                                                            m_ExpectedCRC);
            stream->SetThreadPriority(m_ThreadPriority);
            stream->Retain();
            m_WebStream.store(stream, std::memory_order_release);
            m_StreamCheckDone = true;
        }
        else if (result == 2 || complete)
        {
            m_StreamCheckDone = true;
        }
    }
    if (VornaWebStream* stream = GetWebStream())
    {
        stream->FeedDownloadedData(m_Buffer + m_FedSize, m_Size - m_FedSize, complete);
        m_FedSize = m_Size;
    }
}

// ---- Operations -------------------------------------------------------------------------

const uint8_t* WWWCurl::GetData()
{
    BlockUntilDone();
    return m_Buffer;
}

size_t WWWCurl::GetSize()
{
    BlockUntilDone();
    return m_Size;
}

double WWWCurl::GetETA() const
{
    if (IsDone())
        return 0.0;
    return m_ETA.load();
}

void WWWCurl::Cancel()
{
    SetError(kCancelledText);
    if (m_Thread.IsRunning())
        m_Abort.store(true, std::memory_order_release);
}

void WWWCurl::SetError(const char* error)
{
    Mutex::AutoLock lock(m_ErrorLock);
    std::snprintf(m_Error, kErrorBufferSize, "%s", error != nullptr ? error : "");
}

const char* WWWCurl::GetError()
{
    {
        Mutex::AutoLock lock(m_ErrorLock);
        if (m_Error[0] != 0)
            return m_Error;
    }
    VornaWebStream* stream = GetWebStream();
    if (stream != nullptr && stream->IsFailed())
    {
        const EngineString error = stream->GetError() + " URL: " + MaskURLCredentials(m_Url);
        SetError(error.c_str());
        return m_Error;
    }
    return nullptr;
}

EngineString WWWCurl::GetResponseHeaders()
{
    Mutex::AutoLock lock(m_Lock);
    return m_ResponseHeaders;
}

bool WWWCurl::HasDownloadedOrMayBlock()
{
    if (const char* error = GetError())
    {
        ErrorString(Format("You are trying to load data from a www stream which had the following error when "
                           "downloading.\n%s",
                           error));
        return false;
    }
    if (IsDone())
        return true;
    if (StartsWithNoCase(m_Url, "file://"))
        return true;
    ErrorString("You are trying to load data from a www stream which has not completed the download yet.\nYou need "
                "to yield the download or wait until isDone returns true.");
    return false;
}

void WWWCurl::BlockUntilDone()
{
    m_Thread.WaitForExit();
    if (VornaWebStream* stream = GetWebStream())
        stream->WaitUntilDone();
}

void WWWCurl::SetThreadPriority(ThreadPriority priority)
{
    // Under the lock the download thread holds while it attaches a stream with the request's
    // priority: the new priority reaches the stream either way.
    {
        Mutex::AutoLock lock(m_Lock);
        WWW::SetThreadPriority(priority);
    }
    m_Thread.SetPriority(priority);
}
