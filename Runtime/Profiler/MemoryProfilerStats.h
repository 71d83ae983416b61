#pragma once
// MemoryProfilerStats: counts of live engine objects for the profiler's frame
// statistics: lists of the textures, meshes, materials, animation clips and audio
// clips, a count per class ID, and the asset, scene and scene game-object counts.
// The object model reports every object that gets or loses its instance ID.
#include <atomic>
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/BaseTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;

class MemoryProfilerStats
{
public:
    // The classes whose objects are listed, in list order.
    enum { kListCount = 5 };
    static const int kListedClassIDs[kListCount];

    MemoryProfilerStats();

    // Any thread (objects are made and destroyed on the loading thread too).
    void AddObject(Object* object);
    // Logs "An object that was removed, was not found in the object list for that type (%s)"
    // when the object is missing from a list it belongs in.
    void RemoveObject(Object* object);
    // Main thread only; nothing when the flag does not change.
    void ChangePersistency(int instanceID, bool oldPersistent, bool newPersistent);

    // The listed objects of list i (kListedClassIDs[i]).
    dynamic_array<Object*> GetObjects(int list);
    int GetClassCount(int classID);
    // The number of objects of list i and the sum of their runtime memory sizes; the lock
    // keeps them from being removed meanwhile.
    void SumList(int list, int& count, SInt64& bytes);
    // The count per class ID (indexed by class ID) into out, whose storage is reused.
    void CopyClassCounts(dynamic_array<int>& out);
    int GetAssetCount() const { return m_AssetCount.load(std::memory_order_relaxed); }
    int GetSceneObjectCount() const { return m_SceneObjectCount.load(std::memory_order_relaxed); }
    int GetSceneGameObjectCount() const { return m_SceneGameObjectCount.load(std::memory_order_relaxed); }

private:
    void CountPersistency(Object* object, bool persistent, int delta);

    Mutex m_Lock;  // the lists and the per-class counts
    dynamic_array<Object*> m_Lists[kListCount];
    dynamic_array<int> m_ClassCounts;
    std::atomic<int> m_AssetCount;
    std::atomic<int> m_SceneObjectCount;
    std::atomic<int> m_SceneGameObjectCount;
};

// Made at engine start-up (InitializeMemoryProfilerStats) and deleted at the end of its clean-up.
void InitializeMemoryProfilerStats();
void CleanupMemoryProfilerStats();
MemoryProfilerStats* GetMemoryProfilerStatsPtr();
