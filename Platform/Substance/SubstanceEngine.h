#pragma once
// The procedural-texture engine's stand-in: contexts with callbacks, handles made from
// linked data (the package format of SubstancePackage.h), pushed inputs and outputs and a
// synchronous Start. Every computed image is a fixed function of its texel coordinates and
// mip level, the output's UID, the values pushed for the handle's inputs and the pixels
// the image inputs supplied through callback 9: the same pushes give the same bytes.
// Every operation returns 0 on success; a test can make any of them fail.
//
// Threads: a context and its handles are used by one thread at a time; callbacks run on
// the thread that called the operation. The failure switches may be set from any thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace SubstanceEngine
{
struct Context;
struct Handle;

// Callback types as SetCallback takes them.
enum CallbackType
{
    kCallbackOutputComputed = 2,    // void (Handle*, unsigned outputIndex, void* userData)
    kCallbackRaiseBudget = 3,       // void (Handle*, void* userData)
    kCallbackInputImageRelease = 10, // void (Handle*, void* userData, unsigned inputIndex, void*)
    kCallbackMalloc = 5,            // void* (size_t size, size_t alignment)
    kCallbackFree = 6,              // void (void*)
    kCallbackInputImageRequest = 9, // void (Handle*, void* userData, unsigned inputIndex, void*, InputImageDesc*)
};
typedef void (*OutputComputedCallback)(Handle* handle, unsigned outputIndex, void* userData);
typedef void (*RaiseBudgetCallback)(Handle* handle, void* userData);
typedef void* (*MallocCallback)(size_t size, size_t alignment);
typedef void (*FreeCallback)(void* pointer);
struct InputImageDesc;
typedef void (*InputImageRequestCallback)(Handle* handle, void* userData, unsigned inputIndex, void* reserved, InputImageDesc* desc);
typedef void (*InputImageReleaseCallback)(Handle* handle, void* userData, unsigned inputIndex, void* reserved);
typedef void (*AnyCallback)();

// Push flags.
enum { kPushOutputs = 0x2, kPushHint = 0x800 };

// What an image input is given: the engine fills the requested fields before callback 9; the
// callback fills the pixels, size, format and channel order.
struct InputImageDesc
{
    void* pixels;
    uint16_t width, height;
    uint8_t pixelFormat, channelOrder, mipmapCount, spare0;
    uint32_t requestedWidth, requestedHeight;
    uint8_t requestedFormat, requestedMipmapCount, spare1[2];
};

// One computed image: the buffer was allocated through the context's malloc callback and is
// freed by whoever took it. pixelFormat is 0 for 4 bytes per texel, 17 for DXT5 blocks;
// mipmapCount 0 means the full chain. The buffer holds exactly the levels described.
struct OutputImage
{
    void* buffer;
    uint16_t width, height;
    uint8_t pixelFormat, channelOrder, mipmapCount, spare;
};

// GetInputDesc: the first word is the input's UID.
struct InputDesc
{
    uint32_t uid;
    uint32_t type;
    uint32_t defaultValue[4];
};
// GetOutputDesc (20 bytes): the first word is the output's UID.
struct OutputDesc
{
    uint32_t uid;
    uint32_t format;
    uint32_t width, height;
    uint32_t mipmapCount;
};

// The resource record of SetResources: byte 4 + i is processor slot i (9 use, 1 do not use),
// bytes 68-71 the memory budget (0 = no limit).
struct ResourceRecord
{
    uint8_t bytes[88];
};

int CreateContext(Context** outContext, void* userData, unsigned apiVersion, int reserved);
int SetCallback(Context* context, int type, AnyCallback function);
int ReleaseContext(Context* context);
// Copies what it needs of the linked data; the caller keeps the bytes.
int substanceHandleInit(Handle** outHandle, Context* context, const void* linkedData, size_t size, void* reserved);
int ReleaseHandle(Handle* handle);
int GetInputDesc(Handle* handle, unsigned inputIndex, InputDesc* outDesc);
int GetOutputDesc(Handle* handle, unsigned outputIndex, OutputDesc* outDesc);
int SetResources(Handle* handle, int reserved, const ResourceRecord* record, void* reserved2, int reserved3);
// Outputs are pushed by UID; an unknown UID fails the push. Hints are accepted and ignored.
int PushOutputs(Handle* handle, unsigned flags, const uint32_t* outputUIDs, unsigned count, int reserved);
// value points at four 32-bit values (floats or ints by the input's type), or at an
// InputImageDesc for an image input; hints take null. A type that is not the input's fails.
int PushInput(Handle* handle, unsigned flags, unsigned inputIndex, int inputType, const void* value, int reserved);
// Computes the pushed outputs: image inputs through callback 9, then callback 2 for each
// pushed output in push order. The pushes are consumed.
int Start(Handle* handle, int reserved);
int Flush(Handle* handle);
int GetOutputImage(Handle* handle, int mode, uint32_t outputUID, int count, OutputImage* outImage);

// Inspection: the record of the handle's last successful SetResources (zeros before one), and
// how many Start calls the handle has run.
const ResourceRecord& GetHandleResources(const Handle* handle);
int GetHandleStartCount(const Handle* handle);

// The value of texel byte `byte` (0-3 of a raw texel, 0-15 of a block) at (x, y) of a level,
// for a seed made of the output UID, the pushed input values and the image inputs' pixels.
uint8_t TexelByte(uint32_t seed, int level, int x, int y, int byte);
// The seed Start computes for an output UID and the pushed words (4 per input, in input
// order, image inputs contributing the sum of their pixel bytes as their first word).
uint32_t OutputSeed(uint32_t outputUID, const uint32_t* words, size_t wordCount);
}

// Engine and linker operations a test can make fail.
enum SubstanceOperation
{
    kSubstanceCreateContext, kSubstanceSetCallback, kSubstanceHandleInit, kSubstanceGetInputDesc,
    kSubstanceGetOutputDesc, kSubstanceSetResources, kSubstancePushOutputs, kSubstancePushInput, kSubstanceStart,
    kSubstanceFlush, kSubstanceGetOutputImage,
    kSubstanceCreateLinkerContext, kSubstanceSetLinkerCallback, kSubstanceCreateLinkerHandle,
    kSubstancePushAssemblyMemory, kSubstanceShuffleOutput, kSubstanceSetConstantInput, kSubstanceSelectOutputs,
    kSubstanceLink,
    kSubstanceOperationCount
};
// While set, the operation returns a failure without doing anything.
void SetSubstanceOperationFails(SubstanceOperation operation, bool fails);
bool SubstanceOperationFails(SubstanceOperation operation);
// While set, only the operation's call of that number from now (0: the next one) fails; the
// switch then clears itself. SetSubstanceOperationFails(operation, false) clears it too.
void SetSubstanceOperationFailsAtCall(SubstanceOperation operation, int call);
// While not 0, substanceLinkerHandleLink reports this size for the data it links (a linker whose
// data no buffer of the caller can hold); the bytes are the usual ones.
void SetSubstanceLinkedSizeReported(size_t size);
size_t GetSubstanceLinkedSizeReported();
// Clears every switch.
void ResetSubstanceOperationFailures();

// The call log: while recording is on, every engine and linker operation above appends its
// name ("Start", "Flush", "substanceLinkerHandleLink", ...) as it is called; a Start with no
// output pushed (one that only applies resources) is logged "Start (nothing pushed)". When the
// environment variable VORNA_SUBSTANCE_LOG names a file, every call is appended to it too, one
// name a line (how a player run shows what the engine was asked to do).
void SetSubstanceCallRecording(bool on);
std::vector<std::string> TakeSubstanceCallLog();
const char* GetSubstanceOperationName(SubstanceOperation operation);
