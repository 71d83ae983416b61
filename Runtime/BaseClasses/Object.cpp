/*
 * Manages the life of engine objects: numbering, lookup by instance ID, the link to a scripting
 * wrapper, events and destruction. An object gets its ID and enters the shared ID map, is found
 * there by lookups that may fall back to the persistent manager, and leaves the map just before it
 * is destructed and freed. One creation lock guards the map, but the NoLock functions and the
 * plain lookups leave locking to their callers. Persistence, profiling and scripting are reached
 * through tables of optional functions, which are tested for null before a call.
 */
#include "Runtime/BaseClasses/Object.h"
#include <algorithm>
#include <set>
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/InstanceIdToObjectPtrHashMap.h"
#include "Runtime/BaseClasses/ObjectServices.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Allocator/IMemoryProfiler.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

InstanceIdToObjectPtrHashMap* Object::ms_IDToPointer = nullptr;
// Together with the insertion counter, this is bumped with relaxed ordering: no increment is lost,
// but reading a counter does not synchronize with changes to the map itself.
std::atomic<uint32_t> Object::ms_IDMapRemovals{0};
std::atomic<uint32_t> Object::ms_IDMapInsertions{0};

namespace
{
// Runtime IDs: every allocation subtracts 2 before use, so the first is -12.
int s_RuntimeInstanceIDCounter = -10;
// Held while the ID counter and the map change. Code that calls a NoLock function must already
// hold it or otherwise rule out concurrent access.
Mutex s_CreateObjectLock;
Object::ObjectDestroyCallbackFunction* s_DestroyedCallback = nullptr;
bool s_DisableImmediateDestruction = false;

void AddToStatistics(Object* obj)
{
    if (GetObjectProfilerServices().addObject != nullptr)
        GetObjectProfilerServices().addObject(obj);
}

// Inserts (ID, obj); an ID already in the map keeps its first object.
void InsertInMap(Object* obj)
{
    // Without a map the object keeps its ID but cannot be found by it, and the profiler is not
    // told about it.
    if (Object::ms_IDToPointer == nullptr)
    {
        AssertString("The instance ID map does not exist before Object::InitializeAllClasses");
        return;
    }
    Object::ms_IDToPointer->insert(std::make_pair(obj->GetInstanceID(), obj));
    Object::ms_IDMapInsertions.fetch_add(1, std::memory_order_relaxed);
    AddToStatistics(obj);
}

// Runtime IDs are negative and count down, so in ascending order they precede file IDs, and the
// newest comes first: -14, -12, 5.
bool CompareByInstanceID(const Object* a, const Object* b) { return a->GetInstanceID() < b->GetInstanceID(); }
}

// ---------------------------------------------------------------- construction

Object::Object(MemLabelId label, ObjectCreationMode)
    : m_InstanceID(0), m_EventIndex(nullptr), m_GCHandle(0), m_CachedScriptingObject(nullptr)
{
    // Flags clear; the class-ID bits read 0 until registration writes them.
    m_Bits = uint32_t(label.label) & kLabelMask;
}

// The handle is tested as well as the wrapper because SetupWeakHandle leaves a handle with no
// cached wrapper, and that handle must still be freed.
Object::~Object()
{
    if (m_CachedScriptingObject != nullptr || m_GCHandle != 0)
        DetachScriptingObject();
}

bool Object::MainThreadCleanup() { return false; }
void Object::AwakeFromLoad(AwakeFromLoadMode) {}
void Object::AwakeFromLoadThreaded() {}
void Object::CheckConsistency() {}
void Object::Reset() {}
void Object::SmartReset() {}
const char* Object::GetName() const { return ""; }
void Object::SetName(const char*) {}
bool Object::ShouldIgnoreInGarbageDependencyTracking() { return false; }
void Object::SetHideFlags(int flags) { SetHideFlagsObjectOnly(flags); }
int Object::GetClassIDVirtualInternal() const { return CLASS_Object; }
bool Object::GetNeedsPerObjectTypeTree() const { return false; }

int Object::GetRuntimeMemorySize() const
{
    const ObjectProfilerServices& s = GetObjectProfilerServices();
    return s.getRelatedMemorySize != nullptr ? s.getRelatedMemorySize(this) : 0;
}

// Defines one overload per transfer type. Each finds the object's type record through its class ID
// and calls that record's function for the transfer type; with no record or no function, nothing
// is transferred. The class-ID bits must therefore be set before an object is transferred.
#define VORNA_REDIRECT_TRANSFER(Type, slot)                                   \
    void Object::VirtualRedirectTransfer(Type& transfer)                      \
    {                                                                         \
        const RTTI* rtti = ClassIDToRTTI(GetClassID());                       \
        if (rtti != nullptr && rtti->transfer.slot != nullptr)                \
            rtti->transfer.slot(*this, transfer);                             \
    }
VORNA_REDIRECT_TRANSFER(StreamedBinaryWrite<true>, streamedBinaryWriteSwap)
VORNA_REDIRECT_TRANSFER(SafeBinaryRead, safeBinaryRead)
VORNA_REDIRECT_TRANSFER(StreamedBinaryRead<true>, streamedBinaryReadSwap)
VORNA_REDIRECT_TRANSFER(ProxyTransfer, proxyTransfer)
VORNA_REDIRECT_TRANSFER(RemapPPtrTransfer, remapPPtrTransfer)
VORNA_REDIRECT_TRANSFER(StreamedBinaryRead<false>, streamedBinaryRead)
VORNA_REDIRECT_TRANSFER(StreamedBinaryWrite<false>, streamedBinaryWrite)
#undef VORNA_REDIRECT_TRANSFER

void Object::SetHideFlagsObjectOnly(int flags)
{
    // The old field is cleared before the new value is merged in, and the mask drops flag bits
    // that do not fit, so the neighbouring fields of m_Bits stay intact.
    m_Bits = (m_Bits & ~(kHideFlagsMask << kHideFlagsShift)) | ((uint32_t(flags) & kHideFlagsMask) << kHideFlagsShift);
}

void Object::SetTemporaryFlags(int flags)
{
    // Only the lowest bit counts: 3 sets the flag, while 2 clears it.
    m_Bits = (m_Bits & ~(1u << kTemporaryShift)) | ((uint32_t(flags) & 1u) << kTemporaryShift);
}

void Object::SetIsPersistent(bool persistent)
{
    // Leaving early on an unchanged state keeps the profiler from receiving a change that did not
    // happen.
    if (persistent == IsPersistent())
        return;
    const ObjectProfilerServices& s = GetObjectProfilerServices();
    // Reported before the bit is written, so that IsPersistent() still yields the old state for
    // the second argument. Changes made on other threads are not reported.
    if (s.changePersistency != nullptr && Thread::CurrentThreadIsMainThread())
        s.changePersistency(m_InstanceID, IsPersistent(), persistent);
    if (persistent)
        m_Bits |= 1u << kPersistentShift;
    else
        m_Bits &= ~(1u << kPersistentShift);
}

// ---------------------------------------------------------------- scripting link

void Object::DetachScriptingObject()
{
    // The wrapper's pointer back to this object is cleared first, while the handle still keeps the
    // wrapper in place. Calling this again is harmless, since both fields are zero afterwards.
    const ObjectScriptingServices& s = GetObjectScriptingServices();
    if (m_CachedScriptingObject != nullptr && s.setScriptingObjectCachedPtr != nullptr)
        s.setScriptingObjectCachedPtr(m_CachedScriptingObject, nullptr);
    if (m_GCHandle != 0 && s.gcHandleFree != nullptr)
        s.gcHandleFree(m_GCHandle);
    m_GCHandle = 0;
    m_CachedScriptingObject = nullptr;
}

void Object::SetCachedScriptingObject(MonoObject* object)
{
    // A wrapper that is replaced is detached first so that its handle is not leaked.
    if (m_CachedScriptingObject != nullptr || m_GCHandle != 0)
        DetachScriptingObject();
    if (object == nullptr)
        return;
    const ObjectScriptingServices& s = GetObjectScriptingServices();
    m_CachedScriptingObject = object;
    // A pinned handle stops the collector from moving or freeing the wrapper, which is what keeps
    // the raw pointer in m_CachedScriptingObject valid.
    m_GCHandle = s.gcHandleNewPinned != nullptr ? s.gcHandleNewPinned(object) : 0;
}

// Replaces the strong handle with a weak one, so the collector may free the wrapper while this
// object lives on. RevertWeakHandle undoes it if the wrapper has survived.
void Object::SetupWeakHandle()
{
    if (m_GCHandle == 0)
        return;
    const ObjectScriptingServices& s = GetObjectScriptingServices();
    MonoObject* target = s.gcHandleGetTarget != nullptr ? s.gcHandleGetTarget(m_GCHandle) : nullptr;
    // The weak handle is made before the old one is freed; in the reverse order the wrapper could
    // be collected in between.
    const uint32_t weak = s.gcHandleNewWeak != nullptr ? s.gcHandleNewWeak(target, true) : 0;
    DetachScriptingObject();
    // Stored only after the detach, which resets m_GCHandle to 0. The cached pointer stays null
    // because a weak handle does not keep a raw pointer valid.
    m_GCHandle = weak;
}

// Returns true if the wrapper was still alive and is pinned again, and false if there was no
// handle or the wrapper has been collected. In both false cases the object ends with no handle.
bool Object::RevertWeakHandle()
{
    if (m_GCHandle == 0)
        return false;
    const ObjectScriptingServices& s = GetObjectScriptingServices();
    MonoObject* target = s.gcHandleGetTarget != nullptr ? s.gcHandleGetTarget(m_GCHandle) : nullptr;
    if (s.gcHandleFree != nullptr)
        s.gcHandleFree(m_GCHandle);
    // Zeroed before SetCachedScriptingObject, which would otherwise see a handle and free it a
    // second time through DetachScriptingObject.
    m_GCHandle = 0;
    if (target != nullptr)
        SetCachedScriptingObject(target);
    return target != nullptr;
}

// ---------------------------------------------------------------- instance IDs

Object* Object::AllocateAndAssignInstanceID(Object* obj)
{
    LockObjectCreation();
    AllocateAndAssignInstanceIDNoLock(obj);
    UnlockObjectCreation();
    return obj;
}

Object* Object::AllocateAndAssignInstanceIDNoLock(Object* obj)
{
    // An object already entered under another ID leaves that entry, which would otherwise point
    // at freed memory once the object is destroyed under its new ID; it is counted only once.
    bool wasEntered = false;
    if (obj->m_InstanceID != 0 && ms_IDToPointer != nullptr)
    {
        InstanceIdToObjectPtrHashMap::iterator i = ms_IDToPointer->find(obj->m_InstanceID);
        // The pointer is compared as well as the ID, because the entry may belong to another
        // object that took the same ID first.
        if (i != ms_IDToPointer->end() && i->second == obj)
        {
            ms_IDToPointer->erase(i);
            ms_IDMapRemovals.fetch_add(1, std::memory_order_relaxed);
            wasEntered = true;
        }
    }
    // The counter holds the last ID handed out: from -10 the first object gets -12 and the next
    // -14.
    s_RuntimeInstanceIDCounter -= 2;
    obj->m_InstanceID = s_RuntimeInstanceIDCounter;
    // The class-ID bits are written before the object enters the map, so that class tests on
    // objects found there have a class to read.
    obj->CalculateCachedClassID();
    if (wasEntered)
    {
        // Inserted directly rather than through InsertInMap, which would add the object to the
        // profiler's statistics again.
        ms_IDToPointer->insert(std::make_pair(obj->m_InstanceID, obj));
        ms_IDMapInsertions.fetch_add(1, std::memory_order_relaxed);
    }
    else
        InsertInMap(obj);
    return obj;
}

void Object::RegisterInstanceID(Object* obj)
{
    LockObjectCreation();
    InsertInMap(obj);
    UnlockObjectCreation();
}

// For an object that already carries its ID. The caller holds the creation lock.
void Object::RegisterInstanceIDNoLock(Object* obj)
{
    obj->CalculateCachedClassID();
    InsertInMap(obj);
}

void Object::InsertObjectInMap(Object* obj) { InsertInMap(obj); }

// Moves the counter so that the next runtime ID is -10002, which separates later objects from
// those numbered during startup. A counter already at or below -10000 is left alone, since raising
// it would hand out used IDs again.
void Object::DoneLoadingManagers()
{
    if (s_RuntimeInstanceIDCounter > -10000)
        s_RuntimeInstanceIDCounter = -10000;
}

// Looks only at objects in memory and takes no lock; a null result does not mean that the object
// is missing from its file.
Object* Object::IDToPointer(int instanceID)
{
    if (ms_IDToPointer == nullptr)
        return nullptr;
    InstanceIdToObjectPtrHashMap::const_iterator i = ms_IDToPointer->find(instanceID);
    return i != ms_IDToPointer->end() ? i->second : nullptr;
}

// The lock covers the lookup only. Nothing keeps the returned object alive once the lock is
// released.
Object* Object::IDToPointerThreadSafe(int instanceID)
{
    LockObjectCreation();
    Object* obj = IDToPointer(instanceID);
    UnlockObjectCreation();
    return obj;
}

// Filters in place: IDs that are already loaded become 0 and the rest keep their positions. With
// only 5 loaded, {5, 7} becomes {0, 7}.
void Object::CheckInstanceIDsLoaded(int* instanceIDs, int count)
{
    for (int i = 0; i < count; ++i)
        if (IDToPointer(instanceIDs[i]) != nullptr)
            instanceIDs[i] = 0;
}

unsigned Object::GetLoadedObjectCount()
{
    return ms_IDToPointer != nullptr ? unsigned(ms_IDToPointer->size()) : 0u;
}

namespace
{
// Walks the live entries in bucket order and appends what `pick` takes of each
// object derived from classID; returns their count.
template<class T, class Pick>
int CollectDerived(int classID, std::vector<T>* out, Pick pick)
{
    // The walk takes no lock, and an insertion or removal during it could invalidate the iterator,
    // so the caller must keep the map unchanged.
    if (Object::ms_IDToPointer == nullptr)
        return 0;
    int count = 0;
    for (InstanceIdToObjectPtrHashMap::const_iterator i = Object::ms_IDToPointer->begin();
         i != Object::ms_IDToPointer->end(); ++i)
    {
        if (i->second == nullptr || !i->second->IsDerivedFrom(classID))
            continue;
        // Counted even when there is no output vector, so a null `out` gives just the number of
        // matches.
        ++count;
        if (out != nullptr)
            out->push_back(pick(*i));
    }
    return count;
}
}

int Object::FindObjectsOfType(int classID, std::vector<Object*>* out, bool sorted)
{
    // Results are appended, so the old size marks where sorting starts and entries already in the
    // vector keep their order.
    const size_t first = out != nullptr ? out->size() : 0;
    const int count = CollectDerived(classID, out, [](const std::pair<const int, Object*>& e) { return e.second; });
    if (out != nullptr && sorted)
        std::sort(out->begin() + first, out->end(), CompareByInstanceID);
    return count;
}

int Object::FindAllDerivedObjects(int classID, std::vector<int>* out, bool sorted)
{
    const size_t first = out != nullptr ? out->size() : 0;
    // Takes the map key, so the caller gets IDs that can be kept and resolved later instead of
    // pointers that may go stale.
    const int count = CollectDerived(classID, out, [](const std::pair<const int, Object*>& e) { return e.first; });
    if (out != nullptr && sorted)
        std::sort(out->begin() + first, out->end());
    return count;
}

// There is a single slot: a new callback replaces the previous one, and null turns the
// notification off.
void Object::RegisterDestroyedCallback(ObjectDestroyCallbackFunction* callback) { s_DestroyedCallback = callback; }

// ---------------------------------------------------------------- events

void Object::AddEvent(ObjectEventCallback* callback, void* userData)
{
    // The manager returns the list to use from now on, so the result must be stored back; removing
    // an event works the same way. A null index means that no events are registered.
    m_EventIndex = GetEventManager().AddEvent(m_EventIndex, callback, userData);
}

void Object::RemoveEvent(ObjectEventCallback* callback, void* userData)
{
    m_EventIndex = GetEventManager().RemoveEvent(m_EventIndex, callback, userData);
}

bool Object::HasEvent(ObjectEventCallback* callback, const void* userData) const
{
    return EventManager::HasEvent(m_EventIndex, callback, userData);
}

void Object::InvokeEvent(int eventCode) { EventManager::InvokeEvent(m_EventIndex, this, eventCode); }

// ---------------------------------------------------------------- lookup through the persistent manager

Object* ReadObjectFromPersistentManager(int instanceID)
{
    // Negative IDs are runtime objects: once gone they cannot come back from a file.
    if (instanceID <= 0)
        return nullptr;
    const ObjectPersistenceServices& s = GetObjectPersistenceServices();
    return s.readObject != nullptr ? s.readObject(instanceID) : nullptr;
}

Object* InstanceIDToObjectThreadSafe(int instanceID)
{
    // The main thread searches the map without the lock and loads through the ordinary reader.
    // Other threads search under the lock and use the threaded reader, which runs after the lock
    // has been released.
    if (Thread::CurrentThreadIsMainThread())
    {
        if (instanceID == 0)
            return nullptr;
        Object* obj = Object::IDToPointer(instanceID);
        return obj != nullptr ? obj : ReadObjectFromPersistentManager(instanceID);
    }
    Object* obj = Object::IDToPointerThreadSafe(instanceID);
    if (obj != nullptr || instanceID <= 0)
        return obj;
    const ObjectPersistenceServices& s = GetObjectPersistenceServices();
    return s.readObjectThreaded != nullptr ? s.readObjectThreaded(instanceID) : nullptr;
}

void ReportReferenceOfWrongClass(int instanceID, const char* className, const char* expectedClassName)
{
    // One report per (object, expected class): a reference used every frame logs once. Script
    // fields are read on the loading thread too.
    typedef std::pair<int, EngineString> Key;
    typedef std::set<Key, std::less<Key>, stl_allocator<Key, kMemBaseObjectId> > ReportedSet;
    static Mutex mutex;
    static ReportedSet reported;
    {
        // The lock ends with this block, so the message is formatted and logged without holding up
        // other reporting threads.
        Mutex::AutoLock lock(mutex);
        if (!reported.insert(Key(instanceID, expectedClassName)).second)
            return;
    }
    ErrorString(Format("A reference to a %s is expected, but the referenced object (instance ID %d) is a %s; the "
                       "reference is read as null.",
                       expectedClassName, instanceID, className));
}

namespace
{
void ReportReferenceOfWrongClassID(int instanceID, int classID, int expectedClassID)
{
    ReportReferenceOfWrongClass(instanceID, Object::ClassIDToString(classID).c_str(),
                                Object::ClassIDToString(expectedClassID).c_str());
}
}

// Resolves a reference and checks its class; a classID of 0 accepts any class. The result is null
// for ID 0, a missing object or a mismatch, and only a mismatch can be reported.
Object* PPtrToObjectOfClassID(int instanceID, int classID, bool report)
{
    if (instanceID == 0)
        return nullptr;
    Object* obj = Object::IDToPointer(instanceID);
    if (obj == nullptr && instanceID > 0 && classID != 0)
    {
        const ObjectPersistenceServices& s = GetObjectPersistenceServices();
        const int stored = s.storedClassID != nullptr ? s.storedClassID(instanceID) : -1;
        // The class recorded for the stored object is checked first, so an object of the wrong
        // class is not loaded just to be rejected. A negative value means that the class is
        // unknown, and the decision is left to the check after loading.
        if (stored >= 0 && !Object::IsDerivedFromClassID(stored, classID))
        {
            if (report)
                ReportReferenceOfWrongClassID(instanceID, stored, classID);
            return nullptr;
        }
    }
    if (obj == nullptr)
        obj = ReadObjectFromPersistentManager(instanceID);
    // Also covers objects that were already in memory and those whose stored class could not be
    // determined beforehand.
    if (obj == nullptr || classID == 0 || obj->IsDerivedFrom(classID))
        return obj;
    if (report)
        ReportReferenceOfWrongClassID(instanceID, obj->GetClassID(), classID);
    return nullptr;
}

// Answers without loading: an ID absent from the map is only passed to the persistence layer's own
// availability test.
bool IsObjectAvailable(int instanceID)
{
    if (Object::IDToPointer(instanceID) != nullptr)
        return true;
    const ObjectPersistenceServices& s = GetObjectPersistenceServices();
    return s.isObjectAvailable != nullptr && s.isObjectAvailable(instanceID);
}

void InstanceIDToLocalSerializedObjectIdentifier(int instanceID, LocalSerializedObjectIdentifier& out)
{
    const ObjectPersistenceServices& s = GetObjectPersistenceServices();
    // Reset first, so the caller gets a default identifier instead of old contents when no
    // persistence service is installed.
    out = LocalSerializedObjectIdentifier();
    if (s.instanceIDToLocalIdentifier != nullptr)
        s.instanceIDToLocalIdentifier(instanceID, out);
}

void LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier& id, int& outInstanceID)
{
    const ObjectPersistenceServices& s = GetObjectPersistenceServices();
    outInstanceID = 0;
    if (s.localIdentifierToInstanceID != nullptr)
        s.localIdentifierToInstanceID(id, outInstanceID);
}

// ---------------------------------------------------------------- lock and destruction

void LockObjectCreation()
{
    // An uncontended lock is taken here without a profiler sample; the sample below therefore
    // measures only time spent waiting.
    if (s_CreateObjectLock.TryLock())
        return;
    const ObjectProfilerServices& s = GetObjectProfilerServices();
    if (s.beginSampleThreadSafe != nullptr)
        s.beginSampleThreadSafe("Object.CreateObject mutex lock");
    s_CreateObjectLock.Lock();
    if (s.endSampleThreadSafe != nullptr)
        s.endSampleThreadSafe("Object.CreateObject mutex lock");
}

void UnlockObjectCreation() { s_CreateObjectLock.Unlock(); }

// Takes an object out of all bookkeeping but leaves its memory alone. The profiler and the event
// handlers come first, while the object still has its ID and its map entry.
void UnregisterObjectInstance(Object* obj)
{
    const ObjectProfilerServices& s = GetObjectProfilerServices();
    if (s.removeObject != nullptr)
        s.removeObject(obj);
    if (obj->m_EventIndex != nullptr)
    {
        obj->InvokeEvent(kWillDestroyEvent);
        // The list goes back to the manager after the handlers have run, and clearing the index
        // leaves no reference to it.
        GetEventManager().RemoveEventList(obj->m_EventIndex);
        obj->m_EventIndex = nullptr;
    }
    const int instanceID = obj->GetInstanceID();
    if (Object::ms_IDToPointer != nullptr)
    {
        // Only the map's own entry is removed: a second object that was given the
        // same ID was never entered and must not take the first one out.
        InstanceIdToObjectPtrHashMap::iterator i = Object::ms_IDToPointer->find(instanceID);
        if (i != Object::ms_IDToPointer->end() && i->second == obj)
        {
            Object::ms_IDToPointer->erase(i);
            Object::ms_IDMapRemovals.fetch_add(1, std::memory_order_relaxed);
        }
    }
    // The callback receives only the ID, and by now that ID no longer resolves to this object.
    if (s_DestroyedCallback != nullptr)
        s_DestroyedCallback(instanceID);
    obj->m_InstanceID = 0;
}

namespace
{
void DestructAndFree(Object* obj)
{
    // The label is stored in the object's own m_Bits, so it has to be read before the destructor
    // ends the object's life.
    const MemLabelId label = obj->GetMemoryLabel();
    obj->~Object();
    free_alloc_internal(obj, label);
}
}

// Does not take the creation lock itself; use DeleteObjectWithLabelLocked when it is not already
// held.
void DeleteObjectWithLabel(Object* obj)
{
    if (obj == nullptr)
        return;
    UnregisterObjectInstance(obj);
    DestructAndFree(obj);
}

void DeleteObjectWithLabelLocked(Object* obj)
{
    if (obj == nullptr)
        return;
    // The lock stays held through the destroy event, the destroyed callback and the destructor, so
    // code run from those places executes under it.
    LockObjectCreation();
    DeleteObjectWithLabel(obj);
    UnlockObjectCreation();
}

void DestroySingleObject(Object* obj)
{
    if (obj == nullptr)
        return;
    const ObjectPersistenceServices& s = GetObjectPersistenceServices();
    // Must precede the deletion, which resets the instance ID to 0. The kDestroyFromFile option
    // separates this from an unload, which passes kDontDestroyFromFile.
    if (obj->IsPersistent() && s.makeObjectUnpersistent != nullptr)
        s.makeObjectUnpersistent(obj->GetInstanceID(), kDestroyFromFile);
    DeleteObjectWithLabelLocked(obj);
}

void UnloadObjectWithInstanceID(int instanceID)
{
    const ObjectPersistenceServices& s = GetObjectPersistenceServices();
    if (s.makeObjectUnpersistent != nullptr)
        s.makeObjectUnpersistent(instanceID, kDontDestroyFromFile);
    // The persistence layer is told even if the object is not in memory; the lookup then gives
    // null and the deletion does nothing.
    DeleteObjectWithLabelLocked(Object::IDToPointer(instanceID));
}

void SetDisableImmediateDestruction(bool disable) { s_DisableImmediateDestruction = disable; }
bool GetDisableImmediateDestruction() { return s_DisableImmediateDestruction; }

// ---------------------------------------------------------------- object blocks

void* AllocateObjectRoot(size_t size, int align, MemLabelId label, bool* pushed, const char* file, int line)
{
    *pushed = false;
    // The block itself is charged to no one: it becomes a root of its own.
    const bool pushedNull = PushAllocationRoot(nullptr, false);
    // Running out of memory yields null, not an abort. In that case *pushed stays false and no
    // root is registered.
    void* p = malloc_internal(size, align, label, kAllocateOptionReturnNullIfOutOfMemory, file, line);
    if (pushedNull)
        PopAllocationRoot();
    IMemoryProfiler* profiler = GetIMemoryProfiler();
    if (p != nullptr && profiler != nullptr)
    {
        // The block is registered before it is pushed as the current root. The push remains in
        // force on return so that allocations made by the constructor are charged to this object.
        profiler->RegisterRootAllocation(p, GetMemoryManager().GetAllocator(label), nullptr, nullptr);
        *pushed = PushAllocationRoot(p, false);
    }
    return p;
}

// Pass the flag that AllocateObjectRoot set. Popping without a matching push would remove a root
// that belongs to an enclosing allocation.
void EndObjectConstruction(bool pushed)
{
    if (pushed)
        PopAllocationRoot();
}
