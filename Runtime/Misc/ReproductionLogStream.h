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
// The length, then ' ' and each byte as a signed number, then '\n'; flushed.
void WriteReproductionString(std::ostream& out, const EngineString& text);
// False when the length is negative or the stream ends or fails before every byte; the
// text then holds the bytes read so far.
bool ReadReproductionString(std::istream& in, EngineString& text);
// True when the next token is exactly the tag; otherwise the stream is put back where it was.
bool ReadReproductionTag(const char* tag, std::istream& in);
// ReadReproductionTag; when the tag is not next, AbortReproduction ("Failed to read: " + tag).
bool ReadReproductionTagOrAbort(const char* tag, std::istream& in);

// Ends playback on malformed input: logs the error "%s\nFrame: %d" with the message and the
// frame count, logs "Aborting Reproduction playback" and ends the process with code 1.
void AbortReproduction(const char* message);

struct ReproductionLogServices
{
    int (*getFrameCount)() = nullptr;         // the time manager's frame count; null: 0
    void (*exitProcess)(int code) = nullptr;  // null: the process ends (tests record instead)
};
// A default-constructed table restores the defaults.
void SetReproductionLogServices(const ReproductionLogServices& services);
const ReproductionLogServices& GetReproductionLogServices();
