#pragma once
// The names behind game-object tags and layers: built-in names, and the user
// names that the TagManager fills in when it is read. Main thread only; the
// tables live from the start-up initialiser to the clean-up callback.
#include <cstdint>
#include "Runtime/Utilities/EngineString.h"

enum
{
    kUntagTag = 0,
    kRespawnTag = 1,
    kFinishTag = 2,
    kEditorOnlyTag = 3,
    kMainCameraTag = 5,
    kPlayerTag = 6,
    kGameControllerTag = 7,
    kFirstUserTag = 20000,
    kLastUserTag = 30000,
    kNumLayers = 32,
    kFirstUserLayer = 8
};

// The tag's name, or the empty string.
const EngineString& TagToString(uint32_t tag);
// The tag number, or -1 when the name is not registered.
int StringToTag(const EngineString& name);
// The layer's name (possibly empty); 32 or more logs "Layer index out of bounds" and gives "".
const EngineString& LayerToString(uint32_t layer);
// The layer index, or -1.
int StringToLayer(const EngineString& name);
// Enters name -> tag and tag -> name where each is free; duplicates are logged, never replaced.
void RegisterDefaultTag(const EngineString& name, uint32_t tag);
// Enters name -> layer where free and the slot's name when it has none; duplicates are logged.
void RegisterDefaultLayer(uint32_t layer, const EngineString& name);
// Empties the tables and registers the built-in tags and layers.
void RegisterDefaultTagsAndLayers();
// Calls fn(tag, name) for each registered tag in ascending number order.
template<class Fn> void ForEachTag(Fn fn);

namespace TagTables
{
// Iteration support for ForEachTag (number order).
typedef void TagVisitor(void* user, uint32_t tag, const EngineString& name);
void VisitTags(TagVisitor* visitor, void* user);
}

template<class Fn>
void ForEachTag(Fn fn)
{
    TagTables::VisitTags([](void* user, uint32_t tag, const EngineString& name) { (*static_cast<Fn*>(user))(tag, name); },
                         &fn);
}
