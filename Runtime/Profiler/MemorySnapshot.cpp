/*
 * Flattens the live objects, the named allocation roots and the managed heap sizes into one array
 * of 32-bit words. BuildMemorySnapshot gathers objects and roots before it writes, because the
 * entry count precedes the entries. WriteEntry gives each entry the same layout: ID, size, kind,
 * then two strings padded to whole words by WriteSnapshotString. A reader has to walk the entries
 * in order, since the strings make their lengths differ.
 */
#include "Runtime/Profiler/MemorySnapshot.h"
#include <algorithm>
#include <cstring>
#include <vector>
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Profiler/MemoryProfiler.h"
#include "Runtime/Serialize/PersistentManager.h"

namespace
{
const char* const kBuiltinResourcePaths[] = { "library/vorna editor resources", "library/vorna default resources" };
enum { kHideFlagDontSave = 4 };

struct SnapshotObject
{
    Object* object;
    int kind;
};

bool IsBuiltinResourcePath(const EngineString& path)
{
    for (const char* builtin : kBuiltinResourcePaths)
        if (path == builtin)
            return true;
    return false;
}

void WriteEntry(dynamic_array<UInt32>& out, UInt32 id, UInt32 size, UInt32 kind, const char* name, const char* typeName)
{
    out.push_back(id);
    out.push_back(size);
    out.push_back(kind);
    WriteSnapshotString(out, name != nullptr ? name : "");
    WriteSnapshotString(out, typeName != nullptr ? typeName : "");
}
}

void WriteSnapshotString(dynamic_array<UInt32>& out, const char* text)
{
    const size_t length = std::strlen(text);
    // The extra word leaves room for the terminator even when the length is a multiple of 4:
    // lengths 0, 3, 4 and 5 take 1, 1, 2 and 2 words.
    const size_t words = length / 4 + 1;
    const size_t first = out.size();
    // Grown geometrically: records write a string per sample, and an exact resize would copy the
    // whole record again for each one.
    if (out.capacity() < first + words)
        out.reserve(std::max(first + words, out.capacity() * 2));
    out.resize_initialized(first + words);
    // Copies the characters without their terminator; the zeros from the resize supply both it and
    // the padding.
    std::memcpy(out.data() + first, text, length);
}

// The order of the tests decides the kind when several apply: a built-in resource with the hide
// flag is still reported as built-in, while another persistent object with that flag is reported
// as not saved, not as an asset.
int GetMemorySnapshotKind(Object& object)
{
    const bool wrapper = object.GetCachedScriptingObject() != nullptr;
    if (object.IsPersistent())
    {
        PersistentManager* manager = GetPersistentManagerPtr();
        if (manager != nullptr && IsBuiltinResourcePath(manager->GetPathNameFromInstanceID(object.GetInstanceID())))
            return kSnapshotBuiltinResource;
    }
    if (object.TestHideFlag(kHideFlagDontSave))
        return kSnapshotDontSave;
    if (object.IsPersistent())
        return kSnapshotAsset + (wrapper ? 1 : 0);
    if (object.IsDerivedFrom(CLASS_GameObject))
        return kSnapshotSceneObject;
    // A component without a game object falls through to the runtime kind, 5, or 6 with a managed
    // wrapper.
    if (object.IsDerivedFrom(CLASS_Component) && static_cast<Vorna::Component&>(object).GetGameObjectPtr() != nullptr)
        return kSnapshotSceneObject;
    return kSnapshotRuntimeObject + (wrapper ? 1 : 0);
}

void BuildMemorySnapshot(dynamic_array<UInt32>& out)
{
    std::vector<Object*> objects;
    Object::FindObjectsOfType(CLASS_Object, &objects);
    dynamic_array<SnapshotObject> entries(kMemDynamicArray);
    entries.reserve(objects.size() > 130 ? objects.size() : 130);
    for (Object* object : objects)
    {
        const SnapshotObject entry = { object, GetMemorySnapshotKind(*object) };
        entries.push_back(entry);
    }
    dynamic_array<RootAllocationInfo> roots(kMemProfiler);
    if (MemoryProfiler* profiler = MemoryProfiler::Get())
        profiler->GetRootAllocationInfos(roots);

    out.push_back(1);
    out.push_back(1);
    // The 2 stands for the managed heap entries written last, so 3 objects and 4 roots give 9. It
    // must be changed together with the WriteEntry calls below.
    out.push_back(UInt32(entries.size() + roots.size() + 2));
    for (const SnapshotObject& e : entries)
        WriteEntry(out, UInt32(e.object->GetInstanceID()), UInt32(e.object->GetRuntimeMemorySize()), UInt32(e.kind),
                   e.object->GetName(), e.object->GetClassName().c_str());
    // Roots have no instance ID, so they and the heap entries carry 0 and are told apart by their
    // names.
    for (const RootAllocationInfo& root : roots)
        WriteEntry(out, 0, UInt32(root.size), kSnapshotAllocationRoot, root.objectName, root.typeName);
    // The Mono entry points are function pointers that may be null; the sizes then count as 0 and
    // both entries are still written, which keeps the count right.
    const int64_t used = mono_gc_get_used_size != nullptr ? mono_gc_get_used_size() : 0;
    const int64_t heap = mono_gc_get_heap_size != nullptr ? mono_gc_get_heap_size() : 0;
    WriteEntry(out, 0, UInt32(used), kSnapshotAllocationRoot, "", "ManagedHeap.UsedSize");
    // Guards the subtraction: with heap 8 and used 10, the difference of -2 would become
    // 4294967294 as an unsigned word.
    WriteEntry(out, 0, UInt32(heap > used ? heap - used : 0), kSnapshotAllocationRoot, "", "ManagedHeap.ReservedUnusedSize");
    out.push_back(kMemorySnapshotEndMarker);
}
