// Unloading unused assets: roots and candidates, references followed through
// scene components, assets and prefabs, classes whose references are not
// followed, managed references through a fake managed heap, destroy callbacks,
// file objects reloaded after the pass, the ID index at its size limit, loads
// during the pass, the statistics and the profiler samples.
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectServices.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/GarbageCollectScriptingServices.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Misc/GarbageCollectorIDIndex.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/SceneClassTransfers.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/BaseClasses/ObjectTestEnvironment.h"
#include "Tools/DataFolderBuilder/SerializedFileWriter.h"

// ---------------------------------------------------------------- test classes

namespace GarbageCollectTestClasses
{
// Assets with one reference each; the pass follows a material's and never a mesh's.
class Material : public NamedObject
{
    REGISTER_DERIVED_CLASS(Material, NamedObject)
public:
    // Construction passes straight through to NamedObject; a fresh Material has m_Value 0 and an
    // empty reference until a test sets them.
    Material(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Base fields go first, then the class's own. The one template serves both writing and
        // reading, so the field order here is the order in the file, and the reload tests depend
        // on the two agreeing.
        Super::Transfer(transfer);
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Ref, "m_Ref");
    }
    int m_Value = 0;
    // Typed as Object, so a test can point it at an object of another class, such as a prefab's
    // transform.
    PPtr<Object> m_Ref;
};

class Mesh : public NamedObject
{
    REGISTER_DERIVED_CLASS(Mesh, NamedObject)
public:
    Mesh(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        // The reference is transferred like a material's, so it is visible to a general walk over
        // persistent pointers. That it is not followed depends on the class, not on a missing
        // field here.
        transfer.Transfer(m_Ref, "m_Ref");
    }
    PPtr<Object> m_Ref;
};

// A registry of assets, like the one a loaded scene keeps.
class PreloadData : public NamedObject
{
    REGISTER_DERIVED_CLASS(PreloadData, NamedObject)
public:
    PreloadData(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Assets, "m_Assets");
    }
    // May hold empty references as well; one test puts an empty entry in front of the real one.
    std::vector<PPtr<Object> > m_Assets;
};

// A scene component that holds an asset.
class MeshFilter : public Vorna::Component
{
    REGISTER_DERIVED_CLASS(MeshFilter, Vorna::Component)
public:
    MeshFilter(MemLabelId label, ObjectCreationMode mode) : Vorna::Component(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Mesh, "m_Mesh");
    }
    // Despite the field's name it takes any Object, and several tests store a Material here so
    // that the chain can continue through the material's own reference.
    PPtr<Object> m_Mesh;
};

IMPLEMENT_CLASS(Material)
IMPLEMENT_CLASS(Mesh)
IMPLEMENT_CLASS(PreloadData)
IMPLEMENT_CLASS(MeshFilter)
}

// The transfer templates are defined in this source file, so they have to be instantiated here for
// the classes to link.
INSTANTIATE_TEMPLATE_TRANSFER(GarbageCollectTestClasses::Material)
INSTANTIATE_TEMPLATE_TRANSFER(GarbageCollectTestClasses::Mesh)
INSTANTIATE_TEMPLATE_TRANSFER(GarbageCollectTestClasses::PreloadData)
INSTANTIATE_TEMPLATE_TRANSFER(GarbageCollectTestClasses::MeshFilter)

using namespace GarbageCollectTestClasses;

namespace
{
// Set once by the environment's SetUp and shared by the tests that write files. It stays empty
// when the directory could not be created, and TearDown then removes nothing.
std::string s_TempDirectory;

class GarbageCollectEnvironment : public testing::Environment
{
public:
    // Brings up the engine parts the tests need, in dependency order: registered initializers, the
    // main thread's ID, the persistent manager, class registration, class initialization, and last
    // the transfer slots. Steps should not be moved across each other lightly.
    void SetUp() override
    {
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        Thread::mainThreadId = Thread::GetCurrentThreadID();
        m_Manager = new PlayerPersistentManager(2);
        // The test classes take the engine's own class IDs. Their callbacks are handed over before
        // RegisterAllClasses runs, so that they are known when the classes are registered.
        Register(CLASS_Material, &Material::RegisterClass);
        Register(CLASS_Mesh, &Mesh::RegisterClass);
        Register(CLASS_PreloadData, &PreloadData::RegisterClass);
        Register(CLASS_MeshFilter, &MeshFilter::RegisterClass);
        RegisterResourceManagerClass();
        RegisterAllClasses();
        Object::InitializeAllClasses();
        Vorna::InitializeMessageIdentifiers();
        ManagerContextInitializeClasses();
        Object::CallInitializeClass();
        InstallBaseClassTransferSlots();
        InstallSceneClassTransferSlots();
        // After the scene classes, which hand their slots to every component class.
        InstallTransferSlots<Material>();
        InstallTransferSlots<Mesh>();
        InstallTransferSlots<PreloadData>();
        InstallTransferSlots<MeshFilter>();
        // File objects get IDs above 10000, runtime objects below -10000, as after start-up.
        m_Manager->DoneLoadingManagers();

        // An unset or empty TMPDIR falls back to /tmp.
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/vorna-gc-XXXXXX";
        // mkdtemp replaces the trailing X characters in place, so it needs a writable buffer and
        // not the string's constant data.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        // The iterator copy above leaves out the string's terminator, which mkdtemp needs.
        buffer.push_back(0);
        if (mkdtemp(buffer.data()) != nullptr)
            s_TempDirectory = buffer.data();
    }
    void TearDown() override
    {
        // The environment owns the manager, which lives through all tests. File IDs handed out in
        // one test therefore remain assigned in the next.
        delete m_Manager;
        m_Manager = nullptr;
        if (!s_TempDirectory.empty())
            std::filesystem::remove_all(s_TempDirectory);
    }

private:
    static void Register(int classID, ClassCallback* callback)
    {
        ClassRegistrationEntry entry;
        entry.classID = classID;
        entry.registerClass = callback;
        SetClassRegistration(entry);
    }
    PlayerPersistentManager* m_Manager = nullptr;
};

// Runs during static initialization, because an environment must be added before the tests start.
// The framework takes ownership of it and deletes it.
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new GarbageCollectEnvironment);

// Asks by ID because a pointer to a collected object would dangle. The lookup does not read from a
// file: an object that exists only on disk counts as not alive, whereas PPtrToObject would load
// it.
bool IsAlive(int instanceID) { return Object::IDToPointer(instanceID) != nullptr; }

// Runs the pass and returns what it logged.
std::string Collect(bool includeManagedReferences = false)
{
    // Captures the log for the duration of this one pass, so the returned text holds no lines from
    // object creation before it or cleanup after it.
    LogCapture log;
    GarbageCollectSharedAssets(includeManagedReferences);
    return log.Take();
}

template<class T>
T* NewObject(int hideFlags = 0)
{
    // The cast relies on the class registered under T's ID being T itself, which the environment
    // arranges for the four test classes. With hide flags 0 an asset is a candidate for unloading;
    // with 4 it is a root.
    T* object = static_cast<T*>(Object::Produce(T::GetClassIDStatic()));
    object->SetHideFlags(hideFlags);
    return object;
}

// An asset kept by its hide flags that refers to targetID.
template<class T>
T* NewHiddenHolder(int targetID)
{
    // Bit 4 is the one that protects an asset: the table in the first test shows flags 3 (1 and 2)
    // collected, while 4 and 15 survive.
    T* holder = NewObject<T>(4);
    // Built from the ID alone, so the target may be an object that is not loaded or does not exist
    // at all.
    holder->m_Ref = PPtr<Object>(targetID);
    return holder;
}

Vorna::GameObject& NewGameObjectWithMeshFilter(const char* name, Object* held)
{
    Vorna::GameObject& go = CreateGameObject(name, {"Transform", "MeshFilter"});
    // The component stores a reference and does not own the object, so a test must destroy the
    // held asset separately from the game object.
    go.QueryComponent<MeshFilter>()->m_Mesh = PPtr<Object>(held);
    return go;
}

// Each test starts from a map that holds only what survives the pass, and
// leaves no scene objects, hidden objects or manager slots behind.
class GarbageCollectTest : public testing::Test
{
protected:
    // Clears out unreferenced assets from earlier tests. Without this pass, exact counts such as
    // "Unloading 2 unused Assets" would include leftovers.
    void SetUp() override { Collect(); }
    // Works from IDs, so objects the test already destroyed, or that went along with another one,
    // are skipped. The manager slots are emptied last and so keep no pointer to an object
    // destroyed just above.
    void TearDown() override
    {
        for (int id : m_SceneObjects)
            if (Object* go = Object::IDToPointer(id))
                DestroyObjectImmediate(go);
        for (int id : m_KeptObjects)
            if (Object* object = Object::IDToPointer(id))
                DestroySingleObject(object);
        for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
            SetManagerPtrInContext(slot, nullptr);
    }
    // Objects that survive the pass by design and are destroyed after the test.
    int Keep(Object* object)
    {
        // Stores the ID and not the pointer, because the object may be gone by the time TearDown
        // looks for it.
        m_KeptObjects.push_back(object->GetInstanceID());
        return object->GetInstanceID();
    }
    Vorna::GameObject& Scene(Vorna::GameObject& go)
    {
        // Scene objects survive the pass, so without this entry they would stay as roots for later
        // tests. Returning the argument lets a creation call be wrapped in place.
        m_SceneObjects.push_back(go.GetInstanceID());
        return go;
    }
    EngineString Path(const char* name) const { return (s_TempDirectory + "/" + name).c_str(); }

    // Destroyed through DestroyObjectImmediate, which is for game objects with their components.
    // The list below uses DestroySingleObject, for standalone objects.
    std::vector<int> m_SceneObjects;
    std::vector<int> m_KeptObjects;
};

PersistentManager& PM() { return GetPersistentManager(); }

// ---------------------------------------------------------------- a fake managed heap

struct FakeWrapper
{
    // The engine object this wrapper refers to; 0 means a managed object without an engine object
    // behind it.
    int instanceID;
};

// Stands in for the scripting host: wrappers of engine objects, what the static
// fields and each managed object reach, behaviours' wrappers and coroutines.
class FakeManagedHeap
{
public:
    // The services are plain functions without captured state, so each one reaches the heap
    // through s_Heap. Only one fake heap may therefore exist at a time; a test that needs several
    // creates them one after another.
    FakeManagedHeap()
    {
        s_Heap = this;
        GarbageCollectScriptingServices s;
        // A marker value handed out here and compared again in Begin, which shows that the pass
        // filters by the class it was given.
        s.getObjectClass = [] { return kObjectClass; };
        s.livenessBegin = &Begin;
        // Reports through the callback while the call is still running, so the pass has received
        // the static references by the time this returns.
        s.livenessFromStatics = [](void* walk) {
            s_Heap->Check(walk, "statics");
            s_Heap->Report(s_Heap->statics);
        };
        // Indexing the map creates an empty list for a root without an entry, so such a root is
        // recorded in the walk but reports nothing.
        s.livenessFromRoot = [](MonoObject* root, void* walk) {
            s_Heap->Check(walk, "root " + std::to_string(Unwrap(root)->instanceID));
            s_Heap->Report(s_Heap->reachable[Unwrap(root)]);
        };
        s.livenessEnd = [](void* walk) {
            s_Heap->Check(walk, "end");
            // With the callback gone, a report after the end of the walk fails the check in Report
            // instead of reaching stale user data.
            s_Heap->m_Callback = nullptr;
        };
        s.getInstanceID = [](MonoObject* wrapper) { return Unwrap(wrapper)->instanceID; };
        // Returns null for an object without a wrapper, which is the case for anything a test did
        // not enter in the map.
        s.getManagedWrapper = [](Object* object) -> MonoObject* {
            auto i = s_Heap->wrappers.find(object->GetInstanceID());
            return i != s_Heap->wrappers.end() ? Wrap(i->second) : nullptr;
        };
        // Coroutine objects are delivered one by one and are roots of their own: what they reach
        // is not part of the behaviour's reachable list.
        s.forEachCoroutineObject = [](Object* behaviour, GarbageCollectManagedObjectVisitor* visit, void* data) {
            for (FakeWrapper* coroutine : s_Heap->coroutines[behaviour->GetInstanceID()])
                visit(Wrap(coroutine), data);
        };
        s.runDestroyCallbacks = [](Object* behaviour) {
            // The ID is noted before the hook runs, so the record is complete even if the hook
            // destroys objects.
            s_Heap->destroyCallbacks.push_back(behaviour->GetInstanceID());
            if (s_Heap->onDestroy)
                s_Heap->onDestroy(behaviour);
        };
        SetGarbageCollectScriptingServices(s);
    }
    ~FakeManagedHeap()
    {
        // The empty services go in before s_Heap is cleared, so none of the functions above can be
        // called with a null heap.
        SetGarbageCollectScriptingServices(GarbageCollectScriptingServices());
        s_Heap = nullptr;
    }

    // A managed object that refers to the engine object (0: a plain managed object).
    FakeWrapper* NewWrapper(int instanceID)
    {
        // The container is a deque because adding at its end leaves existing elements where they
        // are. The tests keep these pointers across further calls, which a vector's regrowth would
        // invalidate.
        m_Wrappers.push_back(FakeWrapper{instanceID});
        return &m_Wrappers.back();
    }

    std::vector<FakeWrapper*> statics;
    // Everything reported for a root must be listed directly; the fake does not follow entries any
    // further.
    std::map<FakeWrapper*, std::vector<FakeWrapper*> > reachable;
    std::map<int, FakeWrapper*> wrappers;                   // engine object -> its wrapper
    std::map<int, std::vector<FakeWrapper*> > coroutines;    // behaviour -> coroutine objects
    std::vector<int> destroyCallbacks;
    // Optional; when empty, destroy callbacks are just recorded.
    std::function<void(Object*)> onDestroy;
    std::vector<std::string> walk;  // "begin", "statics", "root <id>", "end"
    // Set when a walk begins, and true only if the expected class and a positive capacity were
    // passed.
    bool filterWasObjectClass = false;

private:
    static MonoClass* const kObjectClass;
    // The pointers serve as opaque handles. They are converted back by Unwrap before being read
    // and are never used as real managed objects here.
    static MonoObject* Wrap(FakeWrapper* w) { return reinterpret_cast<MonoObject*>(w); }
    static FakeWrapper* Unwrap(MonoObject* o) { return reinterpret_cast<FakeWrapper*>(o); }

    // Starts a walk by remembering where to report, then returns the address of m_WalkHandle as
    // the handle. The later steps must pass back that same address, which Check verifies.
    static void* Begin(MonoClass* filter, int capacity, GarbageCollectLivenessCallback* callback, void* userData)
    {
        s_Heap->walk.push_back("begin");
        s_Heap->filterWasObjectClass = filter == kObjectClass && capacity > 0;
        s_Heap->m_Callback = callback;
        s_Heap->m_UserData = userData;
        return &s_Heap->m_WalkHandle;
    }
    void Check(void* walk, const std::string& step)
    {
        EXPECT_EQ(walk, &m_WalkHandle);
        // The parameter hides the member of the same name, hence the explicit this.
        this->walk.push_back(step);
    }
    // Reports in arrays of at most two, as the walk hands over its buffer when full.
    void Report(const std::vector<FakeWrapper*>& objects)
    {
        // A fatal check returns from this function, so a missing callback is reported as a failure
        // and not called.
        ASSERT_NE(m_Callback, nullptr) << "reported outside the walk";
        // Three objects are delivered as a chunk of two and a chunk of one; an empty list makes no
        // call. A pass that read just the first chunk, or assumed a full one, would fail the
        // managed reference test.
        for (size_t i = 0; i < objects.size(); i += 2)
        {
            MonoObject* chunk[2];
            const int count = objects.size() - i >= 2 ? 2 : 1;
            for (int k = 0; k < count; ++k)
                chunk[k] = Wrap(objects[i + size_t(k)]);
            m_Callback(chunk, count, m_UserData);
        }
    }

    // The heap currently installed, or null when there is none.
    static FakeManagedHeap* s_Heap;
    std::deque<FakeWrapper> m_Wrappers;
    GarbageCollectLivenessCallback* m_Callback = nullptr;
    void* m_UserData = nullptr;
    int m_WalkHandle = 0;
};

FakeManagedHeap* FakeManagedHeap::s_Heap = nullptr;
// An invented address that is compared and not dereferenced in this file; it just has to differ
// from null.
MonoClass* const FakeManagedHeap::kObjectClass = reinterpret_cast<MonoClass*>(uintptr_t(0x1000));
}

// ---------------------------------------------------------------- roots and candidates

TEST_F(GarbageCollectTest, RootsSurviveAndUnreferencedCandidatesAreDestroyed)
{
    struct Case
    {
        const char* what;
        // A function and not a ready object, because each object must be created in its own round.
        // Objects made up front would be collected by the first case's pass.
        std::function<Object*()> make;
        bool survives;
    };
    // The pairs separate neighbouring rules: flags 3 lack bit 4 while 15 contains it, and a plain
    // component without a game object stays while a script behaviour in the same position goes,
    // unless its flags keep it.
    const Case cases[] = {
        {"asset", [] { return NewObject<Material>(); }, false},
        {"asset with hide flags 4", [] { return NewObject<Material>(4); }, true},
        {"asset with hide flags 1 and 2 only", [] { return NewObject<Material>(3); }, false},
        {"asset with all hide flags", [] { return NewObject<Material>(15); }, true},
        {"asset bundle", [] { return Object::Produce(CLASS_AssetBundle); }, true},
        {"scene game object without components", [] { return Object::Produce(CLASS_GameObject); }, true},
        {"component without game object", [] { return NewObject<MeshFilter>(); }, true},
        {"script behaviour without game object", [] { return Object::Produce(CLASS_MonoBehaviour); }, false},
        {"script behaviour without game object, hide flags 4",
         [] {
             Object* b = Object::Produce(CLASS_MonoBehaviour);
             b->SetHideFlags(4);
             return b;
         },
         true},
        {"asset in a manager slot",
         [] {
             // Has no hide flags, so the manager slot is the one thing that keeps it.
             Material* m = NewObject<Material>();
             SetManagerPtrInContext(ManagerContext::kRenderSettings, m);
             return m;
         },
         true},
    };
    for (const Case& c : cases)
    {
        Object* object = c.make();
        ASSERT_NE(object, nullptr) << c.what;
        // Read before the pass, since the object may be deleted by it.
        const int id = object->GetInstanceID();
        Collect();
        EXPECT_EQ(IsAlive(id), c.survives) << c.what;
        // Survivors are removed by hand, as the next pass would keep them too. The pointer is
        // still valid here because the ID was found alive.
        if (IsAlive(id))
            DestroySingleObject(object);
        // Resets the slot after every case, so the destroyed material is not left behind as a root
        // for the next pass.
        SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
    }
}

// Counterpart to the table above, where a behaviour without a game object is collected: attached
// to one, it stays, as do the transform and a child connected just through the transform
// hierarchy.
TEST_F(GarbageCollectTest, SceneBehaviourIsARootButNoSceneObjectIsDestroyed)
{
    Vorna::GameObject& go = Scene(CreateGameObject("Scripted", {"Transform"}));
    EngineString error;
    Vorna::Component* behaviour = AddComponentUnchecked(go, CLASS_MonoBehaviour, nullptr, &error);
    ASSERT_NE(behaviour, nullptr) << error;
    Vorna::GameObject& child = Scene(CreateGameObject("Child", {"Transform"}));
    // Parented through the transforms. Should destroying the parent in TearDown take the child
    // along, the lookup by ID skips the child's own entry.
    child.QueryComponent<Transform>()->SetParent(go.QueryComponent<Transform>());
    const int ids[] = {go.GetInstanceID(), behaviour->GetInstanceID(), child.GetInstanceID(),
                       go.QueryComponent<Transform>()->GetInstanceID()};
    Collect();
    for (int id : ids)
        EXPECT_TRUE(IsAlive(id)) << id;
}

// ---------------------------------------------------------------- references

TEST_F(GarbageCollectTest, SceneComponentsKeepWhatTheyReachAlive)
{
    // Builds two chains, component to held to leaf and component to mesh to behindMesh, plus one
    // loose material. The second chain breaks at the mesh, so behindMesh and unused are the two
    // assets that go.
    Material* leaf = NewObject<Material>();
    Material* held = NewObject<Material>();
    held->m_Ref = PPtr<Object>(leaf);
    Mesh* mesh = NewObject<Mesh>();
    Material* behindMesh = NewObject<Material>();
    mesh->m_Ref = PPtr<Object>(behindMesh);
    Material* unused = NewObject<Material>();
    // All IDs are taken before the pass, because two of these pointers are invalid after it.
    const int leafID = leaf->GetInstanceID(), heldID = held->GetInstanceID(), meshID = mesh->GetInstanceID();
    const int behindMeshID = behindMesh->GetInstanceID(), unusedID = unused->GetInstanceID();
    Scene(NewGameObjectWithMeshFilter("WithMaterial", held));
    Scene(NewGameObjectWithMeshFilter("WithMesh", mesh));

    const std::string log = Collect();
    EXPECT_TRUE(IsAlive(heldID)) << "held by a scene component";
    EXPECT_TRUE(IsAlive(leafID)) << "reached through a material's reference";
    EXPECT_TRUE(IsAlive(meshID));
    EXPECT_FALSE(IsAlive(behindMeshID)) << "a mesh's references are not followed";
    EXPECT_FALSE(IsAlive(unusedID));
    // The leading newline ties the match to the start of a line; the exact count also shows that
    // nothing besides the two expected assets was unloaded.
    EXPECT_NE(log.find("\nUnloading 2 unused Assets to reduce memory usage."), std::string::npos) << log;
}

// A class's own visit takes the place of the general pass over its persistent pointers: it marks
// what it names (here an asset the component does not store). Removed, the general pass is back.
TEST_F(GarbageCollectTest, AClassVisitTakesThePlaceOfTheGeneralPass)
{
    // Static so that the visit can read it without a capture. It must hold the ID before the pass
    // runs.
    static int s_Named = 0;
    SetGarbageCollectVisit(CLASS_MeshFilter, [](Object&, GarbageCollectMarker& marker) { marker.MarkInstanceID(s_Named); });
    Material* passedOver = NewObject<Material>();
    Material* named = NewObject<Material>();
    const int passedOverID = passedOver->GetInstanceID(), namedID = named->GetInstanceID();
    s_Named = namedID;
    Vorna::GameObject& go = Scene(NewGameObjectWithMeshFilter("Visited", passedOver));
    Collect();
    // The visit is registered for the class, not for this one object, so leaving it in place would
    // change how later tests treat their mesh filters.
    SetGarbageCollectVisit(CLASS_MeshFilter, nullptr);
    EXPECT_FALSE(IsAlive(passedOverID)) << "the visit does not name it";
    EXPECT_TRUE(IsAlive(namedID));

    Material* heldAgain = NewObject<Material>();
    const int heldAgainID = heldAgain->GetInstanceID();
    // Replaces the reference to the asset that the first pass destroyed. The same component now
    // serves to show the opposite outcome.
    go.QueryComponent<MeshFilter>()->m_Mesh = PPtr<Object>(heldAgain);
    Collect();
    EXPECT_TRUE(IsAlive(heldAgainID)) << "the general pass follows the stored field";
}

TEST_F(GarbageCollectTest, RegistriesDoNotKeepTheirAssetsAlive)
{
    struct Case
    {
        const char* holder;
        std::function<Object*(int targetID)> make;
        bool targetSurvives;
    };
    // Each holder survives on its own account, by hide flags 4 or by its manager slot. The outcome
    // for the target thus depends solely on whether the holder's class has its references
    // followed.
    const Case cases[] = {
        {"Material", [](int target) -> Object* { return NewHiddenHolder<Material>(target); }, true},
        {"Mesh", [](int target) -> Object* { return NewHiddenHolder<Mesh>(target); }, false},
        {"PreloadData",
         [](int target) -> Object* {
             PreloadData* p = NewObject<PreloadData>(4);
             // The empty entry comes first, so the real target is not the first element of the
             // list.
             p->m_Assets.push_back(PPtr<Object>());
             p->m_Assets.push_back(PPtr<Object>(target));
             return p;
         },
         false},
        // The Resources container names its assets without keeping them loaded.
        {"ResourceManager",
         [](int target) -> Object* {
             // Created without hide flags, so it survives through the manager slot set below.
             ResourceManager* manager = NewObject<ResourceManager>();
             manager->m_Container.insert({"textures/wall", PPtr<Object>(target)});
             SetManagerPtrInContext(ManagerContext::kResourceManager, manager);
             return manager;
         },
         false},
    };
    for (const Case& c : cases)
    {
        Material* target = NewObject<Material>();
        const int targetID = target->GetInstanceID();
        // Registered for cleanup before the pass. The holders stay alive through the later rounds,
        // which does no harm because each refers to its own round's target.
        const int holderID = Keep(c.make(targetID));
        Collect();
        EXPECT_TRUE(IsAlive(holderID)) << c.holder;
        EXPECT_EQ(IsAlive(targetID), c.targetSurvives) << c.holder;
        if (IsAlive(targetID))
            DestroySingleObject(target);
    }
}

TEST_F(GarbageCollectTest, ManagedReferencesCountOnlyWhenIncluded)
{
    // The same object graph is built for both rounds, so the flag alone decides the result.
    for (bool include : {true, false})
    {
        // Created inside the loop, so one heap is uninstalled before the next one takes over the
        // services.
        FakeManagedHeap heap;
        Vorna::GameObject& go = Scene(CreateGameObject("Scripted", {"Transform"}));
        EngineString error;
        Vorna::Component* behaviour = AddComponentUnchecked(go, CLASS_MonoBehaviour, nullptr, &error);
        ASSERT_NE(behaviour, nullptr) << error;
        Material* fromStatic = NewObject<Material>();
        Material* fromBehaviour = NewObject<Material>();
        Material* fromCoroutine = NewObject<Material>();
        Material* chained = NewObject<Material>();
        // Chained is not reported by the managed side at all; it lives only if an object found
        // through managed references is itself followed through its engine references.
        fromCoroutine->m_Ref = PPtr<Object>(chained);
        Material* unreported = NewObject<Material>();

        // The wrapper with ID 0 stands for a plain managed object among the static references and
        // must be passed over without ending the report.
        heap.statics = {heap.NewWrapper(0), heap.NewWrapper(fromStatic->GetInstanceID())};
        FakeWrapper* behaviourWrapper = heap.NewWrapper(behaviour->GetInstanceID());
        heap.wrappers[behaviour->GetInstanceID()] = behaviourWrapper;
        // Covers two awkward entries: the behaviour reporting itself, and an ID that the test
        // gives to no object. With three entries the list arrives in two chunks, the unknown ID
        // alone in the second.
        heap.reachable[behaviourWrapper] = {behaviourWrapper, heap.NewWrapper(fromBehaviour->GetInstanceID()),
                                            heap.NewWrapper(987654)};
        // Not listed under the behaviour's wrapper, so its material can be found only if the
        // coroutine is walked as a separate root. Its ID is 0, which is why the expected walk
        // contains "root 0".
        FakeWrapper* coroutine = heap.NewWrapper(0);
        heap.coroutines[behaviour->GetInstanceID()] = {coroutine};
        heap.reachable[coroutine] = {heap.NewWrapper(fromCoroutine->GetInstanceID())};

        const int ids[] = {fromStatic->GetInstanceID(), fromBehaviour->GetInstanceID(),
                           fromCoroutine->GetInstanceID(), chained->GetInstanceID()};
        const int unreportedID = unreported->GetInstanceID();
        Collect(include);
        for (int id : ids)
            EXPECT_EQ(IsAlive(id), include) << "include " << include << ", object " << id;
        // Goes in both rounds: including managed references must not keep alive what nothing
        // reports.
        EXPECT_FALSE(IsAlive(unreportedID));
        if (include)
        {
            // The order is part of the check: statics first, then the behaviour, then its
            // coroutine, all inside one begin and end pair.
            const std::vector<std::string> expected = {"begin", "statics",
                                                       "root " + std::to_string(behaviour->GetInstanceID()), "root 0",
                                                       "end"};
            EXPECT_EQ(heap.walk, expected);
            EXPECT_TRUE(heap.filterWasObjectClass);
        }
        else
        {
            // Without managed references the walk must not even be started.
            EXPECT_TRUE(heap.walk.empty());
        }
        // Materials that survived the first round are destroyed here and do not carry over into
        // the second.
        for (int id : ids)
            if (Object* object = Object::IDToPointer(id))
                DestroySingleObject(object);
    }
}

TEST_F(GarbageCollectTest, UnreferencedBehaviourGetsItsDestroyCallbacksFirst)
{
    FakeManagedHeap heap;
    Object* behaviour = Object::Produce(CLASS_MonoBehaviour);
    Material* destroyedByScript = NewObject<Material>();
    Material* unused = NewObject<Material>();
    const int behaviourID = behaviour->GetInstanceID();
    const int scriptVictimID = destroyedByScript->GetInstanceID();
    const int unusedID = unused->GetInstanceID();
    // Starts as false, so the check below also fails if the callback is never called.
    bool unusedWasAliveInCallback = false;
    // The script's OnDestroy destroys another unused object: the batch must skip it.
    heap.onDestroy = [&](Object* b) {
        EXPECT_EQ(b->GetInstanceID(), behaviourID);
        unusedWasAliveInCallback = IsAlive(unusedID);
        // Leaves an ID that the pass had already picked for deletion without an object.
        DestroySingleObject(Object::IDToPointer(scriptVictimID));
    };
    // Managed references are left out, yet the destroy callbacks are still expected, so the two do
    // not depend on each other.
    Collect(false);
    // Exactly one entry: the behaviour is called back once, and the unused materials are not
    // called back at all.
    EXPECT_EQ(heap.destroyCallbacks, std::vector<int>{behaviourID});
    EXPECT_TRUE(unusedWasAliveInCallback) << "callbacks run before any deletion";
    EXPECT_FALSE(IsAlive(behaviourID));
    EXPECT_FALSE(IsAlive(scriptVictimID));
    EXPECT_FALSE(IsAlive(unusedID));
}

// ---------------------------------------------------------------- file objects

TEST_F(GarbageCollectTest, DestroyedFileObjectIsReadAgainFromItsFile)
{
    {
        SerializedFileWriter writer;
        Material* first = NewObject<Material>();
        Material* second = NewObject<Material>();
        first->m_Value = 17;
        // Set before writing, so that the file stores a link between its two objects. After
        // loading, it must come back as the instance ID of file ID 2.
        first->m_Ref = PPtr<Object>(second);
        second->m_Value = 29;
        writer.AddObject(*first, 1);
        writer.AddObject(*second, 2);
        ASSERT_TRUE(writer.WriteToFile(Path("assets")));
        // The originals are destroyed after writing, so the objects found later can only have come
        // from the file.
        DestroySingleObject(first);
        DestroySingleObject(second);
    }
    // Mapping a path and file ID to an instance ID does not load the object; the PPtrToObject
    // calls below do that.
    const int firstID = PM().GetInstanceIDFromPathAndFileID(Path("assets"), 1);
    const int secondID = PM().GetInstanceIDFromPathAndFileID(Path("assets"), 2);
    Material* first = dynamic_cast<Material*>(PPtrToObject(firstID));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(PPtrToObject(secondID), nullptr);

    // Held by a hidden runtime asset: the file object and what it refers to stay.
    Material* holder = NewHiddenHolder<Material>(firstID);
    Collect();
    EXPECT_TRUE(IsAlive(firstID));
    EXPECT_TRUE(IsAlive(secondID));

    // Released: both go, the file is closed, and the mappings stay.
    holder->m_Ref = PPtr<Object>();
    Collect();
    EXPECT_FALSE(IsAlive(firstID));
    EXPECT_FALSE(IsAlive(secondID));
    // Nothing from the file is loaded any more, so the pass closes it; the later read has to open
    // it again.
    EXPECT_FALSE(PM().IsFileLoaded(Path("assets")));
    // The ID must be the same as before, because references stored elsewhere hold the ID and would
    // otherwise no longer find the object.
    EXPECT_EQ(PM().GetInstanceIDFromPathAndFileID(Path("assets"), 1), firstID);

    Material* again = dynamic_cast<Material*>(PPtrToObject(firstID));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->m_Value, 17);
    EXPECT_TRUE(again->IsPersistent());
    // Reading the ID loads nothing; the arrow operator in the next statement is what brings the
    // second object back.
    EXPECT_EQ(again->m_Ref.GetInstanceID(), secondID);
    Material* secondAgain = dynamic_cast<Material*>(again->m_Ref.operator->());
    ASSERT_NE(secondAgain, nullptr);
    EXPECT_EQ(secondAgain->m_Value, 29);
    DestroySingleObject(holder);
}

TEST_F(GarbageCollectTest, PrefabIsKeptWholeOrDestroyedWholeAndReloads)
{
    {
        // The prefab is written as file IDs 1 to 4: game object, transform, mesh filter, and the
        // material that the mesh filter refers to.
        Material* material = NewObject<Material>();
        material->m_Value = 5;
        Vorna::GameObject& go = NewGameObjectWithMeshFilter("Prefab", material);
        SerializedFileWriter writer;
        writer.AddObject(go, 1);
        writer.AddObject(*go.QueryComponent<Transform>(), 2);
        writer.AddObject(*go.QueryComponent<MeshFilter>(), 3);
        writer.AddObject(*material, 4);
        ASSERT_TRUE(writer.WriteToFile(Path("prefab")));
        // Takes the game object with its components. The material belongs to neither and is
        // destroyed separately, after the component that refers to it.
        DestroyObjectImmediate(&go);
        DestroySingleObject(material);
    }
    // Index is file ID minus one: ids[1] is the transform, ids[2] the mesh filter and ids[3] the
    // material.
    int ids[4];
    for (int pathID = 1; pathID <= 4; ++pathID)
    {
        ids[pathID - 1] = PM().GetInstanceIDFromPathAndFileID(Path("prefab"), pathID);
        ASSERT_NE(PPtrToObject(ids[pathID - 1]), nullptr) << pathID;
    }
    Material* holder = NewObject<Material>(4);
    Keep(holder);

    // Reached through its transform, the game object keeps its components and they their asset.
    holder->m_Ref = PPtr<Object>(ids[1]);
    Collect();
    for (int id : ids)
        EXPECT_TRUE(IsAlive(id)) << id;

    // The holder itself stays as a root, now with an empty reference, so the prefab has nothing
    // left that keeps it. Being file objects, its game object and components are not roots as
    // scene objects are.
    holder->m_Ref = PPtr<Object>();
    Collect();
    for (int id : ids)
        EXPECT_FALSE(IsAlive(id)) << id;

    Vorna::GameObject* go = dynamic_cast<Vorna::GameObject*>(PPtrToObject(ids[0]));
    ASSERT_NE(go, nullptr);
    // Asking for only the game object must restore the component list as well, with the same IDs
    // as before the unloading.
    MeshFilter* filter = go->QueryComponent<MeshFilter>();
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->GetInstanceID(), ids[2]);
    EXPECT_EQ(filter->m_Mesh.GetInstanceID(), ids[3]);
    Material* material = dynamic_cast<Material*>(filter->m_Mesh.operator->());
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->m_Value, 5);
    // The reloaded prefab is held by nothing but local pointers, which do not count as references,
    // so a second pass unloads it again.
    Collect();
    for (int id : ids)
        EXPECT_FALSE(IsAlive(id)) << id;
}

TEST_F(GarbageCollectTest, AVisitThatLoadsAnObjectIsReported)
{
    {
        MeshFilter* filter = NewObject<MeshFilter>();
        SerializedFileWriter writer;
        writer.AddObject(*filter, 1);
        ASSERT_TRUE(writer.WriteToFile(Path("component")));
        DestroySingleObject(filter);
    }
    const int componentID = PM().GetInstanceIDFromPathAndFileID(Path("component"), 1);
    // Establishes the precondition: the component has an ID but is not in memory, so a later
    // appearance must come from a load during the pass.
    ASSERT_FALSE(IsAlive(componentID));

    // A file game object kept by its hide flags whose component entry is not loaded yet:
    // visiting its components reads that component from its file.
    Vorna::GameObject* go = static_cast<Vorna::GameObject*>(Object::Produce(CLASS_GameObject));
    // Marks the object as persistent so that it is treated as a file object and not as part of the
    // scene, although no file holds it.
    go->SetIsPersistent(true);
    go->SetHideFlagsObjectOnly(4);
    ImmediatePtr<Vorna::Component> pending;
    // Stores the ID without resolving it. Resolving here would load the component before the pass
    // and the situation would be lost.
    pending.AssignInstanceID(componentID);
    go->GetComponentContainerInternal().push_back(std::make_pair(int32_t(CLASS_MeshFilter), pending));

    const std::string log = Collect();
    EXPECT_NE(log.find("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or crashes."),
              std::string::npos)
        << log;
    // The component was read during the pass and was not among the objects the pass had started
    // with; it must still be there afterwards.
    EXPECT_TRUE(IsAlive(componentID));
    EXPECT_TRUE(IsAlive(go->GetInstanceID()));

    // The hand-made state is undone before the object is destroyed: the entry for the file
    // component goes first, so destroying the game object does not reach it, then the persistent
    // mark.
    go->GetComponentContainerInternal().clear();
    go->SetIsPersistent(false);
    DestroySingleObject(go);
    UnloadObjectWithInstanceID(componentID);
    // Run after the cleanup, to show that the message depends on a load and is not printed by
    // every pass.
    EXPECT_EQ(Collect().find("incorrect"), std::string::npos) << "a pass without loads reports nothing";
}

// ---------------------------------------------------------------- the ID index

TEST(GarbageCollectorIDIndex, DirectArrayBelow64000AndHashMapFromThereOn)
{
    struct Case
    {
        int largest;
        bool direct;
        size_t slots;
    };
    // The array has one slot more than the largest ID, so 63999 gives 64000 slots and 2 gives 3.
    // With 64000 and above, or with no positive ID at all (0), there is no array.
    const Case cases[] = {{63999, true, 64000}, {64000, false, 0}, {1000000, false, 0}, {0, false, 0}, {2, true, 3}};
    for (const Case& c : cases)
    {
        GarbageCollectorIDIndex index;
        index.Prepare(c.largest);
        EXPECT_EQ(index.HasDirectArray(), c.direct) << c.largest;
        EXPECT_EQ(index.GetDirectArraySize(), c.slots) << c.largest;
        // Negative IDs cannot index an array, so both of these must be found whichever form is in
        // use for the positive ones.
        index.Insert(-12, 0);
        index.Insert(-20002, 1);
        if (c.largest > 0)
            index.Insert(c.largest, 2);
        // Skipped when the largest is 2, because that ID was inserted just above with value 2 and
        // would be a duplicate.
        if (c.largest > 2)
            index.Insert(2, 3);
        EXPECT_EQ(index.Find(-12), 0);
        EXPECT_EQ(index.Find(-20002), 1);
        EXPECT_EQ(index.Find(c.largest), c.largest > 0 ? 2 : -1);
        // Three outcomes: 3 when 2 is an ordinary ID below the largest, 2 when it is itself the
        // largest, and -1 when no positive ID was inserted.
        EXPECT_EQ(index.Find(2), c.largest > 2 ? 3 : c.largest == 2 ? 2 : -1);
        EXPECT_EQ(index.Find(0), -1);
        EXPECT_EQ(index.Find(-14), -1);
        // Not inserted in any case: with 63999 it is an empty slot inside the array, with 2 it
        // lies past the array's end.
        EXPECT_EQ(index.Find(4), -1);
        // With a largest ID of 63999 this asks for 64001, beyond the 64000 slots, so the lookup
        // must check the range before it reads the array.
        EXPECT_EQ(index.Find(c.largest + 2), -1) << "beyond the largest";
        // Close to the top of the int range, to show that a far-off ID gives -1 as well.
        EXPECT_EQ(index.Find(2147483646), -1);
    }
}

TEST_F(GarbageCollectTest, PassGivesTheSameOutcomeOnBothSidesOfTheIndexLimit)
{
    // 63998 is below the limit and uses the direct array; 64000 is the first size that uses the
    // hash map.
    for (int largest : {63998, 64000})
    {
        // Positive IDs as file objects have them; the largest one is the referenced object.
        Object* referenced = Object::Produce(CLASS_Material, largest);
        Object* unreferenced = Object::Produce(CLASS_Material, 2);
        Object* referencedLow = Object::Produce(CLASS_Material, 4);
        ASSERT_TRUE(referenced != nullptr && unreferenced != nullptr && referencedLow != nullptr);
        // Names the unreferenced material without keeping it, so that object must still be
        // destroyed although a surviving object mentions its ID.
        PreloadData* registry = NewObject<PreloadData>(4);  // not followed
        registry->m_Assets.push_back(PPtr<Object>(unreferenced));
        Material* holder = NewHiddenHolder<Material>(largest);
        Material* second = NewHiddenHolder<Material>(4);
        // Refers to 64000 or 64002, where no object exists. Marking it must be a lookup that finds
        // nothing, and not a read past the end of the array.
        Material* dangling = NewHiddenHolder<Material>(largest + 2);  // beyond every indexed ID
        // A larger ID left over from another test would move the index size, and the round would
        // no longer sit at the limit it is meant to test.
        for (const auto& entry : *Object::GetIDToPointerMapInternal())
            ASSERT_LE(entry.first, largest) << "the test needs the largest positive ID";

        Collect();
        EXPECT_TRUE(IsAlive(largest)) << largest;
        EXPECT_TRUE(IsAlive(4)) << largest;
        EXPECT_FALSE(IsAlive(2)) << largest;
        for (Object* object : {static_cast<Object*>(registry), static_cast<Object*>(holder), static_cast<Object*>(second),
                               static_cast<Object*>(dangling)})
            DestroySingleObject(object);
        // Frees the fixed IDs, because the second round creates objects under 2 and 4 again.
        for (int id : {largest, 4, 2})
            DestroySingleObject(Object::IDToPointer(id));
    }
}

// ---------------------------------------------------------------- statistics and samples

namespace
{
// A string shorter than the prefix gives false: compare cuts the range at the string's end and the
// lengths then differ.
bool StartsWith(const std::string& s, const char* prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }
bool EndsWith(const std::string& s, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    // The size is tested first, because the unsigned subtraction would wrap for a string shorter
    // than the suffix.
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}
// prefix, a number of digits and dots, a space, B, KB, MB or GB, then a dot.
bool IsMemoryLine(const std::string& line, const char* prefix)
{
    if (!StartsWith(line, prefix))
        return false;
    size_t i = std::strlen(prefix);
    const size_t digits = i;
    while (i < line.size() && (std::isdigit(static_cast<unsigned char>(line[i])) || line[i] == '.'))
        ++i;
    // Requires at least one digit or dot between the prefix and the unit.
    if (i == digits)
        return false;
    // Takes the whole rest of the line, including the space and the final dot, so trailing text
    // after the unit is rejected.
    const std::string unit = line.substr(i);
    return unit == " B." || unit == " KB." || unit == " MB." || unit == " GB.";
}
// Digits, a dot, exactly six digits and " ms" at line[at]; moves at past them.
bool ReadMilliseconds(const std::string& line, size_t& at, double& value)
{
    // Works on a copy of the position, so a failed read leaves the caller's position and value
    // unchanged.
    size_t i = at;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])))
        ++i;
    if (i == at || i >= line.size() || line[i] != '.')
        return false;
    // Steps over the dot. In "1.234567 ms" read from 0, the fraction starts at 2 and ends at 8,
    // which makes six digits, and the position moves to 11.
    const size_t fraction = ++i;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])))
        ++i;
    if (i - fraction != 6 || line.compare(i, 3, " ms") != 0)
        return false;
    value = std::stod(line.substr(at, i - at));
    at = i + 3;
    return true;
}
}

TEST_F(GarbageCollectTest, LogsMemoryCountsAndTimes)
{
    for (int i = 0; i < 3; ++i)
        NewObject<Material>();
    // Survives by its flags and must not be counted among the three unloaded assets.
    Keep(NewObject<Material>(4));
    const unsigned before = Object::GetLoadedObjectCount();
    const std::string log = Collect();
    const unsigned after = Object::GetLoadedObjectCount();
    // If the pass loaded more than it destroyed, the unsigned difference would wrap to a huge
    // number and still fail the check.
    EXPECT_EQ(before - after, 3u);

    // Line by line: the memory figures, the file count line, the asset count and
    // the five timings with six decimals each.
    std::vector<std::string> lines;
    for (size_t start = 0; start < log.size();)
    {
        const size_t end = log.find('\n', start);
        ASSERT_NE(end, std::string::npos) << "every line ends: " << log;
        lines.push_back(log.substr(start, end - start));
        start = end + 1;
    }
    // Seven lines in order: memory before, serialized files, memory after, a blank line, the asset
    // count, the timings, and another blank line.
    ASSERT_EQ(lines.size(), 7u) << log;
    EXPECT_TRUE(IsMemoryLine(lines[0], "System memory in use before: ")) << lines[0];
    EXPECT_TRUE(StartsWith(lines[1], "Unloading ")) << lines[1];
    EXPECT_NE(lines[1].find(" Unused Serialized files (Serialized files now loaded: "), std::string::npos) << lines[1];
    EXPECT_TRUE(EndsWith(lines[1], " / Dirty serialized files: 0)")) << lines[1];
    EXPECT_TRUE(IsMemoryLine(lines[2], "System memory in use after: ")) << lines[2];
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], "Unloading 3 unused Assets to reduce memory usage. Loaded Objects now: " + std::to_string(after) + ".");
    EXPECT_EQ(lines[6], "");
    // The labels include the spaces and the bracket between the figures, with two spaces before
    // DeleteObjects, so the loop below checks the line's exact layout as it moves along.
    const char* const labels[] = {"Total: ", " (FindLiveObjects: ", " CreateObjectMapping: ", " MarkObjects: ", "  DeleteObjects: "};
    double times[5] = {};
    size_t at = 0;
    for (int i = 0; i < 5; ++i)
    {
        // Stops at the first mismatch, as the following positions would be meaningless.
        ASSERT_EQ(lines[5].compare(at, std::strlen(labels[i]), labels[i]), 0) << lines[5];
        at += std::strlen(labels[i]);
        ASSERT_TRUE(ReadMilliseconds(lines[5], at, times[i])) << lines[5];
    }
    EXPECT_EQ(lines[5].substr(at), ")") << lines[5];
    // The phases are disjoint parts of the total.
    EXPECT_GE(times[0] + 4e-6, times[1] + times[2] + times[3] + times[4]) << log;
}

TEST_F(GarbageCollectTest, ProfilerSamplesNestThePhases)
{
    // The profiler's functions take no user data, so they reach this test's list through a static
    // pointer.
    static std::vector<std::string>* s_Samples = nullptr;
    std::vector<std::string> samples;
    s_Samples = &samples;
    ObjectProfilerServices profiler;
    // Begin is recorded with a plus and end with a minus, so one flat list shows both the order
    // and the nesting.
    profiler.beginSampleThreadSafe = [](const char* name) { s_Samples->push_back(std::string("+") + name); };
    profiler.endSampleThreadSafe = [](const char* name) { s_Samples->push_back(std::string("-") + name); };
    SetObjectProfilerServices(profiler);
    Collect();
    // The services are reset before the pointer is cleared, because a sample taken in between
    // would write through null.
    SetObjectProfilerServices(ObjectProfilerServices());
    s_Samples = nullptr;
    // The destroy and batch delete samples are expected although SetUp's pass has already cleared
    // the unused assets, so they are opened even with nothing to delete. Both lie inside
    // GC.DeleteUnusedAssets.
    const std::vector<std::string> expected = {
        "+GarbageCollectAssetsProfile", "+GC.FindLiveObjects", "-GC.FindLiveObjects", "+GC.BuildLiveObjectMaps",
        "-GC.BuildLiveObjectMaps", "+GC.MarkDependencies", "-GC.MarkDependencies", "+GC.DeleteUnusedAssets",
        "+ScriptableObject.OnDestroy", "-ScriptableObject.OnDestroy", "+BatchDeleteObjectsThread",
        "-BatchDeleteObjectsThread", "-GC.DeleteUnusedAssets", "-GarbageCollectAssetsProfile"};
    EXPECT_EQ(samples, expected);
}
