// VornaEngine.Object's internal calls reached from C# through the engine assembly's public
// members: comparison, cloning and instantiation, descriptions, names, hide flags, the
// destroy calls, the keep list, the object searches and the main-thread guard.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/InternalCallRegistry.h"
#include "Runtime/BaseClasses/ObjectServices.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Scripting/ScriptingThreads.h"
#include "Tests/Mono/BindingCallTest.h"
#include "Tests/Mono/MonoTestEnvironment.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Each test builds engine objects in the world, hands their script wrappers to a method of the
// script class ObjectCalls by name, and compares the text that comes back. A script exception is
// part of that text, as its type name, a colon and any message, so failures are checked the same
// way as results.
class ObjectBindingsTest : public BindingCallTest
{
protected:
    ObjectBindingsTest() : BindingCallTest("ObjectCalls") {}
};

TEST_F(ObjectBindingsTest, ComparisonTreatsDestroyedObjectsAsNull)
{
    Vorna::GameObject* a = world.MakeGameObject("A");
    Vorna::GameObject* b = world.MakeGameObject("B");
    MonoObject* liveA = Wrap(a);
    // A second reference to A through its ID only: the IDs decide, not the pointers.
    MonoObject* otherA = WrapperOfID("GameObject", a->GetInstanceID());
    MonoObject* liveB = Wrap(b);
    MonoObject* dead1 = DeadWrapper("Dead1");
    MonoObject* dead2 = DeadWrapper("Dead2");

    // An ID whose object is still in a file: loaded on demand, so not null.
    static int s_FileID = 0;
    // The reader lambda below captures nothing, so it can only reach these values as statics. They
    // are assigned on each run, because a static initialiser runs once and a repeated run would
    // keep the first run's address.
    static std::vector<int>* s_Loaded = nullptr;
    s_FileID = 765432;
    s_Loaded = &world.objects;
    // The services are replaced for the whole process, so the old set is kept and put back at the
    // end. The checks between use EXPECT, which does not leave the function on failure, so the
    // restore is still reached.
    ObjectPersistenceServices saved = GetObjectPersistenceServices();
    ObjectPersistenceServices files = saved;
    files.readObject = [](int instanceID) -> Object* {
        if (instanceID != s_FileID)
            return nullptr;
        Object* loaded = Object::Produce(Vorna::GameObject::GetClassIDStatic(), instanceID);
        // This object was not made through the world's own helpers, so its ID is added to the
        // world's list by hand.
        s_Loaded->push_back(instanceID);
        return loaded;
    };
    SetObjectPersistenceServices(files);
    MonoObject* stored = WrapperOfID("GameObject", s_FileID);

    // Each result: ==, !=, Equals, then the bool conversion of the left side.
    struct Case { const char* what; MonoObject* lhs; MonoObject* rhs; const char* expected; };
    // Reading one row: "TFTF" for destroyed vs null means == is true, != is false, Equals is true
    // and the left side converts to false. The last letter is what tells an equal live pair
    // ("TFTT") from an equal dead pair.
    const Case cases[] = {
        { "destroyed vs null", dead1, nullptr, "TFTF" },
        { "two destroyed", dead1, dead2, "TFTF" },
        { "same live object, two references", liveA, otherA, "TFTT" },
        { "two live objects", liveA, liveB, "FTFT" },
        { "live vs destroyed", liveA, dead1, "FTFT" },
        { "loadable from its file vs null", stored, nullptr, "FTFT" },
        { "null vs null", nullptr, nullptr, "TFTF" },
    };
    for (const Case& c : cases)
    {
        void* arguments[] = { c.lhs, c.rhs };
        EXPECT_EQ(Call("Compare", arguments), c.expected) << c.what;
    }
    SetObjectPersistenceServices(saved);
}

TEST_F(ObjectBindingsTest, ClonesAreNamedAfterTheirSourceAndInstantiatePlacesThem)
{
    Vorna::GameObject* enemy = world.MakeGameObject("Enemy");
    // The second clone is made from the first, so the suffix is added once per generation.
    EXPECT_EQ(Call1("CloneTwice", Wrap(enemy)), "Enemy(Clone) Enemy(Clone)(Clone)");
    EXPECT_STREQ(enemy->GetName(), "Enemy");

    // Position (1, 2, 3) and the rotation (0, 0, 2, 0), stored normalised.
    void* arguments[] = { Wrap(enemy) };
    MonoObject* clone = Invoke("InstantiateAt", arguments);
    Vorna::GameObject* go = ScriptingObjectToObject<Vorna::GameObject>(clone);
    // ASSERT rather than EXPECT, since the lines below dereference the pointer.
    ASSERT_NE(go, nullptr);
    EXPECT_NE(go, enemy);
    const Transform* transform = go->QueryComponent<Transform>();
    ASSERT_NE(transform, nullptr);
    const Vector3f p = transform->GetPosition();
    EXPECT_FLOAT_EQ(p.x, 1.0f);
    EXPECT_FLOAT_EQ(p.y, 2.0f);
    EXPECT_FLOAT_EQ(p.z, 3.0f);
    // (0, 0, 2, 0) has length 2, and dividing by it gives (0, 0, 1, 0), so z must read 1 and not
    // 2.
    const Quaternionf q = transform->GetRotation();
    EXPECT_NEAR(q.x, 0.0f, 1e-6f);
    EXPECT_NEAR(q.y, 0.0f, 1e-6f);
    EXPECT_NEAR(q.z, 1.0f, 1e-6f);
    EXPECT_NEAR(q.w, 0.0f, 1e-6f);

    // Cloning from a component copies its game object; its wrapper is the component's copy.
    MonoObject* fromComponent = Invoke("InstantiateAt", std::vector<void*>{ Wrap(enemy->QueryComponent<Transform>()) }.data());
    Transform* copiedTransform = ScriptingObjectToObject<Transform>(fromComponent);
    ASSERT_NE(copiedTransform, nullptr);
    EXPECT_NE(copiedTransform, enemy->QueryComponent<Transform>());
    // A y of 2 shows that the requested position also reaches the copy when the source is a
    // component.
    EXPECT_FLOAT_EQ(copiedTransform->GetPosition().y, 2.0f);

    // The source is required: null and destroyed references raise NullReferenceException.
    EXPECT_EQ(Call1("CloneOf", nullptr), "NullReferenceException:");
    // The dead wrapper is a real script object whose engine object is gone, yet it must give the
    // same result as a plain null.
    EXPECT_EQ(Call1("CloneOf", DeadWrapper("Gone")), "NullReferenceException:");
}

TEST_F(ObjectBindingsTest, DescriptionsNameTheEngineOrScriptClass)
{
    Vorna::GameObject* player = world.MakeGameObject("Player");
    EXPECT_EQ(Call1("Describe", Wrap(player)), "Player (VornaEngine.GameObject)");
    EXPECT_EQ(Call1("DescribeSelf", Wrap(player)), "Player (VornaEngine.GameObject)");
    MonoBehaviour* behaviour = world.AddBehaviour(*player, world.MakeScript("DescribedBehaviour"));
    ASSERT_NE(behaviour, nullptr);
    // The name comes from the game object the behaviour sits on, while the class in brackets is
    // the script's own and not MonoBehaviour.
    EXPECT_EQ(Call1("Describe", Wrap(behaviour)), "Player (VornaTests.DescribedBehaviour)");
    EXPECT_EQ(Call1("Describe", nullptr), "null");
    // Describing a destroyed object gives text and raises nothing, unlike setting its name in the
    // next test.
    EXPECT_EQ(Call1("DescribeSelf", DeadWrapper("Gone")), "null");
}

TEST_F(ObjectBindingsTest, NamesAndHideFlagsNeedALiveSelf)
{
    Vorna::GameObject* go = world.MakeGameObject("Old");
    void* rename[] = { Wrap(go), CreateScriptingString("Ünïcode name") };
    EXPECT_EQ(Call("Rename", rename), "[Ünïcode name]");
    EXPECT_STREQ(go->GetName(), "Ünïcode name");
    // A null name reads as empty, which a game object refuses: its name stays.
    void* clear[] = { Wrap(go), nullptr };
    // An accepted empty name would read back as "[]"; the square brackets make that case visible.
    EXPECT_EQ(Call("Rename", clear), "[Ünïcode name]");
    void* dead[] = { DeadWrapper("Gone"), CreateScriptingString("x") };
    EXPECT_EQ(Call("Rename", dead), "NullReferenceException:");

    // Only the four low bits are stored.
    const struct { int value; const char* readBack; } flags[] = { { 16, "0" }, { 5, "5" }, { 17, "1" } };
    // 16 is binary 10000, so nothing is left of it; 5 is 0101 and survives whole; 17 is 10001 and
    // keeps only its lowest bit, 1.
    for (const auto& f : flags)
    {
        // Mono takes value-type arguments by address and object references directly, so the flag
        // needs a local of its own that is not const.
        int value = f.value;
        void* arguments[] = { Wrap(go), &value };
        EXPECT_EQ(Call("HideFlags", arguments), f.readBack) << f.value;
    }
}

TEST_F(ObjectBindingsTest, DestroyCallsIgnoreMissingObjectsAndDestroyImmediateDestroysAtOnce)
{
    EXPECT_EQ(Call("DestroyNothing", nullptr), "ok");
    for (bool allowAssets : { false, true })
    {
        Vorna::GameObject* go = world.MakeGameObject("Doomed");
        // The ID is read first because the pointer must not be used once the object is destroyed.
        const int id = go->GetInstanceID();
        mono_byte flag = allowAssets ? 1 : 0;
        void* arguments[] = { Wrap(go), &flag };
        EXPECT_EQ(Call("DestroyNow", arguments), "T") << allowAssets;
        EXPECT_EQ(Object::IDToPointer(id), nullptr) << allowAssets;
    }
}

TEST_F(ObjectBindingsTest, DontDestroyOnLoadKeepsLiveObjectsOnly)
{
    Vorna::GameObject* go = world.MakeGameObject("Kept");
    // Sizes are compared with this starting count, so entries already in the list do not matter.
    const size_t before = GetKeepList().size();
    EXPECT_EQ(Call1("Keep", DeadWrapper("Gone")), "ok");
    EXPECT_EQ(GetKeepList().size(), before);
    EXPECT_EQ(Call1("Keep", Wrap(go)), "ok");
    // Stops here if nothing was added, since back() on an empty vector is undefined. The list
    // holds instance IDs, not pointers.
    ASSERT_EQ(GetKeepList().size(), before + 1);
    EXPECT_EQ(GetKeepList().back(), go->GetInstanceID());
}

TEST_F(ObjectBindingsTest, TheObjectSearchesAgreeOnSceneObjects)
{
    Vorna::GameObject* first = world.MakeGameObject("First");
    Vorna::GameObject* second = world.MakeGameObject("Second");
    MonoBehaviour* a = world.AddBehaviour(*first, world.MakeScript("DescribedBehaviour"));
    MonoBehaviour* b = world.AddBehaviour(*second, world.MakeScript("DescribedBehaviour"));
    ASSERT_TRUE(a != nullptr && b != nullptr);
    // Smaller ID first, with a comma after each. For IDs 12 and 15 this is "12,15,", and the three
    // searches together must give "12,15,|12,15,|12,15,".
    const std::string ids = std::to_string(std::min(a->GetInstanceID(), b->GetInstanceID())) + "," +
                            std::to_string(std::max(a->GetInstanceID(), b->GetInstanceID())) + ",";
    EXPECT_EQ(Call1("Find", TypeOf("VornaTests", "DescribedBehaviour")), ids + "|" + ids + "|" + ids);
    // A type that is no engine object type: each search logs and answers null.
    LogCapture log;
    EXPECT_EQ(Call1("Find", TypeOf("VornaTests", "ObjectCalls")), "null|null|null");
}

TEST_F(ObjectBindingsTest, DestroyFromAnotherThreadRaisesTheGuardText)
{
    Vorna::GameObject* go = world.MakeGameObject("Target");
    MonoObject* wrapper = Wrap(go);
    // The text is compared exactly, including the two spaces after "Destroy".
    const char kText[] =
        "Destroy  can only be called from the main thread.\n"
        "Constructors and field initializers will be executed from the loading thread when loading a scene.\n"
        "Don't use this function in the constructor or field initializers, instead move initialization code to the "
        "Awake or Start function.";
    LogCapture log;
    std::string result;
    MonoDomain* domain = mono_domain_get();
    // The handle keeps the wrapper from being collected while the other thread uses it, and is
    // freed only after the join.
    uint32_t handle = mono_gchandle_new(wrapper, 0);
    std::thread([&] {
        // If the thread cannot enter, result stays empty and the comparison after the join fails.
        if (ScriptingThreadEnter(domain) == 0)
            return;
        // The current domain is a per-thread setting, so the new thread must take over the test
        // thread's domain before it calls script code.
        mono_domain_set(domain, 0);
        result = Call1("Destroy", wrapper);
        ScriptingThreadLeave();
    }).join();
    // The join has finished by now, so result can be read without a lock.
    mono_gchandle_free(handle);
    EXPECT_EQ(result, std::string("ArgumentException:") + kText);
    EXPECT_TRUE(log.Contains(kText));
    // The guard must refuse before anything is destroyed, so the target is still found by its ID.
    EXPECT_NE(Object::IDToPointer(go->GetInstanceID()), nullptr);
}

TEST_F(ObjectBindingsTest, TheTableHoldsTheCallsInRegistrationOrder)
{
    // Order matters here: a call that is added, removed or moved in the table needs the same
    // change at the same place in this list.
    const char* const expected[] = {
        "CompareBaseObjectsInternal", "Internal_CloneSingle", "INTERNAL_CALL_Internal_InstantiateSingle", "Destroy",
        "DestroyImmediate", "FindObjectsOfType", "get_name", "set_name", "DontDestroyOnLoad", "get_hideFlags",
        "set_hideFlags", "DestroyObject", "FindSceneObjectsOfType", "FindObjectsOfTypeIncludingAssets", "ToString",
    };
    const InternalCallTable& table = GetInternalCallTable(17);
    size_t count = 0;
    // The name array ends with a null entry; a table without names counts as zero and fails the
    // size check.
    while (table.names != nullptr && table.names[count] != nullptr)
        ++count;
    // ASSERT keeps the loop below from reading past the end of expected when the table is longer.
    ASSERT_EQ(count, sizeof(expected) / sizeof(expected[0]));
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(std::string(table.names[i]), std::string("VornaEngine.Object::") + expected[i]);
}
}
