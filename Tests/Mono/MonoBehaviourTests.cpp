// Script behaviours over player-loop frames: the order of Awake, OnEnable, Start, Update,
// OnDisable and OnDestroy, execution order, destruction from inside script calls, and the
// calls with arguments and messages.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/CloneObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/GarbageCollectScriptingServices.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoGarbageCollectServices.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Tests/Mono/MonoTestEnvironment.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
typedef std::vector<std::string> Log;

// Each test gets its own ScriptWorld. The test scripts append lines such as "RecorderA.Awake" to
// one shared log, and a test acts on the objects, then compares what Take returns with the exact
// list it expects. Entries that are not taken stay for the next comparison, so tests call Take
// once after set-up to drop calls they don't check.
class MonoBehaviourTest : public testing::Test
{
protected:
    ScriptWorld world;

    static void Frame() { PlayerLoop(true, false); }
    // What the scripts logged since the last call.
    static Log Take()
    {
        // The copy has to come before the clear, because the clear empties the shared log itself.
        Log log = ScriptLog();
        ScriptLog().clear();
        return log;
    }
    // The game object takes the name of the script class, and Awake (with OnEnable, if enabled)
    // has already been logged when this returns. Start is not: it waits for a frame.
    MonoBehaviour* NewBehaviour(const char* className, int order = 0, bool enabled = true)
    {
        Vorna::GameObject* go = world.MakeGameObject(className);
        return world.AddBehaviour(*go, world.MakeScript(className, order), enabled);
    }
};

TEST_F(MonoBehaviourTest, ADisabledBehaviourIsAwakenedButEnabledOnlyWhenSwitchedOn)
{
    MonoBehaviour* behaviour = NewBehaviour("RecorderA", 0, false);
    EXPECT_EQ(Take(), (Log{ "RecorderA.Awake" }));
    Frame();
    // An awakened but disabled behaviour gets neither Start nor Update from a frame.
    EXPECT_EQ(Take(), Log{});

    behaviour->SetEnabled(true);
    EXPECT_EQ(Take(), (Log{ "RecorderA.OnEnable" }));
    Frame();
    Frame();
    // Start is put off to the first frame after the switch and runs once, so two frames give one
    // Start and two Updates.
    EXPECT_EQ(Take(), (Log{ "RecorderA.Start", "RecorderA.Update", "RecorderA.Update" }));

    behaviour->SetEnabled(false);
    Frame();
    EXPECT_EQ(Take(), (Log{ "RecorderA.OnDisable" }));
    world.DestroyAll();
    // The behaviour was already disabled, so destruction adds OnDestroy without a second
    // OnDisable.
    EXPECT_EQ(Take(), (Log{ "RecorderA.OnDestroy" }));
}

TEST_F(MonoBehaviourTest, AScriptableObjectIsAwakenedAndEnabledWithoutAGameObject)
{
    // Built by hand because AddBehaviour needs a game object. The script is set before
    // AwakeFromLoad, so that there is a script whose Awake and OnEnable can run.
    MonoBehaviour* asset = static_cast<MonoBehaviour*>(Object::Produce(CLASS_MonoBehaviour));
    asset->Reset();
    asset->SetScript(PPtr<MonoScript>(world.MakeScript("RecordedAsset")));
    asset->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    EXPECT_EQ(Take(), (Log{ "RecordedAsset.Awake", "RecordedAsset.OnEnable" }));
    asset->SetName("Settings");
    // With no game object attached, the name has to be kept by the behaviour itself.
    EXPECT_STREQ(asset->GetName(), "Settings");
    DestroyObjectImmediate(asset);
    EXPECT_EQ(Take(), (Log{ "RecordedAsset.OnDisable", "RecordedAsset.OnDestroy" }));
}

TEST_F(MonoBehaviourTest, UnloadingUnusedAssetsRunsTheDestroyCallbacksFirst)
{
    MonoBehaviour* asset = static_cast<MonoBehaviour*>(Object::Produce(CLASS_MonoBehaviour));
    asset->Reset();
    asset->SetScript(PPtr<MonoScript>(world.MakeScript("RecordedAsset")));
    asset->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    // Drops Awake and OnEnable, so that the later comparison holds just what the destroy callback
    // caused.
    Take();
    // The services have to be installed before the table is read, otherwise runDestroyCallbacks
    // could still be null.
    InstallMonoGarbageCollectServices();
    const GarbageCollectScriptingServices& services = GetGarbageCollectScriptingServices();
    ASSERT_NE(services.runDestroyCallbacks, nullptr);
    services.runDestroyCallbacks(asset);
    EXPECT_EQ(Take(), (Log{ "RecordedAsset.OnDisable", "RecordedAsset.OnDestroy" }));
    // The service ran the script's callbacks but left the native object alive, so the test still
    // has to destroy it.
    DestroySingleObject(asset);
}

TEST_F(MonoBehaviourTest, DestroyingTheGameObjectInAwakeSkipsTheRestOfTheStep)
{
    Vorna::GameObject* go = world.MakeGameObject("Doomed");
    // The ID is read while the object exists. Awake destroys it inside AddBehaviour, after which
    // go must not be dereferenced and only a lookup by ID can tell what became of it.
    const int goID = go->GetInstanceID();
    // AddBehaviour has to notice that the new behaviour went away with its game object, and return
    // null instead of a dangling pointer.
    EXPECT_EQ(world.AddBehaviour(*go, world.MakeScript("DestroyInAwake")), nullptr);
    EXPECT_EQ(Take(), (Log{ "DestroyInAwake.Awake" }));
    EXPECT_EQ(Object::IDToPointer(goID), nullptr);
    // A frame after the destruction shows that no Start or Update was left queued for the dead
    // behaviour.
    Frame();
    EXPECT_EQ(Take(), Log{});
}

TEST_F(MonoBehaviourTest, DestroyingItselfInUpdateLeavesTheOthersRunning)
{
    // The orders -1, 0 and 1 put the behaviour that destroys itself between the two recorders.
    // RecorderB's Update then proves that the loop gets past an entry removed while it is being
    // visited.
    NewBehaviour("RecorderA", -1);
    // Only the ID is kept, since the pointer dies during the first frame.
    const int id = NewBehaviour("DestroyInUpdate")->GetInstanceID();
    NewBehaviour("RecorderB", 1);
    Take();
    Frame();
    // Both recorders start before the first Update of the frame. OnDestroy follows directly on the
    // Update that asked for it, ahead of RecorderB's turn, so the destruction is immediate and not
    // put off to the end of the frame.
    EXPECT_EQ(Take(), (Log{ "RecorderA.Start", "RecorderB.Start", "RecorderA.Update", "DestroyInUpdate.Update",
                            "DestroyInUpdate.OnDestroy", "RecorderB.Update" }));
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    Frame();
    EXPECT_EQ(Take(), (Log{ "RecorderA.Update", "RecorderB.Update" }));
}

TEST_F(MonoBehaviourTest, DestroyImmediateFromOnDestroyIsRefusedOnce)
{
    MonoBehaviour* behaviour = NewBehaviour("DestroySelfInOnDestroy");
    // The capture has to exist before the destruction, because the refusal is logged while
    // OnDestroy runs.
    LogCapture capture;
    DestroyObjectImmediate(behaviour);
    EXPECT_EQ(Take(), (Log{ "DestroySelfInOnDestroy.OnDestroy" }));
    const std::string text = capture.Text();
    const std::string message = "DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour";
    const size_t first = text.find(message);
    EXPECT_NE(first, std::string::npos) << text;
    // Searching from one past the first hit finds a second report. If there was no first hit, npos
    // + 1 wraps to 0 and the whole text is searched again, so only the check above fails.
    EXPECT_EQ(text.find(message, first + 1), std::string::npos) << text;
}

TEST_F(MonoBehaviourTest, UpdateAndAwakeFollowTheExecutionOrder)
{
    // Made in an order that differs from both the execution order and the instance IDs.
    NewBehaviour("RecorderC", 10);
    NewBehaviour("RecorderA", -5);
    NewBehaviour("RecorderB", 0);
    Take();
    Frame();
    // Start follows the order of creation (C, A, B), while Update follows the execution orders -5,
    // 0 and 10 (A, B, C).
    EXPECT_EQ(Take(), (Log{ "RecorderC.Start", "RecorderA.Start", "RecorderB.Start", "RecorderA.Update",
                            "RecorderB.Update", "RecorderC.Update" }));

    // Activation: the three behaviours of one hierarchy are awakened by execution order.
    Vorna::GameObject* go = world.MakeGameObject("Inactive", false);
    world.AddBehaviour(*go, world.MakeScript("RecorderC", 10));
    world.AddBehaviour(*go, world.MakeScript("RecorderA", -5));
    world.AddBehaviour(*go, world.MakeScript("RecorderB", 0));
    // Behaviours added to an inactive game object stay silent, even though they are enabled.
    EXPECT_EQ(Take(), Log{});
    go->Activate();
    // Awake and OnEnable run as a pair for one behaviour before the next one is awakened; it is
    // not all Awakes followed by all OnEnables.
    EXPECT_EQ(Take(), (Log{ "RecorderA.Awake", "RecorderA.OnEnable", "RecorderB.Awake", "RecorderB.OnEnable",
                            "RecorderC.Awake", "RecorderC.OnEnable" }));

    // Loading: the awake-from-load queue sorts the script group the same way (disabled
    // behaviours on an active game object: Awake alone).
    Vorna::GameObject* loaded = world.MakeGameObject("Loaded");
    // Keeps the order of creation for the checks at the end: index 0 is RecorderC, 1 is RecorderA
    // and 2 is RecorderB.
    std::vector<MonoBehaviour*> behaviours;
    for (auto& entry : { std::make_pair("RecorderC", 10), std::make_pair("RecorderA", -5), std::make_pair("RecorderB", 0) })
    {
        MonoBehaviour* b = static_cast<MonoBehaviour*>(Object::Produce(CLASS_MonoBehaviour));
        b->Reset();
        // Disabled before the queue awakens it, which keeps OnEnable out of the expected log.
        b->SetEnabled(false);
        loaded->AddComponentInternal(b);
        b->SetScript(PPtr<MonoScript>(world.MakeScript(entry.first, entry.second)));
        behaviours.push_back(b);
    }
    // Drops whatever was logged while the objects were put together, so the next Take shows the
    // queue's work alone.
    Take();
    AwakeFromLoadQueue queue;
    for (MonoBehaviour* b : behaviours)
        queue.Add(*b);
    queue.AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(Take(), (Log{ "RecorderA.Awake", "RecorderB.Awake", "RecorderC.Awake" }));
    // Must hold before the items are indexed below; a shorter list would be read past its end.
    ASSERT_EQ(queue.GetItems(5).size(), 3u);
    // The queue's own list is left sorted too: behaviours[1] (order -5) has moved to the front and
    // behaviours[0] (order 10) to the end.
    EXPECT_EQ(queue.GetItems(5)[0].instanceID, behaviours[1]->GetInstanceID());
    EXPECT_EQ(queue.GetItems(5)[2].instanceID, behaviours[0]->GetInstanceID());

}

TEST_F(MonoBehaviourTest, AnExceptionInAwakeIsLoggedAndTheNextBehaviourRuns)
{
    // Inactive at first, so that one Activate call awakens both behaviours. Order -1 puts the
    // throwing one ahead of RecorderA, which would stay silent if the exception ended the
    // activation.
    Vorna::GameObject* go = world.MakeGameObject("Thrower", false);
    world.AddBehaviour(*go, world.MakeScript("ThrowInAwake", -1));
    world.AddBehaviour(*go, world.MakeScript("RecorderA", 1));
    LogCapture capture;
    go->Activate();
    EXPECT_EQ(Take(), (Log{ "RecorderA.Awake", "RecorderA.OnEnable" }));
    const std::string text = capture.Text();
    EXPECT_NE(text.find("InvalidOperationException: awake failed"), std::string::npos) << text;
    // Both managed frames are expected, the method that threw and the Awake that called it.
    EXPECT_NE(text.find("VornaTests.ThrowInAwake:Fail()"), std::string::npos) << text;
    EXPECT_NE(text.find("VornaTests.ThrowInAwake:Awake()"), std::string::npos) << text;
}

TEST_F(MonoBehaviourTest, TheInstanceRunsItsOwnConstructorUnderTheConstructorCounter)
{
    MonoBehaviour* behaviour = NewBehaviour("ConstructorCounter");
    MonoObject* instance = behaviour->GetInstance();
    ASSERT_NE(instance, nullptr);
    // The link runs both ways: the behaviour holds the instance, and the instance holds the native
    // pointer and the instance ID.
    EXPECT_EQ(GetScriptingObjectCachedPtr(instance), behaviour);
    EXPECT_EQ(GetScriptingObjectInstanceID(instance), behaviour->GetInstanceID());
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(instance), "value");
    ASSERT_NE(field, nullptr);
    // Starts at 0, so a 3 read back can only have come from the managed object.
    int value = 0;
    mono_field_get_value(instance, field, &value);
    EXPECT_EQ(value, 3) << "field initialisers ran with the constructor";
    // The counter has to be back at zero once construction is over; a value left behind would make
    // later code believe a constructor is still running.
    EXPECT_EQ(GetMonoBehaviourInConstructor(), 0);

    // A behaviour without instance has no wrapper; a destroyed one reads as null.
    MonoBehaviour* missing = NewBehaviour("NoSuchClass");
    EXPECT_EQ(missing->GetInstance(), nullptr);
    EXPECT_EQ(ObjectToScriptingObjectImpl2(missing), nullptr);
    // The wrapper of a behaviour is its script instance itself, not a second managed object.
    EXPECT_EQ(ObjectToScriptingObjectImpl2(behaviour), instance);
    DestroyObjectImmediate(behaviour);
    // The managed object outlives the native one, so its cached pointer has to be cleared.
    // Comparing it with null then gives true, although the reference itself is not null.
    EXPECT_EQ(GetScriptingObjectCachedPtr(instance), nullptr);
    EXPECT_TRUE(CompareScriptingObjects(instance, nullptr));
}

TEST_F(MonoBehaviourTest, MissingAndUnusableScriptsWarnAndLeaveNoInstance)
{
    // One script name that can't yield an instance, with the warning expected for it.
    struct Case
    {
        const char* className;
        const char* warning;   // null: nothing reported
    };
    const Case cases[] = {
        { "NoSuchClass", "The class defined in script file named 'NoSuchClass' does not match the file name!" },
        { "NotAScript", "The class defined in the script file named 'NotAScript' is not derived from MonoBehaviour or "
                        "ScriptableObject!" },
        { "AbstractScript", "The class in script file named 'AbstractScript' is abstract. Change script to be not abstract!" },
        { "GenericScript`1", nullptr },
    };
    // The capture is made anew for each case, so a warning from one script can't satisfy the check
    // for the next.
    for (const Case& c : cases)
    {
        LogCapture capture;
        MonoBehaviour* behaviour = NewBehaviour(c.className);
        EXPECT_EQ(behaviour->GetInstance(), nullptr);
        if (c.warning != nullptr)
            EXPECT_TRUE(capture.Contains(c.warning)) << capture.Text();
        else
            EXPECT_EQ(capture.Text().find("script file"), std::string::npos) << capture.Text();
        // Updating and toggling a behaviour without an instance must do nothing. The empty log
        // checked at the end of the test covers these calls for all the cases.
        behaviour->Update();
        behaviour->SetEnabled(false);
        behaviour->SetEnabled(true);
    }
    LogCapture capture;
    MonoBehaviour* none = static_cast<MonoBehaviour*>(Object::Produce(CLASS_MonoBehaviour));
    none->SetScript(PPtr<MonoScript>());
    EXPECT_TRUE(capture.Contains("The referenced script on this Behaviour is missing!")) << capture.Text();
    DestroySingleObject(none);
    // A stored script reference that names an object of another class (here the behaviour
    // itself) is a missing script too.
    MonoBehaviour* wrong = static_cast<MonoBehaviour*>(Object::Produce(CLASS_MonoBehaviour));
    // The reference is not null and its ID resolves, but to a MonoBehaviour, so the type has to be
    // checked before the object is used as a script.
    wrong->SetScript(PPtr<MonoScript>(wrong->GetInstanceID()));
    EXPECT_EQ(wrong->GetInstance(), nullptr);
    // Without a script the accessors fall back to empty names and execution order 0 instead of
    // following a null script.
    EXPECT_EQ(wrong->GetScriptClassName(), "");
    EXPECT_EQ(wrong->GetScriptFullClassName(), "");
    EXPECT_EQ(wrong->GetExecutionOrder(), 0);
    DestroySingleObject(wrong);
    EXPECT_EQ(Take(), Log{});
}

TEST_F(MonoBehaviourTest, ReloadingTheAssembliesDetachesEveryBehaviour)
{
    MonoBehaviour* behaviour = NewBehaviour("RecorderA");
    // Kept so that the managed side can be examined after the behaviour has let go of it.
    MonoObject* instance = behaviour->GetInstance();
    ASSERT_NE(instance, nullptr);
    LogCapture capture;
    // The world has loaded its assemblies already, so this is a second load. It is reported, yet
    // still carried out, as the detached behaviour below shows.
    world.manager->ReloadAssembly(world.manager->GetAvailableAssemblyMask());
    EXPECT_TRUE(capture.Contains("Reload Assembly may not be called multiple times in the player")) << capture.Text();
    EXPECT_EQ(behaviour->GetInstance(), nullptr);
    EXPECT_EQ(behaviour->GetScriptCache(), nullptr);
    EXPECT_EQ(GetScriptingObjectCachedPtr(instance), nullptr);
    // Both links are cleared, the cached pointer and the ID, so the old object can't be led back
    // to the behaviour by a lookup.
    EXPECT_EQ(GetScriptingObjectInstanceID(instance), 0);
    Take();
    Frame();
    EXPECT_EQ(Take(), Log{}) << "a detached behaviour calls nothing";
}

// Copies the value into a new managed object of the current domain. value must point to data of
// exactly the type klass stands for, since the size to copy is taken from the class.
MonoObject* Boxed(MonoClass* klass, const void* value)
{
    return mono_value_box(mono_domain_get(), klass, const_cast<void*>(value));
}

TEST_F(MonoBehaviourTest, ArgumentsAreConvertedOrRefusedWithTheDocumentedTexts)
{
    MonoBehaviour* receiver = NewBehaviour("Receiver");
    const float quarterFloat = 2.75f;
    const int three = 3;
    MonoObject* floatArgument = Boxed(mono_get_single_class(), &quarterFloat);
    MonoObject* intArgument = Boxed(mono_get_int32_class(), &three);
    // The float 2.75 arrives as 2: the conversion to int cuts the fraction off and does not round
    // to 3.
    receiver->CallMethodOrCoroutine(receiver->FindMethod("TakesInt"), floatArgument);
    receiver->CallMethodOrCoroutine(receiver->FindMethod("TakesDouble"), intArgument);
    // A method without parameters is still called; the argument is simply dropped.
    receiver->CallMethodOrCoroutine(receiver->FindMethod("NoParameters"), intArgument);
    receiver->CallMethodOrCoroutine(receiver->FindMethod("TakesString"),
                                    reinterpret_cast<MonoObject*>(CreateScriptingString("text")));
    EXPECT_EQ(Take(), (Log{ "TakesInt 2", "TakesDouble 3", "NoParameters", "TakesString text" }));

    LogCapture capture;
    // A null argument counts as no argument at all, hence "with no parameters" in the message for
    // a method that needs one.
    receiver->CallMethodOrCoroutine(receiver->FindMethod("TakesInt"), nullptr);
    receiver->CallMethodOrCoroutine(receiver->FindMethod("TakesTwo"), intArgument);
    EXPECT_TRUE(capture.Contains("Failed to call function TakesInt of class Receiver\n"
                                 "Calling function TakesInt with no parameters but the function requires 1."))
        << capture.Text();
    EXPECT_TRUE(capture.Contains("Failed to call function TakesTwo of class Receiver\n"
                                 "Calling function TakesTwo with 1 parameter but the function requires 2."))
        << capture.Text();
    // A refused call must not reach the script, so neither method has logged anything.
    EXPECT_EQ(Take(), Log{});
}

TEST_F(MonoBehaviourTest, MessagesCarryTheirArgument)
{
    MonoBehaviour* receiver = NewBehaviour("Receiver");
    Vorna::GameObject& go = receiver->GetGameObject();
    MessageData force;
    force.SetFloat(2.5f);
    go.SendMessageAny(kJointBreak, force);
    EXPECT_EQ(Take(), (Log{ "OnJointBreak 2.5" }));

    MessageData hit;
    // The type is set by hand here, as the argument is a managed object stored directly in
    // scriptParameter; SetFloat above needs no such step.
    hit.type = kControllerColliderHitMessageParameter;
    // The receiver passes itself, because the script method takes a parameter of class Receiver.
    hit.scriptParameter = receiver->GetInstance();
    go.SendMessageAny(kControllerColliderHit, hit);
    EXPECT_EQ(Take(), (Log{ "OnControllerColliderHit" }));

    LogCapture capture;
    // Only the object changes and the message type stays, so the mismatch has to be found by
    // comparing the managed class with the method's parameter.
    hit.scriptParameter = reinterpret_cast<MonoObject*>(CreateScriptingString("not a receiver"));
    go.SendMessageAny(kControllerColliderHit, hit);
    EXPECT_TRUE(capture.Contains("OnControllerColliderHit couldn't be called because the expected parameter Receiver "
                                 "doesn't match String."))
        << capture.Text();
    EXPECT_EQ(Take(), Log{});
}
}
