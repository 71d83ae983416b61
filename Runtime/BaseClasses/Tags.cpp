/*
 * Keeps tag and layer names in lookup tables for both directions: maps for tags and for layer
 * names, and a fixed array from layer index to name. The start-up callback creates the maps and
 * fills in the built-in names, and the clean-up callback deletes them. Outside that span lookups
 * by name give -1, names come back empty and registering does nothing.
 */
#include "Runtime/BaseClasses/Tags.h"
#include <map>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
typedef std::map<EngineString, int, std::less<EngineString>, stl_allocator<std::pair<const EngineString, int>, kMemResourceId> > StringToInt;
typedef std::map<uint32_t, EngineString, std::less<uint32_t>, stl_allocator<std::pair<const uint32_t, EngineString>, kMemResourceId> > IntToString;

// The three maps are created and deleted together, so the functions below test one pointer and may
// then use the others.
StringToInt* s_StringToTag = nullptr;
IntToString* s_TagToString = nullptr;
StringToInt* s_StringToLayer = nullptr;
EngineString s_LayerNames[kNumLayers];
// Gives the functions that return a reference something lasting to refer to when there is no name.
const EngineString s_Empty;

void InitializeTagTables()
{
    s_StringToTag = VORNA_NEW(StringToInt, kMemResource)();
    s_TagToString = VORNA_NEW(IntToString, kMemResource)();
    s_StringToLayer = VORNA_NEW(StringToInt, kMemResource)();
    // Has to come after all three maps exist, because it fills each of them but tests
    // s_StringToTag alone.
    RegisterDefaultTagsAndLayers();
}

void CleanupTagTables()
{
    VORNA_DELETE(s_StringToTag, kMemResource);
    VORNA_DELETE(s_TagToString, kMemResource);
    VORNA_DELETE(s_StringToLayer, kMemResource);
    s_StringToTag = nullptr;
    s_TagToString = nullptr;
    s_StringToLayer = nullptr;
    for (EngineString& name : s_LayerNames)
        name.clear();
}

RegisterRuntimeInitializeAndCleanup s_TagTablesCallbacks(kRuntimeOrderTags, &InitializeTagTables, &CleanupTagTables);

// The duplicate messages name the TagManager (slot 2) as their context when it exists.
void LogDuplicate(const EngineString& message)
{
    Object* manager = GetManagerFromContext(2);
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLog, manager != nullptr ? manager->GetInstanceID() : 0);
}
}

const EngineString& TagToString(uint32_t tag)
{
    if (s_TagToString == nullptr)
        return s_Empty;
    IntToString::const_iterator i = s_TagToString->find(tag);
    return i != s_TagToString->end() ? i->second : s_Empty;
}

int StringToTag(const EngineString& name)
{
    if (s_StringToTag == nullptr)
        return -1;
    StringToInt::const_iterator i = s_StringToTag->find(name);
    return i != s_StringToTag->end() ? i->second : -1;
}

const EngineString& LayerToString(uint32_t layer)
{
    if (layer >= uint32_t(kNumLayers))
    {
        ErrorString("Layer index out of bounds");
        return s_Empty;
    }
    return s_LayerNames[layer];
}

int StringToLayer(const EngineString& name)
{
    if (s_StringToLayer == nullptr)
        return -1;
    StringToInt::const_iterator i = s_StringToLayer->find(name);
    return i != s_StringToLayer->end() ? i->second : -1;
}

void RegisterDefaultTag(const EngineString& name, uint32_t tag)
{
    if (s_StringToTag == nullptr)
        return;
    // The two directions are entered independently. Registering "Player" as 20000 logs a duplicate
    // and leaves the name at 6, yet number 20000 still gets the name "Player". Empty names may
    // repeat without a message.
    if (!s_StringToTag->insert(std::make_pair(name, int(tag))).second && !name.empty())
        LogDuplicate("Default GameObject Tag: " + name + " already registered");
    if (!s_TagToString->insert(std::make_pair(tag, name)).second)
        LogDuplicate("Default GameObject Tag for name: " + name + " already registered");
}

void RegisterDefaultLayer(uint32_t layer, const EngineString& name)
{
    if (s_StringToLayer == nullptr || layer >= uint32_t(kNumLayers))
        return;
    // For unnamed layers the first one registered keeps the empty name, so StringToLayer("") gives
    // that index.
    if (!s_StringToLayer->insert(std::make_pair(name, int(layer))).second && !name.empty())
        LogDuplicate("Default GameObject BitMask: " + name + " already registered");
    if (!s_LayerNames[layer].empty())
        LogDuplicate("Default GameObject BitMask for name: " + name + " already registered");
    else
        s_LayerNames[layer] = name;
}

void RegisterDefaultTagsAndLayers()
{
    if (s_StringToTag == nullptr)
        return;
    // Existing entries would win over the built-in ones, since inserting does not replace.
    s_StringToTag->clear();
    s_TagToString->clear();
    s_StringToLayer->clear();
    for (EngineString& name : s_LayerNames)
        name.clear();

    RegisterDefaultTag("Untagged", kUntagTag);
    RegisterDefaultTag("Respawn", kRespawnTag);
    RegisterDefaultTag("Finish", kFinishTag);
    RegisterDefaultTag("EditorOnly", kEditorOnlyTag);
    RegisterDefaultTag("MainCamera", kMainCameraTag);
    RegisterDefaultTag("GameController", kGameControllerTag);
    RegisterDefaultTag("Player", kPlayerTag);

    // Built-in slots 3, 5, 6 and 7 stay without a name.
    RegisterDefaultLayer(0, "Default");
    RegisterDefaultLayer(1, "TransparentFX");
    RegisterDefaultLayer(2, "Ignore Raycast");
    RegisterDefaultLayer(4, "Water");
}

// The map is sorted by its key, which gives the ascending order. The visitor must not reset the
// tables, as that would destroy the entry being visited.
void TagTables::VisitTags(TagVisitor* visitor, void* user)
{
    if (s_TagToString == nullptr)
        return;
    for (const auto& entry : *s_TagToString)
        visitor(user, entry.first, entry.second);
}
