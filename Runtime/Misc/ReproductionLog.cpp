/*
 * Records a player run to a log or plays one back, as an instructions file directs. Initialization
 * picks the mode and opens either an output or an input stream, never both; the player loop's
 * steps then pass time, input and GUI events through that stream, each frame closed by a tag,
 * while installed services do the coding. All state sits in one file-level struct. Playback reads
 * items in the order they were written, so the reading and writing side of a step must change
 * together. Initialization has to precede the steps, and closing writes the remap file.
 */
#include "Runtime/Misc/ReproductionLog.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <ext/stdio_filebuf.h>
#include <istream>
#include "PlatformDependent/Win/File.h"
#include "PlatformDependent/Win/SpecialFolders.h"
#include "PlatformDependent/Win/SystemServices.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Misc/EngineInitializationServices.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
// A text stream over a descriptor it owns; -1 gives a stream that is failed from the start.
class ReproductionFileStream : public std::iostream
{
public:
    // The base is built before m_Buffer exists, so it starts without a buffer; init then attaches
    // the real one and resets the stream state. Destroying the stream destroys the buffer, which
    // closes the descriptor.
    ReproductionFileStream(int fd, std::ios_base::openmode mode) : std::iostream(nullptr), m_Buffer(fd, mode)
    {
        init(&m_Buffer);
        if (!m_Buffer.is_open())
            setstate(std::ios::failbit);
    }

private:
    __gnu_cxx::stdio_filebuf<char> m_Buffer;
};

// The log's files are read only from a regular file (a FIFO planted there would stall the
// player) and written without following a link planted at their path.
ReproductionFileStream* OpenForReading(const EngineString& path)
{
    // A refused file gives a stream in the failed state, not null, so callers learn of it through
    // fail().
    int fd = -1;
    long long size = 0;
    if (OpenRegularFileForReading(path, -1, fd, size) != kRegularFileOK)
        fd = -1;
    return VORNA_NEW(ReproductionFileStream, kMemFile)(fd, std::ios::in);
}

ReproductionFileStream* OpenForWriting(const EngineString& path)
{
    EngineString refusal;
    const int fd = CreateFileOfUser(path, 0644, &refusal);
    if (fd == -1)
        ErrorString(Format("The reproduction file '%s' %s; it is not written.", path.c_str(), refusal.c_str()));
    return VORNA_NEW(ReproductionFileStream, kMemFile)(fd, std::ios::out);
}

const char* const kInstructionsName = "VornaGlobalPlaybackInstructions.log";
const char* const kEndOfFrameTag = "EndOfFrame";

struct ReproductionState
{
    int mode = kReproductionUninitialized;
    int version = kReproductionLogVersion;
    EngineString folder;
    ReproductionFileStream* in = nullptr;
    ReproductionFileStream* out = nullptr;
    // Created empty when recording with remap, and in playback when WWWRemap.log opens; null
    // otherwise.
    ReproductionRemap* remap = nullptr;
    bool endReached = false;
    bool normalPlaybackSpeed = false;
    bool screenshotsDisabled = false;
    bool automaticScreenshots = true;
    int lastScreenshotKeyTime = 0;
    int screenshotCounter = 0;
};

ReproductionState s_State;

const ReproductionLogServices& ReproductionServices() { return GetReproductionLogServices(); }

bool IsRecording() { return s_State.out != nullptr; }

void DropInStream()
{
    VORNA_DELETE(s_State.in, kMemFile);
    s_State.in = nullptr;
}

// The instructions are honoured only from a regular file of this user that nobody else may
// change; anything else (a link, another user's file, a shared writable one) counts as absent.
bool ReadInstructionsFile(const EngineString& path, EngineString& text)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO without a writer, and O_NOFOLLOW refuses a
    // link. The checks use fstat on the descriptor, so they describe the very file that is read
    // even if the path changes meanwhile.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info = {};
    const bool trusted = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
                         (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    if (trusted)
    {
        char buffer[4096];
        ssize_t count;
        while ((count = read(fd, buffer, sizeof(buffer))) > 0)
            text.append(buffer, size_t(count));
    }
    close(fd);
    return trusted;
}

// Blank lines in the middle are kept, but a line feed at the very end adds no extra line. An empty
// text gives no lines.
std::vector<EngineString> SplitLines(const EngineString& text)
{
    std::vector<EngineString> lines;
    size_t start = 0;
    while (start <= text.size())
    {
        const size_t end = text.find('\n', start);
        if (end == EngineString::npos)
        {
            if (start < text.size())
                lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Matches the whole line exactly and ignores what it does not know, which is how the folder line
// passes through. Of several mode lines the last one wins.
void ApplyInstruction(const EngineString& line)
{
    if (line == "-reproduceInput")
        s_State.mode = kReproductionPlayback;
    else if (line == "-recordInput")
        s_State.mode = kReproductionRecord;
    else if (line == "-recordInputAndRemapWWW")
        s_State.mode = kReproductionRecordAndRemap;
    else if (line == "-disableScreenshots")
        s_State.screenshotsDisabled = true;
    else if (line == "-normalPlaybackSpeed")
        s_State.normalPlaybackSpeed = true;
    else if (line == "-force-d3d9-ref" && ReproductionServices().forceReferenceRasterizer != nullptr)
        ReproductionServices().forceReferenceRasterizer();
}

EngineString InFolder(const char* name) { return AppendPathName(s_State.folder, name); }

// One line of the remap file: the label, '=', one blank and the value (the rest of the line,
// possibly empty). The writer's empty strings read back this way.
bool ReadRemapLine(std::istream& in, const char* label, EngineString& value, EngineString& got)
{
    // For the label "width", the line "width= 640" gives "640". A line "height= 480" in its place
    // fails and leaves "height=" in got; at the end of the file got is empty.
    EngineString line;
    if (!std::getline(in, line))
    {
        got.clear();
        return false;
    }
    const EngineString prefix = EngineString(label) + "=";
    if (line.compare(0, prefix.size(), prefix) != 0)
    {
        got = line.substr(0, line.find(' '));
        return false;
    }
    // One blank at most is dropped, so a value that itself begins with a blank survives the round
    // trip.
    size_t start = prefix.size();
    if (start < line.size() && line[start] == ' ')
        ++start;
    value = line.substr(start);
    return true;
}

bool ParseInt(const EngineString& text, int& value)
{
    // Eleven characters hold the longest int, -2147483648. Where long is wider than int,
    // 9999999999 passes this test and fails the range check; "12px" fails because strtol stops
    // before the end. On failure value is untouched.
    if (text.empty() || text.size() > 11)
        return false;
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || n < -2147483647L - 1 || n > 2147483647L)
        return false;
    value = int(n);
    return true;
}

// Fails through AbortReproduction with the message of the first item that does not parse.
bool ReadRemapFile(std::istream& in, ReproductionRemap& remap)
{
    EngineString got, value;
    if (!ReadRemapLine(in, "absoluteUrl", remap.absoluteUrl, got))
        return AbortReproduction(("Failed parsing absolute url" + got).c_str()), false;
    if (!ReadRemapLine(in, "srcValue", remap.srcValue, got))
        return AbortReproduction(("Failed parsing src value" + got).c_str()), false;
    if (!ReadRemapLine(in, "width", value, got) || !ParseInt(value, remap.width))
        return AbortReproduction("Failed parsing  width"), false;
    if (!ReadRemapLine(in, "height", value, got) || !ParseInt(value, remap.height))
        return AbortReproduction("Failed parsing  height"), false;
    // Any number of pairs may follow, or none. A pair is added once both its lines parse, so a
    // failure keeps the earlier pairs.
    while (in.peek() != std::char_traits<char>::eof())
    {
        std::pair<EngineString, EngineString> entry;
        if (!ReadRemapLine(in, "WWW", entry.first, got))
            return AbortReproduction(("Failed parsing WWW GOT:" + got).c_str()), false;
        if (!ReadRemapLine(in, "Remap", entry.second, got))
            return AbortReproduction("Failed parsing Remap"), false;
        remap.remaps.push_back(entry);
    }
    return true;
}

void WriteRemapFile(const ReproductionRemap& remap)
{
    // The label order and the blank after each '=' must match what ReadRemapFile expects. Deleting
    // the stream at the end closes the file.
    ReproductionFileStream* stream = OpenForWriting(InFolder("WWWRemap.log"));
    std::ostream& file = *stream;
    file << "absoluteUrl= " << remap.absoluteUrl << std::endl;
    file << "srcValue= " << remap.srcValue << std::endl;
    file << "width= " << remap.width << std::endl;
    file << "height= " << remap.height << std::endl;
    for (const std::pair<EngineString, EngineString>& entry : remap.remaps)
    {
        file << "WWW= " << entry.first << std::endl;
        file << "Remap= " << entry.second << std::endl;
    }
    VORNA_DELETE(stream, kMemFile);
}

void OpenStreams()
{
    if (s_State.mode == kReproductionRecord || s_State.mode == kReproductionRecordAndRemap)
    {
        s_State.out = OpenForWriting(InFolder("Reproduction.log"));
        if (s_State.mode == kReproductionRecordAndRemap)
            s_State.remap = VORNA_NEW(ReproductionRemap, kMemFile)();
    }
    else
    {
        s_State.in = OpenForReading(InFolder("Reproduction.log"));
        ReproductionFileStream* remapFile = OpenForReading(InFolder("WWWRemap.log"));
        // The remap file is optional: if it does not open, remap stays null and playback goes on.
        if (!remapFile->fail())
        {
            s_State.remap = VORNA_NEW(ReproductionRemap, kMemFile)();
            ReadRemapFile(*remapFile, *s_State.remap);
        }
        VORNA_DELETE(remapFile, kMemFile);
    }
    // Recording and playback both start from seed 0, so the global generator begins with the same
    // sequence in each.
    GetGlobalRandom().SetSeed(0);
}

void HandleHeader()
{
    if (s_State.out != nullptr)
    {
        s_State.version = kReproductionLogVersion;
        *s_State.out << "Version" << ' ' << kReproductionLogVersion;
        return;
    }
    std::istream& in = *s_State.in;
    // A log that does not begin with 'V' has no header and counts as version 1; peek leaves its
    // first character for the first step to read. The header "Version 3" would give 3, and a
    // number that does not parse leaves 1.
    s_State.version = 1;
    if (in.peek() == 'V')
    {
        EngineString token;
        int version = 1;
        if (in >> token >> version)
            s_State.version = version;
    }
}

EngineString NextScreenshotPath()
{
    // Names run 0.png, 1.png and so on. The counter advances even when no screenshot service is
    // installed.
    const EngineString path = AppendPathName(InFolder("/Images/"), Format("%d.png", s_State.screenshotCounter));
    ++s_State.screenshotCounter;
    return path;
}

void QueueReproductionScreenshot()
{
    const EngineString path = NextScreenshotPath();
    if (ReproductionServices().queueScreenshot != nullptr)
        ReproductionServices().queueScreenshot(path);
}

bool KeyDown(int key) { return ReproductionServices().getKeyDown != nullptr && ReproductionServices().getKeyDown(key); }
bool KeyHeld(int key) { return ReproductionServices().getKey != nullptr && ReproductionServices().getKey(key); }

void PlayerLoopScreenshotStep() { ReproductionScreenshotStep(false); }
}

// TEMP comes first, then XDG_RUNTIME_DIR, then the user's temporary folder; whoever writes the
// instructions must follow the same order.
EngineString GetReproductionInstructionsPath()
{
    EngineString folder;
    if (const char* temp = std::getenv("TEMP"))
        folder = temp;
    else if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"))
        folder = runtime;
    else
        folder = GetUserTemporaryFolder();
    return AppendPathName(folder, kInstructionsName);
}

void InitializeReproductionLog()
{
    if (s_State.mode != kReproductionUninitialized)
        return;
    // Set before anything can fail, so an absent or refused instructions file leaves the mode at
    // Off and a later call returns at once.
    s_State.mode = kReproductionOff;
    const EngineString path = GetReproductionInstructionsPath();
    EngineString text;
    if (!ReadInstructionsFile(path, text))
        return;
    const std::vector<EngineString> lines = SplitLines(text);
    // The first line names the folder of the log files. It has to be stored before InFolder is
    // used below.
    s_State.folder = lines.empty() ? EngineString() : lines.front();
    ReopenLogFileForWriting(InFolder("PlayerComplete.log"));
    for (const EngineString& line : lines)
        ApplyInstruction(line);
    if (s_State.mode == kReproductionOff)
        ErrorString("Failed setting Reproduction mode from reproduction log file");
    else
    {
        OpenStreams();
        HandleHeader();
    }
    // The instructions serve one run. They are removed even when they named no mode; left in
    // place, they would be applied again at the next start.
    unlink(path.c_str());
}

void CloseReproductionLog()
{
    // Written at the end because the screen size may change until then. The output stream is
    // flushed but stays open.
    if (s_State.mode == kReproductionRecordAndRemap && s_State.remap != nullptr)
        WriteRemapFile(*s_State.remap);
    if (s_State.out != nullptr)
        s_State.out->flush();
}

void ResetReproductionLogForTests()
{
    // The state owns both streams and the remap, so they are deleted before a fresh state
    // overwrites the pointers.
    DropInStream();
    VORNA_DELETE(s_State.out, kMemFile);
    VORNA_DELETE(s_State.remap, kMemFile);
    s_State = ReproductionState();
}

// Turns false when playback drops its stream at the end, while GetReproductionMode keeps its
// value.
bool IsReproductionLogActive() { return s_State.in != nullptr || s_State.out != nullptr; }
int GetReproductionMode() { return s_State.mode; }
int GetReproductionVersion() { return s_State.version; }
// Owned here and deleted when playback reaches its end, so callers should fetch it again each time
// and not keep it.
std::istream* GetReproductionInStream() { return s_State.in; }
std::ostream* GetReproductionOutStream() { return s_State.out; }
EngineString GetReproductionFolder() { return s_State.folder; }
bool IsNormalPlaybackSpeed() { return s_State.normalPlaybackSpeed; }
bool ReproductionEndReached() { return s_State.endReached; }
const ReproductionRemap* GetReproductionRemap() { return s_State.remap; }

void LogReproductionEnd(bool aborted)
{
    LogString(aborted ? "Aborting Reproduction playback" : "Successfully reached end of reproduction log");
}

// A nonzero code is logged as an abort. With an exit service installed, whether this call returns
// depends on that service.
void ReproductionExit(int code, bool log)
{
    if (log)
        LogReproductionEnd(code != 0);
    if (ReproductionServices().exitProcess != nullptr)
        ReproductionServices().exitProcess(code);
    else
        std::exit(code);
}

void SetReproductionScreenSize(int width, int height)
{
    if (s_State.mode != kReproductionRecordAndRemap || s_State.remap == nullptr)
        return;
    s_State.remap->width = width;
    s_State.remap->height = height;
}

void ReproductionKeyInjectionStep()
{
    if (!IsRecording() || !s_State.automaticScreenshots)
        return;
    const double seconds = ReproductionServices().getTimeSinceStartup != nullptr ? ReproductionServices().getTimeSinceStartup()
                                                                      : GetTimeSinceStartup();
    const int now = int(float(seconds * 1000.0) + 0.5f);
    // Times are rounded milliseconds, and a press needs more than 500 since the last one: of steps
    // at 500, 501 and 1001, just the one at 501 presses. The other steps report the key as
    // released, so a press lasts one step.
    const bool press = now - s_State.lastScreenshotKeyTime > 500;
    if (press)
        s_State.lastScreenshotKeyTime = now;
    if (ReproductionServices().setKeyState != nullptr)
        ReproductionServices().setKeyState(kReproductionScreenshotKey, press);
}

void ReproductionTimeStep()
{
    if (s_State.in != nullptr && ReproductionServices().readTime != nullptr)
        ReproductionServices().readTime(*s_State.in);
    else if (s_State.out != nullptr && ReproductionServices().writeTime != nullptr)
        ReproductionServices().writeTime(*s_State.out);
}

void ReproductionInputStep()
{
    const ReproductionLogServices& s = ReproductionServices();
    if (s_State.in != nullptr)
    {
        if (s.readInput != nullptr)
            s.readInput(*s_State.in, s_State.version);
        // The stream is tested again because reading the input may have led to its removal.
        if (s.readGUIEvents != nullptr && s_State.in != nullptr)
            s.readGUIEvents(*s_State.in, s_State.version);
    }
    else if (s_State.out != nullptr)
    {
        if (s.writeInput != nullptr)
            s.writeInput(*s_State.out);
        if (s.writeGUIEvents != nullptr)
            s.writeGUIEvents(*s_State.out);
    }
}

void ReproductionScreenshotStep(bool now)
{
    // A direct request is honoured even when screenshots are disabled; that setting stops the key
    // handling below.
    if (now)
        QueueReproductionScreenshot();
    if (s_State.screenshotsDisabled)
        return;
    if (IsRecording() && KeyDown(kReproductionToggleKey))
        s_State.automaticScreenshots = !s_State.automaticScreenshots;
    if (!IsReproductionLogActive())
        return;
    // Testing the held state as well queues another image in each step while the key stays down,
    // in playback as in recording.
    if (KeyDown(kReproductionScreenshotKey) || KeyHeld(kReproductionScreenshotKey))
        QueueReproductionScreenshot();
}

void ReproductionEndOfFrame()
{
    if (s_State.out != nullptr)
    {
        // Each frame reaches the file whole: a quit or a crash keeps every recorded frame.
        *s_State.out << kEndOfFrameTag;
        s_State.out->flush();
        return;
    }
    if (s_State.in == nullptr)
        return;
    std::istream& in = *s_State.in;
    EngineString token;
    // Whole words are compared, so whitespace must separate the tag from its neighbours. On a
    // mismatch the rest is skipped up to the next tag, so the following frame starts at its own
    // beginning.
    if (!(in >> token) || token != kEndOfFrameTag)
    {
        ErrorString("Error reading reproduce EndOfFrame tag in Reproduction log. Forwarding to next EndOfFrame.");
        in.clear();
        while (in >> token && token != kEndOfFrameTag)
        {
        }
    }
    // The skipping loop may have run into the end and left error bits, which are cleared first.
    // Skipping whitespace before peek lets the end be noticed right after the last tag, not one
    // frame later.
    in.clear();
    in >> std::ws;
    if (in.peek() == std::char_traits<char>::eof())
    {
        // Only the stream goes: the recorded file stays for the next run.
        DropInStream();
        s_State.endReached = true;
    }
}

void InstallReproductionLogServices()
{
    // The reproduction entries are set as a complete new table, while the engine table is copied
    // first so that its other entries keep their values.
    PlayerLoopReproductionServices loop;
    loop.isActive = &IsReproductionLogActive;
    loop.getMode = &GetReproductionMode;
    loop.isNormalPlaybackSpeed = &IsNormalPlaybackSpeed;
    loop.setScreenSize = &SetReproductionScreenSize;
    loop.keyInjectionStep = &ReproductionKeyInjectionStep;
    loop.timeStep = &ReproductionTimeStep;
    loop.inputStep = &ReproductionInputStep;
    loop.screenshotStep = &PlayerLoopScreenshotStep;
    loop.endOfFrame = &ReproductionEndOfFrame;
    SetPlayerLoopServices(loop);

    EngineInitializationServices engine = GetEngineInitializationServices();
    engine.initializeReproductionLog = &InitializeReproductionLog;
    engine.closeReproductionLog = &CloseReproductionLog;
    SetEngineInitializationServices(engine);
}
