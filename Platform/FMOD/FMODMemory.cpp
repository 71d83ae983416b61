// The kit's global state: its allocator with the memory statistics, the error texts and the
// device hooks of the tests.
#include <atomic>
#include <cstring>
#include "Platform/FMOD/FMODSystem.h"
#include "Runtime/Allocator/MemoryMacros.h"

namespace
{
FMODMemoryAllocCallback s_FMODAlloc = nullptr;
FMODMemoryReallocCallback s_FMODRealloc = nullptr;
FMODMemoryFreeCallback s_FMODFreeCallback = nullptr;
std::atomic<long long> s_FMODCurrentBytes{0};
std::atomic<long long> s_FMODMaxBytes{0};
FMODDeviceHooks s_FMODDeviceHooks;

// Each block starts with its size, so that the statistics can follow frees.
enum { kFMODBlockHeader = 16 };
}

int FMODMemoryInitialize(void* pool, int poolLength, FMODMemoryAllocCallback alloc, FMODMemoryReallocCallback realloc,
                         FMODMemoryFreeCallback free, unsigned)
{
    // Own pools are not offered; the callbacks come all three or none.
    if (pool != nullptr || poolLength != 0 || (alloc == nullptr) != (free == nullptr))
        return kFMODErrInvalidParam;
    s_FMODAlloc = alloc;
    s_FMODRealloc = realloc;
    s_FMODFreeCallback = free;
    return kFMODOk;
}

int FMODMemoryGetStats(int* currentAllocated, int* maxAllocated, bool)
{
    if (currentAllocated != nullptr)
        *currentAllocated = int(s_FMODCurrentBytes.load());
    if (maxAllocated != nullptr)
        *maxAllocated = int(s_FMODMaxBytes.load());
    return kFMODOk;
}

int FMODDebugSetLevel(unsigned)
{
    return kFMODOk;
}

void* FMODAllocate(unsigned size)
{
    const unsigned total = size + kFMODBlockHeader;
    if (total < size)
        return nullptr;
    void* block = s_FMODAlloc != nullptr ? s_FMODAlloc(total, 0) : VORNA_MALLOC_NULL(kMemFMOD, total);
    if (block == nullptr)
        return nullptr;
    std::memcpy(block, &size, sizeof(size));
    const long long now = s_FMODCurrentBytes += size;
    long long peak = s_FMODMaxBytes.load();
    while (now > peak && !s_FMODMaxBytes.compare_exchange_weak(peak, now))
    {
    }
    return static_cast<char*>(block) + kFMODBlockHeader;
}

void FMODFree(void* pointer)
{
    if (pointer == nullptr)
        return;
    void* block = static_cast<char*>(pointer) - kFMODBlockHeader;
    unsigned size = 0;
    std::memcpy(&size, block, sizeof(size));
    s_FMODCurrentBytes -= size;
    if (s_FMODFreeCallback != nullptr)
        s_FMODFreeCallback(block, 0);
    else
        VORNA_FREE(kMemFMOD, block);
}

void SetFMODDeviceHooks(const FMODDeviceHooks& hooks) { s_FMODDeviceHooks = hooks; }
const FMODDeviceHooks& GetFMODDeviceHooks() { return s_FMODDeviceHooks; }

const char* FMODErrorString(int result)
{
    switch (result)
    {
        case kFMODOk: return "No errors.";
        case kFMODErrChannelAlloc: return "No free voice could be found or stolen for the sound.";
        case kFMODErrFileBad: return "The file is damaged or ends too early.";
        case kFMODErrFileCouldNotSeek: return "The file cannot be moved to the requested position.";
        case kFMODErrFileEOF: return "The end of the file was reached before the requested data.";
        case kFMODErrFileNotFound: return "The file was not found or could not be opened.";
        case kFMODErrFormat: return "The data is not in a sound format this kit can read.";
        case kFMODErrInitialized: return "The call is only allowed before the system is initialised.";
        case kFMODErrInvalidHandle: return "The handle is no longer valid (the channel ended or was stolen).";
        case kFMODErrInvalidParam: return "An invalid parameter was passed to this function.";
        case kFMODErrMemory: return "Not enough memory for the operation.";
        case kFMODErrNotReady: return "The data is not ready yet.";
        case kFMODErrOutputInit: return "The sound output could not be started.";
        case kFMODErrUninitialized: return "The system is not initialised.";
        case kFMODErrUnsupported: return "A command issued was not supported by this object.";
        case kFMODErrRecordNotRunning: return "The recording driver is not recording.";
        default: return "Unknown error.";
    }
}

int FMODSpeakerModeChannels(int speakerMode)
{
    static const int kChannels[kFMODSpeakerModeCount] = {2, 1, 2, 4, 5, 6, 8, 2};
    return speakerMode >= 0 && speakerMode < kFMODSpeakerModeCount ? kChannels[speakerMode] : 2;
}
