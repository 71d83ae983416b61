/*
 * Converts between the tag and layer tables and the flat lists that are serialized, where the tag
 * at index j gets the number 20000 + j.
 */
#include "Runtime/BaseClasses/TagManager.h"

IMPLEMENT_CLASS(TagManager)

void TagManager::GetUserTagList(StringList& out)
{
    out.clear();
    ForEachTag([&out](uint32_t tag, const EngineString& name) {
        if (tag >= uint32_t(kFirstUserTag) && tag <= uint32_t(kLastUserTag))
            out.push_back(name);
    });
    if (out.empty() || !out.back().empty())
        out.push_back(EngineString());
}

void TagManager::ApplyReadTagsAndLayers(const StringList& tags, const EngineString (&layers)[kNumLayers])
{
    // Emptying the tables first frees the old user entries, which would otherwise block the read
    // names as duplicates.
    RegisterDefaultTagsAndLayers();
    for (size_t j = 0; j < tags.size(); ++j)
        RegisterDefaultTag(tags[j], uint32_t(kFirstUserTag) + uint32_t(j));
    for (int layer = kFirstUserLayer; layer < kNumLayers; ++layer)
        RegisterDefaultLayer(uint32_t(layer), layers[layer]);
}
