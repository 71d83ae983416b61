#pragma once
// Loads a tile set blob (and its byte-swapped form) and runs every query kind over what loads.
#include <cstddef>
#include <cstdint>

int FuzzNavMeshSetData(const uint8_t* data, size_t size);
