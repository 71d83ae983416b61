#pragma once
// Conversion between UTF-8 engine strings and UTF-16 code units, lenient as the
// Unicode reference conversion: surrogates and values beyond U+10FFFF that decode
// from legal UTF-8 become U+FFFD; lone UTF-16 surrogates are encoded as they are.
#include <cstdint>
#include <vector>
#include "Runtime/Utilities/EngineString.h"

typedef std::vector<uint16_t, stl_allocator<uint16_t, kMemUTF16StringId, 2> > UTF16Array;

// Results of the core routines.
enum UTFConversionResult
{
    kUTFConversionOK = 0,
    kUTFSourceExhausted = 1, // the source ends inside a sequence; what came before was converted
    kUTFTargetExhausted = 2,
    kUTFSourceIllegal = 3
};

// Decodes [source, source + sourceLength) into target (capacity units). Stops at the
// first incomplete, illegal or non-fitting sequence; *unitsWritten and *bytesRead
// tell how far it got.
UTFConversionResult ConvertUTF8toUTF16Units(const char* source, int sourceLength, uint16_t* target, int capacity,
                                            int* unitsWritten, int* bytesRead);
// Encodes units into target (capacity bytes); the same reporting.
UTFConversionResult ConvertUTF16toUTF8Bytes(const uint16_t* source, int sourceLength, char* target, int capacity,
                                            int* bytesWritten, int* unitsRead);

// Target must hold sourceLength units. False (and *targetLength 0) only for an illegal
// sequence; a source ending inside a sequence converts its complete part.
bool ConvertUTF8toUTF16(const char* source, int sourceLength, uint16_t* target, int* targetLength);
// False for illegal UTF-8, leaving the output as it was.
bool ConvertUTF8StringToUTF16(const EngineString& utf8, UTF16Array& utf16);
bool ConvertUTF16ToUTF8String(const UTF16Array& utf16, EngineString& utf8);
bool ConvertUTF16ToUTF8String(const uint16_t* units, int length, EngineString& utf8);
