#pragma once
// Free-standing byte-string routines: ASCII case folding and comparison, prefix
// tests, number parsing and printing, version packing, splitting, trimming and
// replacing. Case folding touches the 26 ASCII letters only. All are reentrant.
#include <cstddef>
#include <vector>
#include "Runtime/Utilities/EngineString.h"

typedef std::vector<EngineString, stl_allocator<EngineString, kMemStringId, 4> > EngineStringVector;

inline char ToLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c; }
inline char ToUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - ('a' - 'A')) : c; }
EngineString ToLower(const EngineString& text);

// True when text starts with prefix (an empty prefix always matches).
bool BeginsWith(const char* text, const char* prefix);
bool BeginsWithCaseInsensitive(const EngineString& text, const EngineString& prefix);
// 0 when equal under ASCII folding, else the difference of the first differing folded bytes as signed 8-bit values.
int StrICmp(const char* a, const char* b);

int StringToInt(const char* text);
EngineString IntToString(int value);
// "NaN", "-Infinity", "Infinity", else the format applied to the value; output cut to 255 characters.
EngineString FloatToString(float value, const char* format = "%f");
// Optional sign first, at most one '.' or ',' anywhere, digits, and at least one digit.
bool IsNumberString(const char* text);
bool IsNumberString(const EngineString& text);
// Sign, digits, optional '.' and fraction digits; no exponent. outCount receives the bytes consumed.
float ParseSimpleFloat(const char* text, int* outCount = nullptr);
// Writes byteCount bytes, one per pair of hex digits (either case). Stops at the text's end or at a
// character that is not a hex digit and returns false; the bytes after that point are left untouched.
bool HexStringToBytes(const char* text, size_t byteCount, void* output);
// Packs "4.2.0a1" into 0x04204001 (see the bit layout in the implementation).
int VersionStringToNumber(const char* text);

EngineString ConcatCStrings(const char* a, const char* b);
// The text without leading and trailing bytes of the set; empty when every byte is in it.
EngineString Trim(const EngineString& text, const EngineString& characters = " \t\r\n");
// The non-empty pieces between delimiters, in order.
EngineStringVector SplitString(const char* begin, size_t length, char delimiter);
EngineStringVector SplitString(const EngineString& text, char delimiter);
// Replaces every occurrence at or after start; text produced by a replacement is not searched again.
void ReplaceString(EngineString& text, const EngineString& search, const EngineString& replacement, size_t start);
void ReplaceString(EngineString& text, const EngineString& search, const char* replacement);
