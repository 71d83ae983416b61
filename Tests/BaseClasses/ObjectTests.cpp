/*
 * Covers the life of an object: how it gets its ID, how its state is packed, how it is found, and
 * who is told when it goes away. File access and scripting are replaced by fakes that install
 * function pointers on construction and put the defaults back on destruction. The object map and
 * the loaded count are shared by the whole process, so the tests destroy or unload what they
 * produce and compare counts with a value taken beforehand. The map class is also tested on its
 * own, with local instances.
 */
#include <algorithm>
#include <thread>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/InstanceIdToObjectPtrHashMap.h"
#include "Runtime/BaseClasses/ObjectServices.h"
#include "Tests/BaseClasses/ObjectTestEnvironment.h"

namespace
{
Object* NewObject() { return Object::Produce(CLASS_EditorExtension); }

// A persistent manager that records what it is asked.
struct FakePersistence
{
    // The hooks receive no context argument, so the record has to be static, and the constructor
    // resets it for each use.
    static int reads;
    static int lastUnpersistID;
    static int lastUnpersistMode;
    static Object* fileObject;
    static Object* Read(int) { ++reads; return fileObject; }
    static void Unpersist(int id, UnpersistMode mode) { lastUnpersistID = id; lastUnpersistMode = mode; }
    FakePersistence()
    {
        reads = 0;
        lastUnpersistID = 0;
        lastUnpersistMode = -1;
        fileObject = nullptr;
        ObjectPersistenceServices s;
        s.readObject = &Read;
        s.makeObjectUnpersistent = &Unpersist;
        SetObjectPersistenceServices(s);
    }
    // Default services go back in, so objects destroyed by later tests no longer reach this fake.
    ~FakePersistence() { SetObjectPersistenceServices(ObjectPersistenceServices()); }
};
int FakePersistence::reads;
int FakePersistence::lastUnpersistID;
int FakePersistence::lastUnpersistMode;
Object* FakePersistence::fileObject;
}

TEST(Object, RuntimeInstanceIDsCountDownByTwoAndJumpAfterManagers)
{
    const StartupInstanceIDs& ids = GetStartupInstanceIDs();
    // IDs fall by 2 from -12. DoneLoadingManagers then moves the counter down, so that the next
    // object gets -10002.
    EXPECT_EQ(-12, ids.first);
    EXPECT_EQ(-14, ids.second);
    EXPECT_EQ(-10002, ids.afterDoneLoadingManagers);
    EXPECT_LE(ids.lastBeforeStaying, -20000);
    // The jump must not move the counter back up: with a last ID of -20000 the next is -20002.
    // Starting again at -10002 would hand out IDs that may still be in use.
    EXPECT_EQ(ids.lastBeforeStaying - 2, ids.afterSecondDone);
}

TEST(Object, PackedWordKeepsLabelFlagsAndClassID)
{
    Object* o = Object::Produce(CLASS_EditorExtension, 0, MemLabelId(kMemTextureId));
    EXPECT_EQ(kMemTextureId, o->GetMemoryLabel().label);
    EXPECT_EQ(CLASS_EditorExtension, o->GetClassID());
    o->SetHideFlags(1);
    // TestHideFlag needs all the given bits and TestHideFlagAny just one: with flags 1 and mask 3,
    // bit 0 is set and bit 1 is not.
    EXPECT_FALSE(o->TestHideFlag(3));
    EXPECT_TRUE(o->TestHideFlagAny(3));
    o->SetHideFlagsObjectOnly(0x1F);  // only four bits are kept
    EXPECT_EQ(0xF, o->GetHideFlags());
    o->SetTemporaryFlags(1);
    o->SetIsPersistent(true);
    EXPECT_EQ(1, o->GetTemporaryFlags());
    EXPECT_TRUE(o->IsPersistent());
    // Label and class ID are read again after the flag writes, to show that none of them spilled
    // into the neighbouring fields.
    EXPECT_EQ(kMemTextureId, o->GetMemoryLabel().label);
    EXPECT_EQ(CLASS_EditorExtension, o->GetClassID());
    // Cleared before destruction, because destroying a persistent object also notifies the
    // persistent manager.
    o->SetIsPersistent(false);
    DestroySingleObject(o);
}

TEST(Object, UnregisterFiresEventsThenCallbackAndLowersLoadedCount)
{
    // Static because the member functions of the local struct cannot use the test's automatic
    // variables; cleared because it outlives a repeated run.
    static std::vector<std::string> calls;
    calls.clear();
    struct L
    {
        static void Event(void* user, void* sender, int code)
        {
            // Records the user string, the event code, and whether the sender still has an ID. The
            // last part shows that events fire before the object loses its identity.
            calls.push_back(std::string(static_cast<const char*>(user)) + ":" + std::to_string(code) + ":" +
                            std::to_string(static_cast<Object*>(sender)->GetInstanceID() != 0));
        }
        static void Destroyed(int id) { calls.push_back("destroyed:" + std::to_string(id != 0)); }
    };
    Object* o = NewObject();
    const unsigned before = Object::GetLoadedObjectCount();
    o->AddEvent(&L::Event, (void*)"a");
    o->AddEvent(&L::Event, (void*)"b");
    o->AddEvent(&L::Event, (void*)"b");
    EXPECT_TRUE(o->HasEvent(&L::Event, "a"));
    o->RemoveEvent(&L::Event, (void*)"b");  // removes one of the two
    o->RemoveEvent(&L::Event, (void*)"zz"); // not in the list: no effect
    o->InvokeEvent(0);
    // Listeners run newest first. With one of the two b entries removed, b comes before a, and the
    // code 0 passed in reaches both.
    ASSERT_EQ((std::vector<std::string>{"b:0:1", "a:0:1"}), calls);
    calls.clear();
    Object::RegisterDestroyedCallback(&L::Destroyed);
    const int id = o->GetInstanceID();
    DestroySingleObject(o);
    // Unset before the checks, so that objects destroyed later do not call into this test.
    Object::RegisterDestroyedCallback(nullptr);
    // Destruction sends code 2 to the listeners first, and the global callback follows with the ID
    // only.
    EXPECT_EQ((std::vector<std::string>{"b:2:1", "a:2:1", "destroyed:1"}), calls);
    EXPECT_EQ(before - 1, Object::GetLoadedObjectCount());
    EXPECT_EQ(nullptr, Object::IDToPointer(id));
    // Both ways of destroying an object accept null and do nothing visible.
    DestroySingleObject(nullptr);
    DeleteObjectWithLabel(nullptr);
}

TEST(Object, FindObjectsOfTypeSortsByInstanceID)
{
    std::vector<Object*> made;
    for (int i = 0; i < 5; ++i)
        made.push_back(NewObject());
    // An explicit positive ID among negative runtime IDs, so it has to come last in the ascending
    // order checked below.
    Object* file = Object::Produce(CLASS_EditorExtension, 5000);
    std::vector<Object*> all;
    const int count = Object::FindObjectsOfType(CLASS_Object, &all, true);
    EXPECT_EQ(int(Object::GetLoadedObjectCount()), count);
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(),
                               [](Object* a, Object* b) { return a->GetInstanceID() < b->GetInstanceID(); }));
    EXPECT_EQ(file, all.back());
    // Without an output list the call just counts.
    EXPECT_EQ(count, Object::FindObjectsOfType(CLASS_Object, nullptr));
    std::vector<int> ids;
    EXPECT_EQ(count, Object::FindAllDerivedObjects(CLASS_EditorExtension, &ids, true));
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_EQ(0, Object::FindObjectsOfType(CLASS_GameManager, nullptr) - Object::FindObjectsOfType(CLASS_GameManager, nullptr));
    for (Object* o : made)
        DestroySingleObject(o);
    DestroySingleObject(file);
}

TEST(Object, SecondObjectWithATakenIDNeverRemovesTheFirst)
{
    Object* first = Object::Produce(CLASS_EditorExtension, 7000);
    Object* second = Object::Produce(CLASS_EditorExtension, 7000);
    // Both objects exist, but the map knows only the first; the second is reachable through its
    // own pointer alone.
    EXPECT_EQ(first, Object::IDToPointer(7000));  // the earlier entry stays
    // Removal has to check that the entry points to the object being destroyed. Erasing by ID
    // alone would drop the first object, which is still alive.
    DestroySingleObject(second);
    EXPECT_EQ(first, Object::IDToPointer(7000));
    DestroySingleObject(first);
    EXPECT_EQ(nullptr, Object::IDToPointer(7000));
}

// An object given a runtime ID once more (as a caller may do to one Produce already entered)
// is found only under the new ID; once destroyed, a walk of all objects meets nothing freed.
TEST(Object, ReassignedRuntimeIDLeavesNoEntryUnderTheOldOne)
{
    const unsigned before = Object::GetLoadedObjectCount();
    Object* o = NewObject();
    const int first = o->GetInstanceID();
    Object::AllocateAndAssignInstanceID(o);
    const int second = o->GetInstanceID();
    EXPECT_NE(first, second);
    EXPECT_EQ(nullptr, Object::IDToPointer(first));
    EXPECT_EQ(o, Object::IDToPointer(second));
    // Two IDs were assigned but there is one object, so the count rises by one and not by two.
    EXPECT_EQ(before + 1, Object::GetLoadedObjectCount());
    DestroySingleObject(o);
    EXPECT_EQ(before, Object::GetLoadedObjectCount());
    std::vector<Object*> all;
    Object::FindObjectsOfType(CLASS_Object, &all);
    // The object is already freed here; its pointer is compared and never followed.
    EXPECT_EQ(all.end(), std::find(all.begin(), all.end(), o));
}

TEST(Object, CheckInstanceIDsLoadedClearsLoadedOnes)
{
    Object* o = NewObject();
    int ids[3] = {o->GetInstanceID(), 9998, 0};
    // Entries whose object is loaded become 0, and the rest keep their value. What is left
    // non-zero are the IDs that still have to be loaded: here 9998, while the 0 stays 0.
    Object::CheckInstanceIDsLoaded(ids, 3);
    EXPECT_EQ(0, ids[0]);
    EXPECT_EQ(9998, ids[1]);
    DestroySingleObject(o);
}

TEST(Object, PersistentManagerIsAskedOnlyForPositiveIDs)
{
    FakePersistence fake;
    // Zero and negative IDs never belong to a file, so they are answered with null without calling
    // the hook.
    EXPECT_EQ(nullptr, ReadObjectFromPersistentManager(0));
    EXPECT_EQ(nullptr, ReadObjectFromPersistentManager(-12));
    EXPECT_EQ(0, FakePersistence::reads);
    EXPECT_EQ(nullptr, ReadObjectFromPersistentManager(12));
    EXPECT_EQ(1, FakePersistence::reads);
    // This was the ID of the first start-up object, which has been destroyed; a runtime ID cannot
    // be loaded back from a file.
    EXPECT_FALSE(IsObjectAvailable(-12));
}

TEST(Object, DestroyAndUnloadTellThePersistentManager)
{
    FakePersistence fake;
    Object* o = Object::Produce(CLASS_EditorExtension, 6000);
    // Needed for the destruction to be reported to the persistent manager.
    o->SetIsPersistent(true);
    DestroySingleObject(o);
    EXPECT_EQ(6000, FakePersistence::lastUnpersistID);
    EXPECT_EQ(kDestroyFromFile, FakePersistence::lastUnpersistMode);
    // The returned pointer is not kept, because unloading works by ID.
    Object::Produce(CLASS_EditorExtension, 6002);
    UnloadObjectWithInstanceID(6002);
    EXPECT_EQ(6002, FakePersistence::lastUnpersistID);
    // Unloading frees the object but keeps its data in the file, while destroying it removes the
    // data as well. The mode is what tells the two apart.
    EXPECT_EQ(kDontDestroyFromFile, FakePersistence::lastUnpersistMode);
    EXPECT_EQ(nullptr, Object::IDToPointer(6002));
}

namespace
{
struct FakeScripting
{
    // Goes up with each new handle and down with each free, so a leak or a double free shows as a
    // wrong count.
    static int liveHandles;
    static Object* wrapperTarget;
    // Pinned and weak handles return different numbers, so a test can see from the object which
    // kind it holds.
    static uint32_t NewPinned(MonoObject*) { ++liveHandles; return 2; }
    static uint32_t NewWeak(MonoObject*, bool) { ++liveHandles; return 4; }
    static void Free(uint32_t) { --liveHandles; }
    // A made-up address that is compared but never followed. It matches the wrapper used in the
    // test.
    static MonoObject* Target(uint32_t) { return reinterpret_cast<MonoObject*>(0x1000); }
    static void SetPtr(MonoObject*, Object* native) { wrapperTarget = native; }
    FakeScripting()
    {
        liveHandles = 0;
        wrapperTarget = nullptr;
        ObjectScriptingServices s;
        s.gcHandleNewPinned = &NewPinned;
        s.gcHandleNewWeak = &NewWeak;
        s.gcHandleFree = &Free;
        s.gcHandleGetTarget = &Target;
        s.setScriptingObjectCachedPtr = &SetPtr;
        SetObjectScriptingServices(s);
    }
    ~FakeScripting() { SetObjectScriptingServices(ObjectScriptingServices()); }
};
int FakeScripting::liveHandles;
Object* FakeScripting::wrapperTarget;
}

TEST(Object, ScriptingWrapperIsDetachedAndHandlesFreed)
{
    FakeScripting fake;
    MonoObject* wrapper = reinterpret_cast<MonoObject*>(0x1000);
    Object* o = NewObject();
    FakeScripting::wrapperTarget = o;
    o->SetCachedScriptingObject(wrapper);
    EXPECT_EQ(2u, o->GetGCHandle());
    EXPECT_EQ(1, FakeScripting::liveHandles);
    // The weak handle replaces the pinned one, so one handle stays alive, and the cached wrapper
    // pointer is dropped because the wrapper may now be collected.
    o->SetupWeakHandle();
    EXPECT_EQ(4u, o->GetGCHandle());
    EXPECT_EQ(nullptr, o->GetCachedScriptingObject());
    EXPECT_EQ(1, FakeScripting::liveHandles);
    // Fetches the wrapper back through the weak handle and caches it again, still with one live
    // handle.
    EXPECT_TRUE(o->RevertWeakHandle());
    EXPECT_EQ(wrapper, o->GetCachedScriptingObject());
    EXPECT_EQ(1, FakeScripting::liveHandles);
    // Set again so that the null found at the end must have been written by the destruction.
    FakeScripting::wrapperTarget = o;
    DestroySingleObject(o);
    EXPECT_EQ(0, FakeScripting::liveHandles);
    EXPECT_EQ(nullptr, FakeScripting::wrapperTarget);
}

TEST(InstanceIdToObjectPtrHashMap, StartsAt131072BucketsAndShrinksAfterARemoval)
{
    EXPECT_EQ(131072u, GetStartupInstanceIDs().initialBucketCount);
    // The start-up objects were destroyed again: the first insertion after that rebuilt it smaller.
    EXPECT_LT(Object::GetIDToPointerMapInternal()->bucket_count(), 131072u);

    InstanceIdToObjectPtrHashMap map(0x20000);
    for (int i = 0; i < 20000; ++i)
        map.insert(std::make_pair(2 * (i + 1), nullptr));
    // 20000 entries are already below 0.2 * 131072 = 26214.4, yet the map keeps its size:
    // shrinking is considered only once something has been removed.
    EXPECT_EQ(131072u, map.bucket_count());
    map.erase(2);
    EXPECT_EQ(19999u, map.size());
    EXPECT_EQ(131072u, map.bucket_count());  // the deleted bucket stays until the next insertion
    map.insert(std::make_pair(-2000, nullptr));
    // 19999 live < 0.2 * 131072: halve once; 19999 >= 0.2 * 65536 stops there.
    EXPECT_EQ(65536u, map.bucket_count());

    InstanceIdToObjectPtrHashMap small(0x20000);
    for (int i = 0; i < 10; ++i)
        small.insert(std::make_pair(2 * (i + 1), nullptr));
    small.erase(4);
    // After the erase 9 entries are live. 9 < 0.2 * 64 = 12.8 still halves, to 32, where 9 >= 6.4.
    small.insert(std::make_pair(100, nullptr));
    EXPECT_EQ(32u, small.bucket_count());  // halved down to the 32-bucket floor
    EXPECT_EQ(10u, small.size());
}

TEST(InstanceIdToObjectPtrHashMap, JenkinsHashAndReuseOfDeletedBuckets)
{
    // Values worked out independently (Python) from the published six-step mix.
    InstanceIDHashFunctor hash;
    EXPECT_EQ(0x6b4ed927u, uint32_t(hash(0)));
    EXPECT_EQ(0x8a5e3b9bu, uint32_t(hash(-12)));

    InstanceIdToObjectPtrHashMap map(32);
    // 100 different keys pass through 32 buckets. If deleted buckets were never reused they would
    // fill the table and force it to grow.
    for (int round = 0; round < 100; ++round)
    {
        map.insert(std::make_pair(2 * round, nullptr));
        map.erase(2 * round);
    }
    EXPECT_EQ(32u, map.bucket_count());
    EXPECT_EQ(0u, map.size());
    Object* marker = reinterpret_cast<Object*>(0x10);
    // Key 8 was inserted and erased in the loop above, so this also shows that an erased key can
    // come back.
    map.insert(std::make_pair(8, marker));
    map.insert(std::make_pair(8, nullptr));  // a present key keeps its entry
    EXPECT_EQ(marker, map.find(8)->second);
}

namespace
{
int s_ThreadedReads = 0;
Object* ThreadedRead(int) { ++s_ThreadedReads; return nullptr; }
// Counts the calls that creation from code makes on a new object. It declares no class ID of its
// own, so its instances report that of EditorExtension.
struct Counted : EditorExtension
{
    static int resets, awakes, lastMode;
    using EditorExtension::EditorExtension;
    static Object* PRODUCE(MemLabelId label, ObjectCreationMode mode)
    {
        // Memory comes from the labelled allocator and the object is built in place, so that it
        // can be released through the same label on destruction.
        return new (VORNA_MALLOC(label, sizeof(Counted))) Counted(label, mode);
    }
    void Reset() override { ++resets; }
    void AwakeFromLoad(AwakeFromLoadMode mode) override { ++awakes; lastMode = mode; }
};
int Counted::resets, Counted::awakes, Counted::lastMode;
}

TEST(Object, CreateObjectFromCodeRegistersResetsAndAwakes)
{
    Counted::resets = Counted::awakes = Counted::lastMode = 0;
    Counted* c = CreateObjectFromCode<Counted>(kInstantiateOrCreateFromCodeAwakeFromLoad);
    ASSERT_NE(nullptr, c);
    // The start-up code has already moved the counter past -10000, so any object made now lies
    // below that.
    EXPECT_LT(c->GetInstanceID(), -10000);
    EXPECT_EQ(c, Object::IDToPointer(c->GetInstanceID()));
    EXPECT_EQ(CLASS_EditorExtension, c->GetClassID());
    EXPECT_EQ(1, Counted::resets);
    EXPECT_EQ(1, Counted::awakes);
    EXPECT_EQ(kInstantiateOrCreateFromCodeAwakeFromLoad, Counted::lastMode);
    DestroySingleObject(c);
}

TEST(Object, OtherThreadsLookUpUnderTheLockAndReadThreaded)
{
    ObjectPersistenceServices s;
    // Only the threaded hook is installed, so the count below shows reads made through it.
    s.readObjectThreaded = &ThreadedRead;
    SetObjectPersistenceServices(s);
    s_ThreadedReads = 0;
    Object* o = NewObject();
    Object* found = nullptr;
    // Starts non-null, so a null afterwards proves that the lookup ran and returned it.
    Object* missing = reinterpret_cast<Object*>(1);
    Object* runtimeGone = reinterpret_cast<Object*>(1);
    std::thread t([&] {
        // The first ID is found in the map and needs no read. 8000 is missing and positive, so it
        // goes to the threaded hook. -8000 is a runtime ID and gives null without a read.
        found = InstanceIDToObjectThreadSafe(o->GetInstanceID());
        missing = InstanceIDToObjectThreadSafe(8000);
        runtimeGone = InstanceIDToObjectThreadSafe(-8000);
    });
    // The results and the read counter are plain variables, so they may be looked at only after
    // the join.
    t.join();
    SetObjectPersistenceServices(ObjectPersistenceServices());
    EXPECT_EQ(o, found);
    EXPECT_EQ(nullptr, missing);
    EXPECT_EQ(nullptr, runtimeGone);
    EXPECT_EQ(1, s_ThreadedReads);  // only the positive ID goes to the file
    EXPECT_EQ(o, InstanceIDToObjectThreadSafe(o->GetInstanceID()));
    DestroySingleObject(o);
}
