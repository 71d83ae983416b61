#pragma once
// The procedural-texture linker's stand-in: packages pushed to a handle (UIDs that collide
// with those already pushed are renumbered and reported through callback 4), outputs
// rearranged into new outputs (ShuffleOutput), inputs frozen to constants, outputs selected,
// and linked data in the package format of SubstancePackage.h, which the engine's
// substanceHandleInit takes. Every operation returns 0 on success; the switches of
// SubstanceEngine.h make any of them fail.
//
// Threads: a context and its handles are used by one thread at a time.
#include <cstddef>
#include <cstdint>

namespace SubstanceLinker
{
struct LinkerContext;
struct LinkerHandle;

enum { kCallbackUIDChanged = 4 };
// Kinds reported by the UID callback.
enum { kUIDOutput = 0, kUIDInput = 1 };
// Selection modes.
enum { Substance_Linker_Select_Select = 1, Substance_Linker_Select_UnselectAll = 2 };
typedef void (*UIDChangedCallback)(void* reserved, int kind, uint32_t oldUID, uint32_t newUID);

// One channel of a shuffled output: which output's channel (0 red .. 3 alpha) it takes.
struct ChannelSource
{
    uint32_t sourceOutputUID;
    uint32_t sourceChannel;
    float valueA, valueB;
};
// The four channels in the texture's memory order, and whether the float values are set.
struct ShuffleSources
{
    ChannelSource channels[4];
    uint32_t useValues;
};

int CreateLinkerContext(LinkerContext** outContext, unsigned apiVersion, int reserved);
int SetLinkerCallback(LinkerContext* context, int type, UIDChangedCallback function);
int CreateLinkerHandle(LinkerHandle** outHandle, LinkerContext* context);
// The package's inputs and outputs join the handle (the bytes are copied).
int substanceLinkerHandlePushAssemblyMemory(LinkerHandle* handle, const void* bytes, size_t size);
// A new output made of the sources' channels; its size and mip count are the first source's,
// its format DXT5 for format code 17 and raw otherwise. Every source must be an output of the handle.
int ShuffleOutput(LinkerHandle* handle, uint32_t* outNewUID, int formatCode, int reserved, int mode, const ShuffleSources* sources);
// Freezes an input: the linked data no longer has it.
int SetConstantInput(LinkerHandle* handle, uint32_t inputUID, const int32_t values[4]);
// Mode 2 clears the selection (uid 0); mode 1 selects an output of the handle together with
// every output shuffled from it (whose first channel it is).
int substanceLinkerHandleSelectOutputs(LinkerHandle* handle, int mode, uint32_t uid);
// The linked data: the inputs that are not frozen and the selected outputs (every output while
// no selection was ever made). The bytes belong to the handle until it is released or linked
// again. Fails when a selection was made and nothing is selected.
int substanceLinkerHandleLink(LinkerHandle* handle, const void** outData, size_t* outSize);
int ReleaseLinkerHandle(LinkerHandle* handle);

// Inspection: the format code and channel sources a shuffled output was made with; false for a
// UID that no ShuffleOutput of the handle returned.
bool GetShuffleRecord(const LinkerHandle* handle, uint32_t uid, int* outFormatCode, ShuffleSources* outSources);
int ReleaseLinkerContext(LinkerContext* context);
}
