// VornaEngine.WWW and VornaEngine.Caching from scripts: requests against the tests' own HTTP
// server on 127.0.0.1 (headers, post data, bytes, size, error), textures decoded from
// downloads, disposed handles, cached requests, a request that refuses access, and the
// download cache below a temporary home folder; movies played from downloads.
#include <png.h>
#include <cstdlib>
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>
#include "UtilsBindings.gen.h"
#include "PlatformDependent/WinPlayer/PlayerWWWServices.h"
#include "Runtime/Export/WWW.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/MovieTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Scripting/ScriptingWWWServices.h"
#include "Tests/Export/TestHttpServer.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/Graphics/ImageCodecFixtures.h"
#include "Tests/Graphics/Movie/MovieFixtures.h"
#include "Tests/Mono/BindingCallTest.h"
#include "Tests/Utilities/LogCapture.h"
#include "Tests/Utilities/TempDirectory.h"

namespace
{
// The user data folder, and with it the download cache, is found once per process: the
// temporary home is set before any test of this executable asks for it.
const bool s_TemporaryHome = [] {
    const std::string home = MakeTempDirectory("www-home");
    // The last argument replaces a value that is already set, so the real home folder is not used.
    setenv("HOME", home.c_str(), 1);
    // Set as well, since a data folder named in the environment takes precedence over the one
    // below the home folder.
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    // The value only shows that the initializer has run; the suite's set-up asserts it.
    return true;
}();

const char kDisposed[] = "NullReferenceException:WWW class has already been disposed.";

// A finished request whose data may be read but whose access policy refuses it.
class RefusingRequest : public WWW
{
public:
    // The body is kept in memory and reported as a completed download, so tests can use a request
    // without the server.
    explicit RefusingRequest(std::vector<uint8_t> body) : WWW(false, 0, 0), m_Body(std::move(body)) {}
    // Counts destroyed requests, which is how tests see that the last reference went. It is atomic
    // because two threads may race to release one request.
    ~RefusingRequest() override { s_Deleted.fetch_add(1); }
    static std::atomic<int> s_Deleted;
    const uint8_t* GetData() override { return m_Body.data(); }
    const uint8_t* GetPartialData() const override { return m_Body.data(); }
    size_t GetSize() override { return m_Body.size(); }
    size_t GetPartialSize() const override { return m_Body.size(); }
    double GetETA() const override { return 0.0; }
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Cancel() override {}
    float GetProgress() const override { return 1.0f; }
    float GetUploadProgress() const override { return 1.0f; }
    const char* GetError() override { return nullptr; }
    void SetError(const char*) override {}
    const char* GetUrl() const override { return "http://127.0.0.1/refused.png"; }
    EngineString GetResponseHeaders() override { return EngineString(); }
    bool HasDownloadedOrMayBlock() override { return true; }
    void BlockUntilDone() override {}
    // With this value a script reading the bytes gets a SecurityException, although GetData itself
    // still returns them.
    int GetSecurityPolicy() const override { return 0; }
    int GetType() const override { return kTypeCurl; }
    bool IsDownloadThreadDone() const override { return true; }

private:
    std::vector<uint8_t> m_Body;
};

std::atomic<int> RefusingRequest::s_Deleted{ 0 };

std::vector<uint8_t> ImagePNG(int width, int height)
{
    PNGFixture fixture;
    fixture.width = width;
    fixture.height = height;
    fixture.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    fixture.samples = MakePattern(width, height, 4, 7);
    return WritePNG(fixture);
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The server and its files are made once for the suite, while the recording device, the graphics
// caps and the service entries are set up and put back for each test. Tests call script methods by
// name and compare the returned text, the log or the recorded device calls.
class WWWBindingsTest : public BindingCallTest
{
protected:
    // Members are built in order of declaration: the device exists before the scope takes its
    // address and outlives it on the way out.
    WWWBindingsTest() : BindingCallTest("WWWCalls"), m_Scope(&m_Device), m_SavedCaps(gGraphicsCaps) {}
    ~WWWBindingsTest() override
    {
        // The destructor body runs before the members are destroyed, so the caps go back while the
        // device scope still stands.
        gGraphicsCaps = m_SavedCaps;
        // Leaves empty service entries behind; SetUp installs the player's again for the next
        // test.
        SetScriptingWWWServices(ScriptingWWWServices());
    }

    static void SetUpTestSuite()
    {
        ASSERT_TRUE(s_TemporaryHome);
        // A proxy set in the environment could otherwise catch the requests meant for the local
        // server.
        ClearProxyEnvironment();
        s_Files = new std::string(MakeTempDirectory("www-files"));
        WriteFile(*s_Files + "/image.png", ImagePNG(5, 3));
        WriteFile(*s_Files + "/text.txt", std::vector<uint8_t>{ 'n', 'o', ' ', 'i', 'm', 'a', 'g', 'e' });
        // The size is what the tests expect back as 300000, and the varying bytes keep the body
        // from being one repeated value.
        std::vector<uint8_t> large(300000);
        for (size_t i = 0; i < large.size(); ++i)
            large[i] = uint8_t(i * 13 + i / 7);
        WriteFile(*s_Files + "/large.bin", large);
        // Noisy frames: the clip is larger than the bytes a movie download needs before it parses.
        MovieFixtureOptions clip;
        clip.width = 160;
        clip.height = 120;
        clip.frames = 20;
        clip.lumaNoise = true;
        WriteFile(*s_Files + "/clip.ogv", EncodeMovie(clip).bytes);
        TestHttpServerOptions options;
        options.filesFolder = *s_Files;
        s_Server = new TestHttpServer(options);
    }
    static void TearDownTestSuite()
    {
        delete s_Server;
        s_Server = nullptr;
        delete s_Files;
        s_Files = nullptr;
    }
    void SetUp() override
    {
        BindingCallTest::SetUp();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a
        // server that did not start.
        ASSERT_TRUE(s_Server->IsRunning());
        InstallPlayerWWWServices();
    }

    MonoObject* Str(const std::string& text) { return reinterpret_cast<MonoObject*>(CreateScriptingString(text.c_str())); }
    // Makes the managed string array that header arguments need; names and values alternate in one
    // flat list.
    MonoArray* Strings(const std::vector<std::string>& texts)
    {
        std::vector<EngineString> converted(texts.begin(), texts.end());
        return StringVectorToScriptingArray(converted.data(), converted.size());
    }
    std::string URL(const std::string& path) { return s_Server->URL(path); }
    // The answer is size, error and byte count, separated by bars. Null for post and headers means
    // a plain request, which is not the same as passing an empty post array.
    std::string Facts(const std::string& url, MonoArray* post = nullptr, MonoArray* headers = nullptr)
    {
        void* arguments[] = { Str(url), post, headers };
        return Call("Facts", arguments);
    }
    std::string Download(const std::string& url, MonoArray* headers)
    {
        void* arguments[] = { Str(url), headers };
        return Call("Download", arguments);
    }
    // Null stands for two cases, a call that returned no object and a wrapper without a live
    // texture. A texture that does come back is entered in the world's object list.
    Texture2D* TextureOfCall(const char* name, void** arguments)
    {
        MonoObject* wrapper = Invoke(name, arguments);
        Texture2D* texture = wrapper != nullptr ? ScriptingObjectToObject<Texture2D>(wrapper) : nullptr;
        if (texture != nullptr)
            world.objects.push_back(texture->GetInstanceID());
        return texture;
    }
    Texture2D* Texture(const std::string& url, bool markNonReadable)
    {
        // A managed bool is passed as the address of one byte.
        mono_byte mark = markNonReadable;
        void* arguments[] = { Str(url), &mark };
        return TextureOfCall("Texture", arguments);
    }
    // A WWW handle owning a reference of the request.
    MonoObject* Handle(WWW* request)
    {
        // Allocating the object this way runs no managed constructor, so no request is started for
        // it.
        MonoObject* handle = mono_object_new(mono_domain_get(), GetCommonScriptingClasses().www);
        // No reference is added: the handle takes over the one the caller had, and the caller must
        // not release it as well.
        ScriptingObjectNativePtr(handle) = request;
        return handle;
    }

    static TestHttpServer* s_Server;
    static std::string* s_Files;
    // Declared ahead of the scope that uses it, and open to the tests so that they can look at the
    // recorded calls.
    RecordingGfxDevice m_Device;

private:
    ScopedGfxDevice m_Scope;
    GraphicsCaps m_SavedCaps;
};

TestHttpServer* WWWBindingsTest::s_Server = nullptr;
std::string* WWWBindingsTest::s_Files = nullptr;

bool HasLine(const std::string& text, const std::string& line)
{
    // The line breaks on both sides force a match of a whole line: "X-First: one" is not found in
    // "X-First: ones". The one put in front lets the first line match; a last line without a line
    // break does not.
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

TEST_F(WWWBindingsTest, HeaderArraysAreTakenInPairsAndALaterNameWins)
{
    // The third string has no partner, so it is dropped, while the complete pair before it is
    // still sent.
    const std::string odd = Download(URL("/headers"), Strings({ "X-First", "one", "X-Lone" }));
    EXPECT_TRUE(HasLine(odd, "X-First: one")) << odd;
    EXPECT_EQ(odd.find("X-Lone"), std::string::npos) << odd;

    const std::string twice = Download(URL("/headers"), Strings({ "X-Same", "first", "X-Same", "second" }));
    EXPECT_TRUE(HasLine(twice, "X-Same: second")) << twice;
    EXPECT_EQ(twice.find("X-Same: first"), std::string::npos) << twice;
    // The first and the last occurrence are the same, so the name was sent once and not once per
    // value.
    EXPECT_EQ(twice.find("X-Same"), twice.rfind("X-Same")) << twice;

    // A line break in a header would start a header of its own: the request fails at once.
    LogCapture capture;
    const std::string broken = Facts(URL("/headers"), nullptr, Strings({ "X-Bad", "a\r\nX-Injected: b" }));
    EXPECT_EQ(broken, "0|Error when creating request. A request header holds a line break.|0");
}

TEST_F(WWWBindingsTest, SizeErrorAndBytesOfFinishedRequests)
{
    LogCapture capture;
    EXPECT_EQ(Facts(URL("/files/large.bin")), "300000|null|300000");
    const std::string missing = Facts(URL("/files/absent.bin"));
    // Position 0 means that the text starts this way; what follows the status in the error is left
    // open.
    EXPECT_EQ(missing.rfind("0|404 Not Found", 0), 0u) << missing;
    EXPECT_EQ(missing.substr(missing.size() - 2), "|0") << missing;

    // The array is empty but not null. Null means no post data at all, whereas an empty array is a
    // post without content and is refused.
    MonoArray* empty = mono_array_new(mono_domain_get(), mono_get_byte_class(), 0);
    EXPECT_EQ(Facts(URL("/echo"), empty),
              "0|Error when creating request. POST request with a zero-sized post buffer is not supported.|0");
}

TEST_F(WWWBindingsTest, BytesBeforeTheDownloadFinishedAreEmptyAndLogged)
{
    LogCapture capture;
    // Both URLs carry the same token: the first download is held until the second URL is
    // requested, so the read before the release cannot meet a finished download.
    void* arguments[] = { Str(URL("/hold/large.bin?first=0&token=bytes")), Str(URL("/release?token=bytes")) };
    EXPECT_EQ(Call("BytesBeforeAndAfter", arguments), "0 300000");
    // Reading too early raises nothing; it gives an empty array, the 0 above, and leaves this
    // message in the log.
    EXPECT_NE(capture.Text().find("You are trying to load data from a www stream which has not completed the download "
                                  "yet.\nYou need to yield the download or wait until isDone returns true."),
              std::string::npos)
        << capture.Text();
}

TEST_F(WWWBindingsTest, ADownloadedPNGBecomesATextureWithTheFilesPixels)
{
    std::ifstream in(*s_Files + "/image.png", std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int width = 0, height = 0;
    // The expected pixels come from decoding the same file apart from the engine's download path.
    const std::vector<uint8_t> expected = ReadPNGSimplified(file, &width, &height);
    ASSERT_EQ(width, 5);
    ASSERT_EQ(height, 3);

    for (bool markNonReadable : { false, true })
    {
        Texture2D* texture = Texture(URL("/files/image.png"), markNonReadable);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetIsReadable(), !markNonReadable);
        // Pixels of a texture marked non-readable cannot be fetched, so for that round the flag is
        // all that is checked.
        if (markNonReadable)
            continue;
        dynamic_array<PackedColor32> pixels;
        ASSERT_TRUE(texture->GetPixels32(0, pixels));
        ASSERT_EQ(pixels.size(), size_t(width * height));
        // The texture holds the bottom row first.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                // The file's top row is the texture's last: with height 3 and width 5, file row 0
                // is texture row 2 and starts at pixel 10.
                const PackedColor32& p = pixels[size_t(height - 1 - y) * width + x];
                const uint8_t* e = &expected[(size_t(y) * width + x) * 4];
                EXPECT_TRUE(p.r == e[0] && p.g == e[1] && p.b == e[2] && p.a == e[3]) << x << ", " << y;
            }
    }

    // A body that is no image gives the 8 x 8 placeholder.
    Texture2D* placeholder = Texture(URL("/files/text.txt"), false);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->GetDataWidth(), 8);
    EXPECT_EQ(placeholder->GetDataHeight(), 8);
    EXPECT_EQ(placeholder->GetTextureFormat(), kTexFormatRGB24);
}

TEST_F(WWWBindingsTest, LoadImageIntoTextureKeepsACompressedFormatAndRefusesADeadTexture)
{
    // The format is kept only where compressed textures are supported, so the test switches the
    // support on; the fixture's destructor puts the caps back.
    gGraphicsCaps.hasS3TCCompression = true;
    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    world.objects.push_back(texture->GetInstanceID());
    // Starts at 4 x 4, so the size of 5 x 3 checked below must come from the loaded image. That
    // size is no multiple of the 4 x 4 block of DXT5, yet the format stays.
    texture->InitTexture(4, 4, kTexFormatDXT5, 0, 1);
    void* arguments[] = { Str(URL("/files/image.png")), Wrap(texture) };
    EXPECT_EQ(Call("LoadInto", arguments), "loaded");
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatDXT5);
    EXPECT_EQ(texture->GetDataWidth(), 5);
    EXPECT_EQ(texture->GetDataHeight(), 3);

    Texture2D* dead = CreateObjectFromCode<Texture2D>();
    // Wrapped while still alive; after the destruction the managed object is all that is left to
    // pass.
    MonoObject* wrapper = Wrap(dead);
    DestroyObjectImmediate(dead);
    void* deadArguments[] = { Str(URL("/files/image.png")), wrapper };
    EXPECT_EQ(Call("LoadInto", deadArguments), "NullReferenceException:");
}

TEST_F(WWWBindingsTest, EveryCallOfADisposedHandleRaisesAndASecondDisposeIsHarmless)
{
    void* arguments[] = { Str(URL("/files/large.bin")) };
    const std::string results = Call("AfterDispose", arguments);
    std::string expected;
    // The script joins the outcome of 13 calls with line breaks, without one at the end, and each
    // has to be the same exception.
    for (int i = 0; i < 13; ++i)
        expected += std::string(i ? "\n" : "") + kDisposed;
    EXPECT_EQ(results, expected);
}

TEST_F(WWWBindingsTest, FileURLsWebFilesAndOggStreams)
{
    // The path is absolute, so it follows the scheme directly. The answer is the content of the
    // text file.
    void* file[] = { Str("file://" + *s_Files + "/text.txt") };
    EXPECT_EQ(Call("GetURL", file), "no image");

    LogCapture capture;
    const std::string url = URL("/files/text.txt");
    void* web[] = { Str(url) };
    // The call returns normally and loads nothing; the message in the log is the only trace.
    EXPECT_EQ(Call("LoadVornaWeb", web), "done");
    EXPECT_NE(capture.Text().find("Requested loading vorna web file " + url +
                                  ". This will only be loaded in the tabhost."),
              std::string::npos)
        << capture.Text();
    EXPECT_EQ(Call("Ogg", web), "True");
    EXPECT_NE(capture.Text().find("Streaming of 'ogg' on this platform is not supported"), std::string::npos);
}

TEST_F(WWWBindingsTest, ARequestRefusingAccessRaisesForBytesButFillsAnUnreadableTexture)
{
    // The handle now owns the request's only reference, so the test has to give it back through
    // the handle at the end.
    MonoObject* handle = Handle(VORNA_NEW(RefusingRequest, kMemCurl)(ImagePNG(2, 2)));
    void* arguments[] = { handle };
    EXPECT_EQ(Call("Refused", arguments), "SecurityException:No valid crossdomain policy available to allow access");
    // The same request that refuses its bytes still gives a texture, but one whose pixels a script
    // cannot read.
    Texture2D* texture = TextureOfCall("TextureOf", arguments);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetDataWidth(), 2);
    EXPECT_FALSE(texture->GetIsReadable());
    // Once such a texture exists, scripts may not read the screen either, where its pixels could
    // be shown.
    EXPECT_FALSE(IsScriptScreenReadingAllowed());
    // The pointer is taken out of the handle and replaced by null in one step, so a finalizer on
    // another thread finds nothing left to release.
    void* release = __atomic_exchange_n(&ScriptingObjectNativePtr(handle), nullptr, __ATOMIC_ACQ_REL);
    static_cast<WWW*>(release)->Release();
}

TEST_F(WWWBindingsTest, WithoutTheTextureEntriesNoTextureIsMade)
{
    // Undoes what SetUp installed. With empty entries the call has to return null and not jump
    // through a null function pointer.
    SetScriptingWWWServices(ScriptingWWWServices());
    EXPECT_EQ(Texture(URL("/files/image.png"), false), nullptr);
}

TEST_F(WWWBindingsTest, ACachedRequestHandsOutNoBytes)
{
    LogCapture capture;
    void* arguments[] = { Str(URL("/files/large.bin")) };
    // The call returns null without an exception, and the log says where the data can be reached.
    EXPECT_EQ(Call("CachedBytes", arguments), "null");
    EXPECT_NE(capture.Text().find("WWWCached data can only be accessed using the assetBundle property!"),
              std::string::npos)
        << capture.Text();
}

// Polls until done() holds, for at most a minute of a loaded machine.
template<class Done>
bool WaitForMovie(Done done)
{
    // 6000 waits of 10 ms make 60 seconds, plus the time the checks themselves take.
    for (int i = 0; i < 6000; ++i)
    {
        // Checked before the first wait, so a condition that already holds costs no time.
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST_F(WWWBindingsTest, AMovieOfADownloadPlaysTheClipAndAFailedOneNeverPlays)
{
    for (const bool found : {true, false})
    {
        SCOPED_TRACE(found ? "clip" : "missing file");
        void* arguments[] = {Str(URL(found ? "/files/clip.ogv" : "/files/missing.ogv"))};
        MonoObject* wrapper = Invoke("Movie", arguments);
        // The missing file gives a texture object as well; its failure shows only in that no frame
        // ever arrives.
        ASSERT_NE(wrapper, nullptr);
        MovieTexture* texture = ScriptingObjectToObject<MovieTexture>(wrapper);
        ASSERT_NE(texture, nullptr);
        world.objects.push_back(texture->GetInstanceID());
        // Forgets the uploads recorded so far, so that one from the first round cannot count for
        // the second.
        m_Device.ClearCalls();
        if (found)
        {
            // The download runs on its own, so the movie is ready only some time after the texture
            // was handed out.
            ASSERT_TRUE(WaitForMovie([&] { return texture->IsReadyToPlay(); }));
            texture->Play();
            // Frames follow the real clock: update until the first one is uploaded.
            ASSERT_TRUE(WaitForMovie([&] {
                // Nothing else drives the movie in this test: each poll has to run the update that
                // uploads a frame once its time has come.
                BaseVideoTexture::UpdateAllVideoTextures();
                return !m_Device.CallsNamed("UploadTextureSubData2D").empty();
            }));
            EXPECT_EQ(texture->GetVideoWidth(), 160);
            EXPECT_EQ(texture->GetVideoHeight(), 120);
        }
        else
        {
            // Repeats the steps of a playing movie on the failed one, which must neither upload
            // nor break when asked again.
            for (int i = 0; i < 20; ++i)
            {
                texture->IsReadyToPlay();
                texture->Play();
                BaseVideoTexture::UpdateAllVideoTextures();
            }
            EXPECT_TRUE(m_Device.CallsNamed("UploadTextureSubData2D").empty());
        }
        // The movie is stopped before the script disposes of the request, so the next round starts
        // with nothing playing.
        texture->Stop();
        Invoke("DisposeMovieRequest", nullptr);
    }
}

TEST_F(WWWBindingsTest, ACachedRequestGivesNoMovie)
{
    LogCapture capture;
    void* arguments[] = {Str(URL("/files/clip.ogv"))};
    EXPECT_EQ(Call("CachedMovie", arguments), "null");
    EXPECT_NE(capture.Text().find("WWWCached data can only be accessed using the assetBundle property!"),
              std::string::npos)
        << capture.Text();
}

TEST_F(WWWBindingsTest, AMovieTextureHoldsItsOwnReferenceOfTheRequest)
{
    const ScriptingWWWServices& services = GetScriptingWWWServices();
    // Calls the service entry directly, without a script, so no managed handle adds references to
    // the count.
    ASSERT_NE(services.createMovieTextureFromWWW, nullptr);
    MovieFixtureOptions clip;
    clip.lumaNoise = true;
    const MovieFixture movie = EncodeMovie(clip);
    for (const bool requestGoesFirst : {true, false})
    {
        // The counter is shared by the whole class and has to start at 0 for each order of
        // release.
        RefusingRequest::s_Deleted = 0;
        // The new request has one reference, the test's; making the texture adds the texture's
        // own.
        RefusingRequest* request = VORNA_NEW(RefusingRequest, kMemCurl)(movie.bytes);
        Object* texture = services.createMovieTextureFromWWW(*request);
        ASSERT_NE(texture, nullptr);
        // Checked first, because the static cast below would not notice an object of another
        // class.
        ASSERT_TRUE(texture->IsDerivedFrom(MovieTexture::GetClassIDStatic()));
        if (requestGoesFirst)
        {
            request->Release(); // the script's handle
            EXPECT_EQ(RefusingRequest::s_Deleted, 0);
            // Reads the download the texture still holds.
            static_cast<MovieTexture*>(texture)->IsReadyToPlay();
            DestroySingleObject(texture);
        }
        else
        {
            DestroySingleObject(texture);
            // The texture gave back only its own reference; the request lives on through the
            // test's.
            EXPECT_EQ(RefusingRequest::s_Deleted, 0);
            request->Release();
        }
        // Whichever owner goes first, the request is deleted once, with the last reference.
        EXPECT_EQ(RefusingRequest::s_Deleted, 1);
    }
}

TEST_F(WWWBindingsTest, CachingSettingsAndQueries)
{
    // Shows that the temporary data folder took effect before anything below changes the cache.
    ASSERT_NE(std::string(GetCachingManager().GetCacheRoot().c_str()).find("/data/Vorna/Tabhost/Cache"),
              std::string::npos);
    {
        LogCapture capture;
        // Above the limit of 12960000 seconds, which is 150 days of 86400 seconds, so the value is
        // cut to the limit and a message logged.
        int seconds = 20000000;
        void* arguments[] = { &seconds };
        EXPECT_EQ(Call("Expiration", arguments), "12960000");
        EXPECT_NE(capture.Text().find("Cache expiration may not be higher then 12960000"), std::string::npos);
        seconds = 3600;
        EXPECT_EQ(Call("Expiration", arguments), "3600");
        // Puts the limit back, since the setting belongs to the process and not to this test.
        seconds = 12960000;
        Call("Expiration", arguments);
    }
    void* url[] = { Str(URL("/files/large.bin")) };
    // A file that was never cached has no version, which the query reports as -1.
    EXPECT_EQ(Call("NeverCached", url), "False -1");

    CachingManager& caching = GetCachingManager();
    // Read and not taken to be 0, because earlier tests may have filled the cache.
    const uint64_t used = caching.GetSpaceUsed();
    // A maximum 5000 bytes above the space in use leaves 5000 free and available, whatever the
    // space in use is.
    int64_t maximum = int64_t(used) + 5000;
    void* space[] = { &maximum };
    const std::string u = std::to_string(used);
    EXPECT_EQ(Call("SetMaximum", space), "5000 5000 " + u + " " + u + " " + std::to_string(maximum));
    // Raises the maximum as far as it goes, so the small limit does not bind whatever uses the
    // cache afterwards.
    maximum = INT64_C(9223372036854775807);
    Call("SetMaximum", space);

    // The game's cache folder on disk, found by a fresh start.
    ASSERT_TRUE(caching.CreateCacheFolder());
    caching.Initialize();
    // The index is complete only when the scan has ended; read earlier, entries could be missing.
    caching.GetActiveCache().WaitForScan();
    // Built from the native index in the same form as the script's text. Sizes and expirations are
    // narrowed to 32 bits here, so a larger value wraps and is not cut to a limit.
    std::string expected;
    for (const CachingManager::CacheIndexEntry& entry : caching.GetCacheIndex())
        expected += std::string(entry.name.c_str()) + "|" + std::to_string(int32_t(uint32_t(entry.bytesUsed))) + "|" +
                    std::to_string(int32_t(entry.expiration)) + "\n";
    // Without an entry the comparison below would hold for two empty strings and prove nothing.
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(Call("Index", nullptr), expected);

    // Names that would reach outside the cache root are refused.
    for (const char* name : { "../outside", "/tmp", "a/b", ".." })
    {
        void* clean[] = { Str(name) };
        EXPECT_EQ(Call("CleanNamed", clean), "False") << name;
    }
}

// A script's Dispose and the finalizer may release the same handle at once: the request is
// released once, whichever thread takes it.
TEST_F(WWWBindingsTest, RacingReleasesOfOneHandleReleaseTheRequestOnce)
{
    // A race shows up only by chance, so it is tried many times with a new handle each round.
    for (int round = 0; round < 200; ++round)
    {
        RefusingRequest::s_Deleted = 0;
        MonoObject* handle = Handle(VORNA_NEW(RefusingRequest, kMemCurl)(std::vector<uint8_t>()));
        // Both threads spin on this flag until they exist, which brings their releases close
        // together.
        std::atomic<bool> go{ false };
        auto release = [&] {
            while (!go.load())
                std::this_thread::yield();
            // Both threads pass the same flag within a round, and the rounds alternate between its
            // two values.
            WWW_DestroyWWW(handle, round % 2);
        };
        std::thread a(release), b(release);
        go = true;
        a.join();
        b.join();
        // Read after both joins, so no release is still running. A count of 0 would be a leak;
        // stopping here reports the first round that went wrong.
        ASSERT_EQ(RefusingRequest::s_Deleted.load(), 1) << round;
        EXPECT_EQ(ScriptingObjectNativePtr(handle), nullptr);
    }
}

TEST_F(WWWBindingsTest, TheUtilityTableHoldsTheCallsInOrder)
{
    const char* const www[] = {
        "DestroyWWW", "InitWWW", "get_responseHeadersString", "get_bytes", "get_size", "get_error", "GetTexture",
        "GetAudioClip", "get_movie", "LoadImageIntoTexture", "get_isDone", "GetURL", "get_progress",
        "get_uploadProgress", "LoadVornaWeb", "get_oggVorbis", "get_url", "get_assetBundle", "get_threadPriority",
        "set_threadPriority", ".ctor",
    };
    const char* const caching[] = {
        "CleanCache", "CleanNamedCache", "DeleteFromCache", "GetVersionFromCache", "IsVersionCached", "MarkAsUsed",
        "get_index", "get_spaceFree", "get_maximumAvailableDiskSpace", "set_maximumAvailableDiskSpace",
        "get_spaceOccupied", "get_spaceAvailable", "get_spaceUsed", "get_expirationDelay", "set_expirationDelay",
        "get_enabled", "set_enabled", "get_ready",
    };
    // The order is the log writer's single call, then the 21 of WWW, then the 18 of Caching, 40
    // names in all.
    std::vector<std::string> all = { "VornaEngine.VornaLogWriter::WriteStringToVornaLog" };
    for (const char* name : www)
        all.push_back(std::string("VornaEngine.WWW::") + name);
    for (const char* name : caching)
        all.push_back(std::string("VornaEngine.Caching::") + name);
    const InternalCallTable& table = GetUtilsBindingsTable();
    size_t count = 0;
    while (table.names[count] != nullptr)
        ++count;
    // Ends the test on a difference, as the loop below reads both lists up to the table's count.
    ASSERT_EQ(count, all.size());
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(std::string(table.names[i]), all[i]);
}
}
