#pragma once
// Fuzz targets beside the data target: queries of every mode over whatever loads, and the
// bit-stream converter alone. Named functions, so that the tests drive them over the fixtures
// and their mutations; the fuzzer executables call them from their entry points.
#include <cstddef>
#include <cstdint>

int FuzzOcclusionQueries(const uint8_t* bytes, size_t size);
int FuzzBitStreamConversion(const uint8_t* bytes, size_t size);
