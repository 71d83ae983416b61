// The frame data of recorded frames: the hand-over two frames late into the text log, the
// binary log and the development host's send; the frame record word for word; the text
// log's ratings; the statistics taken from the device and the object statistics.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/AllocatorBase.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectServices.h"
#include "Runtime/Misc/EngineInitializationServices.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Profiler/MemoryProfilerStats.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerConnection.h"
#include "Runtime/Profiler/ProfilerFrameData.h"
#include "Runtime/Profiler/ProfilerManager.h"
#include "Runtime/Profiler/ProfilerServices.h"
#include "Runtime/Utilities/DataPaths.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/Profiler/FrameRecordReader.h"
#include "Tests/Utilities/TempDirectory.h"

namespace ProfilerFrameDataTests
{

namespace
{
// One marker for each recorded frame, so the name in a record tells which frame it came from.
ProfilerInformation gFrameMarkers[] = { { "Test.Frame1", kProfilerRender }, { "Test.Frame2", kProfilerRender },
                                        { "Test.Frame3", kProfilerRender }, { "Test.Frame4", kProfilerRender } };
// Names of three, four and eight characters: one that shares its word with the zero byte, and two
// that fill their words and need one more.
ProfilerInformation gAbc("Abc", kProfilerRender);
ProfilerInformation gAbcd("Abcd", kProfilerPhysics);
ProfilerInformation gAbcdefgh("Abcdefgh", kProfilerAI);

// The real hand-over installed for one test, with its logs in a folder of its own and the
// messages a player connection would send kept.
class ProfilerFrameDataTest : public ::testing::Test
{
protected:
    ProfilerFrameDataTest() : m_Folder(MakeTempDirectory("profiler-frames"))
    {
        // The link's send function is static, so the messages are kept in a static list and must
        // be emptied for each test.
        s_Sent.clear();
        InitializeProfiler();
        ProfilerFrameServices services;
        // Only the end of a frame is connected; the object statistics' services are installed by
        // the test that needs them.
        services.frameFinished = &HandOverProfilerFrame;
        SetProfilerFrameServices(services);
        Manager().SetEnabled(true);
    }
    ~ProfilerFrameDataTest() override
    {
        // The connection and the hand-over go before the profiler they work with. Many tests never
        // connect a host, so Cleanup must also accept that there is no connection.
        ProfilerConnection::Cleanup();
        SetProfilerFrameServices(ProfilerFrameServices());
        CleanupProfiler();
        s_Sent.clear();
    }
    static ProfilerManager& Manager() { return *GetProfilerManagerPtr(); }
    std::string LogPath() const { return m_Folder + "/frames.txt"; }
    void OpenLogs(bool binary)
    {
        // Set before the path, because SetLogFile opens the log.
        Manager().SetBinaryLog(binary);
        Manager().SetLogFile(LogPath().c_str());
    }
    void ConnectHost()
    {
        ProfilerConnection::HostLink link;
        // Without the register callbacks no host can announce itself, so messages go out with no
        // peer set.
        link.send = &Send;
        ProfilerConnection::Initialize(link);
    }
    // One recorded frame whose only sample (besides "Overhead") is marker.
    template<class Body>
    static void Frame(Body body)
    {
        // The order matters: the region is entered inside the frame and left before the frame
        // ends, and the body has to close each sample it begins.
        Manager().StartNewFrame();
        Manager().EnterRegion(kProfilerPlayerLoopRegion);
        body();
        Manager().LeaveRegion(kProfilerPlayerLoopRegion);
        Manager().EndFrame();
    }
    static void MarkedFrame(ProfilerInformation* marker)
    {
        Frame([marker] {
            profiler_begin(marker, nullptr);
            profiler_end();
        });
    }
    std::string TextLog() const { return ReadLogFile(LogPath()); }
    std::vector<ReadFrameRecord> DataLog() const
    {
        std::vector<ReadFrameRecord> records;
        // The binary log lies next to the text log, with ".data" added to its name. A decoding
        // error fails the test, but the records read so far are still returned.
        const std::string error = ReadDataLog(ReadLogFile(LogPath() + ".data"), records);
        EXPECT_EQ("", error);
        return records;
    }

    struct SentMessage
    {
        UInt32 guid, id;
        std::vector<uint32_t> words;
    };
    static std::vector<SentMessage> s_Sent;
    static void Send(UInt32 guid, UInt32 id, const void* data, UInt32 size)
    {
        // The words are copied, so a test can examine them after the sender has reused its buffer.
        // The size is in bytes and must be a multiple of four, since the vector holds size / 4
        // words.
        SentMessage message = { guid, id, std::vector<uint32_t>(size / 4) };
        std::memcpy(message.words.data(), data, size);
        s_Sent.push_back(message);
    }

    std::string m_Folder;
};
std::vector<ProfilerFrameDataTest::SentMessage> ProfilerFrameDataTest::s_Sent;

size_t CountLines(const std::string& text)
{
    size_t n = 0;
    for (char c : text)
        n += c == '\n';
    return n;
}

// The index of the first occurrence of needle in words, or -1.
int FindWords(const std::vector<uint32_t>& words, const std::vector<uint32_t>& needle)
{
    // The needle's length is added on the left instead of subtracted on the right: with unsigned
    // sizes, a needle longer than the words would otherwise wrap to a huge bound.
    for (size_t i = 0; i + needle.size() <= words.size(); ++i)
        if (std::equal(needle.begin(), needle.end(), words.begin() + long(i)))
            return int(i);
    return -1;
}
// " -- Frame <number> Framerate: <d.d or inf> [<rating> Framerate]" and a line end.
bool IsFrameLogLine(const std::string& line, int number)
{
    // sscanf does not count %n, so a full match returns 3. The end position is stored only after
    // the closing bracket has matched; without it end stays 0 and the comparison with the line end
    // fails.
    int read = 0, end = 0;
    char rate[32] = {}, rating[32] = {};
    if (std::sscanf(line.c_str(), " -- Frame %d Framerate: %31s [%31[^]]]%n", &read, rate, rating, &end) != 3 ||
        read != number || line.compare(size_t(end), std::string::npos, "\n") != 0)
        return false;
    const std::string r = rate;
    const size_t dot = r.find('.');
    // Exactly one digit after the point: in "60.0" the point is at 2 and 2 + 2 is the length 4.
    const bool decimal = dot != std::string::npos && dot > 0 && dot + 2 == r.size() &&
                         r.find_first_not_of("0123456789.") == std::string::npos;
    if (!decimal && r != "inf")
        return false;
    // Accepts each rating whatever the rate, because real frame times vary; the table of fixed
    // times further down checks which rating belongs to which rate.
    for (const char* name : { "Very Low", "Low", "Okay", "Good", "Very Good" })
        if (std::string(rating) == std::string(name) + " Framerate")
            return true;
    return false;
}
}  // namespace

TEST_F(ProfilerFrameDataTest, FramesReachTheLogsAndTheHostTwoFramesAfterTheyWereRecorded)
{
    OpenLogs(true);
    ConnectHost();
    for (int frame = 1; frame <= 4; ++frame)
    {
        SCOPED_TRACE("after recorded frame " + std::to_string(frame));
        MarkedFrame(&gFrameMarkers[frame - 1]);
        // The first two frames hand over nothing; after frame 3 there is one entry, Test.Frame1,
        // and after frame 4 there are two.
        const size_t handedOver = frame > 2 ? size_t(frame - 2) : 0;
        const std::string text = TextLog();
        ASSERT_EQ(handedOver, CountLines(text)) << text;
        const std::vector<ReadFrameRecord> records = DataLog();
        ASSERT_EQ(handedOver, records.size());
        ASSERT_EQ(handedOver, s_Sent.size());
        if (handedOver == 0)
            continue;
        // The newest entry is the frame recorded two frames ago.
        const ReadFrameRecord& last = records.back();
        ASSERT_EQ(3u, last.samples.size());  // the root, the frame's marker, "Overhead"
        EXPECT_EQ("Test.Frame" + std::to_string(handedOver), last.samples[1].name);
        EXPECT_EQ("Overhead", last.samples[2].name);
        EXPECT_FALSE(last.samples[0].hasMarker);
        EXPECT_EQ(2u, last.samples[0].childCount);
        EXPECT_EQ(0x103005u, last.version);
        // The host gets the same record, to the connection that is its peer (none yet).
        EXPECT_EQ(0x20u, s_Sent.back().id);
        EXPECT_EQ(0xFFFFFFFFu, s_Sent.back().guid);
        ReadFrameRecord sent;
        // ReadRecord returns an empty text on success. The word count must then equal the
        // message's length, so no words trail the record.
        ASSERT_EQ("", ReadRecord(s_Sent.back().words.data(), s_Sent.back().words.size(), sent));
        EXPECT_EQ(sent.wordCount, s_Sent.back().words.size());
        EXPECT_EQ("Test.Frame" + std::to_string(handedOver), sent.samples[1].name);
        const std::string lastLine = text.substr(text.rfind(" -- Frame"));
        EXPECT_TRUE(IsFrameLogLine(lastLine, int(handedOver))) << lastLine;
    }
    // Four frames were recorded, but the last two are still held back and do not count as written.
    EXPECT_EQ(2, Manager().GetWrittenFrameCount());
}

TEST_F(ProfilerFrameDataTest, WithoutBinaryLogOrHostOnlyTheTextLogIsWritten)
{
    OpenLogs(false);
    for (ProfilerInformation& marker : gFrameMarkers)
        MarkedFrame(&marker);
    EXPECT_EQ(2u, CountLines(TextLog()));
    EXPECT_EQ("", ReadLogFile(LogPath() + ".data"));
    EXPECT_TRUE(s_Sent.empty());
}

TEST_F(ProfilerFrameDataTest, MarkersCarryGroupAndFlagsAndNamesTakeWholeWords)
{
    ConnectHost();
    // This marker is created at run time, unlike the static ones, so its memory appears in the
    // debug statistics checked at the end.
    ProfilerInformation* method = Manager().CreateMethodMarker("Gun.Fire()");
    ASSERT_NE(nullptr, method);
    Frame([&] {
        for (ProfilerInformation* marker : { &gAbc, &gAbcd, &gAbcdefgh, method })
        {
            profiler_begin(marker, nullptr);
            profiler_end();
        }
    });
    // Two more frames push the first one through the delay; they stay behind themselves, so
    // exactly one message is sent.
    MarkedFrame(&gAbc);
    MarkedFrame(&gAbc);
    ASSERT_EQ(1u, s_Sent.size());
    const std::vector<uint32_t>& words = s_Sent[0].words;
    ReadFrameRecord record;
    ASSERT_EQ("", ReadRecord(words.data(), words.size(), record));

    struct Case
    {
        const char* name;
        // Characters are packed low byte first: "Abc" and its zero byte make 0x00636241, while
        // "Abcd" fills 0x64636241 and needs a word 0 after it. "Gun.Fire()" takes three words, the
        // last holding "()" as 0x2928. The final word for Abcd, 0x00030000, is group 3 without
        // flags; the method marker has group 1 and flag 1.
        std::vector<uint32_t> words;  // 1, the name's words, group << 16 | flags
    } cases[] = {
        { "Abc", { 1, 0x00636241u, 0x00000000u } },
        { "Abcd", { 1, 0x64636241u, 0, 0x00030000u } },
        { "Abcdefgh", { 1, 0x64636241u, 0x68676665u, 0, 0x00050000u } },
        { "Gun.Fire()", { 1, 0x2E6E7547u, 0x65726946u, 0x00002928u, 0x00010001u } },
    };
    // Searches the raw words, so this check does not depend on how the reader splits the record.
    for (const Case& c : cases)
        EXPECT_LE(0, FindWords(words, c.words)) << c.name;
    ASSERT_EQ(6u, record.samples.size());
    // The root comes first without a name or group, then the samples in the order they began, and
    // "Overhead" last.
    const char* names[] = { "", "Abc", "Abcd", "Abcdefgh", "Gun.Fire()", "Overhead" };
    const uint32_t groupAndFlags[] = { 0, 0, 0x00030000u, 0x00050000u, 0x00010001u, uint32_t(kProfilerOverhead) << 16 };
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(names[i], record.samples[i].name) << i;
        EXPECT_EQ(groupAndFlags[i], record.samples[i].groupAndFlags) << i;
    }
    // The method marker's bytes are the debug statistics' second word.
    EXPECT_EQ(0u, record.debug[0]);
    // Read now rather than when the frame ended; the two agree because no method marker was
    // created or released in between.
    EXPECT_EQ(uint32_t(Manager().GetMarkerBytesInUse()), record.debug[1]);
    EXPECT_LT(0u, record.debug[1]);
    EXPECT_EQ(0u, record.debug[2]);
}

TEST_F(ProfilerFrameDataTest, ARecordOfTheSendLimitOrMoreIsLoggedButNotSent)
{
    OpenLogs(true);
    ConnectHost();
    // Each sample takes 5 words (time, children, 1, "Abc", group): 30,000 make more than 131,072.
    Frame([] {
        for (int i = 0; i < 30000; ++i)
        {
            profiler_begin(&gAbc, nullptr);
            profiler_end();
        }
    });
    // With four frames recorded, the large one and the first small one are handed over.
    MarkedFrame(&gAbc);
    MarkedFrame(&gAbc);
    MarkedFrame(&gAbc);
    const std::vector<ReadFrameRecord> records = DataLog();
    ASSERT_EQ(2u, records.size());
    // The 30,000 samples, the root and "Overhead".
    EXPECT_EQ(30002u, records[0].samples.size());
    EXPECT_LE(size_t(ProfilerConnection::kMaxFrameRecordWords), records[0].wordCount);
    // Only the small frame after it went to the host.
    ASSERT_EQ(1u, s_Sent.size());
    EXPECT_EQ(records[1].wordCount, s_Sent[0].words.size());
    EXPECT_EQ(2u, CountLines(TextLog()));
}

TEST_F(ProfilerFrameDataTest, RenderingWordsAreTheDeviceCountersOfTheFrame)
{
    // Declared before the scope that installs it, so it is destroyed only after the scope has
    // ended.
    RecordingGfxDevice device;
    ScopedGfxDevice scope(&device);
    ConnectHost();
    // A reference to the device's live counters: the table below keeps pointers into them, and the
    // frame's body writes through those.
    GfxFrameStatistics& s = device.GetFrameStats();
    struct Case
    {
        int* counter;
        int value;
        // The index in the record's rendering block. Each value is 101 plus its index (112 for
        // word 11, 122 for word 21), so a counter written to the wrong place can be recognized by
        // its value.
        int word;
    } cases[] = {
        { &s.renderTargetChanges, 101, 0 }, { &s.vboUploads, 102, 1 }, { &s.vboUploadBytes, 103, 2 },
        { &s.iboUploads, 104, 3 }, { &s.iboUploadBytes, 105, 4 }, { &s.calls, 106, 5 }, { &s.tris, 107, 6 },
        { &s.trisSent, 108, 7 }, { &s.verts, 109, 8 }, { &s.batches, 112, 11 }, { &s.batchedCalls, 113, 12 },
        { &s.batchedTris, 114, 13 }, { &s.batchedVerts, 115, 14 }, { &s.usedTextureBytes, 119, 18 },
        { &s.shadowCasters, 120, 19 }, { &s.renderTextureBytes, 122, 21 },
    };
    Frame([&] {
        profiler_begin(&gAbc, nullptr);
        for (const Case& c : cases)
            *c.counter = c.value;
        // Textures bound this frame are counted when the device brings its derived values up to date.
        s.usedTextures.insert(GfxTextureId(7));
        s.usedTextures.insert(GfxTextureId(9));
        profiler_end();
    });
    // The counters change after the frame ended: the record keeps the values of its end.
    s.calls = 5000;
    MarkedFrame(&gAbc);
    MarkedFrame(&gAbc);
    ASSERT_EQ(1u, s_Sent.size());
    ReadFrameRecord record;
    ASSERT_EQ("", ReadRecord(s_Sent[0].words.data(), s_Sent[0].words.size(), record));
    for (const Case& c : cases)
        EXPECT_EQ(uint32_t(c.value), record.rendering[size_t(c.word)]) << "word " << c.word;
    EXPECT_EQ(2u, record.rendering[15]) << "textures used";
    // Not set by this test, so it is compared with whatever the device reports.
    EXPECT_EQ(uint32_t(s.screenBytes), record.rendering[20]) << "screen bytes";
    EXPECT_EQ(0u, record.rendering[9]) << "no render texture is created";
    EXPECT_EQ(0u, record.rendering[22]) << "no skinned mesh";
    // Ending the frame empties the set after counting it, so the next frame starts from no
    // textures.
    EXPECT_TRUE(s.usedTextures.empty());
    // Words of subsystems that are not there stay 0.
    EXPECT_EQ(std::vector<uint32_t>(5, 0), record.physics);
    EXPECT_EQ(std::vector<uint32_t>(57, 0), record.audio);
    EXPECT_EQ(std::vector<uint32_t>(28, 0), record.zeroBlocks);
}

TEST_F(ProfilerFrameDataTest, ObjectStatisticsListOnlyClassesThatHaveObjects)
{
    // Fresh object statistics: an engine without objects writes L = 0 and the end word directly.
    struct ObjectStatistics
    {
        ObjectStatistics()
        {
            CleanupMemoryProfilerStats();
            InitializeMemoryProfilerStats();
            InstallProfilerServices();
            // Set after InstallProfilerServices, so that the hand-over under test is the one in
            // force.
            SetProfilerFrameServices({ &HandOverProfilerFrame, nullptr });
        }
        // The frame services stay as they are; the fixture's destructor resets them.
        ~ObjectStatistics()
        {
            CleanupMemoryProfilerStats();
            SetObjectProfilerServices(ObjectProfilerServices());
            SetPlayerLoopServices(PlayerLoopProfilerServices());
            SetEngineInitializationServices(EngineInitializationServices());
        }
    } statistics;
    ConnectHost();
    MarkedFrame(&gAbc);
    // Made between the first and second frame: the first record shows no objects, the second the
    // ones still alive when it was taken. Destroying the second game object before that frame
    // checks that counts also go down.
    Object* material = Object::Produce(CLASS_Material, 0);
    Object* first = Object::Produce(CLASS_GameObject, 0);
    Object* second = Object::Produce(CLASS_GameObject, 0);
    DestroySingleObject(second);
    MarkedFrame(&gAbc);
    // Taken while the objects still exist, because they are destroyed before the record of their
    // frame is handed over.
    const int materialBytes = material->GetRuntimeMemorySize();
    const unsigned loaded = Object::GetLoadedObjectCount();
    DestroySingleObject(material);
    DestroySingleObject(first);
    // Two frames more bring out the first two records; these later ones stay behind and are not
    // examined.
    MarkedFrame(&gAbc);
    MarkedFrame(&gAbc);

    ASSERT_EQ(2u, s_Sent.size());
    ReadFrameRecord empty, objects;
    ASSERT_EQ("", ReadRecord(s_Sent[0].words.data(), s_Sent[0].words.size(), empty));
    ASSERT_EQ("", ReadRecord(s_Sent[1].words.data(), s_Sent[1].words.size(), objects));
    EXPECT_EQ(0u, empty.classCountLength);
    EXPECT_TRUE(empty.classCounts.empty());
    // The length word comes right after the 12 sizes and 14 counts; then the end of the list.
    EXPECT_EQ(0u, s_Sent[0].words[5 + 12 + 14]);
    EXPECT_EQ(0xFFFFFFFFu, s_Sent[0].words[5 + 12 + 14 + 1]);

    // One material and one game object live (the second was destroyed): class 1 and 21 only.
    EXPECT_EQ(uint32_t(CLASS_Material + 1), objects.classCountLength);
    const std::vector<std::pair<uint32_t, uint32_t>> expected = { { CLASS_GameObject, 1 }, { CLASS_Material, 1 } };
    EXPECT_EQ(expected, objects.classCounts);
    // Each kind of resource takes two words, its count and then its bytes: materials are at 4 and
    // 5. The last four words are plain counts.
    const uint32_t* counts = objects.objectCounts.data();
    EXPECT_EQ(1u, counts[4]) << "materials";
    EXPECT_EQ(uint32_t(materialBytes), counts[5]) << "material memory";
    EXPECT_EQ(0u, counts[0]) << "textures";
    EXPECT_EQ(0u, counts[10]) << "assets";
    // The material counts as a scene object too, since neither object was made persistent.
    EXPECT_EQ(2u, counts[11]) << "scene objects";
    EXPECT_EQ(1u, counts[12]) << "game objects";
    EXPECT_EQ(uint32_t(loaded), counts[13]) << "objects in the instance-ID map";
}

TEST_F(ProfilerFrameDataTest, MemorySizesFollowTheAllocationsOfEachShare)
{
    MemoryManager::ThreadInitialize();  // labels are counted from the default set-up on
    ConnectHost();
    // Two frames first: the frame data the hand-over circulates exists from then on.
    for (int i = 0; i < 3; ++i)
        MarkedFrame(&gAbc);
    const size_t MiB = 1024 * 1024;
    // Its address only serves as a unique key. The 8 MiB are registered as held elsewhere; no such
    // memory is allocated here.
    static const char graphicsKey = 0;
    RegisterExternalAllocation(&graphicsKey, 8 * MiB, nullptr, __FILE__, __LINE__);
    void* profiler = VORNA_MALLOC(kMemProfiler, 2 * MiB);
    void* audio = VORNA_MALLOC(kMemFMOD, 4 * MiB);
    MarkedFrame(&gAbc);
    // Released only after the frame has ended, since its sizes are taken by then. The key and the
    // labels must be the ones used above.
    UnregisterExternalAllocation(&graphicsKey, __FILE__, __LINE__);
    VORNA_FREE(kMemProfiler, profiler);
    VORNA_FREE(kMemFMOD, audio);
    MarkedFrame(&gAbc);
    MarkedFrame(&gAbc);
    ASSERT_EQ(4u, s_Sent.size());
    ReadFrameRecord before, with;
    ASSERT_EQ("", ReadRecord(s_Sent[2].words.data(), s_Sent[2].words.size(), before));
    ASSERT_EQ("", ReadRecord(s_Sent[3].words.data(), s_Sent[3].words.size(), with));

    // Kilobytes: used total, engine, managed, graphics, audio, profiler, then the reserved ones.
    struct Case
    {
        const char* what;
        // Words 0 to 5 are the used sizes and 6 to 11 the reserved ones in the same order, so
        // graphics is at 3 and 9.
        size_t word;
        int64_t grownKB;
        int64_t slackKB;  // rounding of the shift, and the heap's own bookkeeping
    } cases[] = {
        { "used by graphics", 3, 8192, 0 },
        { "used by audio", 4, 4096, 1 },
        { "reserved by graphics", 9, 8192, 0 },
        { "reserved by audio", 10, 4096, 1 },
#if !VORNA_PLAIN_MALLOC  // plain malloc has no allocator that serves the profiler, nor their totals
        { "used total: graphics, managed, engine and profiler (not audio)", 0, 8192 + 2048, 4 },
        { "used by the engine: neither audio nor profiler", 1, 0, 4 },
        { "used by the profiler", 5, 2048, 2 },
#endif
    };
    for (const Case& c : cases)
    {
        // The sizes are unsigned, so they are widened to signed values first: a share that shrank
        // then gives a small negative number. The slack applies in both directions.
        const int64_t grown = int64_t(with.memorySizesKB[c.word]) - int64_t(before.memorySizesKB[c.word]);
        EXPECT_LE(std::abs(grown - c.grownKB), c.slackKB) << c.what << ": grew by " << grown << " KB";
    }
    // The profiler's heap holds at least what it was given.
    EXPECT_LE(with.memorySizesKB[5], with.memorySizesKB[11]);
}

TEST(ProfilerFrameRecord, WordsAreWrittenInTheRecordOrder)
{
    // Filled by hand with a different value in nearly every field, so two swapped words cannot go
    // unnoticed. No profiler or device is needed.
    ProfilerFrameData frame;
    frame.gpuTime = 7;
    MemoryStats& m = frame.stats.memory;
    // Sizes are given in bytes and written in whole kilobytes, rounded down: 4096 gives 4, 2047
    // gives 1 and 1023 gives 0. The graphics sizes are left unset and are expected as 0.
    m.usedTotal = 4096;
    m.usedEngine = 2047;
    m.usedManaged = 1024;
    m.usedAudio = 3072;
    m.usedProfiler = 1023;
    m.reservedTotal = 8192;
    m.reservedEngine = 5120;
    m.reservedProfiler = 1024 * 1024;
    m.notCollected = 77;  // not part of the record
    m.textureCount = 2;
    m.textureBytes = 300;
    m.meshCount = 3;
    m.meshBytes = 400;
    m.materialCount = 4;
    m.materialBytes = 500;
    m.assetCount = 6;
    m.sceneObjectCount = 7;
    m.gameObjectCount = 8;
    m.totalObjectCount = 9;
    // Classes 0 and 2 have no objects and are left out of the list: the record has the length 4,
    // the pairs (1, 2) and (3, 5), then the end word.
    const int classCounts[] = { 0, 2, 0, 5 };
    m.classCount.assign(classCounts, classCounts + 4);
    frame.stats.rendering[5] = 11;
    frame.stats.physics[4] = 12;
    frame.stats.debug[1] = 48;
    frame.stats.audio[56] = 13;
    // The root has no marker, which the record's marker part shows as a single 0; the child's
    // marker follows as 1, its name, and its group and flags.
    ProfilerSampleRecord root = { 1000, nullptr, 1 };
    ProfilerSampleRecord child = { 600, &gAbcd, 0 };
    frame.samples.push_back(root);
    frame.samples.push_back(child);
    // The record keeps a different order from this initializer: after the number of GPU samples
    // come -1 as 0xFFFFFFFF, then 1 and 2. The null pointer is not written.
    ProfilerGPUSample gpu = { 1, nullptr, -1, 2 };
    frame.gpuSamples.push_back(gpu);
    ProfilerManagedAllocation allocation = { 1, 40 };
    frame.managedAllocations.push_back(allocation);

    std::vector<uint32_t> expected = { 1, 0x103005, 0, 0, 7,
                                       4, 1, 1, 0, 3, 0, 8, 5, 0, 0, 0, 1024,
                                       2, 300, 3, 400, 4, 500, 0, 0, 0, 0, 6, 7, 8, 9,
                                       4, 1, 2, 3, 5, 0xFFFFFFFFu };
    // The statistics blocks follow each other: rendering starts at 0, physics at 25, debug at 30,
    // audio at 33 and the words that stay zero at 90, 118 words in all.
    std::vector<uint32_t> statistics(25 + 5 + 3 + 57 + 28, 0);
    statistics[5] = 11;
    statistics[25 + 4] = 12;
    statistics[30 + 1] = 48;
    statistics[33 + 56] = 13;
    expected.insert(expected.end(), statistics.begin(), statistics.end());
    // Two samples as time and child count, one GPU sample, one managed allocation (sample 1, 40
    // bytes), the two markers and the end word.
    const std::vector<uint32_t> rest = { 2, 1000, 1, 600, 0,
                                         1, 0xFFFFFFFFu, 1, 2,
                                         1, 1, 40,
                                         0, 1, 0x64636241u, 0, 0x00030000u,
                                         0xAFAFAFAFu };
    expected.insert(expected.end(), rest.begin(), rest.end());

    dynamic_array<UInt32> words(kMemProfiler);
    words.push_back(0xDEADBEEFu);  // the record is appended
    WriteFrameRecord(frame, words);
    ASSERT_EQ(0xDEADBEEFu, words[0]);
    EXPECT_EQ(expected, std::vector<uint32_t>(words.begin() + 1, words.end()));
}

TEST(ProfilerFrameRecord, TextLogLinesRateTheFrameRate)
{
    struct Case
    {
        // The rate is 1,000,000 divided by this time. The limits 10, 20, 25 and 40 belong to the
        // better rating: 50000 gives exactly 20 and is "Okay", while 50001 gives 19.9996, which
        // prints as 20.0 but is still "Low". A time of 0 prints "inf" and gets the best rating.
        UInt32 rootMicroseconds;
        const char* line;
    } cases[] = {
        { 0, " -- Frame 3 Framerate: inf [Very Good Framerate]\n" },
        { 100001, " -- Frame 3 Framerate: 10.0 [Very Low Framerate]\n" },  // 9.99990 rounds up in print only
        { 100000, " -- Frame 3 Framerate: 10.0 [Low Framerate]\n" },
        { 50001, " -- Frame 3 Framerate: 20.0 [Low Framerate]\n" },
        { 50000, " -- Frame 3 Framerate: 20.0 [Okay Framerate]\n" },
        { 40001, " -- Frame 3 Framerate: 25.0 [Okay Framerate]\n" },
        { 40000, " -- Frame 3 Framerate: 25.0 [Good Framerate]\n" },
        { 25001, " -- Frame 3 Framerate: 40.0 [Good Framerate]\n" },
        { 25000, " -- Frame 3 Framerate: 40.0 [Very Good Framerate]\n" },
        { 16667, " -- Frame 3 Framerate: 60.0 [Very Good Framerate]\n" },
        { 2000000, " -- Frame 3 Framerate: 0.5 [Very Low Framerate]\n" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.line, FormatFrameLogLine(3, c.rootMicroseconds)) << c.rootMicroseconds;
}

// The host's requests: every connection becomes the peer; a disable from another connection is
// ignored; a snapshot goes only to the peer, as 0x29; the handlers go with the connection.
std::vector<std::pair<UInt32, ProfilerConnection::MessageHandler>> s_RegisteredHandlers;
// The link's lambdas capture nothing, so what the connection registers is kept at namespace scope
// and emptied when the test starts.
std::vector<ProfilerConnection::ConnectCallback> s_ConnectCallbacks;

TEST_F(ProfilerFrameDataTest, HostRequestsFollowThePeer)
{
    s_RegisteredHandlers.clear();
    s_ConnectCallbacks.clear();
    ProfilerConnection::HostLink link;
    link.send = &Send;
    link.registerMessageHandler = [](UInt32 id, ProfilerConnection::MessageHandler handler) {
        s_RegisteredHandlers.emplace_back(id, handler);
    };
    link.unregisterMessageHandler = [](UInt32 id) {
        for (auto it = s_RegisteredHandlers.begin(); it != s_RegisteredHandlers.end(); ++it)
            if (it->first == id)
            {
                // Erasing invalidates the iterator, so the search ends here; each ID is expected
                // to be registered only once.
                s_RegisteredHandlers.erase(it);
                return;
            }
    };
    link.registerConnectCallback = [](ProfilerConnection::ConnectCallback callback) { s_ConnectCallbacks.push_back(callback); };
    // Clears the whole list whichever callback is named, which is enough because only one is
    // registered.
    link.unregisterConnectCallback = [](ProfilerConnection::ConnectCallback) { s_ConnectCallbacks.clear(); };
    ProfilerConnection::Initialize(link);
    ProfilerConnection* first = ProfilerConnection::Get();
    ProfilerConnection::Initialize(link);
    EXPECT_EQ(ProfilerConnection::Get(), first) << "a second call keeps the object";
    // Still three after the second Initialize: registering again would have doubled the list.
    ASSERT_EQ(s_RegisteredHandlers.size(), 3u);
    EXPECT_EQ(s_RegisteredHandlers[0].first, 0x21u);
    EXPECT_EQ(s_RegisteredHandlers[1].first, 0x28u);
    EXPECT_EQ(s_RegisteredHandlers[2].first, 0xCAu);
    ASSERT_EQ(s_ConnectCallbacks.size(), 1u);
    // Gives the handler registered for an ID, or null. The null is written as a MessageHandler
    // because both returns of the lambda must have the same type.
    const auto handler = [](UInt32 id) {
        for (const auto& entry : s_RegisteredHandlers)
            if (entry.first == id)
                return entry.second;
        return ProfilerConnection::MessageHandler(nullptr);
    };

    s_ConnectCallbacks[0](5);
    EXPECT_EQ(first->GetPeer(), 5u);
    const UInt32 off = 0, on = 1;
    Manager().SetEnabled(true);
    // The arguments are the payload, its size in bytes and the sender. Connection 5 is the peer,
    // so 7 cannot switch the profiler off.
    handler(0x21)(&off, 4, 7);
    EXPECT_TRUE(Manager().GetEnabled()) << "a disable from another connection is ignored";
    handler(0x21)(&off, 4, 5);
    EXPECT_FALSE(Manager().GetEnabled());
    // An enable is accepted from another connection and makes it the peer, so from here on 7 has
    // taken the place of 5.
    handler(0x21)(&on, 4, 7);
    EXPECT_EQ(first->GetPeer(), 7u);
    EXPECT_TRUE(Manager().GetEnabled());
    // Sent by the peer itself, so it is the size of 2 bytes and not the sender that makes it
    // ineffective.
    handler(0x21)(&off, 2, 7);
    EXPECT_TRUE(Manager().GetEnabled()) << "a payload without its word changes nothing";

    s_Sent.clear();
    // Connection 5 lost its place as peer above, so its request for a snapshot gets no answer.
    handler(0x28)(nullptr, 0, 5);
    EXPECT_TRUE(s_Sent.empty());
    handler(0x28)(nullptr, 0, 7);
    // No frame is recorded in this test, so the only message is the snapshot.
    ASSERT_EQ(s_Sent.size(), 1u);
    EXPECT_EQ(s_Sent[0].guid, 7u);
    EXPECT_EQ(s_Sent[0].id, 0x29u);
    ASSERT_FALSE(s_Sent[0].words.empty());
    EXPECT_EQ(s_Sent[0].words.back(), 0xAFAFAFAFu);
    handler(0xCA)(nullptr, 0, 7);

    ProfilerConnection::Cleanup();
    EXPECT_TRUE(s_RegisteredHandlers.empty());
    EXPECT_TRUE(s_ConnectCallbacks.empty());
    EXPECT_EQ(ProfilerConnection::Get(), nullptr);
}
}  // namespace ProfilerFrameDataTests

namespace ProfilerFrameDataTests
{
namespace
{
// The data path callback is a plain function without arguments, so the folder it reports is kept
// here.
EngineString s_TestDataFolder;
EngineString TestDataFolder() { return s_TestDataFolder; }
}

// The log is written only as a regular file of this user: a FIFO, a link (to a file or dangling),
// a file of the game's data folder and a missing folder are refused with one error each, nothing
// outside changes and the player never blocks.
TEST_F(ProfilerFrameDataTest, TheLogIsRefusedWhereItWouldWriteThroughOrOverSomethingElse)
{
    const std::string folder = LogPath().substr(0, LogPath().rfind('/'));
    const std::string data = folder + "/Game_Data";
    ASSERT_EQ(0, mkdir(data.c_str(), 0700));
    const std::string mainData = data + "/mainData";
    const std::string outside = folder + "/outside.txt";
    // Both files get known contents, so the end of the test can tell whether anything was written
    // over them or through the link.
    for (const std::string& file : {mainData, outside})
    {
        FILE* f = std::fopen(file.c_str(), "wb");
        ASSERT_NE(nullptr, f);
        std::fputs("kept", f);
        std::fclose(f);
    }
    // Opening a FIFO for writing normally waits until someone reads from it. Nobody does here, so
    // a log that opened it in the plain way would hang the test.
    ASSERT_EQ(0, mkfifo((folder + "/fifo").c_str(), 0600));
    ASSERT_EQ(0, symlink(outside.c_str(), (folder + "/link").c_str()));
    // Creating a file through a dangling link would create its target, so the absence of that
    // target is checked at the end.
    ASSERT_EQ(0, symlink((folder + "/created-by-link").c_str(), (folder + "/dangling").c_str()));
    s_TestDataFolder = data.c_str();
    // In force before the first path is set, because the check against the data folder asks for
    // it.
    SetDataPathCallbacks(&TestDataFolder, nullptr);

    struct Case
    {
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {folder + "/fifo", "is not a regular file"},
        {folder + "/link", "is a link"},
        {folder + "/dangling", "is a link"},
        {mainData, "is a file of the game's data folder"},
        {folder + "/no-such-folder/log.txt", "cannot be created"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        // GoogleTest allows one capture of each stream at a time; reading the captured text below
        // ends it, so each case starts with its own.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        Manager().SetLogFile(c.path.c_str());
        Manager().SetLogFile(c.path.c_str());  // the same path again: no second error
        // A recorded frame has the chance to try the log again, and an error repeated by it would
        // appear in the captured text.
        MarkedFrame(&gFrameMarkers[0]);
        const std::string text = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        EXPECT_FALSE(Manager().IsLogFileOpen());
        const std::string error = "The profiler log file '" + c.path + "' " + c.reason + "; no profiler log is written.";
        const size_t first = text.find(error);
        EXPECT_NE(std::string::npos, first) << text;
        // Looks for a second error behind the first. If there was none at all, npos + 1 wraps to 0
        // and the search finds nothing again, so only the check above fails.
        EXPECT_EQ(std::string::npos, text.find(error, first + 1)) << text;
        // Clears the path, so the next case starts without one.
        Manager().SetLogFile("");
    }
    EXPECT_EQ("kept", ReadLogFile(mainData));
    EXPECT_EQ("kept", ReadLogFile(outside));
    struct stat info;
    // lstat does not follow links and fails when the name does not exist, which shows that the
    // dangling link's target was never created.
    EXPECT_NE(0, lstat((folder + "/created-by-link").c_str(), &info));

    // A new log in an ordinary folder is private to this user, and a second run replaces it.
    OpenLogs(false);
    EXPECT_TRUE(Manager().IsLogFileOpen());
    ASSERT_EQ(0, stat(LogPath().c_str(), &info));
    // The mask removes the file type bits and leaves the permissions: read and write for the
    // owner, nothing for others.
    EXPECT_EQ(0600u, info.st_mode & 0777u);
    // The callbacks are not part of the fixture, so its destructor would leave them set for later
    // tests.
    SetDataPathCallbacks(nullptr, nullptr);
}
}  // namespace ProfilerFrameDataTests
