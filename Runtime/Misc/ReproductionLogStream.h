#pragma once
// The reproduction log's text-stream forms that the owners of records (time, input, GUI,
// audio) write and read: numbers as decimal tokens, floats in 1/1000 steps, strings as a
// length and one number per byte, tags as single words. Main thread.
#include <iosfwd>
#include "Runtime/Utilities/EngineString.h"

// Writes v as the integer n of its 1/1000 form and replaces v by n / 1000, so that
// recording and playback compute with the same number.
void WriteReproductionFloat(std::ostream& out, float& value);
// An integer n as n / 1000; false (value unchanged) when no integer is next.
bool ReadReproductionFloat(std::istream& in, float& value);
// The 1/1000 form of a double (the product and the rounding still in single precision).
void WriteReproductionDouble(std::ostream& out, double& value);
bool ReadReproductionDouble(std::istream& in, double& value);
// The microsecond form of a real time: a 64-bit integer n, v becomes n / 1000000.
void WriteReproductionRealtime(std::ostream& out, double& value);
bool ReadReproductionRealtime(std::istream& in, double& value);
// The length, then ' ' and each byte as a signed number, then '\n'; flushed.
void WriteReproductionString(std::ostream& out, const EngineString& text);
// False when the length is negative, longer than the bytes left in the stream could hold
// (each byte takes at least two characters), or the stream ends or fails before every byte;
// the text then holds the bytes read so far.
bool ReadReproductionString(std::istream& in, EngineString& text);
// True when the next token is exactly the tag; otherwise the stream is put back where it was.
bool ReadReproductionTag(const char* tag, std::istream& in);
// ReadReproductionTag; when the tag is not next, AbortReproduction ("Failed to read: " + tag).
bool ReadReproductionTagOrAbort(const char* tag, std::istream& in);

// Ends playback on malformed input: logs the error "%s\nFrame: %d" with the message and the
// frame count, logs "Aborting Reproduction playback" and ends the process with code 1.
void AbortReproduction(const char* message);

// The owners of records and the subsystems the log drives, installed by them at start-up.
struct ReproductionLogServices
{
    int (*getFrameCount)() = nullptr;         // the time manager's frame count; null: 0
    void (*exitProcess)(int code) = nullptr;  // null: the process ends (tests record instead)
    double (*getTimeSinceStartup)() = nullptr;  // null: the process clock
    // The time manager's "Time" record and the input manager's "Input" record (null: none).
    void (*writeTime)(std::ostream& out) = nullptr;
    void (*readTime)(std::istream& in) = nullptr;
    void (*writeInput)(std::ostream& out) = nullptr;
    void (*readInput)(std::istream& in, int version) = nullptr;
    // The GUI event dispatcher's "Events" record (null until the GUI events exist).
    void (*writeGUIEvents)(std::ostream& out) = nullptr;
    void (*readGUIEvents)(std::istream& in, int version) = nullptr;
    // Key state of the input manager (null: keys stay up).
    void (*setKeyState)(int key, bool down) = nullptr;
    bool (*getKey)(int key) = nullptr;
    bool (*getKeyDown)(int key) = nullptr;
    // A screenshot of the next frame to the path (null: none is taken).
    void (*queueScreenshot)(const EngineString& path) = nullptr;
    // The device layer's reference-rasteriser flag (null: ignored).
    void (*forceReferenceRasterizer)() = nullptr;
};
// A default-constructed table restores the defaults.
void SetReproductionLogServices(const ReproductionLogServices& services);
const ReproductionLogServices& GetReproductionLogServices();
