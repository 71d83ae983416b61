/*
 * Keeps running tallies of live objects so that statistics can be read without walking every
 * object. AddObject and RemoveObject update the type lists and class counts under m_Lock, then the
 * asset and scene counters, which are relaxed atomics outside it, so a reader may briefly see the
 * two groups out of step. ChangePersistency touches the atomics alone. The one instance sits in
 * s_Stats, which is null before InitializeMemoryProfilerStats and after
 * CleanupMemoryProfilerStats.
 */
#include "Runtime/Profiler/MemoryProfilerStats.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
MemoryProfilerStats* s_Stats = nullptr;
}

const int MemoryProfilerStats::kListedClassIDs[kListCount] = { CLASS_Texture2D, CLASS_Mesh, CLASS_Material, CLASS_AnimationClip,
                                                               CLASS_AudioClip };

MemoryProfilerStats::MemoryProfilerStats()
    : m_Lists{ dynamic_array<Object*>(kMemProfiler), dynamic_array<Object*>(kMemProfiler), dynamic_array<Object*>(kMemProfiler),
               dynamic_array<Object*>(kMemProfiler), dynamic_array<Object*>(kMemProfiler) },
      m_ClassCounts(kMemProfiler), m_AssetCount(0), m_SceneObjectCount(0), m_SceneGameObjectCount(0)
{
}

void MemoryProfilerStats::CountPersistency(Object* object, bool persistent, int delta)
{
    if (persistent)
        m_AssetCount.fetch_add(delta, std::memory_order_relaxed);
    else
    {
        m_SceneObjectCount.fetch_add(delta, std::memory_order_relaxed);
        if (object->IsDerivedFrom(CLASS_GameObject))
            m_SceneGameObjectCount.fetch_add(delta, std::memory_order_relaxed);
    }
}

void MemoryProfilerStats::AddObject(Object* object)
{
    const int classID = object->GetClassID();
    {
        Mutex::AutoLock lock(m_Lock);
        // Lists take derived classes too, while m_ClassCounts below counts under the object's
        // exact class ID, so a list's length can exceed the count of its class.
        for (int i = 0; i < kListCount; ++i)
            if (object->IsDerivedFrom(kListedClassIDs[i]))
                m_Lists[i].push_back(object);
        if (classID >= 0)
        {
            // The array grows on demand to the highest class ID met: ID 28 on an empty array gives
            // 29 entries, of which only the last is then raised.
            if (size_t(classID) >= m_ClassCounts.size())
                m_ClassCounts.resize_initialized(size_t(classID) + 1);
            ++m_ClassCounts[size_t(classID)];
        }
    }
    CountPersistency(object, object->IsPersistent(), 1);
}

void MemoryProfilerStats::RemoveObject(Object* object)
{
    const int classID = object->GetClassID();
    {
        Mutex::AutoLock lock(m_Lock);
        for (int i = 0; i < kListCount; ++i)
        {
            if (!object->IsDerivedFrom(kListedClassIDs[i]))
                continue;
            dynamic_array<Object*>& list = m_Lists[i];
            // Objects go mostly in the order they came: search from the end.
            size_t k = list.size();
            // k ends one past the match, so 0 means not found. In a list of four with the object
            // at index 1, k stops at 2, entries 2 and 3 move down one place and the last slot is
            // popped, which keeps the order.
            while (k != 0 && list[k - 1] != object)
                --k;
            if (k == 0)
            {
                DebugStringToFile(Format("An object that was removed, was not found in the object list for that type (%s)",
                                         object->GetClassName().c_str()),
                                  0, __FILE__, __LINE__, kError);
                continue;
            }
            for (; k < list.size(); ++k)
                list[k - 1] = list[k];
            list.pop_back();
        }
        if (classID >= 0 && size_t(classID) < m_ClassCounts.size())
            --m_ClassCounts[size_t(classID)];
    }
    // The flag is read now, not remembered from AddObject, so the counters balance only if changes
    // in between went through ChangePersistency.
    CountPersistency(object, object->IsPersistent(), -1);
}

void MemoryProfilerStats::ChangePersistency(int instanceID, bool oldPersistent, bool newPersistent)
{
    if (oldPersistent == newPersistent || !Thread::CurrentThreadIsMainThread())
        return;
    Object* object = Object::IDToPointer(instanceID);
    if (object == nullptr)
        return;
    // For a game object that becomes persistent, both scene counters drop by one and the asset
    // counter rises by one.
    CountPersistency(object, oldPersistent, -1);
    CountPersistency(object, newPersistent, 1);
}

dynamic_array<Object*> MemoryProfilerStats::GetObjects(int list)
{
    Mutex::AutoLock lock(m_Lock);
    // The copy is made before the lock is released. It does not keep the objects alive, so its
    // pointers are good only while the caller knows they still exist.
    return m_Lists[list];
}

int MemoryProfilerStats::GetClassCount(int classID)
{
    Mutex::AutoLock lock(m_Lock);
    return classID >= 0 && size_t(classID) < m_ClassCounts.size() ? m_ClassCounts[size_t(classID)] : 0;
}

void MemoryProfilerStats::SumList(int list, int& count, SInt64& bytes)
{
    Mutex::AutoLock lock(m_Lock);
    const dynamic_array<Object*>& objects = m_Lists[list];
    count = int(objects.size());
    bytes = 0;
    for (size_t i = 0; i < objects.size(); ++i)
        bytes += objects[i]->GetRuntimeMemorySize();
}

void MemoryProfilerStats::CopyClassCounts(dynamic_array<int>& out)
{
    Mutex::AutoLock lock(m_Lock);
    out.assign(m_ClassCounts.begin(), m_ClassCounts.end());
}

void InitializeMemoryProfilerStats()
{
    if (s_Stats == nullptr)
        s_Stats = VORNA_NEW(MemoryProfilerStats, kMemProfiler)();
}

void CleanupMemoryProfilerStats()
{
    VORNA_DELETE(s_Stats, kMemProfiler);
    s_Stats = nullptr;
}

MemoryProfilerStats* GetMemoryProfilerStatsPtr() { return s_Stats; }
