#pragma once
// TagManager: the global manager (context slot 2) whose serialized form carries
// the user tags and layer names. It holds no names itself: reading it replaces
// the user entries of the tag and layer tables (Tags.h); writing it stores them.
#include <cstdio>
#include <type_traits>
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/BaseClasses/Tags.h"

class SafeBinaryRead;

class TagManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(TagManager, GlobalGameManager)
public:
    typedef std::vector<EngineString, stl_allocator<EngineString, kMemResourceId> > StringList;

    TagManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    // The tag list that writing stores: the names of tags 20000-30000 in number
    // order, always ending with an empty name.
    static void GetUserTagList(StringList& out);
    // Replaces the tables' user entries with a read tag list and layer names
    // (the names of layers 0-7 are ignored).
    static void ApplyReadTagsAndLayers(const StringList& tags, const EngineString (&layers)[kNumLayers]);

    // "tags" (vector of string, 0x800), then "Builtin Layer 0-7" (0x10) and "User Layer 8-31".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

template<class TransferFunction>
void TagManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    StringList tags;
    EngineString layers[kNumLayers];
    // Writing stores the tables; the safe reader starts from them too, so a field
    // missing from the stored type tree keeps the current names.
    if (!transfer.IsReading() || std::is_same<TransferFunction, SafeBinaryRead>::value)
    {
        GetUserTagList(tags);
        for (int i = 0; i < kNumLayers; ++i)
            layers[i] = LayerToString(uint32_t(i));
    }
    transfer.Transfer(tags, "tags", 0x800);
    char name[32];
    for (int i = 0; i < kNumLayers; ++i)
    {
        std::snprintf(name, sizeof(name), i < kFirstUserLayer ? "Builtin Layer %d" : "User Layer %d", i);
        transfer.Transfer(layers[i], name, i < kFirstUserLayer ? 0x10 : 0);
    }
    if (transfer.IsReading())
        ApplyReadTagsAndLayers(tags, layers);
}
