// Unloading unused assets. Sections:
//   - entries, the no-visit classes and the profiler scope
//   - the collector: finding live objects, the ID index, marking, visiting, deleting
//   - GarbageCollectSharedAssets: the phases, their times and the statistics
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include <cstdint>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectServices.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GarbageCollectScriptingServices.h"
#include "Runtime/Misc/GarbageCollectorIDIndex.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Threads/HighResolutionTimer.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// ---------------------------------------------------------------- entries and classes

// Options of the persistent-pointer visit: type trees for files (0x2000) and 0x2000000.
const int kVisitTransferOptions = 0x2002000;
// Hide-flag bit that keeps an object through the pass.
const int kHideFlagsKeepLoaded = 4;

// One live object: the pointer and a packed word of class ID (bits 0-28),
// marked flag (bit 29) and persistent flag (bit 30).
struct LiveObjectEntry
{
    // Example: a persistent object of class ID 114 packs to 0x40000072, and marking it makes that
    // 0x60000072.
    enum : uint32_t
    {
        kClassIDMask = (1u << 29) - 1u,
        kMarkedBit = 1u << 29,
        kPersistentBit = 1u << 30
    };

    // The entry does not keep the object alive; DeleteUnusedAssets switches to instance IDs before
    // it runs script callbacks.
    Object* object;
    uint32_t bits;

    int GetClassID() const { return int(bits & kClassIDMask); }
    bool IsMarked() const { return (bits & kMarkedBit) != 0; }
    bool IsPersistent() const { return (bits & kPersistentBit) != 0; }
};

// The classes' own visits (a handful of scene classes).
struct ClassVisit
{
    int classID;
    GarbageCollectVisitFunction visit;
};
// A registration beyond this count is asserted on and dropped by SetGarbageCollectVisit.
const int kMaxClassVisits = 16;
ClassVisit s_ClassVisits[kMaxClassVisits];
// Slots below this count are in use without gaps; removal fills the hole with the last slot, so
// their order means nothing.
int s_ClassVisitCount = 0;

GarbageCollectVisitFunction FindClassVisit(int classID)
{
    for (int i = 0; i < s_ClassVisitCount; ++i)
        if (s_ClassVisits[i].classID == classID)
            return s_ClassVisits[i].visit;
    return nullptr;
}

// Registries and leaf assets: marked when reached, but nothing is reached through them,
// so that bundles, the resource manager and preload data do not keep their assets alive.
bool IsNeverVisited(int classID)
{
    switch (classID)
    {
    case CLASS_Texture:
    case CLASS_Texture2D:
    case CLASS_Mesh:
    case CLASS_TagManager:
    case CLASS_RenderTexture:
    case CLASS_Cubemap:
    case CLASS_ScriptMapper:
    case CLASS_MonoScript:
    case CLASS_Texture3D:
    // Loaded bundles are roots in FindLiveObjects, so the bundle itself survives, while this case
    // makes MarkEntry keep it off the work stack.
    case CLASS_AssetBundle:
    case CLASS_ResourceManager:
    case CLASS_NetworkManager:
    case CLASS_PreloadData:
        return true;
    default:
        return false;
    }
}

// A profiler sample around a scope, recorded when a profiler is installed.
class ProfilerScope
{
public:
    explicit ProfilerScope(const char* name) : m_Name(name)
    {
        if (GetObjectProfilerServices().beginSampleThreadSafe != nullptr)
            GetObjectProfilerServices().beginSampleThreadSafe(name);
    }
    ~ProfilerScope()
    {
        if (GetObjectProfilerServices().endSampleThreadSafe != nullptr)
            GetObjectProfilerServices().endSampleThreadSafe(m_Name);
    }
    ProfilerScope(const ProfilerScope&) = delete;
    ProfilerScope& operator=(const ProfilerScope&) = delete;

private:
    // Only the pointer is kept, so the text must outlive the scope; the uses below pass string
    // literals.
    const char* m_Name;
};

double TicksToMilliseconds(uint64_t ticks) { return double(TicksToNanoseconds(ticks)) / 1000000.0; }

// ---------------------------------------------------------------- the collector

class GarbageCollector : private GenerateIDFunctor, private GarbageCollectMarker
{
public:
    explicit GarbageCollector(bool includeManagedReferences);
    ~GarbageCollector() override;

    // One entry per object of the instance-ID map; drops scene game objects and
    // transforms and marks the roots.
    void FindLiveObjects();
    // Indexes the unmarked entries by instance ID.
    void BuildLiveObjectMaps();
    void MarkManagers();
    // Starts the managed walk from the statics, visits until the work stack is empty, ends the walk.
    void MarkDependencies();
    // Runs the destroy callbacks of unmarked behaviours, then deletes every unmarked entry
    // still alive under the object-creation lock; the entries are released.
    void DeleteUnusedAssets();

private:
    int GenerateInstanceID(int instanceID, int) override
    {
        // m_Visit gets here through the functor set in the constructor. The ID goes back unchanged
        // because the transfer serves to mark references, not to renumber them.
        MarkInstanceID(instanceID);
        return instanceID;
    }

    void MarkEntry(int index);
    // References to objects that are not entries are ignored.
    void MarkInstanceID(int instanceID) override;
    void MarkObject(const Object* object)
    {
        if (object != nullptr)
            MarkInstanceID(object->GetInstanceID());
    }
    void Visit(Object& object, int classID);
    void VisitPersistentPointers(Object& object) { object.VirtualRedirectTransfer(m_Visit); }
    void MarkGameObjectOf(Object& object)
    {
        // The class check must come before the cast, since a visited object need not be a
        // component.
        if (object.IsDerivedFrom(CLASS_Component))
            MarkObject(static_cast<Vorna::Component&>(object).GetGameObjectPtr());
    }
    void VisitGameObject(Vorna::GameObject& gameObject);
    void VisitTransform(Transform& transform);
    void VisitBehaviourScriptData(Object& behaviour);
    void WalkManagedRoot(MonoObject* root);
    static void OnLiveManagedObjects(MonoObject** objects, int count, void* userData);
    static void OnCoroutineObject(MonoObject* object, void* userData);

    // m_Stack and m_Index hold positions in this array, so entries must not move once
    // FindLiveObjects has finished.
    dynamic_array<LiveObjectEntry> m_Entries;
    // Entries that are marked but not yet visited. The marked bit lets an entry in at most once,
    // so the space reserved in FindLiveObjects is enough.
    dynamic_array<int> m_Stack;
    // Lacks the entries that were already marked when it was built; looking one of those up finds
    // nothing, which is harmless because it needs no second mark.
    GarbageCollectorIDIndex m_Index;
    RemapPPtrTransfer m_Visit;
    bool m_IncludeManagedReferences;
    // Non-null only inside MarkDependencies, and only when managed references are included and the
    // host could start a walk.
    void* m_LivenessWalk;
};

GarbageCollector::GarbageCollector(bool includeManagedReferences)
    : m_Entries(kMemGarbageCollectorTemp), m_Stack(kMemGarbageCollectorTemp), m_Visit(kVisitTransferOptions, false),
      m_IncludeManagedReferences(includeManagedReferences), m_LivenessWalk(nullptr)
{
    // m_Visit now points back at this collector, so the collector must stay at its address while
    // visits run.
    m_Visit.SetGenerateIDFunctor(this);
}

GarbageCollector::~GarbageCollector() { m_Visit.SetGenerateIDFunctor(nullptr); }

void GarbageCollector::MarkEntry(int index)
{
    LiveObjectEntry& entry = m_Entries[size_t(index)];
    // This test ends reference cycles: if A refers to B and B to A, the second arrival at A stops
    // here.
    if (entry.IsMarked())
        return;
    entry.bits |= LiveObjectEntry::kMarkedBit;
    if (!IsNeverVisited(entry.GetClassID()))
        m_Stack.push_back(index);
}

void GarbageCollector::MarkInstanceID(int instanceID)
{
    // Nothing is found for scene game objects and transforms, which were dropped, for roots marked
    // before the index was built, and for objects loaded after the entries were collected.
    const int index = m_Index.Find(instanceID);
    if (index != GarbageCollectorIDIndex::kNoEntry)
        MarkEntry(index);
}

void GarbageCollector::FindLiveObjects()
{
    const InstanceIdToObjectPtrHashMap* map = Object::GetIDToPointerMapInternal();
    // Without a map there are no entries, so the later phases have nothing to mark or delete.
    if (map == nullptr)
        return;
    // The map's size is an upper bound, because null values are skipped; the array is cut to the
    // real count after the loop. Ten map items with two nulls leave eight entries.
    m_Entries.resize_uninitialized(map->size());
    m_Stack.reserve(map->size());
    size_t count = 0;
    for (InstanceIdToObjectPtrHashMap::const_iterator i = map->begin(); i != map->end(); ++i)
    {
        if (i->second == nullptr)
            continue;
        LiveObjectEntry& entry = m_Entries[count++];
        entry.object = i->second;
        // The memory is uninitialized, so the whole word is written; the mask also makes sure that
        // the entry starts unmarked.
        entry.bits = (uint32_t(i->second->GetClassID()) & LiveObjectEntry::kClassIDMask) |
                     (i->second->IsPersistent() ? LiveObjectEntry::kPersistentBit : 0u);
    }
    m_Entries.resize_uninitialized(count);

    size_t i = 0;
    // The index advances only past entries that stay. With A, T, B and T dropped at 1, B moves to
    // 1 and is examined there next; a plain counting loop would miss it.
    while (i < m_Entries.size())
    {
        const LiveObjectEntry& entry = m_Entries[i];
        Object& object = *entry.object;
        const int classID = entry.GetClassID();
        const bool persistent = entry.IsPersistent();
        // Persistent game objects and transforms, such as those of prefabs, remain entries and can
        // be deleted. Dropping the scene ones loses no references to assets, since the other scene
        // components are taken as roots below.
        if (!persistent && (classID == CLASS_GameObject || classID == CLASS_Transform))
        {
            // Scene objects are never destroyed here and cost no visit: replace by the last entry.
            m_Entries[i] = m_Entries.back();
            m_Entries.pop_back();
            continue;
        }
        bool root;
        // Class 114 also covers script objects without a game object. Such an object is no root
        // unless its hide flag says so, and otherwise survives only when something live refers to
        // it.
        if (!persistent && classID == CLASS_MonoBehaviour)
            root = (object.IsDerivedFrom(CLASS_Component) &&
                    static_cast<Vorna::Component&>(object).GetGameObjectPtr() != nullptr) ||
                   object.TestHideFlag(kHideFlagsKeepLoaded);
        else if (!persistent && object.IsDerivedFrom(CLASS_Component))
            root = true;
        else
            root = classID == CLASS_AssetBundle || object.TestHideFlag(kHideFlagsKeepLoaded);
        // Marking during the compaction is sound because removals only move the last entry down to
        // position i; positions already passed, which the stack may hold, keep their entries.
        if (root)
            MarkEntry(int(i));
        ++i;
    }
}

void GarbageCollector::BuildLiveObjectMaps()
{
    // Prepare needs the largest ID before the first insert. With unmarked IDs -12 and 8 and a
    // marked 40 the result is 8; with negative IDs alone it stays 0.
    int largestPositiveID = 0;
    for (const LiveObjectEntry& entry : m_Entries)
        if (!entry.IsMarked() && entry.object->GetInstanceID() > largestPositiveID)
            largestPositiveID = entry.object->GetInstanceID();
    m_Index.Prepare(largestPositiveID);
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (!m_Entries[i].IsMarked())
            m_Index.Insert(m_Entries[i].object->GetInstanceID(), int(i));
}

void GarbageCollector::MarkManagers()
{
    // Marking goes through m_Index, so this must follow BuildLiveObjectMaps. Empty slots are
    // ignored by MarkObject. The managers are only pushed here; MarkDependencies visits them.
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        MarkObject(GetManagerFromContext(slot));
}

void GarbageCollector::OnLiveManagedObjects(MonoObject** objects, int count, void* userData)
{
    // The cast is right only if userData was passed as a GarbageCollector pointer, as
    // MarkDependencies does; a pointer to one of the base classes could have another address.
    GarbageCollector& collector = *static_cast<GarbageCollector*>(userData);
    const GarbageCollectScriptingServices& scripting = GetGarbageCollectScriptingServices();
    if (scripting.getInstanceID == nullptr || objects == nullptr)
        return;
    // Marks made here go onto the same work stack, so what a reported object refers to is followed
    // by the loop in MarkDependencies.
    for (int i = 0; i < count; ++i)
        if (objects[i] != nullptr)
            collector.MarkInstanceID(scripting.getInstanceID(objects[i]));
}

void GarbageCollector::OnCoroutineObject(MonoObject* object, void* userData)
{
    static_cast<GarbageCollector*>(userData)->WalkManagedRoot(object);
}

void GarbageCollector::WalkManagedRoot(MonoObject* root)
{
    const GarbageCollectScriptingServices& scripting = GetGarbageCollectScriptingServices();
    // Callers may pass a null root, as for a behaviour without a managed wrapper.
    if (m_LivenessWalk != nullptr && root != nullptr && scripting.livenessFromRoot != nullptr)
        scripting.livenessFromRoot(root, m_LivenessWalk);
}

void GarbageCollector::MarkDependencies()
{
    const GarbageCollectScriptingServices& scripting = GetGarbageCollectScriptingServices();
    if (m_IncludeManagedReferences && scripting.livenessBegin != nullptr)
    {
        MonoClass* objectClass = scripting.getObjectClass != nullptr ? scripting.getObjectClass() : nullptr;
        // The class may be null when the host does not know it. The entry count serves as the
        // capacity hint, as no more entries than that can be marked.
        m_LivenessWalk = scripting.livenessBegin(objectClass, int(m_Entries.size()), &OnLiveManagedObjects, this);
        if (m_LivenessWalk != nullptr && scripting.livenessFromStatics != nullptr)
            scripting.livenessFromStatics(m_LivenessWalk);
    }

    // An explicit stack replaces recursion, so long reference chains do not deepen the call stack.
    // Example: a live material refers to a texture; the material is popped and visited, the
    // texture is marked but never pushed, and the loop ends. Each entry is pushed at most once, so
    // the loop terminates.
    while (!m_Stack.empty())
    {
        const int index = m_Stack.back();
        m_Stack.pop_back();
        const LiveObjectEntry& entry = m_Entries[size_t(index)];
        Visit(*entry.object, entry.GetClassID());
    }

    if (m_LivenessWalk != nullptr)
    {
        if (scripting.livenessEnd != nullptr)
            scripting.livenessEnd(m_LivenessWalk);
        // The host has released the walk, so WalkManagedRoot must not be able to use it again.
        m_LivenessWalk = nullptr;
    }
}

// Runs for persistent game objects only, since scene ones are not entries. Reaching the game
// object keeps all its components, and through its transform the rest of the hierarchy.
void GarbageCollector::VisitGameObject(Vorna::GameObject& gameObject)
{
    // Resolving may load a component from its file; the caller reports such loads.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        MarkObject(gameObject.GetComponentPtrAtIndex(i));
}

void GarbageCollector::VisitTransform(Transform& transform)
{
    // Following both directions keeps a hierarchy whole: from a reached child the parent is
    // marked, and from the parent the other children.
    MarkObject(transform.GetGameObjectPtr());
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        MarkObject(transform.GetChildPtr(i));
    MarkObject(transform.GetParent());
}

void GarbageCollector::VisitBehaviourScriptData(Object& behaviour)
{
    const GarbageCollectScriptingServices& scripting = GetGarbageCollectScriptingServices();
    // No walk means that managed references were left out or that the host could not start one.
    if (m_LivenessWalk == nullptr)
        return;
    if (scripting.getManagedWrapper != nullptr)
        WalkManagedRoot(scripting.getManagedWrapper(&behaviour));
    // Reaches objects that only a running coroutine still refers to, for example through a local
    // variable.
    if (scripting.forEachCoroutineObject != nullptr)
        scripting.forEachCoroutineObject(&behaviour, &OnCoroutineObject, this);
}

void GarbageCollector::Visit(Object& object, int classID)
{
    switch (classID)
    {
    case CLASS_GameObject:
        VisitGameObject(static_cast<Vorna::GameObject&>(object));
        return;
    case CLASS_Transform:
        VisitTransform(static_cast<Transform&>(object));
        return;
    case CLASS_MonoBehaviour:
        // Without managed references a behaviour gets the plain pointer visit below, even when a
        // class visit is registered for it.
        if (!m_IncludeManagedReferences)
            break;
        MarkGameObjectOf(object);
        if (GarbageCollectVisitFunction visit = FindClassVisit(classID))
            visit(object, *this);
        else
            VisitPersistentPointers(object);
        VisitBehaviourScriptData(object);
        return;
    default:
        if (GarbageCollectVisitFunction visit = FindClassVisit(classID))
        {
            // A class visit replaces the generic pointer visit, so the link to the game object is
            // marked here and the visit need not do it.
            MarkGameObjectOf(object);
            visit(object, *this);
            return;
        }
        break;
    }
    VisitPersistentPointers(object);
}

void GarbageCollector::DeleteUnusedAssets()
{
    ProfilerScope sample("GC.DeleteUnusedAssets");
    dynamic_array<int> unused(kMemGarbageCollectorTemp);
    dynamic_array<int> unusedBehaviours(kMemGarbageCollectorTemp);
    unused.reserve(m_Entries.size());
    for (const LiveObjectEntry& entry : m_Entries)
    {
        if (entry.IsMarked())
            continue;
        // IDs are stored because they can be looked up again after an object is gone, whereas a
        // pointer could not be tested.
        unused.push_back(entry.object->GetInstanceID());
        if (entry.GetClassID() == CLASS_MonoBehaviour)
            unusedBehaviours.push_back(entry.object->GetInstanceID());
    }
    // The entries' pointers are stale from here on: script callbacks may destroy objects.
    m_Entries.clear_dealloc();

    {
        ProfilerScope callbacks("ScriptableObject.OnDestroy");
        const GarbageCollectScriptingServices& scripting = GetGarbageCollectScriptingServices();
        // All callbacks run before the first deletion in this function, so a script can still use
        // other unused assets in its callback. Each ID is resolved just before its call, since an
        // earlier callback may have destroyed that behaviour.
        if (scripting.runDestroyCallbacks != nullptr)
            for (int instanceID : unusedBehaviours)
                if (Object* behaviour = Object::IDToPointer(instanceID))
                    scripting.runDestroyCallbacks(behaviour);
    }

    ProfilerScope batch("BatchDeleteObjectsThread");
    // Taken after the callbacks, so that no script code runs from here under the lock.
    LockObjectCreation();
    // The persistent manager keeps its mappings: a later dereference reads the object again.
    for (int instanceID : unused)
        if (Object* object = Object::IDToPointer(instanceID))
            DeleteObjectWithLabel(object);
    UnlockObjectCreation();
}
}

// ---------------------------------------------------------------- the pass

void SetGarbageCollectVisit(int classID, GarbageCollectVisitFunction visit)
{
    // Replaces, adds or, for a null visit, removes. A visit for game objects, transforms or the
    // classes in IsNeverVisited has no effect, because Visit handles the first two itself and the
    // others never reach it.
    for (int i = 0; i < s_ClassVisitCount; ++i)
        if (s_ClassVisits[i].classID == classID)
        {
            if (visit != nullptr)
                s_ClassVisits[i].visit = visit;
            else
                s_ClassVisits[i] = s_ClassVisits[--s_ClassVisitCount];
            return;
        }
    if (visit == nullptr)
        return;
    AssertMsg(s_ClassVisitCount < kMaxClassVisits, "Too many garbage-collect visits");
    // Checked again apart from the assertion, so that a full table is never written past its end.
    if (s_ClassVisitCount < kMaxClassVisits)
        s_ClassVisits[s_ClassVisitCount++] = {classID, visit};
}

void GarbageCollectSharedAssets(bool includeManagedReferences)
{
    ProfilerScope profile("GarbageCollectAssetsProfile");
    const uint64_t start = GetHighResolutionTicks();
    // Taken before the entries are collected, as the base for both the load check and the number
    // of unloaded objects.
    const unsigned objectCountBefore = Object::GetLoadedObjectCount();
    LogPrintf("System memory in use before: %s.\n", FormatBytes(int64_t(GetUsedHeapSize())).c_str());

    // The collector's steps depend on each other: entries must be final before they are indexed,
    // the index must exist before managers and dependencies are marked, and marking must be
    // complete before deletion, which treats every unmarked entry as unused.
    GarbageCollector collector(includeManagedReferences);

    uint64_t phase = GetHighResolutionTicks();
    {
        ProfilerScope sample("GC.FindLiveObjects");
        collector.FindLiveObjects();
    }
    const uint64_t findTicks = GetHighResolutionTicksSince(phase);

    phase = GetHighResolutionTicks();
    {
        ProfilerScope sample("GC.BuildLiveObjectMaps");
        collector.BuildLiveObjectMaps();
    }
    const uint64_t mappingTicks = GetHighResolutionTicksSince(phase);

    phase = GetHighResolutionTicks();
    collector.MarkManagers();
    {
        ProfilerScope sample("GC.MarkDependencies");
        collector.MarkDependencies();
    }
    const uint64_t markTicks = GetHighResolutionTicksSince(phase);

    // Must come before the deletion, which changes the count itself. The pass goes on after the
    // message; an object loaded during marking is not an entry, so this pass neither visits nor
    // deletes it.
    if (Object::GetLoadedObjectCount() != objectCountBefore)
        ErrorString("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or crashes.");

    phase = GetHighResolutionTicks();
    collector.DeleteUnusedAssets();
    const uint64_t deleteTicks = GetHighResolutionTicksSince(phase);
    // Read before the serialized files are unloaded, so the reported number covers the callbacks
    // and the deletion.
    const unsigned objectCountAfterDelete = Object::GetLoadedObjectCount();

    if (PersistentManager* persistentManager = GetPersistentManagerPtr())
        persistentManager->UnloadUnusedSerializedFiles();
    // Includes the unloading of serialized files and the logging between phases, so the total can
    // exceed the sum of the four phase times.
    const uint64_t totalTicks = GetHighResolutionTicksSince(start);

    LogPrintf("System memory in use after: %s.\n", FormatBytes(int64_t(GetUsedHeapSize())).c_str());
    // Converted to int before subtracting, so that a count that grew shows as negative instead of
    // wrapping: 100 before and 103 after gives -3, and 1200 and 950 give 250.
    LogPrintf("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
              int(objectCountBefore) - int(objectCountAfterDelete), int(Object::GetLoadedObjectCount()));
    LogPrintf("Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  DeleteObjects: %f ms)\n\n",
              TicksToMilliseconds(totalTicks), TicksToMilliseconds(findTicks), TicksToMilliseconds(mappingTicks),
              TicksToMilliseconds(markTicks), TicksToMilliseconds(deleteTicks));
}
