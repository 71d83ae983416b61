/*
 * Merges pushed packages into one graph per handle, then writes the wanted part of it back out as
 * a package. Pushing adds inputs and outputs, and ShuffleOutput adds outputs derived from those
 * present. Freezing and selecting only record UIDs, which filter the graph when
 * substanceLinkerHandleLink runs. Shuffles, freezes and selections look their UIDs up in the
 * graph, so the packages they refer to must be pushed before them, and the link comes last. A
 * handle borrows its context, whose callback hears of renumbered UIDs, and owns the linked bytes.
 */
#include "Platform/Substance/SubstanceLinker.h"
#include <algorithm>
#include "Platform/Substance/SubstanceEngine.h"
#include "Platform/Substance/SubstancePackage.h"
#include "Runtime/Allocator/MemoryMacros.h"

namespace SubstanceLinker
{
struct LinkerContext
{
    UIDChangedCallback uidChanged = nullptr;
};

struct LinkerHandle
{
    // Not owned: a push reads the callback through it, so the context must still exist then.
    LinkerContext* context = nullptr;
    SubstancePackageDesc graph;
    std::vector<uint32_t, stl_allocator<uint32_t, kMemSubstanceId> > frozen;
    std::vector<uint32_t, stl_allocator<uint32_t, kMemSubstanceId> > selected;
    // Per shuffled output: its UID and the output its first channel comes from.
    std::vector<std::pair<uint32_t, uint32_t>, stl_allocator<std::pair<uint32_t, uint32_t>, kMemSubstanceId> > shuffledFrom;
    // Per shuffled output, what ShuffleOutput was given.
    std::vector<std::pair<uint32_t, std::pair<int, ShuffleSources> >, stl_allocator<std::pair<uint32_t, std::pair<int, ShuffleSources> >, kMemSubstanceId> > shuffles;
    // Needed beside selected, because an empty list alone could mean either that no choice was
    // made yet or that the choice was cleared.
    bool selectionMade = false;
    SubstanceBytes linked;
    uint32_t nextUID = 0x10000;
};

namespace
{
template<class List>
bool HasUID(const List& list, uint32_t uid)
{
    for (const auto& entry : list)
        if (entry.uid == uid)
            return true;
    return false;
}

// The result points into the outputs vector, so it holds only until the next push_back there.
const SubstancePackageOutput* FindOutput(const LinkerHandle* handle, uint32_t uid)
{
    for (const SubstancePackageOutput& output : handle->graph.outputs)
        if (output.uid == uid)
            return &output;
    return nullptr;
}

// Skips UIDs held by the graph's inputs or outputs, then steps past the one returned. With 0x10000
// taken and 0x10001 free it returns 0x10001 and leaves nextUID at 0x10002.
uint32_t TakeUID(LinkerHandle* handle)
{
    while (HasUID(handle->graph.inputs, handle->nextUID) || HasUID(handle->graph.outputs, handle->nextUID))
        ++handle->nextUID;
    return handle->nextUID++;
}
}

int CreateLinkerContext(LinkerContext** outContext, unsigned, int)
{
    if (outContext == nullptr || SubstanceOperationFails(kSubstanceCreateLinkerContext))
        return 1;
    *outContext = VORNA_NEW(LinkerContext, kMemSubstance)();
    return 0;
}

int SetLinkerCallback(LinkerContext* context, int type, UIDChangedCallback function)
{
    if (context == nullptr || type != kCallbackUIDChanged || SubstanceOperationFails(kSubstanceSetLinkerCallback))
        return 1;
    context->uidChanged = function;
    return 0;
}

int CreateLinkerHandle(LinkerHandle** outHandle, LinkerContext* context)
{
    if (outHandle == nullptr || context == nullptr || SubstanceOperationFails(kSubstanceCreateLinkerHandle))
        return 1;
    LinkerHandle* handle = VORNA_NEW(LinkerHandle, kMemSubstance)();
    handle->context = context;
    *outHandle = handle;
    return 0;
}

int substanceLinkerHandlePushAssemblyMemory(LinkerHandle* handle, const void* bytes, size_t size)
{
    SubstancePackageDesc package;
    // Parsing fills a local package, so a push that fails leaves the graph as it was.
    if (handle == nullptr || SubstanceOperationFails(kSubstancePushAssemblyMemory) || !ReadSubstancePackage(bytes, size, package))
        return 1;
    // UIDs already taken by an earlier package are renumbered, and the change reported.
    const SubstancePackageDesc before = handle->graph;
    // Clashes are looked up in the snapshot, not in the growing graph, so entries this push has
    // just appended cause no renumbering. Inputs and outputs are checked against both lists: an
    // input also gives way to an earlier output.
    for (SubstancePackageInput& input : package.inputs)
    {
        if (HasUID(before.inputs, input.uid) || HasUID(before.outputs, input.uid))
        {
            const uint32_t old = input.uid;
            input.uid = TakeUID(handle);
            if (handle->context->uidChanged != nullptr)
                handle->context->uidChanged(nullptr, kUIDInput, old, input.uid);
        }
        handle->graph.inputs.push_back(input);
    }
    for (SubstancePackageOutput& output : package.outputs)
    {
        if (HasUID(before.inputs, output.uid) || HasUID(before.outputs, output.uid))
        {
            // If an earlier package brought UID 7 and this one has an output 7, a handle that has
            // given out no UID yet stores it as 0x10000, if free, and the callback receives
            // kUIDOutput, 7 and 0x10000.
            const uint32_t old = output.uid;
            output.uid = TakeUID(handle);
            if (handle->context->uidChanged != nullptr)
                handle->context->uidChanged(nullptr, kUIDOutput, old, output.uid);
        }
        handle->graph.outputs.push_back(output);
    }
    return 0;
}

int ShuffleOutput(LinkerHandle* handle, uint32_t* outNewUID, int formatCode, int, int, const ShuffleSources* sources)
{
    if (handle == nullptr || outNewUID == nullptr || sources == nullptr || SubstanceOperationFails(kSubstanceShuffleOutput))
        return 1;
    // All four channels are checked before anything is added, whatever useValues says, so a bad
    // source leaves the handle unchanged.
    for (const ChannelSource& channel : sources->channels)
        if (FindOutput(handle, channel.sourceOutputUID) == nullptr || channel.sourceChannel > 3)
            return 1;
    // Taken as a copy, because the push_back below can move the vector that FindOutput points
    // into.
    SubstancePackageOutput shuffled = *FindOutput(handle, sources->channels[0].sourceOutputUID);
    shuffled.format = formatCode == 17 ? kSubstanceOutputDXT5 : kSubstanceOutputRaw;
    shuffled.uid = TakeUID(handle);
    handle->graph.outputs.push_back(shuffled);
    // Selection follows this first source alone; the complete arguments are kept separately for
    // GetShuffleRecord.
    handle->shuffledFrom.push_back(std::make_pair(shuffled.uid, sources->channels[0].sourceOutputUID));
    handle->shuffles.push_back(std::make_pair(shuffled.uid, std::make_pair(formatCode, *sources)));
    *outNewUID = shuffled.uid;
    return 0;
}

int SetConstantInput(LinkerHandle* handle, uint32_t inputUID, const int32_t values[4])
{
    if (handle == nullptr || values == nullptr || SubstanceOperationFails(kSubstanceSetConstantInput) ||
        !HasUID(handle->graph.inputs, inputUID))
        return 1;
    // A frozen input stays in the graph until linking filters it out, so freezing it again still
    // finds it and succeeds without a second entry.
    if (std::find(handle->frozen.begin(), handle->frozen.end(), inputUID) == handle->frozen.end())
        handle->frozen.push_back(inputUID);
    return 0;
}

int substanceLinkerHandleSelectOutputs(LinkerHandle* handle, int mode, uint32_t uid)
{
    if (handle == nullptr || SubstanceOperationFails(kSubstanceSelectOutputs))
        return 1;
    // Set before the mode is looked at, so clearing counts as making a selection: a link straight
    // after UnselectAll fails instead of writing all outputs.
    handle->selectionMade = true;
    if (mode == Substance_Linker_Select_UnselectAll)
    {
        handle->selected.clear();
        return 0;
    }
    if (mode != Substance_Linker_Select_Select || FindOutput(handle, uid) == nullptr)
        return 1;
    auto select = [handle](uint32_t selectedUID) {
        if (std::find(handle->selected.begin(), handle->selected.end(), selectedUID) == handle->selected.end())
            handle->selected.push_back(selectedUID);
    };
    select(uid);
    // Compares the first channel's source only, one step deep. If 0x10000 takes its first channel
    // from 3 and its last from 4, selecting 3 brings 0x10000 along, while selecting 4 does not.
    for (const std::pair<uint32_t, uint32_t>& shuffled : handle->shuffledFrom)
        if (shuffled.second == uid)
            select(shuffled.first);
    return 0;
}

int substanceLinkerHandleLink(LinkerHandle* handle, const void** outData, size_t* outSize)
{
    if (handle == nullptr || outData == nullptr || outSize == nullptr || SubstanceOperationFails(kSubstanceLink) ||
        (handle->selectionMade && handle->selected.empty()))
        return 1;
    SubstancePackageDesc linked;
    for (const SubstancePackageInput& input : handle->graph.inputs)
        if (std::find(handle->frozen.begin(), handle->frozen.end(), input.uid) == handle->frozen.end())
            linked.inputs.push_back(input);
    // Walking the graph keeps the order in which outputs joined it, whatever order they were
    // selected in.
    for (const SubstancePackageOutput& output : handle->graph.outputs)
        if (!handle->selectionMade || std::find(handle->selected.begin(), handle->selected.end(), output.uid) != handle->selected.end())
            linked.outputs.push_back(output);
    handle->linked = WriteSubstancePackage(linked);
    *outData = handle->linked.data();
    // A non-zero switch changes the size alone, so outSize can then differ from the number of
    // bytes behind outData.
    const size_t reported = GetSubstanceLinkedSizeReported();
    *outSize = reported != 0 ? reported : handle->linked.size();
    return 0;
}

// Either out pointer may be null when only the other value is wanted; on false neither is written.
bool GetShuffleRecord(const LinkerHandle* handle, uint32_t uid, int* outFormatCode, ShuffleSources* outSources)
{
    if (handle == nullptr)
        return false;
    for (const auto& shuffle : handle->shuffles)
    {
        if (shuffle.first != uid)
            continue;
        if (outFormatCode != nullptr)
            *outFormatCode = shuffle.second.first;
        if (outSources != nullptr)
            *outSources = shuffle.second.second;
        return true;
    }
    return false;
}

int ReleaseLinkerHandle(LinkerHandle* handle)
{
    if (handle == nullptr)
        return 1;
    VORNA_DELETE(handle, kMemSubstance);
    return 0;
}

// Handles are not touched and keep their pointer to the context, so no package may be pushed to
// them afterwards.
int ReleaseLinkerContext(LinkerContext* context)
{
    if (context == nullptr)
        return 1;
    VORNA_DELETE(context, kMemSubstance);
    return 0;
}
}
