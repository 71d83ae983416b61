// VornaEngine.GameObject's internal calls reached from C#: creation, the searches by tag and
// path, layer, tag and activity, the shortcut properties, lookups, additions and messages.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/InternalCallRegistry.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingAnimationServices.h"
#include "Tests/Mono/BindingCallTest.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Expected for 32 and -1, the values just past either end of the range.
const char kLayerError[] = "A game object can only be in one layer. The layer needs to be in the range [0...31]";

// Tests call static C# methods of GameObjectCalls and compare the text they return, then often
// check the native object too. Mono takes a managed object argument as its own pointer and a value
// argument as the address of the value, which is why the helpers below differ.
class GameObjectBindingsTest : public BindingCallTest
{
protected:
    GameObjectBindingsTest() : BindingCallTest("GameObjectCalls") {}

    // Adds a component by class ID. A failure is recorded but null is still returned, so callers
    // that go on to use the pointer assert it first.
    Vorna::Component* Add(Vorna::GameObject& go, int classID)
    {
        EngineString error;
        Vorna::Component* added = AddComponentUnchecked(go, classID, nullptr, &error);
        EXPECT_NE(added, nullptr) << error;
        return added;
    }
    // Makes a game object and then hangs it under the parent. Passing false makes the child
    // inactive in its own right, which is different from being under an inactive parent.
    Vorna::GameObject* Child(const char* name, Vorna::GameObject& parent, bool activate = true)
    {
        Vorna::GameObject* go = world.MakeGameObject(name, activate);
        EXPECT_TRUE(go->QueryComponent<Transform>()->SetParent(parent.QueryComponent<Transform>()));
        return go;
    }
    // Builds the text expected for an object, for example "Camera 42" for instance ID 42. The ID
    // makes a comparison prove identity, not just type; the class name is the caller's expectation
    // and is not read from the object.
    static std::string Named(const char* className, const Object* object)
    {
        return std::string(className) + " " + std::to_string(object->GetInstanceID());
    }
    // The second argument is untyped because it may be a managed object, such as a string, or the
    // address of an int or a bool.
    std::string Call2(const char* name, MonoObject* a, void* b)
    {
        void* arguments[] = { a, b };
        return Call(name, arguments);
    }
    // A managed string is itself a managed object, so the cast changes nothing but the static type
    // that Call1 asks for.
    std::string CallText(const char* name, const char* text) { return Call1(name, reinterpret_cast<MonoObject*>(CreateScriptingString(text))); }
    // Passes the address of the parameter, which stays alive until Call returns.
    std::string CallInt(const char* name, int value)
    {
        void* arguments[] = { &value };
        return Call(name, arguments);
    }
    // A text shorter than the prefix simply compares unequal: "Her" does not start with "Hero".
    static bool StartsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }
};

TEST_F(GameObjectBindingsTest, ConstructorsMakeActiveGameObjectsWithATransform)
{
    // The text ends in an instance ID that is not known beforehand, so just the part before it is
    // compared. The second Create runs only when the check fails, to fill the message.
    EXPECT_TRUE(StartsWith(CallText("Create", "Hero"), "Hero True True ")) << CallText("Create", "Hero");
    // A null name is no error; the default name takes its place.
    EXPECT_TRUE(StartsWith(Call1("Create", nullptr), "New Game Object True True "));
    EXPECT_EQ(Call("CreateNamedNull", nullptr), "New Game Object");
    // The constructed wrapper is the created game object's own.
    const std::string made = CallText("Create", "Bound");
    // The ID follows the last space: "Bound True True 42" gives 42.
    const int id = std::stoi(made.substr(made.rfind(' ') + 1));
    Object* object = Object::IDToPointer(id);
    ASSERT_NE(object, nullptr);
    // IDToPointer yields a plain Object, so the class is checked ahead of the cast on the next
    // line.
    EXPECT_EQ(object->GetClassID(), Vorna::GameObject::GetClassIDStatic());
    EXPECT_EQ(static_cast<Vorna::GameObject*>(object)->GetName(), std::string("Bound"));
    // Primitive kinds outside 0..4 make nothing.
    EXPECT_EQ(CallInt("Primitive", 5), "null");
    EXPECT_EQ(CallInt("Primitive", -1), "null");
}

TEST_F(GameObjectBindingsTest, TagSearchesFindActiveTaggedGameObjectsOnly)
{
    Vorna::GameObject* tagged = world.MakeGameObject("Spawn");
    tagged->SetTag(kRespawnTag);
    // Carries the same tag as the first one, so its absence from the results can come only from
    // its being inactive.
    Vorna::GameObject* sleeping = world.MakeGameObject("SleepingSpawn", false);
    sleeping->SetTag(kRespawnTag);
    world.MakeGameObject("Plain");

    EXPECT_EQ(CallText("FindWithTag", "Respawn"), Named("GameObject", tagged));
    EXPECT_EQ(CallText("FindAllWithTag", "Respawn"), "GameObject[1] " + Named("GameObject", tagged));
    // Untagged game objects are not in the tagged list.
    EXPECT_EQ(CallText("FindWithTag", "Untagged"), "null");
    EXPECT_EQ(CallText("FindAllWithTag", "Untagged"), "GameObject[0]");
    // An undefined tag raises, while a defined tag that finds nothing gives null or an empty
    // array. Scripts can tell the two apart.
    EXPECT_EQ(CallText("FindWithTag", "NoSuchTag"), "VornaException:Tag: NoSuchTag is not defined!");
    EXPECT_EQ(CallText("FindAllWithTag", "NoSuchTag"), "VornaException:Tag: NoSuchTag is not defined!");
    // The reused result vector never leaks into an earlier array.
    EXPECT_EQ(CallText("FindTwice", "Respawn"), "True True GameObject[1] " + Named("GameObject", tagged));
}

TEST_F(GameObjectBindingsTest, TagsConvertNamesAndRaiseForUnknownOnes)
{
    Vorna::GameObject* go = world.MakeGameObject("Tagged");
    MonoObject* self = Wrap(go);
    EXPECT_EQ(Call1("GetTag", self), "Untagged");
    EXPECT_EQ(Call2("SetTag", self, CreateScriptingString("Player")), "ok Player");
    // Read from the native object, so the name was really turned into the tag's number.
    EXPECT_EQ(go->GetTag(), uint32_t(kPlayerTag));
    EXPECT_EQ(Call2("CompareTag", self, CreateScriptingString("Player")), "True");
    EXPECT_EQ(Call2("CompareTag", self, CreateScriptingString("Untagged")), "False");
    // Comparing with an undefined tag raises too; it does not quietly answer False.
    EXPECT_EQ(Call2("CompareTag", self, CreateScriptingString("NoSuchTag")), "VornaException:Tag: NoSuchTag is not defined!");
    EXPECT_EQ(Call2("SetTag", self, CreateScriptingString("NoSuchTag")), "VornaException:Tag: NoSuchTag is not defined!");
    // The refused SetTag above left the earlier tag in place.
    EXPECT_EQ(go->GetTag(), uint32_t(kPlayerTag));
    // Set natively by number, which skips the name lookup that scripts go through. That produces a
    // tag number without a name, and reading it as text raises.
    go->SetTag(20000);
    EXPECT_EQ(Call1("GetTag", self), "VornaException:GameObject has undefined tag!");
}

TEST_F(GameObjectBindingsTest, LayersOutsideTheRangeAreRefusedAndLogged)
{
    MonoObject* self = Wrap(world.MakeGameObject("Layered"));
    int layer = 5;
    EXPECT_EQ(Call2("SetLayer", self, &layer), "5");
    // Both refused values are tried against layer 5 set above. Reading 5 back shows that the value
    // was neither clamped nor stored.
    for (int refused : { 32, -1 })
    {
        // A fresh capture for each value, so the message for 32 cannot satisfy the check for -1.
        LogCapture log;
        EXPECT_EQ(Call2("SetLayer", self, &refused), "5") << refused;
        EXPECT_TRUE(log.Contains(kLayerError)) << refused;
    }
}

TEST_F(GameObjectBindingsTest, ActivityOwnAndInTheHierarchy)
{
    Vorna::GameObject* parent = world.MakeGameObject("Parent", false);
    Vorna::GameObject* child = Child("Child", *parent);
    // A managed bool argument is one byte, hence mono_byte variables passed by address.
    mono_byte on = 1, off = 0;
    // The child was made active and then put under an inactive parent: its own flag, the first,
    // stays True while the other two follow the hierarchy.
    EXPECT_EQ(Call1("Activity", Wrap(child)), "True False False");
    EXPECT_EQ(Call2("SetActive", Wrap(parent), &on), "True True True");
    EXPECT_EQ(Call1("Activity", Wrap(child)), "True True True");
    // Here the child's own flag goes off while its parent is on, so all three read False.
    EXPECT_EQ(Call2("SetActiveProperty", Wrap(child), &off), "False False False");
    EXPECT_EQ(Call2("SetActive", Wrap(parent), &off), "False False False");
    // The recursive form also sets the own flags of the children. The child was switched off by
    // itself above, so turning on the parent alone would have left it False on the line after
    // this.
    EXPECT_EQ(Call2("SetActiveRecursively", Wrap(parent), &on), "True True True");
    EXPECT_EQ(Call1("Activity", Wrap(child)), "True True True");
    // The player keeps no static flag.
    EXPECT_EQ(Call1("Static", Wrap(parent)), "False False");
}

TEST_F(GameObjectBindingsTest, ShortcutsAndLookupsFindTheComponents)
{
    Vorna::GameObject* go = world.MakeGameObject("Shape");
    Transform* transform = go->QueryComponent<Transform>();
    Vorna::Component* camera = Add(*go, CLASS_Camera);
    Vorna::Component* renderer = Add(*go, CLASS_MeshRenderer);
    ASSERT_TRUE(camera != nullptr && renderer != nullptr);
    // The two children differ in activity alone, which separates the child lookup that skips
    // inactive objects from the one that includes them.
    Vorna::Component* childRenderer = Add(*Child("Awake", *go), CLASS_MeshRenderer);
    Vorna::Component* sleepingRenderer = Add(*Child("Asleep", *go, false), CLASS_MeshRenderer);
    ASSERT_TRUE(childRenderer != nullptr && sleepingRenderer != nullptr);
    MonoObject* self = Wrap(go);

    // The last shortcut asks for a component this object lacks and reads null instead of raising.
    EXPECT_EQ(Call1("Shortcuts", self), Named("Transform", transform) + ", " + Named("Camera", camera) + ", " +
                                            Named("MeshRenderer", renderer) + ", null");
    const std::string own = Named("MeshRenderer", renderer);
    // Five lookups for the base class Renderer are joined here: the first match; the matches on
    // the object (1); its components of every kind (3); the matches including active children (2);
    // the matches including inactive children as well (3). The object's own renderer comes before
    // those of its children.
    EXPECT_EQ(Call2("Lookups", self, TypeOf("VornaEngine", "Renderer")),
              own + ", Component[1] " + own + ", Component[3] " + Named("Transform", transform) + " " +
                  Named("Camera", camera) + " " + own + ", Component[2] " + own + " " +
                  Named("MeshRenderer", childRenderer) + ", Component[3] " + own + " " +
                  Named("MeshRenderer", childRenderer) + " " + Named("MeshRenderer", sleepingRenderer));
    EXPECT_EQ(Call2("LookupByName", self, CreateScriptingString("Camera")), Named("Camera", camera));
    EXPECT_EQ(Call2("LookupByName", self, CreateScriptingString("NoSuchClass")), "null");
    // A wrapper whose native object is gone raises, unlike a live object without the component.
    EXPECT_EQ(Call1("Shortcuts", DeadWrapper("Gone")), "NullReferenceException:");
}

TEST_F(GameObjectBindingsTest, AdditionsReturnTheComponentOrLogWhyNot)
{
    Vorna::GameObject* go = world.MakeGameObject("Holder");
    MonoObject* self = Wrap(go);
    // The ID of the new component is not known in advance, so the class name in front of it is
    // what gets compared.
    EXPECT_TRUE(StartsWith(Call2("AddByName", self, CreateScriptingString("Camera")), "Camera "));
    EXPECT_NE(go->QueryComponentExactTypeImplementation(CLASS_Camera), nullptr);
    // A name qualified with its namespace is accepted as well as the bare one above.
    EXPECT_TRUE(StartsWith(Call2("AddByName", self, CreateScriptingString("VornaEngine.MeshRenderer")), "MeshRenderer "));
    // The behaviour needs its script object before it can be added. LookupBase further down gets
    // none here, and adding it is refused with the same message as a class that does not exist.
    world.MakeScript("SampleBehaviour");
    EXPECT_TRUE(StartsWith(Call2("AddByType", self, TypeOf("VornaTests", "SampleBehaviour")), "SampleBehaviour "));
    EXPECT_TRUE(StartsWith(Call1("AddCamera", Wrap(world.MakeGameObject("Other"))), "Camera "));
    {
        // Each refusal has its own capture, so neither message can stand in for the other.
        LogCapture log;
        EXPECT_EQ(Call2("AddByName", self, CreateScriptingString("NoSuchClass")), "null");
        EXPECT_TRUE(log.Contains("Can't add component because class 'NoSuchClass' doesn't exist!")) << log.Text();
    }
    {
        LogCapture log;
        EXPECT_EQ(Call2("AddByType", self, TypeOf("VornaTests", "LookupBase")), "null");
        EXPECT_TRUE(log.Contains("Can't add component because class 'LookupBase' doesn't exist!")) << log.Text();
    }
    EXPECT_EQ(Call2("AddByName", DeadWrapper("Gone"), CreateScriptingString("Camera")), "NullReferenceException:");
}

TEST_F(GameObjectBindingsTest, FindWalksActivePaths)
{
    Vorna::GameObject* root = world.MakeGameObject("Root");
    Vorna::GameObject* arm = Child("Arm", *root);
    // Active parent, inactive child: the path to it is right, and the search still has to miss it.
    Child("Hidden", *root, false);
    // Without a leading slash the name may match anywhere; with one, the path has to start at an
    // object without a parent. So "/Root" is found and "/Arm" is not, since Arm lies under Root.
    EXPECT_EQ(CallText("Find", "Root"), Named("GameObject", root));
    EXPECT_EQ(CallText("Find", "Root/Arm"), Named("GameObject", arm));
    EXPECT_EQ(CallText("Find", "/Root"), Named("GameObject", root));
    EXPECT_EQ(CallText("Find", "/Arm"), "null");
    EXPECT_EQ(CallText("Find", "Root/Hidden"), "null");
    EXPECT_EQ(CallText("Find", "Nowhere"), "null");
    // A null path finds nothing and raises nothing.
    EXPECT_EQ(Call1("Find", nullptr), "null");
}

TEST_F(GameObjectBindingsTest, MessagesReachTheGameObjectsScripts)
{
    Vorna::GameObject* go = world.MakeGameObject("Receiver");
    ASSERT_NE(world.AddBehaviour(*go, world.MakeScript("PingA")), nullptr);
    // Cleared after the behaviour is added, so that the entries counted below come from the
    // messages alone.
    ScriptLog().clear();
    EXPECT_EQ(Call1("Ping", Wrap(go)), "ok");
    // One call from the test leads to three deliveries, and the script has to log each of them.
    EXPECT_EQ(ScriptLog(), std::vector<std::string>({ "PingA.Ping", "PingA.Ping", "PingA.Ping" }));
    ScriptLog().clear();
    // The options are accepted and change nothing: a missing receiver is not reported.
    LogCapture log;
    EXPECT_EQ(Call1("PingRequired", Wrap(go)), "ok");
    EXPECT_TRUE(log.Lines().empty()) << log.Text();
}

// What the animation runtime was asked to pose.
struct SampleRecord
{
    // Both objects are recorded by instance ID, so a record holds no pointers and stays comparable
    // later.
    int gameObject, clip, wrapMode;
    float time;
};
// Kept outside the fixture because the recording lambda captures nothing. It therefore survives
// the test, which is why the test clears it first.
std::vector<SampleRecord> s_Samples;

TEST_F(GameObjectBindingsTest, SampleAnimationChecksTheClipFirstAndPassesItsWrapMode)
{
    s_Samples.clear();
    ScriptingAnimationServices services;
    // A fixed answer that comes back in the record below, which shows that the binding asked for
    // the clip's wrap mode and passed it on.
    services.getClipWrapMode = [](Object&) { return 4; };
    services.sampleAnimation = [](Vorna::GameObject& go, Object& clip, float time, int wrapMode) {
        s_Samples.push_back({ go.GetInstanceID(), clip.GetInstanceID(), wrapMode, time });
    };
    // Replaces the table for the whole process; the empty table set near the end removes these
    // lambdas again.
    SetScriptingAnimationServices(services);
    Vorna::GameObject* go = world.MakeGameObject("Posed");
    Object* clip = Object::Produce(CLASS_AnimationClip);
    clip->Reset();
    // The clip was made directly and not by a world helper, so its ID is added to the world's list
    // by hand.
    world.objects.push_back(clip->GetInstanceID());
    MonoObject* self = Wrap(go);
    MonoObject* clipWrapper = Wrap(clip);
    MonoObject* dead = DeadWrapper("Gone");
    float time = 1.25f;
    struct Case { MonoObject* self; MonoObject* clip; const char* expected; };
    // The first three cases have a null clip, a dead game object or both, and must raise before
    // the runtime is asked. The fourth has both and goes through.
    const Case cases[] = {
        { self, nullptr, "NullReferenceException:" },
        { dead, nullptr, "NullReferenceException:" },
        { dead, clipWrapper, "NullReferenceException:" },
        { self, clipWrapper, "ok" },
    };
    for (const Case& c : cases)
    {
        // The two wrappers are passed as they are and the time by address.
        void* arguments[] = { c.self, c.clip, &time };
        EXPECT_EQ(Call("Sample", arguments), c.expected);
    }
    // Four calls, one record: the three that raised never reached the runtime.
    ASSERT_EQ(s_Samples.size(), 1u);
    EXPECT_EQ(s_Samples[0].gameObject, go->GetInstanceID());
    EXPECT_EQ(s_Samples[0].clip, clip->GetInstanceID());
    EXPECT_EQ(s_Samples[0].wrapMode, 4);
    // 1.25 is exact in binary, so comparing for equality is sound.
    EXPECT_EQ(s_Samples[0].time, 1.25f);
    // Without an animation runtime there is nothing to pose, and nothing is raised.
    SetScriptingAnimationServices(ScriptingAnimationServices());
    void* arguments[] = { self, clipWrapper, &time };
    EXPECT_EQ(Call("Sample", arguments), "ok");
    // Still the single record from before, although the call answered ok.
    EXPECT_EQ(s_Samples.size(), 1u);
}

TEST_F(GameObjectBindingsTest, PlayAndStopAnimationOnlyLogTheirDeprecation)
{
    // The dead wrapper gives the same answer as the live one: these two calls do not raise for a
    // missing object as the others do.
    for (MonoObject* self : { Wrap(world.MakeGameObject("Old")), DeadWrapper("Gone") })
    {
        LogCapture log;
        EXPECT_EQ(Call1("PlayAndStop", self), "ok");
        EXPECT_TRUE(log.Contains("gameObject.PlayAnimation(); is not supported anymore. Use animation.Play();"));
        EXPECT_TRUE(log.Contains("gameObject.StopAnimation(); is not supported anymore. Use animation.Stop();"));
    }
}

TEST_F(GameObjectBindingsTest, TheTableHoldsTheCallsInRegistrationOrder)
{
    // The order matters as much as the names, because the loop at the end compares position by
    // position.
    const char* const expected[] = {
        "CreatePrimitive", "GetComponent", "GetComponentByName", "get_isStatic", "set_isStatic",
        "get_isStaticBatchable", "GetComponentsInternal", "get_transform", "get_rigidbody", "get_camera", "get_light",
        "get_animation", "get_constantForce", "get_renderer", "get_audio", "get_guiText", "get_networkView",
        "get_guiElement", "get_guiTexture", "get_collider", "get_hingeJoint", "get_particleEmitter",
        "get_particleSystem", "get_layer", "set_layer", "get_active", "set_active", "SetActive", "get_activeSelf",
        "get_activeInHierarchy", "SetActiveRecursively", "get_tag", "set_tag", "CompareTag", "FindGameObjectWithTag",
        "FindGameObjectsWithTag", "SendMessageUpwards", "SendMessage", "BroadcastMessage", "AddComponent",
        "Internal_AddComponentWithType", "Internal_CreateGameObject", "SampleAnimation", "PlayAnimation",
        "StopAnimation", "Find",
    };
    // Tables are fetched by index. The class prefix checked on each name below confirms that this
    // index is the GameObject table.
    const InternalCallTable& table = GetInternalCallTable(21);
    size_t count = 0;
    // The list of names ends with a null entry. A table with no list at all counts as 0 and fails
    // the next assertion instead of being read.
    while (table.names != nullptr && table.names[count] != nullptr)
        ++count;
    // Asserted before the comparison, so the loop cannot run past the end of either list.
    ASSERT_EQ(count, sizeof(expected) / sizeof(expected[0]));
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(std::string(table.names[i]), std::string("VornaEngine.GameObject::") + expected[i]);
}
}
