#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <thread>
#include "PlatformDependent/CommonWebPlugin/FileStream.h"
#include "PlatformDependent/CommonWebPlugin/VornaWebStream.h"
#include "PlatformDependent/Win/File.h"
#include "Platform/Win32/WinHttp.h"
#include "Runtime/Export/WWWCurl.h"
#include "Tests/Export/TestHttpServer.h"
#include "Tests/Utilities/LogCapture.h"
#include "Tests/Utilities/TempDirectory.h"
#include "Tools/DataFolderBuilder/WebStreamWriter.h"

namespace
{
// The server's /bytes pattern, worked out here on its own.
std::string Pattern(size_t count)
{
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// Owns the one reference of a request.
struct Request
{
    explicit Request(WWW* request) : www(request) {}
    ~Request() { www->Release(); }
    WWW* operator->() const { return www; }
    std::string Body() { return std::string(reinterpret_cast<const char*>(www->GetData()), www->GetSize()); }
    std::string Error() { return www->GetError() != nullptr ? www->GetError() : ""; }
    WWW* www;
};

WWW* Get(const std::string& url) { return CreateWWW(url.c_str(), nullptr, -1, nullptr, false, 0, 0); }

// Polls the condition every 10 ms for at most 30 s (never a speed requirement).
template<class Condition>
bool WaitFor(Condition condition)
{
    for (int i = 0; i < 3000; ++i)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

bool StartsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

class WWWCurlTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ClearProxyEnvironment();
        s_Folder = new std::string(MakeTempDirectory("www"));
        TestHttpServerOptions options;
        options.filesFolder = *s_Folder;
        s_Server = new TestHttpServer(options);
    }
    static void TearDownTestSuite()
    {
        delete s_Server;
        s_Server = nullptr;
        delete s_Folder;
        s_Folder = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_Server->IsRunning());
        ClearProxyEnvironment();
        WinHttpSetCurrentUserProxy(nullptr);
    }
    void TearDown() override
    {
        unsetenv("VORNA_PROXYSERVER");
        WinHttpSetCurrentUserProxy(nullptr);
    }
    static std::string URL(const std::string& path) { return s_Server->URL(path); }
    static std::string WriteFile(const std::string& name, const Bytes& bytes)
    {
        WriteBytesToFile(bytes.data(), int(bytes.size()), (*s_Folder + "/" + name).c_str());
        return name;
    }

    static TestHttpServer* s_Server;
    static std::string* s_Folder;
};
TestHttpServer* WWWCurlTest::s_Server = nullptr;
std::string* WWWCurlTest::s_Folder = nullptr;
}

TEST_F(WWWCurlTest, BodyArrivesWholeWithProgressOne)
{
    Request request(Get(URL("/bytes/300000")));
    const std::string body = request.Body();
    EXPECT_EQ(nullptr, request->GetError());
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(body.size(), 300000u);
    EXPECT_TRUE(body == Pattern(300000));
    EXPECT_EQ(1.0f, request->GetProgress());
    EXPECT_EQ(0.0, request->GetETA());
    EXPECT_EQ(nullptr, request->GetWebStream());
    EXPECT_NE(std::string::npos, request->GetResponseHeaders().find("Content-Length: 300000"));
}

TEST_F(WWWCurlTest, StatusesAbove399LeaveTheStatusText)
{
    struct Case
    {
        const char* path;
        const char* errorStart; // null: no error
    } cases[] = {
        {"/status/404", "404 Not Found"},
        {"/status/500", "500 Internal Server Error"},
        {"/status/400", "400 Bad Request"},
        {"/status/204", nullptr},
        {"/redirect?to=/bytes/10", nullptr},
        {"/redirect?to=/status/404", nullptr}, // only the first status line counts
    };
    for (const Case& c : cases)
    {
        Request request(Get(URL(c.path)));
        request->BlockUntilDone();
        if (c.errorStart == nullptr)
            EXPECT_EQ(nullptr, request->GetError()) << c.path;
        else
            EXPECT_TRUE(StartsWith(request.Error(), c.errorStart)) << c.path << ": " << request.Error();
    }
}

TEST_F(WWWCurlTest, RedirectsAreFollowedToHttpOnly)
{
    Request page(Get(URL("/redirect?to=/bytes/1000")));
    EXPECT_TRUE(page.Body() == Pattern(1000));
    EXPECT_EQ(nullptr, page->GetError());
    const std::string headers = page->GetResponseHeaders().c_str();
    EXPECT_EQ(0u, headers.find("HTTP/1.1 302"));
    EXPECT_NE(std::string::npos, headers.find("HTTP/1.1 200"));

    // A redirect to a local file is refused: a server never reaches the player's files.
    Request file(Get(URL("/redirect?to=file:///etc/hostname")));
    file->BlockUntilDone();
    EXPECT_NE(nullptr, file->GetError());
    EXPECT_EQ(0u, file->GetPartialSize());
}

namespace
{
// Requests the server has answered so far, this count excluded.
int ServedRequests(const std::string& countURL)
{
    Request count(Get(countURL));
    return std::atoi(count.Body().c_str());
}
}

TEST_F(WWWCurlTest, RedirectsStopAtTheLimitWithAnError)
{
    EXPECT_EQ(20, GetWWWMaxRedirects());
    struct RestoreLimit
    {
        ~RestoreLimit() { SetWWWMaxRedirects(kDefaultWWWMaxRedirects); }
    } restore;
    struct Case
    {
        int limit;
        const char* path;
        bool fails;
        int requests; // what the server may see: the first request and each redirect followed
    } cases[] = {
        {kDefaultWWWMaxRedirects, "/loop", true, 21},
        {3, "/loop", true, 4},
        {3, "/chain/3", false, 4}, // three redirects, then the page
        {3, "/chain/4", true, 4},
        {0, "/chain/0", false, 1},
        {0, "/chain/1", true, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.path) + " with a limit of " + std::to_string(c.limit));
        SetWWWMaxRedirects(c.limit);
        const int before = ServedRequests(URL("/count"));
        Request request(Get(URL(c.path)));
        request->BlockUntilDone();
        EXPECT_EQ(c.requests, ServedRequests(URL("/count")) - before - 1);
        if (c.fails)
            EXPECT_EQ("Too many redirects: more than " + std::to_string(c.limit) + " were followed", request.Error());
        else
        {
            EXPECT_EQ("", request.Error());
            EXPECT_EQ("end", request.Body());
        }
    }
}

TEST_F(WWWCurlTest, PostSendsLengthAndExactBody)
{
    const std::string body("post\r\n\0body", 11);
    Request request(CreateWWW(URL("/echo").c_str(), body.data(), int(body.size()), nullptr, false, 0, 0));
    EXPECT_TRUE(request.Body() == body);
    EXPECT_EQ(nullptr, request->GetError());
    EXPECT_NE(std::string::npos, request->GetResponseHeaders().find("X-Got-Content-Length: 11"));
    EXPECT_EQ(1.0f, request->GetUploadProgress());
}

TEST_F(WWWCurlTest, BadArgumentsFailAtCreationWithoutThread)
{
    WWWHeaders crlfValue;
    crlfValue["X-Test"] = "a\r\nX-Injected: 1";
    WWWHeaders lfName;
    lfName["X-\nTest"] = "a";
    const char data[] = "abcde";
    struct Case
    {
        const void* post;
        int length;
        const WWWHeaders* headers;
        const char* error;
    } cases[] = {
        {data, 0, nullptr, "Error when creating request. POST request with a zero-sized post buffer is not supported."},
        {nullptr, 5, nullptr, "Internal error when creating request. Post data is NULL but length is larger than 0"},
        {nullptr, -1, &crlfValue, "Error when creating request. A request header holds a line break."},
        {nullptr, -1, &lfName, "Error when creating request. A request header holds a line break."},
    };
    for (const Case& c : cases)
    {
        WWWCurl* created = static_cast<WWWCurl*>(
            CreateWWW(URL("/count").c_str(), c.post, c.length, c.headers, false, 0, 0));
        Request request(created);
        EXPECT_TRUE(request->IsDone()) << c.error;
        EXPECT_EQ(-1, created->GetResult());
        EXPECT_EQ(1.0f, request->GetProgress());
        EXPECT_EQ(std::string(c.error), request.Error());
        EXPECT_EQ(0u, request->GetSize());
    }
}

TEST_F(WWWCurlTest, RequestHeadersAreSent)
{
    WWWHeaders headers;
    headers["X-Got-Content-Length"] = "ignored";
    headers["Accept"] = "text/plain";
    Request request(CreateWWW(URL("/bytes/5").c_str(), nullptr, -1, &headers, false, 0, 0));
    EXPECT_EQ(5u, request->GetSize());
    EXPECT_EQ(nullptr, request->GetError());
}

TEST_F(WWWCurlTest, CancelEndsASlowDownload)
{
    Request request(Get(URL("/slow?chunks=600&delay=0.1")));
    ASSERT_TRUE(WaitFor([&] { return request->GetPartialSize() > 0; }));
    request->Cancel();
    ASSERT_TRUE(WaitFor([&] { return request->IsDownloadThreadDone(); }));
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ("WWW request was cancelled", request.Error());
    EXPECT_LT(request->GetPartialSize(), 600000u);
}

TEST_F(WWWCurlTest, CancelOfAFinishedRequestOnlySetsTheText)
{
    Request request(Get(URL("/bytes/2000")));
    request->BlockUntilDone();
    request->Cancel();
    EXPECT_EQ("WWW request was cancelled", request.Error());
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(1.0f, request->GetProgress());
    EXPECT_TRUE(request.Body() == Pattern(2000));
}

TEST_F(WWWCurlTest, ErrorTextKeepsItsFirst255Characters)
{
    Request request(Get(URL("/bytes/1")));
    request->BlockUntilDone();
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += char('a' + i % 26);
    request->SetError(text.c_str());
    EXPECT_EQ(text.substr(0, 255), request.Error());
}

TEST_F(WWWCurlTest, LyingContentLengthKeepsTheBytesThatCame)
{
    // Announcing more than is sent (once absurdly more) ends with an error and keeps the bytes
    // that came; a length beyond 64 bits is no length (read to the end); a negative one is refused.
    struct Case
    {
        const char* length;
        bool error;
        size_t bytes;
    } cases[] = {{"5000", true, 3000}, {"1000000000000000", true, 3000}, {"99999999999999999999999", false, 3000},
                 {"-5", true, 0}};
    for (const Case& c : cases)
    {
        Request request(Get(URL(std::string("/lie?length=") + c.length + "&send=3000")));
        request->BlockUntilDone();
        EXPECT_EQ(request->GetError() != nullptr, c.error) << c.length << ": " << request.Error();
        request->LockPartialData();
        const std::string partial(reinterpret_cast<const char*>(request->GetPartialData()), request->GetPartialSize());
        request->UnlockPartialData();
        EXPECT_TRUE(partial == Pattern(c.bytes)) << c.length;
    }
}

TEST_F(WWWCurlTest, ProxyFromTheEnvironmentIsUsedAndLogged)
{
    const std::string proxy = "http://user:secret@127.0.0.1:" + std::to_string(s_Server->GetPort());
    setenv("VORNA_PROXYSERVER", proxy.c_str(), 1);
    LogCapture log;
    Request request(Get("http://proxied.invalid/bytes/64"));
    EXPECT_TRUE(request.Body() == Pattern(64));
    EXPECT_EQ(nullptr, request->GetError());
    EXPECT_NE(std::string::npos, request->GetResponseHeaders().find("X-Test-Proxy: 1"));
    const std::string expected = "Setting up proxyserver from VORNA_PROXYSERVER environment variable. Setting to: "
                                 "http://***@127.0.0.1:" + std::to_string(s_Server->GetPort()) + "\n";
    EXPECT_TRUE(log.Contains(expected.c_str())) << log.Text();
    EXPECT_FALSE(log.Contains("secret"));
}

TEST_F(WWWCurlTest, SystemProxyUsesTheHttpEntryOnly)
{
    const std::string port = std::to_string(s_Server->GetPort());
    const std::string setting = "http=127.0.0.1:" + port + ";https=h:2";
    WinHttpSetCurrentUserProxy(setting.c_str());
    {
        Request request(Get(URL("/bytes/10")));
        request->BlockUntilDone();
        EXPECT_EQ(nullptr, request->GetError());
        EXPECT_NE(std::string::npos, request->GetResponseHeaders().find("X-Test-Proxy: 1"));
    }
    // A bare address names no "http=" entry: no proxy (a direct request has no proxy mark).
    WinHttpSetCurrentUserProxy(("127.0.0.1:" + port).c_str());
    {
        Request request(Get(URL("/bytes/10")));
        request->BlockUntilDone();
        EXPECT_EQ(nullptr, request->GetError());
        EXPECT_EQ(std::string::npos, request->GetResponseHeaders().find("X-Test-Proxy"));
    }

    struct Case
    {
        const char* setting;
        const char* proxy;
    } cases[] = {
        {"http=127.0.0.1:8080;https=h:2", "127.0.0.1:8080"},
        {"https=h:2;http=p:3", "p:3"},
        {"http=p:3", "p:3"},
        {"p:3", ""},
        {"http=", ""}, // five characters: too short to name a proxy
        {"ftp=a:1;socks=b:2", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(c.proxy), WWWCurl::ProxyFromSystemSetting(c.setting).c_str()) << c.setting;
}

TEST_F(WWWCurlTest, SelfSignedServerFailsUnlessItsAuthorityIsGiven)
{
    std::string certificate, key;
    ASSERT_TRUE(MakeSelfSignedCertificate(*s_Folder, certificate, key));
    TestHttpServerOptions options;
    options.certificate = certificate;
    options.key = key;
    TestHttpServer server(options);
    ASSERT_TRUE(server.IsRunning());
    {
        Request request(Get(server.URL("/bytes/100")));
        request->BlockUntilDone();
        EXPECT_NE(nullptr, request->GetError());
        EXPECT_EQ(0u, request->GetPartialSize());
    }
    SetWWWCertificateAuthorityFile(certificate.c_str());
    {
        Request request(Get(server.URL("/bytes/100")));
        EXPECT_TRUE(request.Body() == Pattern(100));
        EXPECT_EQ(nullptr, request->GetError()) << request.Error();
    }
    SetWWWCertificateAuthorityFile("");
}

TEST_F(WWWCurlTest, WebStreamAttachesOnceItsWholeHeaderArrived)
{
    const Bytes file = WriteWebStream({{"CAB-a", NoiseBytes(5000, 1)}, {"CAB-b", NoiseBytes(3000, 2)}});
    const std::string name = WriteFile("stream.vorna3d", file);
    const size_t headerSize = WebStreamHeaderSize(file);
    int token = 0;
    for (size_t first : {headerSize - 1, headerSize})
    {
        const std::string id = "t" + std::to_string(++token) + std::to_string(std::rand());
        Request request(Get(URL("/hold/" + name + "?first=" + std::to_string(first) + "&token=" + id)));
        ASSERT_TRUE(WaitFor([&] { return request->GetPartialSize() == first; }));
        if (first < headerSize)
        {
            EXPECT_EQ(nullptr, request->GetWebStream());
        }
        else
        {
            EXPECT_TRUE(WaitFor([&] { return request->GetWebStream() != nullptr; }));
        }
        // While it waits for the rest, reading the data is refused.
        {
            LogCapture log;
            EXPECT_FALSE(request->HasDownloadedOrMayBlock());
            EXPECT_TRUE(log.Contains("You are trying to load data from a www stream which has not completed the "
                                     "download yet.\nYou need to yield the download or wait until isDone returns true."));
        }
        Request release(Get(URL("/release?token=" + id)));
        release->BlockUntilDone();
        request->BlockUntilDone();
        ASSERT_NE(nullptr, request->GetWebStream());
        EXPECT_TRUE(request->IsDone());
        EXPECT_EQ(nullptr, request->GetError()) << request.Error();
        EXPECT_TRUE(request->HasDownloadedOrMayBlock());
        EXPECT_EQ(2u, request->GetWebStream()->GetFileStream()->GetEntryCount());
    }
}

TEST_F(WWWCurlTest, CorruptWebStreamErrorEndsWithTheURL)
{
    WebStreamWriterOptions options;
    options.compressed = true;
    Bytes file = WriteWebStream({{"CAB-c", NoiseBytes(20000, 3)}}, options);
    const size_t headerSize = WebStreamHeaderSize(file);
    for (size_t i = headerSize + 13; i < file.size(); ++i)
        file[i] = uint8_t(file[i] ^ 0x5A);
    const std::string url = URL("/files/" + WriteFile("corrupt.vorna3d", file));
    Request request(Get(url));
    request->BlockUntilDone();
    ASSERT_NE(nullptr, request->GetWebStream());
    const std::string error = request.Error();
    const std::string suffix = " URL: " + url;
    ASSERT_GT(error.size(), suffix.size());
    EXPECT_EQ(suffix, error.substr(error.size() - suffix.size())) << error;
    LogCapture log;
    EXPECT_FALSE(request->HasDownloadedOrMayBlock());
    EXPECT_TRUE(log.Contains("You are trying to load data from a www stream which had the following error when "
                             "downloading.\n"));
}

TEST(WWWMessages, CredentialsOfURLsAreMasked)
{
    struct Case
    {
        const char* url;
        const char* masked;
    } cases[] = {
        {"http://user:pw@host/a", "http://***@host/a"},
        {"https://user@host:8/a?b=c@d", "https://***@host:8/a?b=c@d"},
        {"http://host/a@b", "http://host/a@b"},
        {"http://host", "http://host"},
        {"u:p@127.0.0.1:3128", "***@127.0.0.1:3128"},
        {"file:///tmp/x", "file:///tmp/x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(c.masked), MaskURLCredentials(c.url).c_str()) << c.url;
}

TEST_F(WWWCurlTest, FileURLsAreRead)
{
    const std::string bytes = Pattern(5000);
    WriteFile("local.bin", Bytes(bytes.begin(), bytes.end()));
    Request request(Get("file://" + *s_Folder + "/local.bin"));
    EXPECT_TRUE(request->HasDownloadedOrMayBlock()); // reading a local file may block, never refused
    EXPECT_TRUE(request.Body() == bytes);
    EXPECT_EQ(nullptr, request->GetError());
}
