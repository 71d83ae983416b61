// The object services of scripts over real player-loop frames: scriptable-object creation,
// the object search, component queries, messages by name (with handlers that change what
// is walked), destruction from scripts, unloading and the type tests of resource loads.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Mono/FindAllObjectsOfType.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptComponentQueries.h"
#include "Runtime/Mono/ScriptMessages.h"
#include "Runtime/Mono/ScriptObjectDestruction.h"
#include "Runtime/Mono/ScriptResourceLookup.h"
#include "Runtime/Mono/ScriptableObjectCreation.h"
#include "Runtime/Mono/ScriptingListField.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/Mono/CoroutineTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Both sides of a check are reduced to instance IDs, so a managed array and a list of native
// pointers become comparable, and a failure prints plain numbers.
typedef std::vector<int> IDs;

// Fixture for the services below. Tests name classes by string, build objects through `world`, run
// frames with Frame, and read what the scripts logged with Take. Native objects that the world did
// not make itself go into `world.objects` by ID for its clean-up.
class ScriptObjectServicesTest : public FrameClockTest
{
protected:
    // The System.Type of a class of the loaded images; null when there is none.
    MonoReflectionType* TypeOf(const char* nameSpace, const char* name)
    {
        // FindClass takes the class name first and the namespace second, the reverse of this
        // helper's own parameters.
        MonoClass* klass = world.manager->FindClass(name, nameSpace);
        // Without the null check a missing class would be passed on to mono_class_get_type. With
        // it, a misspelt name reaches the tested service as a null type, so a case that expects
        // null should also check the error text.
        return klass != nullptr ? mono_type_get_object(mono_domain_get(), mono_class_get_type(klass)) : nullptr;
    }
    MonoReflectionType* EngineType(const char* name) { return TypeOf("VornaEngine", name); }
    MonoReflectionType* TestType(const char* name) { return TypeOf("VornaTests", name); }

    // A placeholder object of the class, destroyed with the world.
    Object* MakeObject(int classID)
    {
        Object* object = Object::Produce(classID);
        object->Reset();
        // The list takes the ID and not the pointer, because a test may delete the object itself.
        // UnloadDeletesAssetsOnlyAndDestroyOfNullIsHarmless leaves an ID here whose object is
        // already gone.
        world.objects.push_back(object->GetInstanceID());
        return object;
    }

    // Registers a script for the class and then attaches a behaviour of it, so a test using Add
    // needs no MakeScript of its own. A class that only a handler or a creation service
    // instantiates has to be registered separately.
    MonoBehaviour* Add(Vorna::GameObject& go, const char* className)
    {
        return world.AddBehaviour(go, world.MakeScript(className));
    }

    // A game object parented under `parent` (null: a root).
    Vorna::GameObject* Child(const char* name, Vorna::GameObject* parent)
    {
        Vorna::GameObject* go = world.MakeGameObject(name);
        // Siblings are walked in the order in which they were parented, so the order of the Child
        // calls decides the sequences expected by the recursive queries and the broadcasts.
        if (parent != nullptr)
            go->QueryComponent<Transform>()->SetParent(parent->QueryComponent<Transform>());
        return go;
    }

    // Keeps the order of the array, so a comparison with it checks the sequence of the results and
    // not just their set.
    static IDs IDsOf(MonoArray* array)
    {
        IDs ids;
        for (size_t i = 0; i < GetScriptingArraySize(array); ++i)
            ids.push_back(GetScriptingObjectInstanceID(GetScriptingArrayData<MonoObject*>(array)[i]));
        return ids;
    }
    static IDs IDsOf(const std::vector<Object*>& objects)
    {
        IDs ids;
        for (const Object* object : objects)
            ids.push_back(object->GetInstanceID());
        return ids;
    }
    // Lets an expectation be written as a braced list of mixed native types. The written order is
    // kept, which suits component queries and walks; the object search is compared through
    // Ascending instead.
    static IDs IDsOf(std::initializer_list<const Object*> objects)
    {
        IDs ids;
        for (const Object* object : objects)
            ids.push_back(object->GetInstanceID());
        return ids;
    }
    // The IDs of the objects in the search's order: ascending instance ID.
    static IDs Ascending(std::initializer_list<const Object*> objects)
    {
        IDs ids = IDsOf(objects);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    static int IDOf(MonoObject* wrapper) { return GetScriptingObjectInstanceID(wrapper); }
    static MonoObject* Wrapper(Object* object) { return ObjectToScriptingObjectImpl2(object); }

    // Keeps a scriptable object's native side for the world's clean-up.
    void Keep(MonoObject* instance)
    {
        // A refused creation returns null, so the table tests can call this without first looking
        // at the outcome.
        if (instance != nullptr)
            world.objects.push_back(IDOf(instance));
    }
};

// ---- scriptable objects

TEST_F(ScriptObjectServicesTest, ScriptableObjectsAreCreatedByNameOnlyForScriptableObjectScripts)
{
    // Recorder is registered although it is no ScriptableObject. That makes it fail on its base
    // class, while Missing, which has no script at all, fails one step earlier on the name.
    world.MakeScript("CountingAsset");
    world.MakeScript("Recorder");
    struct Case
    {
        const char* name;
        bool created;
        const char* error;
    };
    const Case cases[] = {
        { "CountingAsset", true, nullptr },
        { "Recorder", false,
          "Instance of Recorder couldn't be created. The the script class needs to derive from ScriptableObject." },
        { "Missing", false, "Instance of Missing couldn't be created because there is no script with that name." },
    };
    for (const Case& c : cases)
    {
        // A fresh capture for each case keeps the error of one refusal from satisfying the check
        // of the next.
        LogCapture log;
        ScriptLog().clear();
        MonoObject* instance = CreateScriptableObjectFromName(c.name);
        Keep(instance);
        EXPECT_EQ(c.created, instance != nullptr) << c.name;
        if (c.error != nullptr)
            EXPECT_TRUE(log.Contains(c.error)) << log.Text();
        else
        {
            EXPECT_EQ("", log.Text());
            EXPECT_EQ(Log({ "CountingAsset.OnEnable" }), ScriptLog());
        }
    }
}

// Follows the new object from its wrapper to the native side by ID and back through GetInstance,
// then checks that the refused types give null and their own message.
TEST_F(ScriptObjectServicesTest, ScriptableObjectsFromATypeRunTheConstructorOnceAndHaveNoGameObject)
{
    world.MakeScript("CountingAsset");
    world.MakeScript("Recorder");
    MonoObject* instance = CreateScriptableObjectFromType(TestType("CountingAsset"));
    Keep(instance);
    ASSERT_NE(nullptr, instance);
    EXPECT_STREQ("CountingAsset", mono_class_get_name(mono_object_get_class(instance)));
    MonoBehaviour* native = static_cast<MonoBehaviour*>(Object::IDToPointer(IDOf(instance)));
    ASSERT_NE(nullptr, native);
    EXPECT_EQ(instance, native->GetInstance());
    EXPECT_EQ(nullptr, native->GetGameObjectPtr());
    int constructed = 0;
    // The count is read from a field of the managed object itself, so a second constructor run on
    // the same instance would show up here.
    mono_field_get_value(instance, mono_class_get_field_from_name(mono_object_get_class(instance), "constructed"),
                         &constructed);
    EXPECT_EQ(1, constructed);

    struct Case
    {
        MonoReflectionType* type;
        const char* error;
    };
    // String is neither a script nor a ScriptableObject, and it gets the message about the missing
    // script. The script lookup therefore comes before the base class check, which Recorder
    // reaches because its script exists.
    const Case refused[] = {
        { nullptr, "Instance couldn't be created because type was null." },
        { TypeOf("System", "String"), "Instance of String couldn't be created because there is no script with that name." },
        { TestType("Recorder"),
          "Instance of Recorder couldn't be created. The the script class needs to derive from ScriptableObject." },
    };
    for (const Case& c : refused)
    {
        LogCapture log;
        EXPECT_EQ(nullptr, CreateScriptableObjectFromType(c.type));
        EXPECT_TRUE(log.Contains(c.error)) << log.Text();
    }
}

// Plays the part of a plain `new` in C#: allocation and constructor are separate steps here, so
// the logs can be emptied and captured between them. The native object must come into being during
// the constructor, with OnEnable run once.
TEST_F(ScriptObjectServicesTest, NewOfAScriptableObjectWarnsAndStillBindsAWorkingObject)
{
    world.MakeScript("CountingAsset");
    MonoClass* klass = world.manager->FindClass("CountingAsset", "VornaTests");
    // mono_object_new only allocates; no managed constructor has run yet, so there is no native
    // object behind `made` at this point.
    MonoObject* made = mono_object_new(mono_domain_get(), klass);
    ScriptLog().clear();
    LogCapture log;
    // The managed constructor calls the native side.
    mono_runtime_object_init(made);
    Keep(made);
    EXPECT_TRUE(log.Contains("VornaTests.CountingAsset must be instantiated using the ScriptableObject.CreateInstance "
                             "method instead of new CountingAsset."))
        << log.Text();
    ASSERT_NE(0, IDOf(made));
    MonoBehaviour* native = static_cast<MonoBehaviour*>(Object::IDToPointer(IDOf(made)));
    ASSERT_NE(nullptr, native);
    EXPECT_EQ(made, native->GetInstance());
    EXPECT_EQ(Log({ "CountingAsset.OnEnable" }), ScriptLog());

    // The constructor run of the creation services lands here too: an object with an ID is left alone.
    log.Clear();
    CreateNativeScriptableObject(made);
    // An empty log shows that the test for an existing ID comes before the warning. Otherwise the
    // regular creation services, whose constructor run also arrives here, would warn about objects
    // they had made correctly.
    EXPECT_EQ("", log.Text());
}

// ---- FindAllObjectsOfType

TEST_F(ScriptObjectServicesTest, FindAllObjectsOfTypeFollowsTheManagedClassTree)
{
    // The Cubemap is made between the two Texture2D objects on purpose. A search for Texture has
    // to merge two native classes into one order by ID, and results gathered class by class would
    // come out in a different sequence.
    Object* first = MakeObject(CLASS_Texture2D);
    Object* cube = MakeObject(CLASS_Cubemap);
    Object* second = MakeObject(CLASS_Texture2D);
    Vorna::GameObject* go = world.MakeGameObject("finders");
    MonoBehaviour* base = Add(*go, "BaseFinder");
    MonoBehaviour* other = Add(*go, "OtherFinder");
    MonoBehaviour* derived = Add(*go, "DerivedFinder");
    struct Case
    {
        MonoReflectionType* type;
        IDs expected;
    };
    const Case cases[] = {
        // The engine's Cubemap derives from Texture2D, the managed one does not.
        { EngineType("Texture2D"), Ascending({ first, second }) },
        { EngineType("Cubemap"), Ascending({ cube }) },
        { EngineType("Texture"), Ascending({ first, cube, second }) },
        { TestType("BaseFinder"), Ascending({ base, derived }) },
        { TestType("DerivedFinder"), Ascending({ derived }) },
        { EngineType("MonoBehaviour"), Ascending({ base, other, derived }) },
    };
    // These objects are active, not hidden and not persistent, so the three modes must agree. The
    // next test tells the modes apart.
    for (const Case& c : cases)
        for (int mode : { 0, 1, 2 })
        {
            MonoArray* found = FindAllObjectsOfType(c.type, mode);
            ASSERT_NE(nullptr, found);
            EXPECT_EQ(c.expected, IDsOf(found)) << mode;
            // The element class of the array must be the type asked for, not a common base. A
            // search for BaseFinder gives a BaseFinder array even though one of its elements is a
            // DerivedFinder.
            EXPECT_EQ(mono_class_from_mono_type(mono_class_get_type(mono_class_get_element_class(
                          mono_object_get_class(reinterpret_cast<MonoObject*>(found))))),
                      world.manager->GetScriptingTypeTable().ClassFromSystemType(c.type));
        }
}

// Mode 0 includes inactive and persistent objects but leaves out hidden ones, mode 1 keeps only
// active objects that are neither hidden nor persistent, and mode 2 includes all three kinds. For
// the three textures this gives stored and plain in mode 0, plain alone in mode 1, and hidden,
// stored and plain in mode 2.
TEST_F(ScriptObjectServicesTest, FindAllObjectsOfTypeModesChooseSceneHiddenAndPersistentObjects)
{
    world.MakeScript("CountingAsset");
    Vorna::GameObject* active = world.MakeGameObject("active");
    Vorna::GameObject* inactive = world.MakeGameObject("inactive", false);
    MonoBehaviour* running = Add(*active, "BaseFinder");
    MonoBehaviour* sleeping = Add(*inactive, "BaseFinder");
    MonoObject* asset = CreateScriptableObjectFromName("CountingAsset");
    Keep(asset);
    Object* hidden = MakeObject(CLASS_Texture2D);
    // With this flag value the texture is found in mode 2 only.
    hidden->SetHideFlags(4);
    Object* stored = MakeObject(CLASS_Texture2D);
    stored->SetIsPersistent(true);
    Object* plain = MakeObject(CLASS_Texture2D);

    const IDs behaviours = Ascending({ running, sleeping });
    EXPECT_EQ(behaviours, IDsOf(FindAllObjectsOfType(TestType("BaseFinder"), 0)));
    EXPECT_EQ(Ascending({ running }), IDsOf(FindAllObjectsOfType(TestType("BaseFinder"), 1)));
    EXPECT_EQ(behaviours, IDsOf(FindAllObjectsOfType(TestType("BaseFinder"), 2)));
    // A scriptable object has no game object and still counts as a scene object.
    EXPECT_EQ(IDs({ IDOf(asset) }), IDsOf(FindAllObjectsOfType(TestType("CountingAsset"), 1)));
    EXPECT_EQ(Ascending({ active }), IDsOf(FindAllObjectsOfType(EngineType("GameObject"), 1)));
    EXPECT_EQ(Ascending({ active, inactive }), IDsOf(FindAllObjectsOfType(EngineType("GameObject"), 0)));

    EXPECT_EQ(Ascending({ stored, plain }), IDsOf(FindAllObjectsOfType(EngineType("Texture2D"), 0)));
    EXPECT_EQ(Ascending({ plain }), IDsOf(FindAllObjectsOfType(EngineType("Texture2D"), 1)));
    EXPECT_EQ(Ascending({ hidden, stored, plain }), IDsOf(FindAllObjectsOfType(EngineType("Texture2D"), 2)));
    // Put back before the world's clean-up gets to the texture, so it is handled there like the
    // other test objects.
    stored->SetIsPersistent(false);
}

// A refused type gives a null array and an error, unlike a valid type without objects, which would
// be no error. ListHolder shows that a class from the script assembly is refused too when it is
// outside the Object tree.
TEST_F(ScriptObjectServicesTest, FindAllObjectsOfTypeRefusesTypesOutsideTheObjectClasses)
{
    struct Case
    {
        MonoReflectionType* type;
        const char* error;
    };
    const Case cases[] = {
        { nullptr, "FindAllObjectsOfType: Invalid Type" },
        { TypeOf("System", "String"),
          "FindAllObjectsOfType: The type has to be derived from VornaEngine.Object. Type is String." },
        { TestType("ListHolder"),
          "FindAllObjectsOfType: The type has to be derived from VornaEngine.Object. Type is ListHolder." },
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(nullptr, FindAllObjectsOfType(c.type, 1));
        EXPECT_TRUE(log.Contains(c.error)) << log.Text();
    }
}

// ---- component queries

TEST_F(ScriptObjectServicesTest, ComponentQueriesOfOneGameObjectByEngineAndScriptClass)
{
    Vorna::GameObject* go = world.MakeGameObject("queried");
    Transform* transform = go->QueryComponent<Transform>();
    MonoBehaviour* other = Add(*go, "OtherFinder");
    MonoBehaviour* derived = Add(*go, "DerivedFinder");

    EXPECT_EQ(transform->GetInstanceID(), IDOf(GetComponentFromScript(*go, EngineType("Transform"))));
    // OtherFinder comes earlier on the game object but is not a BaseFinder; the match is the
    // DerivedFinder behind it, because a subclass satisfies a query for its base.
    EXPECT_EQ(derived->GetInstanceID(), IDOf(GetComponentFromScript(*go, TestType("BaseFinder"))));
    // Both finders are Behaviours, so the first in component order is the answer.
    EXPECT_EQ(other->GetInstanceID(), IDOf(GetComponentFromScript(*go, EngineType("Behaviour"))));
    EXPECT_EQ(nullptr, GetComponentFromScript(*go, EngineType("Camera")));
    EXPECT_EQ(nullptr, GetComponentFromScript(*go, nullptr));
    EXPECT_EQ(nullptr, GetComponentsFromScript(*go, nullptr, true, false, true));

    // The three flags choose, in order, whether the array has the queried type as its element
    // type, whether children are searched, and whether inactive game objects count.
    MonoArray* all = GetComponentsFromScript(*go, EngineType("Component"), false, false, false);
    EXPECT_EQ(IDsOf({ transform, other, derived }), IDsOf(all));
    MonoArray* typed = GetComponentsFromScript(*go, TestType("BaseFinder"), true, false, false);
    EXPECT_EQ(IDsOf({ derived }), IDsOf(typed));
    EXPECT_STREQ("BaseFinder",
                 mono_class_get_name(mono_class_get_element_class(mono_object_get_class(reinterpret_cast<MonoObject*>(typed)))));
    // The same query with the first flag off gives an array of Component, so a caller expecting
    // BaseFinder elements must pass true.
    MonoArray* untyped = GetComponentsFromScript(*go, TestType("BaseFinder"), false, false, false);
    EXPECT_STREQ("Component",
                 mono_class_get_name(mono_class_get_element_class(mono_object_get_class(reinterpret_cast<MonoObject*>(untyped)))));

    // The name may be that of an engine class or of a script class. An engine class that is not on
    // the object and a name that belongs to no class both give null.
    EXPECT_EQ(transform->GetInstanceID(), IDOf(GetComponentByName(*go, "Transform")));
    EXPECT_EQ(derived->GetInstanceID(), IDOf(GetComponentByName(*go, "DerivedFinder")));
    EXPECT_EQ(nullptr, GetComponentByName(*go, "Camera"));
    EXPECT_EQ(nullptr, GetComponentByName(*go, "NoSuchScript"));

    // This query works with native class IDs and accepts derived classes: both MonoBehaviours
    // count as Behaviour, while the Transform does not. The return value tells whether anything
    // was found, and the list stays empty when nothing was.
    ScriptComponentList behaviours;
    EXPECT_TRUE(GetComponentsOfClassID(*go, false, CLASS_Behaviour, behaviours));
    EXPECT_EQ((ScriptComponentList{ other, derived }), behaviours);
    ScriptComponentList none;
    EXPECT_FALSE(GetComponentsOfClassID(*go, false, CLASS_Camera, none));
    EXPECT_TRUE(none.empty());
}

TEST_F(ScriptObjectServicesTest, RecursiveQueriesVisitChildrenDepthFirstAndSkipInactiveOnesUnlessAsked)
{
    Vorna::GameObject* root = Child("root", nullptr);
    Vorna::GameObject* first = Child("first", root);
    Vorna::GameObject* grandchild = Child("grandchild", first);
    Vorna::GameObject* second = Child("second", root);
    // The grandchild gets its behaviour before `first` does, so the order of creation is a, b, c,
    // d while the depth-first walk gives a, c, b, d. A result sorted by age or ID would not pass.
    MonoBehaviour* a = Add(*root, "BaseFinder");
    MonoBehaviour* b = Add(*grandchild, "DerivedFinder");
    MonoBehaviour* c = Add(*first, "BaseFinder");
    Add(*second, "OtherFinder");
    MonoBehaviour* d = Add(*second, "BaseFinder");

    EXPECT_EQ(IDsOf({ a, c, b, d }), IDsOf(GetComponentsFromScript(*root, TestType("BaseFinder"), true, true, false)));
    // Deactivating `first` also drops the grandchild from the result, although the grandchild
    // itself was never deactivated: being active depends on the parents.
    first->Deactivate();
    EXPECT_EQ(IDsOf({ a, d }), IDsOf(GetComponentsFromScript(*root, TestType("BaseFinder"), true, true, false)));
    EXPECT_EQ(IDsOf({ a, c, b, d }), IDsOf(GetComponentsFromScript(*root, TestType("BaseFinder"), true, true, true)));
    EXPECT_EQ(IDsOf({ first->QueryComponent<Transform>(), grandchild->QueryComponent<Transform>() }),
              IDsOf(GetComponentsFromScript(*first, EngineType("Transform"), true, true, true)));
    // The starting object gets no exception. Since `first` is inactive, the query without the last
    // flag leaves out its own Transform as well.
    EXPECT_EQ(IDs(), IDsOf(GetComponentsFromScript(*first, EngineType("Transform"), true, true, false)));
    // A single query of an inactive game object still finds its component.
    EXPECT_EQ(c->GetInstanceID(), IDOf(GetComponentFromScript(*first, TestType("BaseFinder"))));
}

// ---- messages by name

TEST_F(ScriptObjectServicesTest, SendScriptMessageCallsEveryScriptWithTheMethod)
{
    // PingA and PingB have the method and OtherFinder between them does not, so the walk has to
    // pass over a script without a handler and carry on. The result tells whether any script was
    // called.
    Vorna::GameObject* go = world.MakeGameObject("pinged");
    Add(*go, "PingA");
    Add(*go, "OtherFinder");
    Add(*go, "PingB");
    Vorna::GameObject* asleep = world.MakeGameObject("asleep", false);
    Add(*asleep, "PingC");
    // Making the behaviours may already have logged something; from here on the log holds only
    // what the messages cause.
    ScriptLog().clear();

    EXPECT_TRUE(SendScriptMessage(*go, "Ping", nullptr));
    // Take also empties the log, so each later check sees only the calls made since the previous
    // one.
    EXPECT_EQ(Log({ "PingA.Ping", "PingB.Ping" }), Take());
    EXPECT_FALSE(SendScriptMessage(*go, "Pong", nullptr));
    // PingC does have a Ping method. The result is false because its game object is inactive.
    EXPECT_FALSE(SendScriptMessage(*asleep, "Ping", nullptr));
    EXPECT_EQ(Log(), Take());
}

TEST_F(ScriptObjectServicesTest, HandlersThatChangeTheWalkedGameObjectNeverDerailIt)
{
    // An added behaviour waits for the next message.
    Vorna::GameObject* adding = world.MakeGameObject("adding");
    Add(*adding, "PingAddsB");
    Add(*adding, "PingC");
    // The handler of PingAddsB needs this script to add the behaviour, and no Add call in this
    // part registers it.
    world.MakeScript("PingB");
    ScriptLog().clear();
    EXPECT_TRUE(SendScriptMessage(*adding, "Ping", nullptr));
    EXPECT_EQ(Log({ "PingAddsB.Ping", "PingC.Ping" }), Take());

    // A behaviour destroyed by an earlier handler is not called.
    Vorna::GameObject* removing = world.MakeGameObject("removing");
    Add(*removing, "PingA");
    Add(*removing, "PingDestroysTarget");
    // The victim stands between the script that destroys it and PingB. The components are
    // Transform 0, PingAddsB's counterpart aside, PingA 1, PingDestroysTarget 2, PingC 3 and PingB
    // 4; once PingC is gone PingB moves to 3, so a walk that simply went on to index 4 would miss
    // it.
    MonoBehaviour* victim = Add(*removing, "PingC");
    Add(*removing, "PingB");
    ScriptLog().clear();
    EXPECT_TRUE(SendScriptMessage(*removing, "Ping", Wrapper(victim)));
    EXPECT_EQ(Log({ "PingA.Ping", "PingDestroysTarget.Ping", "PingB.Ping" }), Take());
    EXPECT_EQ(4, removing->GetComponentCount());  // the Transform and three behaviours

    // The game object's death ends the walk with true.
    Vorna::GameObject* dying = world.MakeGameObject("dying");
    Add(*dying, "PingDestroysOwnObject");
    Add(*dying, "PingA");
    // The ID has to be taken beforehand, since `dying` points to a destroyed object once the
    // message returns.
    const int dyingID = dying->GetInstanceID();
    ScriptLog().clear();
    EXPECT_TRUE(SendScriptMessage(*dying, "Ping", nullptr));
    // PingA is never reached: after the first handler the walk must notice that the game object is
    // gone before it touches another component.
    EXPECT_EQ(Log({ "PingDestroysOwnObject.Ping" }), Take());
    EXPECT_EQ(nullptr, Object::IDToPointer(dyingID));
}

TEST_F(ScriptObjectServicesTest, BroadcastWalksDownAndUpwardsWalksToTheRoot)
{
    Vorna::GameObject* root = Child("root", nullptr);
    Vorna::GameObject* first = Child("first", root);
    Vorna::GameObject* grandchild = Child("grandchild", first);
    Vorna::GameObject* second = Child("second", root);
    Add(*root, "PingA");
    Add(*first, "PingB");
    Add(*grandchild, "PingC");
    Add(*second, "PingA");
    ScriptLog().clear();

    EXPECT_TRUE(BroadcastScriptMessage(*root, "Ping", nullptr));
    // Depth first, as in the component queries: root, first, grandchild, second. The two PingA
    // entries come from root and from second.
    EXPECT_EQ(Log({ "PingA.Ping", "PingB.Ping", "PingC.Ping", "PingA.Ping" }), Take());
    EXPECT_TRUE(SendScriptMessageUpwards(*grandchild, "Ping", nullptr));
    // Upwards the walk starts with the object itself and visits only its ancestors, so the PingA
    // on `second` stays silent and the one entry is the root's.
    EXPECT_EQ(Log({ "PingC.Ping", "PingB.Ping", "PingA.Ping" }), Take());
    EXPECT_FALSE(SendScriptMessageUpwards(*second, "Pong", nullptr));
    // An inactive branch answers nothing.
    first->Deactivate();
    EXPECT_TRUE(BroadcastScriptMessage(*root, "Ping", nullptr));
    EXPECT_EQ(Log({ "PingA.Ping", "PingA.Ping" }), Take());
}

// The root's handler runs before any child is visited and destroys `doomed`, and `below` along
// with it. The walk must not go on through child pointers collected earlier, yet it still has to
// reach `kept`, which comes after the destroyed branch.
TEST_F(ScriptObjectServicesTest, BroadcastSkipsAChildDestroyedByAnEarlierHandler)
{
    Vorna::GameObject* root = Child("root", nullptr);
    Vorna::GameObject* doomed = Child("doomed", root);
    Vorna::GameObject* below = Child("below", doomed);
    Vorna::GameObject* kept = Child("kept", root);
    Add(*root, "PingDestroysTarget");
    Add(*doomed, "PingB");
    Add(*below, "PingB");
    Add(*kept, "PingC");
    ScriptLog().clear();
    EXPECT_TRUE(BroadcastScriptMessage(*root, "Ping", Wrapper(doomed)));
    EXPECT_EQ(Log({ "PingDestroysTarget.Ping", "PingC.Ping" }), Take());
}

TEST_F(ScriptObjectServicesTest, AMessageHandlerReturningAnEnumeratorRunsAsACoroutine)
{
    Vorna::GameObject* go = world.MakeGameObject("coroutine");
    Add(*go, "PingCoroutine");
    Frame();
    Take();
    EXPECT_TRUE(SendScriptMessage(*go, "Ping", nullptr));
    // The first step of the enumerator runs inside the SendScriptMessage call, before any further
    // frame; the frame after it runs the second step.
    EXPECT_EQ(Log({ "PingCoroutine.Ping 1" }), Take());
    Frame();
    EXPECT_EQ(Log({ "@2", "PingCoroutine.Ping 2" }), Take());
}

// ---- destruction and unloading

TEST_F(ScriptObjectServicesTest, DestroyWithoutDelayDisablesTheObjectAndItsChildrenAtOnce)
{
    // Three levels are needed: the immediate step disables the root and its direct children only,
    // and the grandchild shows where it stops.
    Vorna::GameObject* root = Child("root", nullptr);
    Vorna::GameObject* child = Child("child", root);
    Vorna::GameObject* grandchild = Child("grandchild", child);
    Add(*root, "WatchRoot");
    Add(*child, "WatchChild");
    MonoBehaviour* deep = Add(*grandchild, "WatchGrandchild");
    Frame();
    Take();
    // IDs are noted now because the pointers are no longer valid after the frame that carries out
    // the destruction.
    const int rootID = root->GetInstanceID();
    const int deepID = deep->GetInstanceID();

    DestroyObjectFromScript(root, 0.0f);
    EXPECT_EQ(Log({ "WatchRoot.OnDisable", "WatchChild.OnDisable" }), Take());
    // The grandchild keeps running until the real destruction at the next frame, where its
    // OnDisable is expected.
    EXPECT_TRUE(deep->GetEnabled());
    ASSERT_NE(nullptr, Object::IDToPointer(rootID));
    Frame();
    EXPECT_EQ(nullptr, Object::IDToPointer(rootID));
    EXPECT_EQ(nullptr, Object::IDToPointer(deepID));
    const Log destroyed = Take();
    // The log of this frame may hold other entries, so single lines are counted. The grandchild is
    // disabled once during destruction, and the root, already disabled by the call, is not
    // disabled a second time.
    EXPECT_EQ(1, std::count(destroyed.begin(), destroyed.end(), "WatchGrandchild.OnDisable"));
    EXPECT_EQ(0, std::count(destroyed.begin(), destroyed.end(), "WatchRoot.OnDisable"));
}

TEST_F(ScriptObjectServicesTest, DestroyOfABehaviourOrWithADelayAndOutsidePlayMode)
{
    Vorna::GameObject* go = world.MakeGameObject("watched");
    MonoBehaviour* behaviour = Add(*go, "WatchRoot");
    Frame();
    Take();
    const int behaviourID = behaviour->GetInstanceID();
    const int gameObjectID = go->GetInstanceID();

    // With a delay nothing changes before it is due.
    DestroyObjectFromScript(go, 1.5f);
    EXPECT_EQ(Log(), Take());
    EXPECT_TRUE(behaviour->GetEnabled());

    // Play mode is off for this one call only. The call must log the error and leave the behaviour
    // enabled, and the later frames need play mode back on.
    SetWorldPlaying(false);
    LogCapture log;
    DestroyObjectFromScript(behaviour, 0.0f);
    SetWorldPlaying(true);
    EXPECT_TRUE(log.Contains("Destroy may not be called from edit mode! Use DestroyImmediate instead.\nAlso think twice"))
        << log.Text();
    EXPECT_TRUE(behaviour->GetEnabled());

    DestroyObjectFromScript(behaviour, 0.0f);
    EXPECT_EQ(Log({ "WatchRoot.OnDisable" }), Take());
    EXPECT_FALSE(behaviour->GetEnabled());
    Frame();
    EXPECT_EQ(nullptr, Object::IDToPointer(behaviourID));
    // One second has passed since the delayed call, half a second short of the 1.5, so the game
    // object has lost its behaviour but still exists.
    EXPECT_NE(nullptr, Object::IDToPointer(gameObjectID));
    // The game object's destruction is due 1.5 s after the call; the clock gains a second a frame.
    Frame();
    // The second frame brings the clock to 2 s, which is past the delay.
    EXPECT_EQ(nullptr, Object::IDToPointer(gameObjectID));
}

TEST_F(ScriptObjectServicesTest, UnloadDeletesAssetsOnlyAndDestroyOfNullIsHarmless)
{
    Object* texture = MakeObject(CLASS_Texture2D);
    const int textureID = texture->GetInstanceID();
    UnloadAssetFromScript(texture);
    // No Frame is needed in between: unloading deletes the asset during the call, unlike the
    // destruction of scene objects from scripts.
    EXPECT_EQ(nullptr, Object::IDToPointer(textureID));
    UnloadAssetFromScript(nullptr);

    Vorna::GameObject* go = world.MakeGameObject("scene");
    LogCapture log;
    UnloadAssetFromScript(go);
    UnloadAssetFromScript(go->QueryComponent<Transform>());
    EXPECT_NE(nullptr, Object::IDToPointer(go->GetInstanceID()));
    // The remaining component is the Transform, so refusing to unload it also left it attached.
    EXPECT_EQ(1, go->GetComponentCount());
    EXPECT_TRUE(log.Contains("UnloadAsset unloads assets only")) << log.Text();
    DestroyObjectFromScript(nullptr, 0.0f);
    // Runs a frame so that anything the null call might have queued would be met here.
    Frame();
}

// ---- resources and type tests

TEST_F(ScriptObjectServicesTest, BuiltinResourcesAnswerOnlyWhenTheWrapperIsOfTheType)
{
    // Built-in resources take their instance IDs from the persistent manager's file mapping.
    PlayerPersistentManager persistence(2);
    BuiltinResourceManager& builtins = GetBuiltinResourceManager();
    builtins.InitializeResources();
    // The table keeps its entries (and their names) for the process: a name per run.
    static std::deque<std::string> s_Names;
    // A deque leaves its existing strings in place when it grows at the end, so name pointers kept
    // by the table from earlier runs stay valid; a vector could move them.
    s_Names.push_back("ScriptServicesTestTexture" + std::to_string(s_Names.size()) + ".png");
    const char* kName = s_Names.back().c_str();
    // The size already counts the new name: the first run registers a name ending in 0 under
    // 1000001, the second one ending in 1 under 1000002.
    const int instanceID = builtins.RegisterResource(1000000 + int(s_Names.size()), kName, "Texture2D");
    ASSERT_NE(0, instanceID);
    // Produced under the ID that the registration returned, so the lookup by name leads to this
    // object.
    Object* texture = Object::Produce(CLASS_Texture2D, instanceID);
    world.objects.push_back(instanceID);

    EXPECT_EQ(instanceID, IDOf(GetBuiltinResourceFromScript(kName, EngineType("Texture2D"))));
    EXPECT_EQ(nullptr, GetBuiltinResourceFromScript(kName, EngineType("Cubemap")));
    // The texture does pass the type test for Texture, as the last check shows, so this refusal
    // comes from the lookup by name and class and not from the type test.
    EXPECT_EQ(nullptr, GetBuiltinResourceFromScript(kName, EngineType("Texture")));
    EXPECT_EQ(nullptr, GetBuiltinResourceFromScript("NoSuchResource.png", EngineType("Texture2D")));
    EXPECT_EQ(nullptr, GetBuiltinResourceFromScript(kName, nullptr));
    EXPECT_EQ(nullptr, GetBuiltinResourceFromScript("", EngineType("Texture2D")));
    EXPECT_EQ(nullptr, GetBuiltinResourceFromScript(kName, TypeOf("System", "String")));
    EXPECT_TRUE(ScriptClassResourceTypeTest(*texture, world.manager->FindClass("Texture", "VornaEngine")));
}

TEST_F(ScriptObjectServicesTest, TheResourceTypeTestOfAScriptTypeAcceptsOnlyWrappersOfThatType)
{
    Object* texture = MakeObject(CLASS_Texture2D);
    Object* cube = MakeObject(CLASS_Cubemap);
    Vorna::GameObject* go = world.MakeGameObject("holder");
    MonoBehaviour* base = Add(*go, "BaseFinder");
    MonoBehaviour* derived = Add(*go, "DerivedFinder");
    MonoBehaviour* other = Add(*go, "OtherFinder");
    struct Case
    {
        Object* object;
        const char* nameSpace;
        const char* className;
        bool passes;
    };
    // The test follows the managed tree in one direction: a DerivedFinder passes as BaseFinder,
    // but not the reverse. The Cubemap fails as Texture2D and passes as Texture, and a game object
    // is not a Component.
    const Case cases[] = {
        { texture, "VornaEngine", "Texture2D", true },  { cube, "VornaEngine", "Texture2D", false },
        { cube, "VornaEngine", "Texture", true },       { texture, "VornaEngine", "Object", true },
        { base, "VornaTests", "BaseFinder", true },     { derived, "VornaTests", "BaseFinder", true },
        { other, "VornaTests", "BaseFinder", false },   { base, "VornaTests", "DerivedFinder", false },
        { go, "VornaEngine", "Component", false },      { base, "VornaEngine", "Behaviour", true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.passes, ScriptClassResourceTypeTest(*c.object, world.manager->FindClass(c.className, c.nameSpace)))
            << c.object->GetClassName().c_str() << " as " << c.className;
}

// Fills the resource manager and a bundle with the same entries, so each request can be made of
// both and must give the same answer.
TEST_F(ScriptObjectServicesTest, ResourceAndBundleLoadsOfAScriptTypeFindOnlyWrappersOfThatType)
{
    world.MakeScript("CountingAsset");
    world.MakeScript("DerivedAsset");
    MonoObject* counting = CreateScriptableObjectFromName("CountingAsset");
    MonoObject* derived = CreateScriptableObjectFromName("DerivedAsset");
    Keep(counting);
    Keep(derived);
    Object* texture = MakeObject(CLASS_Texture2D);
    Object* cube = MakeObject(CLASS_Cubemap);
    Vorna::GameObject* prefab = world.MakeGameObject("prefab");
    MonoBehaviour* finder = Add(*prefab, "DerivedFinder");

    ResourceManager* resources = static_cast<ResourceManager*>(MakeObject(CLASS_ResourceManager));
    // LoadResourceOfType is not handed a resource manager, so the one filled here is placed in the
    // context first.
    SetManagerPtrInContext(ManagerContext::kResourceManager, resources);
    // Bundles are destroyed by hand: the immediate destruction refuses them.
    AssetBundle* bundle = static_cast<AssetBundle*>(Object::Produce(CLASS_AssetBundle));
    const struct
    {
        const char* path;
        int instanceID;
    } entries[] = { { "assets/counting", IDOf(counting) }, { "assets/derived", IDOf(derived) }, { "skin", cube->GetInstanceID() },
                    { "skin", texture->GetInstanceID() }, { "prefab", prefab->GetInstanceID() } };
    // Two objects share the path "skin", with the Cubemap entered first, so a load has to go on to
    // the next entry when the first is of the wrong type.
    for (const auto& entry : entries)
    {
        resources->m_Container.insert(std::make_pair(EngineString(entry.path), PPtr<Object>(entry.instanceID)));
        AssetBundle::AssetInfo info;
        info.asset = PPtr<Object>(entry.instanceID);
        bundle->m_Container.insert(std::make_pair(EngineString(entry.path), info));
    }

    struct Case
    {
        const char* path;
        MonoReflectionType* type;
        int expected;
    };
    const Case loads[] = {
        // The Cubemap stored first under the path is no managed Texture2D.
        { "skin", EngineType("Texture2D"), texture->GetInstanceID() },
        { "skin", EngineType("Texture"), cube->GetInstanceID() },
        { "assets/counting", TestType("DerivedAsset"), 0 },
        { "assets/derived", TestType("CountingAsset"), IDOf(derived) },
        // A game object answers its component of the type.
        { "prefab", TestType("BaseFinder"), finder->GetInstanceID() },
        { "prefab", TestType("OtherFinder"), 0 },
        { "skin", nullptr, 0 },
    };
    for (const Case& c : loads)
    {
        Object* loaded = LoadResourceOfType(c.path, c.type);
        // Zero stands for no result, which lets found and refused loads share one column of the
        // table.
        EXPECT_EQ(c.expected, loaded != nullptr ? loaded->GetInstanceID() : 0) << c.path;
        Object* fromBundle = LoadAssetFromBundleOfType(*bundle, c.path, c.type);
        EXPECT_EQ(c.expected, fromBundle != nullptr ? fromBundle->GetInstanceID() : 0) << c.path;
    }

    std::vector<Object*> all;
    LoadAllResourcesOfType("assets", TestType("CountingAsset"), all);
    // The path selects both assets below it, and DerivedAsset also counts as a CountingAsset, so
    // both come back.
    EXPECT_EQ(IDs({ IDOf(counting), IDOf(derived) }), IDsOf(all));
    all.clear();
    LoadAllResourcesOfType("", TestType("DerivedAsset"), all);
    EXPECT_EQ(IDs({ IDOf(derived) }), IDsOf(all));
    AssetBundleLoadResults fromBundle;
    LoadAllAssetsFromBundleOfType(*bundle, EngineType("Texture2D"), fromBundle);
    EXPECT_EQ(IDsOf({ texture }), IDsOf(fromBundle));
    fromBundle.clear();
    LoadAllAssetsFromBundleOfType(*bundle, nullptr, fromBundle);
    EXPECT_TRUE(fromBundle.empty());
    // The manager belongs to the world's objects and goes with them; clearing the slot first keeps
    // the context from pointing to a destroyed object.
    SetManagerPtrInContext(ManagerContext::kResourceManager, nullptr);
    DestroySingleObject(bundle);
}

TEST_F(ScriptObjectServicesTest, TheListItemsFieldIsTheItemArrayOfGenericListsOnly)
{
    MonoClass* holder = world.manager->FindClass("ListHolder", "VornaTests");
    struct Case
    {
        const char* field;
        const char* items;
    };
    const Case cases[] = { { "numbers", "_items" }, { "plain", nullptr }, { "map", nullptr } };
    for (const Case& c : cases)
    {
        // The types come from the declared fields of ListHolder, which spares the test from
        // building generic instances by hand.
        MonoType* type = mono_field_get_type(mono_class_get_field_from_name(holder, c.field));
        MonoClassField* items = GetListItemsField(mono_type_get_type(type), type);
        if (c.items == nullptr)
            EXPECT_EQ(nullptr, items) << c.field;
        else
        {
            ASSERT_NE(nullptr, items) << c.field;
            EXPECT_STREQ(c.items, mono_field_get_name(items));
        }
    }
    // A null type has to be answered with null before anything is read from it.
    EXPECT_EQ(nullptr, GetListItemsField(21, nullptr));
}
}
