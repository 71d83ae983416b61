// VornaEngine.Component's internal calls reached from C#: what needs an attached game object,
// the shortcut properties, the listings, the active state, the tag and the messages.
#include <gtest/gtest.h>
#include <string>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/InternalCallRegistry.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Mono/BindingCallTest.h"

namespace
{
// An exception raised in script comes back from Call as its class name, a colon and its message,
// so it is compared like an ordinary answer.
const char kNotAttached[] = "VornaException:The component is not attached to any game object!";

class ComponentBindingsTest : public BindingCallTest
{
protected:
    ComponentBindingsTest() : BindingCallTest("ComponentCalls") {}

    // A component of the class that belongs to no game object.
    Vorna::Component* Unattached(int classID)
    {
        // Made without AddComponent, the object has no game object to own it, so its ID is entered
        // in the world's object list instead.
        Object* object = Object::Produce(classID);
        object->Reset();
        world.objects.push_back(object->GetInstanceID());
        // The cast is unchecked: classID must name a class derived from Component.
        return static_cast<Vorna::Component*>(object);
    }
    Vorna::Component* Add(Vorna::GameObject& go, int classID)
    {
        EngineString error;
        Vorna::Component* added = AddComponentUnchecked(go, classID, nullptr, &error);
        // gtest's ASSERT macros cannot be used in a function that returns a value, so a failure is
        // only recorded here and null is returned; callers test the pointer before using it.
        EXPECT_NE(added, nullptr) << error;
        return added;
    }
    // Builds the answer expected for an object, its managed class name and instance ID. The ID
    // tells apart two objects of one class, and the name shows which class the wrapper has.
    static std::string Named(const char* className, const Object* object)
    {
        return std::string(className) + " " + std::to_string(object->GetInstanceID());
    }
    // b is untyped because it carries either a managed object, such as a string or type, or the
    // address of a value, such as a mono_byte.
    std::string Call2(const char* name, MonoObject* a, void* b)
    {
        void* arguments[] = { a, b };
        return Call(name, arguments);
    }
};

TEST_F(ComponentBindingsTest, AComponentWithoutGameObjectAnswersOrRaisesAsEachCallSays)
{
    MonoObject* loose = Wrap(Unattached(CLASS_Transform));
    ASSERT_NE(loose, nullptr);
    // Only the game object and active state can be read without an attachment, as null and False;
    // the calls after these two raise.
    EXPECT_EQ(Call1("GameObjectOf", loose), "null");
    EXPECT_EQ(Call1("ActiveOf", loose), "False");
    EXPECT_EQ(Call1("TransformOf", loose), kNotAttached);
    EXPECT_EQ(Call1("RendererOf", loose), kNotAttached);
    EXPECT_EQ(Call2("CountComponents", loose, TypeOf("VornaEngine", "Component")), kNotAttached);
    // A C# bool argument crosses as one byte, passed by address.
    mono_byte off = 0;
    EXPECT_EQ(Call2("SetActive", loose, &off), kNotAttached);
    EXPECT_EQ(Call1("GetTag", loose), kNotAttached);
    EXPECT_EQ(Call1("Ping", loose), kNotAttached);
    // set_tag converts the name first, CompareTag tests the attachment first.
    EXPECT_EQ(Call2("SetTag", loose, CreateScriptingString("NoSuchTag")), "VornaException:Tag: NoSuchTag is not defined!");
    // Player is a defined tag, so the conversion succeeds and the missing game object raises.
    // NoSuchTag fails both tests, so its message shows which one ran first: the tag in set_tag,
    // the attachment in CompareTag.
    EXPECT_EQ(Call2("SetTag", loose, CreateScriptingString("Player")), kNotAttached);
    EXPECT_EQ(Call2("CompareTag", loose, CreateScriptingString("NoSuchTag")), kNotAttached);

    // A dead self raises the null-object exception in every call.
    Vorna::GameObject* go = world.MakeGameObject("Gone");
    // The wrapper is taken while the transform is alive; it then outlives the native object that
    // DestroyObjectImmediate removes.
    MonoObject* dead = Wrap(go->QueryComponent<Transform>());
    DestroyObjectImmediate(go);
    // The two calls that answered for an unattached component raise here, so a destroyed self is
    // told apart from one without a game object.
    EXPECT_EQ(Call1("GameObjectOf", dead), "NullReferenceException:");
    EXPECT_EQ(Call1("ActiveOf", dead), "NullReferenceException:");
}

TEST_F(ComponentBindingsTest, ShortcutsFindTheGameObjectsComponents)
{
    Vorna::GameObject* go = world.MakeGameObject("Shape");
    Transform* transform = go->QueryComponent<Transform>();
    MonoObject* self = Wrap(transform);
    EXPECT_EQ(Call1("GameObjectOf", self), Named("GameObject", go));
    EXPECT_EQ(Call1("TransformOf", self), Named("Transform", transform));
    // renderer accepts a derived class; without a component the shortcuts answer null.
    EXPECT_EQ(Call1("RendererOf", self), "null");
    EXPECT_EQ(Call1("CameraOf", self), "null");
    EXPECT_EQ(Call1("RigidbodyOf", self), "null");
    Vorna::Component* meshRenderer = Add(*go, CLASS_MeshRenderer);
    Vorna::Component* camera = Add(*go, CLASS_Camera);
    // Named reads the instance ID through these pointers, so the test must stop if either is null.
    ASSERT_TRUE(meshRenderer != nullptr && camera != nullptr);
    // The property is asked for a Renderer, but the wrapper returned has the component's real
    // class, MeshRenderer.
    EXPECT_EQ(Call1("RendererOf", self), Named("MeshRenderer", meshRenderer));
    EXPECT_EQ(Call1("CameraOf", self), Named("Camera", camera));
    EXPECT_EQ(Call1("RigidbodyOf", self), "null");
}

TEST_F(ComponentBindingsTest, ActiveStateIsTheWholeGameObjects)
{
    Vorna::GameObject* go = world.MakeGameObject("Switch");
    Vorna::Component* camera = Add(*go, CLASS_Camera);
    ASSERT_NE(camera, nullptr);
    mono_byte off = 0;
    // The state is set through the camera and read through the transform, then the other way
    // round, so a flag kept per component would fail.
    EXPECT_EQ(Call2("SetActive", Wrap(camera), &off), "ok");
    EXPECT_FALSE(go->IsActive());
    EXPECT_EQ(Call1("ActiveOf", Wrap(go->QueryComponent<Transform>())), "False");
    mono_byte on = 1;
    EXPECT_EQ(Call2("SetActive", Wrap(go->QueryComponent<Transform>()), &on), "ok");
    EXPECT_TRUE(go->IsActive());
    EXPECT_EQ(Call1("ActiveOf", Wrap(camera)), "True");
}

TEST_F(ComponentBindingsTest, ListingsIncludeInactiveGameObjects)
{
    Vorna::GameObject* go = world.MakeGameObject("Sleeping", false);
    Transform* transform = go->QueryComponent<Transform>();
    ASSERT_NE(Add(*go, CLASS_Camera), nullptr);
    // On an active game object the counts below would prove nothing about inactive ones, so the
    // test stops here.
    ASSERT_FALSE(go->IsActive());
    // Component: transform and camera; Transform: one; GetComponent<Transform> finds it.
    void* arguments[] = { Wrap(transform), TypeOf("VornaEngine", "Component") };
    EXPECT_EQ(Call("CountComponents", arguments), "2 2 1 " + Named("Transform", transform));
}

TEST_F(ComponentBindingsTest, TagsGoThroughTheGameObject)
{
    Vorna::GameObject* go = world.MakeGameObject("Tagged");
    MonoObject* self = Wrap(go->QueryComponent<Transform>());
    EXPECT_EQ(Call1("GetTag", self), "Untagged");
    EXPECT_EQ(Call2("SetTag", self, CreateScriptingString("Player")), "ok Player");
    // Checks the stored number natively, as reading the name back through script would not show
    // which number it was turned into.
    EXPECT_EQ(go->GetTag(), uint32_t(kPlayerTag));
    EXPECT_EQ(Call2("CompareTag", self, CreateScriptingString("Player")), "True");
    EXPECT_EQ(Call2("CompareTag", self, CreateScriptingString("Untagged")), "False");
    // An undefined name raises instead of comparing as False.
    EXPECT_EQ(Call2("CompareTag", self, CreateScriptingString("NoSuchTag")), "VornaException:Tag: NoSuchTag is not defined!");
    // A tag number without a name.
    go->SetTag(20000);
    // The native setter takes a number without looking for its name, so the lack of one shows only
    // when script reads the tag.
    EXPECT_EQ(Call1("GetTag", self), "VornaException:GameObject has undefined tag!");
}

TEST_F(ComponentBindingsTest, MessagesStartAtTheComponentsGameObject)
{
    Vorna::GameObject* go = world.MakeGameObject("Receiver");
    ASSERT_NE(world.AddBehaviour(*go, world.MakeScript("PingA")), nullptr);
    // The log is shared between tests: it is cleared here to drop earlier entries and again at the
    // end to leave none behind.
    ScriptLog().clear();
    EXPECT_EQ(Call1("Ping", Wrap(go->QueryComponent<Transform>())), "ok");
    // The call is made on the Transform, yet the behaviour beside it receives Ping three times,
    // because a message goes to the game object and not just to the component it was sent through.
    EXPECT_EQ(ScriptLog(), std::vector<std::string>({ "PingA.Ping", "PingA.Ping", "PingA.Ping" }));
    ScriptLog().clear();
}

TEST_F(ComponentBindingsTest, TheTableHoldsTheCallsInRegistrationOrder)
{
    // The order counts here: entry i of the table is compared with entry i of this list, 28 names
    // in all.
    const char* const expected[] = {
        "InternalGetTransform", "get_rigidbody", "get_camera", "get_light", "get_animation", "get_constantForce",
        "get_renderer", "get_audio", "get_guiText", "get_networkView", "get_guiElement", "get_guiTexture",
        "get_collider", "get_hingeJoint", "get_particleEmitter", "get_particleSystem", "InternalGetGameObject",
        "GetComponent", "GetComponents", "GetComponentsWithCorrectReturnType", "get_active", "set_active", "get_tag",
        "set_tag", "CompareTag", "SendMessageUpwards", "SendMessage", "BroadcastMessage",
    };
    // The table is fetched by position, so a different table at 19 fails the test even if the
    // Component calls themselves are unchanged.
    const InternalCallTable& table = GetInternalCallTable(19);
    size_t count = 0;
    while (table.names != nullptr && table.names[count] != nullptr)
        ++count;
    // Must stop the test on a mismatch, since the loop below indexes expected up to count. A table
    // without names counts as 0 and fails here too.
    ASSERT_EQ(count, sizeof(expected) / sizeof(expected[0]));
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(std::string(table.names[i]), std::string("VornaEngine.Component::") + expected[i]);
}
}
