/*
 * Answers the engine calls with repeatable results. A caller creates a context, sets its
 * callbacks, opens a handle on a linked package, pushes inputs and outputs, and calls Start, which
 * hashes the input words into a seed for each pushed output; GetOutputImage then fills a buffer
 * from that seed. Engine calls return 0 on success and 1 on failure. Apart from the release calls
 * and plain getters they pass through Fails, which logs the call and can make it fail on request.
 * The failure switches and the log are shared by the whole process.
 */
#include "Platform/Substance/SubstanceEngine.h"
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include "Platform/Substance/SubstancePackage.h"
#include "Runtime/Allocator/MemoryMacros.h"

namespace
{
// A set flag fails each call of its operation until it is cleared.
std::atomic<bool> s_Fails[kSubstanceOperationCount];
// 0: off; n: the n-th call from now fails.
std::atomic<int> s_FailingCall[kSubstanceOperationCount];
// Stored and handed back on request; none of the engine calls below reads it.
std::atomic<size_t> s_LinkedSizeReported{0};
std::atomic<bool> s_Recording{false};

// The lock guards calls and keeps file lines whole and in order. The file pointer is set in the
// constructor and then stays fixed, so LogCall may test it before locking.
struct CallLog
{
    std::mutex lock;
    std::vector<std::string> calls;
    FILE* file = nullptr;
    CallLog()
    {
        // Read once, when the log is first used, so a later change of the variable has no effect.
        // Append mode keeps the lines of earlier runs.
        if (const char* path = std::getenv("VORNA_SUBSTANCE_LOG"))
            if (path[0] != '\0')
                file = std::fopen(path, "a");
    }
    ~CallLog()
    {
        if (file != nullptr)
            std::fclose(file);
    }
};
CallLog& GetCallLog()
{
    static CallLog log;
    return log;
}

void LogCall(SubstanceOperation operation, const char* suffix = "")
{
    CallLog& log = GetCallLog();
    if (!s_Recording.load(std::memory_order_relaxed) && log.file == nullptr)
        return;
    std::lock_guard<std::mutex> lock(log.lock);
    // Asked again under the lock, since recording may have been switched off after the first test;
    // otherwise a call could slip into a list that was just cleared.
    if (s_Recording.load(std::memory_order_relaxed))
        log.calls.push_back(std::string(GetSubstanceOperationName(operation)) + suffix);
    if (log.file != nullptr)
    {
        std::fprintf(log.file, "%s%s\n", GetSubstanceOperationName(operation), suffix);
        // Flushing each line keeps the log complete up to the last call if the process dies.
        std::fflush(log.file);
    }
}

// Every operation asks first whether it fails: that is where its call is logged (Start logs
// itself, telling a computation from a Start with nothing pushed).
bool Fails(SubstanceOperation operation)
{
    if (operation != kSubstanceStart)
        LogCall(operation);
    // Returns before the countdown, which stands still while the flag is set.
    if (s_Fails[operation].load(std::memory_order_relaxed))
        return true;
    std::atomic<int>& failing = s_FailingCall[operation];
    int n = failing.load();
    // Takes one step off the counter even when threads race, as a failed exchange reloads n.
    // Afterwards n is the value before the step: from 3, successive calls see 3, 2 and 1, and the
    // one that sees 1 fails and leaves the counter off.
    while (n > 0 && !failing.compare_exchange_weak(n, n - 1))
    {
    }
    return n == 1;
}

const uint8_t kEngineFormatRaw = 0, kEngineFormatDXT5 = 17;
}

void SetSubstanceOperationFails(SubstanceOperation operation, bool fails)
{
    s_Fails[operation].store(fails);
    // Switching an operation back to working also cancels a pending countdown.
    if (!fails)
        s_FailingCall[operation].store(0);
}
// Counts from 0: 0 stores 1 and fails the next call, 2 stores 3 and lets two calls pass first. A
// negative value cancels the countdown.
void SetSubstanceOperationFailsAtCall(SubstanceOperation operation, int call) { s_FailingCall[operation].store(call >= 0 ? call + 1 : 0); }
void SetSubstanceLinkedSizeReported(size_t size) { s_LinkedSizeReported.store(size); }
size_t GetSubstanceLinkedSizeReported() { return s_LinkedSizeReported.load(); }

// The table is indexed by the enum value, so its order must follow SubstanceOperation. A value out
// of range gives an empty string.
const char* GetSubstanceOperationName(SubstanceOperation operation)
{
    static const char* const kNames[kSubstanceOperationCount] = {
        "CreateContext", "SetCallback", "substanceHandleInit", "GetInputDesc", "GetOutputDesc", "SetResources",
        "PushOutputs", "PushInput", "Start", "Flush", "GetOutputImage",
        "CreateLinkerContext", "SetLinkerCallback", "CreateLinkerHandle", "substanceLinkerHandlePushAssemblyMemory",
        "ShuffleOutput", "SetConstantInput", "substanceLinkerHandleSelectOutputs", "substanceLinkerHandleLink",
    };
    return operation >= 0 && operation < kSubstanceOperationCount ? kNames[operation] : "";
}

// Clears the list when switching off as well as on, so recorded calls must be taken before
// recording ends.
void SetSubstanceCallRecording(bool on)
{
    CallLog& log = GetCallLog();
    std::lock_guard<std::mutex> lock(log.lock);
    s_Recording.store(on);
    log.calls.clear();
}

std::vector<std::string> TakeSubstanceCallLog()
{
    CallLog& log = GetCallLog();
    std::lock_guard<std::mutex> lock(log.lock);
    std::vector<std::string> calls;
    calls.swap(log.calls);
    return calls;
}
// Not a pure query: it logs the call and takes a step off the countdown, so ask once per operation
// performed.
bool SubstanceOperationFails(SubstanceOperation operation) { return Fails(operation); }
// Leaves the call log and the recording state as they are.
void ResetSubstanceOperationFailures()
{
    for (std::atomic<bool>& flag : s_Fails)
        flag.store(false);
    for (std::atomic<int>& call : s_FailingCall)
        call.store(0);
    s_LinkedSizeReported.store(0);
}

namespace SubstanceEngine
{
struct Context
{
    void* userData = nullptr;
    AnyCallback callbacks[11] = {};
};

// Holds a plain pointer to its context, which Start and GetOutputImage follow, so the context must
// outlive those calls.
struct Handle
{
    Context* context = nullptr;
    SubstancePackageDesc desc;
    // Four words per input: the last pushed value (the default until one is pushed).
    std::vector<uint32_t, stl_allocator<uint32_t, kMemSubstanceId> > values;
    // Uids waiting for the next Start. A uid pushed twice is kept twice and reported twice.
    std::vector<uint32_t, stl_allocator<uint32_t, kMemSubstanceId> > pushedOutputs;
    // The seed of each output of the last Start, by output index.
    std::vector<uint32_t, stl_allocator<uint32_t, kMemSubstanceId> > seeds;
    ResourceRecord resources = {};
    int startCount = 0;
};

namespace
{
// F must be the type the function had before it was cast to AnyCallback. The result is null for a
// callback that was not set, so callers test it.
template<class F> F GetCallback(const Context* context, int type) { return reinterpret_cast<F>(context->callbacks[type]); }

int FindOutput(const Handle* handle, uint32_t uid)
{
    for (size_t i = 0; i < handle->desc.outputs.size(); ++i)
        if (handle->desc.outputs[i].uid == uid)
            return int(i);
    return -1;
}

// Counts width x height texels, with no smaller mip levels: 4 x 2 texels in format 8 give 24
// bytes. An unlisted format gives 0, so Start reads no pixels.
size_t ImageInputBytes(const InputImageDesc& desc)
{
    const size_t texels = size_t(desc.width) * desc.height;
    switch (desc.pixelFormat)
    {
    case 0: return texels * 4;
    case 8: return texels * 3;
    case 12: return texels;
    case 16: return texels * 8;
    case 24: return texels * 6;
    default: return 0;
    }
}
}

namespace
{
// Spreads every bit of h over all bits of the result.
uint32_t Mix(uint32_t h)
{
    // Each step can be undone, so two different inputs give two different results.
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}
}

// Chains Mix over the words, so their order counts. As Mix keeps different inputs apart, changing
// a single word always changes the seed.
uint32_t OutputSeed(uint32_t outputUID, const uint32_t* words, size_t wordCount)
{
    uint32_t seed = Mix(2166136261u ^ outputUID);
    for (size_t i = 0; i < wordCount; ++i)
        seed = Mix(seed ^ words[i]);
    return seed;
}

// The sum wraps to one byte. Seed 0x0102 folds to 0x0103, so level 0, x 1, y 2, byte 1 gives 259 +
// 3 + 10 + 64 = 336, stored as 80.
uint8_t TexelByte(uint32_t seed, int level, int x, int y, int byte)
{
    return uint8_t((seed ^ (seed >> 8)) + uint32_t(x) * 3u + uint32_t(y) * 5u + uint32_t(level) * 7u + uint32_t(byte) * 64u);
}

int CreateContext(Context** outContext, void* userData, unsigned, int)
{
    // A null pointer is caught before Fails, so such a call is not logged and takes no step off a
    // countdown. The calls below treat a null context or handle the same way.
    if (outContext == nullptr || Fails(kSubstanceCreateContext))
        return 1;
    Context* context = VORNA_NEW(Context, kMemSubstance)();
    context->userData = userData;
    *outContext = context;
    return 0;
}

int SetCallback(Context* context, int type, AnyCallback function)
{
    if (context == nullptr || type < 0 || type > 10 || Fails(kSubstanceSetCallback))
        return 1;
    context->callbacks[type] = function;
    return 0;
}

int ReleaseContext(Context* context)
{
    if (context == nullptr)
        return 1;
    VORNA_DELETE(context, kMemSubstance);
    return 0;
}

int substanceHandleInit(Handle** outHandle, Context* context, const void* linkedData, size_t size, void*)
{
    SubstancePackageDesc desc;
    if (outHandle == nullptr || context == nullptr || Fails(kSubstanceHandleInit) ||
        !ReadSubstancePackage(linkedData, size, desc))
        return 1;
    Handle* handle = VORNA_NEW(Handle, kMemSubstance)();
    handle->context = context;
    handle->desc = desc;
    // Keeps values at four words per input, which PushInput and Start rely on when they index by
    // input * 4.
    for (const SubstancePackageInput& input : desc.inputs)
        handle->values.insert(handle->values.end(), input.value, input.value + 4);
    handle->seeds.resize(desc.outputs.size(), 0);
    *outHandle = handle;
    return 0;
}

int ReleaseHandle(Handle* handle)
{
    if (handle == nullptr)
        return 1;
    VORNA_DELETE(handle, kMemSubstance);
    return 0;
}

// Reports the package's default value, even after PushInput has changed the current one.
int GetInputDesc(Handle* handle, unsigned inputIndex, InputDesc* outDesc)
{
    if (handle == nullptr || outDesc == nullptr || inputIndex >= handle->desc.inputs.size() || Fails(kSubstanceGetInputDesc))
        return 1;
    const SubstancePackageInput& input = handle->desc.inputs[inputIndex];
    outDesc->uid = input.uid;
    outDesc->type = input.type;
    std::memcpy(outDesc->defaultValue, input.value, sizeof(input.value));
    return 0;
}

int GetOutputDesc(Handle* handle, unsigned outputIndex, OutputDesc* outDesc)
{
    if (handle == nullptr || outDesc == nullptr || outputIndex >= handle->desc.outputs.size() || Fails(kSubstanceGetOutputDesc))
        return 1;
    const SubstancePackageOutput& output = handle->desc.outputs[outputIndex];
    *outDesc = OutputDesc{output.uid, output.format, output.width, output.height, output.mipmapCount};
    return 0;
}

int SetResources(Handle* handle, int, const ResourceRecord* record, void*, int)
{
    if (handle == nullptr || record == nullptr || Fails(kSubstanceSetResources))
        return 1;
    handle->resources = *record;
    return 0;
}

int PushOutputs(Handle* handle, unsigned flags, const uint32_t* outputUIDs, unsigned count, int)
{
    if (handle == nullptr || (outputUIDs == nullptr && count != 0) || Fails(kSubstancePushOutputs))
        return 1;
    // All uids are checked before any is queued, so an unknown one leaves the pending list
    // unchanged. A hint gets this check too but queues nothing.
    for (unsigned i = 0; i < count; ++i)
        if (FindOutput(handle, outputUIDs[i]) < 0)
            return 1;
    if ((flags & kPushHint) != 0)
        return 0;
    for (unsigned i = 0; i < count; ++i)
        handle->pushedOutputs.push_back(outputUIDs[i]);
    return 0;
}

int PushInput(Handle* handle, unsigned flags, unsigned inputIndex, int inputType, const void* value, int)
{
    if (handle == nullptr || inputIndex >= handle->desc.inputs.size() || Fails(kSubstancePushInput))
        return 1;
    if (handle->desc.inputs[inputIndex].type != uint32_t(inputType))
        return 1;
    if ((flags & kPushHint) != 0)
        return 0;
    if (value == nullptr || inputType == kSubstanceInputImage)
        return value == nullptr ? 1 : 0; // image inputs are asked for at Start
    // Copies four words whatever the input type, so value must point to at least 16 readable
    // bytes.
    std::memcpy(&handle->values[inputIndex * 4], value, 16);
    return 0;
}

int Start(Handle* handle, int)
{
    // Logged ahead of Fails so that a failing Start is recorded too, and while the pushed list
    // still tells which suffix applies.
    if (handle != nullptr)
        LogCall(kSubstanceStart, handle->pushedOutputs.empty() ? " (nothing pushed)" : "");
    if (handle == nullptr || Fails(kSubstanceStart))
        return 1;
    ++handle->startCount;
    Context* context = handle->context;
    // A copy, so that image sums do not overwrite the handle's values, which carry over to the
    // next Start.
    std::vector<uint32_t, stl_allocator<uint32_t, kMemSubstanceId> > words(handle->values);
    for (size_t i = 0; i < handle->desc.inputs.size(); ++i)
    {
        const SubstancePackageInput& input = handle->desc.inputs[i];
        if (input.type != kSubstanceInputImage)
            continue;
        InputImageDesc desc = {};
        desc.requestedWidth = input.value[0];
        desc.requestedHeight = input.value[1];
        desc.requestedFormat = uint8_t(input.value[2]);
        desc.requestedMipmapCount = uint8_t(input.value[3]);
        if (InputImageRequestCallback request = GetCallback<InputImageRequestCallback>(context, kCallbackInputImageRequest))
            request(handle, context->userData, unsigned(i), nullptr, &desc);
        // The byte sum becomes the first word of the image input, so its pixels influence the
        // seeds; without pixels it is 0. It has to be taken before the release callback, after
        // which the pixels may be gone.
        uint32_t sum = 0;
        if (desc.pixels != nullptr)
            for (size_t b = 0, n = ImageInputBytes(desc); b < n; ++b)
                sum += static_cast<const uint8_t*>(desc.pixels)[b];
        words[i * 4] = sum;
        if (InputImageReleaseCallback release = GetCallback<InputImageReleaseCallback>(context, kCallbackInputImageRelease))
            release(handle, context->userData, unsigned(i), nullptr);
    }
    std::vector<uint32_t, stl_allocator<uint32_t, kMemSubstanceId> > pushed;
    // Emptying the list before the callbacks run means an output pushed from inside one waits for
    // the next Start and cannot disturb this loop.
    pushed.swap(handle->pushedOutputs);
    for (uint32_t uid : pushed)
    {
        const int index = FindOutput(handle, uid);
        // Stored before the callback, so the callback can already fetch the image. PushOutputs has
        // checked the uid, so the index is valid.
        handle->seeds[index] = OutputSeed(uid, words.data(), words.size());
        if (OutputComputedCallback computed = GetCallback<OutputComputedCallback>(context, kCallbackOutputComputed))
            computed(handle, unsigned(index), context->userData);
    }
    return 0;
}

// Drops the outputs waiting for Start; input values and earlier seeds stay.
int Flush(Handle* handle)
{
    if (handle == nullptr || Fails(kSubstanceFlush))
        return 1;
    handle->pushedOutputs.clear();
    return 0;
}

int GetOutputImage(Handle* handle, int, uint32_t outputUID, int, OutputImage* outImage)
{
    if (handle == nullptr || outImage == nullptr || Fails(kSubstanceGetOutputImage))
        return 1;
    const int index = FindOutput(handle, outputUID);
    MallocCallback allocate = GetCallback<MallocCallback>(handle->context, kCallbackMalloc);
    // The buffer comes from the context's allocation callback, so without one no image can be
    // returned. On success the buffer is handed to the caller.
    if (index < 0 || allocate == nullptr)
        return 1;
    const SubstancePackageOutput& output = handle->desc.outputs[index];
    const int levels = output.mipmapCount == 0 ? SubstanceFullMipCount(output.width, output.height) : output.mipmapCount;
    const size_t size = SubstanceMipChainSize(output.width, output.height, output.format, levels);
    uint8_t* buffer = static_cast<uint8_t*>(allocate(size, 16));
    if (buffer == nullptr)
        return 1;
    const uint32_t seed = handle->seeds[index];
    uint8_t* out = buffer;
    // Sides halve down to 1, and blocks round up: an 8 x 8 DXT5 output writes 64, 16, 16 and 16
    // bytes. The total must agree with the size allocated above.
    for (int level = 0, w = output.width, h = output.height; level < levels; ++level, w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1)
    {
        const bool blocks = output.format == kSubstanceOutputDXT5;
        const int columns = blocks ? (w + 3) / 4 : w, rows = blocks ? (h + 3) / 4 : h, bytes = blocks ? 16 : 4;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x)
                for (int b = 0; b < bytes; ++b)
                    *out++ = TexelByte(seed, level, x, y, b);
    }
    outImage->buffer = buffer;
    outImage->width = output.width;
    outImage->height = output.height;
    outImage->pixelFormat = output.format == kSubstanceOutputDXT5 ? kEngineFormatDXT5 : kEngineFormatRaw;
    outImage->channelOrder = 0;
    // A count of 0 is passed on as it is, although the buffer then holds the full chain.
    outImage->mipmapCount = output.mipmapCount;
    outImage->spare = 0;
    return 0;
}

// The reference points into the handle and is valid until ReleaseHandle.
const ResourceRecord& GetHandleResources(const Handle* handle) { return handle->resources; }
int GetHandleStartCount(const Handle* handle) { return handle->startCount; }
}
