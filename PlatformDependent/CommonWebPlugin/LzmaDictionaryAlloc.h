#pragma once
// The LZMA decoders' allocator: the 8388608-byte dictionary request is served from
// one buffer that is allocated on first use and kept for later downloads while no
// other decoder holds it; every other request is a plain File-labelled block.
#include <lzma.h>

enum { kLzmaSharedDictionarySize = 8388608 };

const lzma_allocator* GetLzmaDictionaryAllocator();
// True while a decoder holds the shared dictionary buffer.
bool IsLzmaSharedDictionaryInUse();
// Frees the shared buffer (the run-time clean-up does this at shutdown).
void ReleaseLzmaSharedDictionary();
