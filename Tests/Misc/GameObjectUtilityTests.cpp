// Game-object utilities: checked adds with requirements, the removal check,
// destruction rules, primitives through the set-up services, find by tag.
#include <map>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Serialize/SerializeTestEnvironment.h"

namespace
{
// Component classes are given by name and added in the order listed. The caller destroys the
// object at the end of its test.
Vorna::GameObject& MakeWith(const char* name, std::initializer_list<const char*> components)
{
    return CreateGameObject(name, components);
}

// Also counts components of classes derived from classID.
int Count(Vorna::GameObject& go, int classID) { return go.CountDerivedComponents(classID); }
}

// Walks through the ways a checked add can end: added together with what it requires, refused with
// a message in error, or refused with a message in the log.
TEST(GameObjectUtility, AddChecksUniquenessAndRequirements)
{
    Vorna::GameObject& go = MakeWith("Body", {"Transform"});
    EngineString error;
    ASSERT_NE(AddComponentWithChecks(go, CLASS_SpringJoint, nullptr, &error), nullptr) << error;
    EXPECT_EQ(Count(go, CLASS_Rigidbody), 1) << "a joint adds its rigid body first";
    // A second spring joint is refused although the first add succeeded, so uniqueness is a rule
    // of the class. Two hinge joints on the same object are accepted.
    EXPECT_EQ(AddComponentWithChecks(go, CLASS_SpringJoint, nullptr, &error), nullptr);
    EXPECT_EQ(error, "Can't add component 'SpringJoint' to Body because such a component is already added to the game object!");
    EXPECT_NE(AddComponentWithChecks(go, CLASS_HingeJoint, nullptr, &error), nullptr);
    EXPECT_NE(AddComponentWithChecks(go, CLASS_HingeJoint, nullptr, &error), nullptr) << "hinge joints may repeat";
    EXPECT_EQ(Count(go, CLASS_HingeJoint), 2);

    // Looking up by name can fail in three ways: no such class, a class that isn't a component,
    // and an abstract component. The last row also shows that a namespace prefix is accepted and
    // left out of the message.
    const struct { const char* name; const char* expected; } failures[] = {
        {"NoSuchThing", "Can't add component because class 'NoSuchThing' doesn't exist!"},
        {"Material", "Can't add component because 'Material' is not derived from Component."},
        {"VornaEngine.Collider", "Cannot add component of type 'Collider' because it is abstract. Add component of type that is derived from 'Collider' instead."},
    };
    for (const auto& f : failures)
    {
        EXPECT_EQ(AddComponentByName(go, f.name, &error), nullptr);
        EXPECT_EQ(error, f.expected);
    }

    // An abstract requirement cannot be added for the caller: the failure is logged.
    {
        // This failure is reported through the log and not through error. Since error still holds
        // the text of the last failed lookup, finding it empty shows that the call cleared it.
        LogCapture log;
        EXPECT_EQ(AddComponentWithChecks(go, CLASS_AudioLowPassFilter, nullptr, &error), nullptr);
        const std::string text = log.Take();
        EXPECT_NE(text.find("Adding component failed. Add required component of type 'AudioListener' or 'AudioSource'"), std::string::npos) << text;
        EXPECT_NE(text.find("to the game object 'Body' first."), std::string::npos);
        EXPECT_EQ(error, "");
    }
    EngineString scriptError;
    // A null script is refused with a message of its own, before any scripting services are
    // installed.
    EXPECT_FALSE(CheckScriptCanBeAdded(nullptr, scriptError));
    EXPECT_EQ(scriptError, "Can't add script behaviour because the script couldn't be found.");
    DestroyObjectImmediate(&go);
}

TEST(GameObjectUtility, AnAddedBehaviourStartsEnabledAndJoinsItsLists)
{
    // The rigid body is supplied up front because ConstantForce depends on one, as the removal
    // test shows.
    Vorna::GameObject& go = MakeWith("Pushed", {"Transform", "Rigidbody"});
    EngineString error;
    Vorna::Component* added = AddComponentUnchecked(go, CLASS_ConstantForce, nullptr, &error);
    ASSERT_NE(added, nullptr) << error;
    // The cast has no check at run time; it relies on ConstantForce being a Behaviour.
    Behaviour* behaviour = static_cast<Behaviour*>(added);
    EXPECT_TRUE(behaviour->GetEnabled());
    EXPECT_TRUE(behaviour->IsAddedToManager());
    // Being enabled and being in the manager's list go together, so disabling must take the
    // behaviour out of the list and not merely set a flag.
    behaviour->SetEnabled(false);
    EXPECT_FALSE(behaviour->IsAddedToManager());
    DestroyObjectImmediate(&go);
}

// Follows one rule through both of its users: CanRemoveComponent reports the reason in error, and
// DestroyObjectImmediate logs the same reason and leaves the component in place.
TEST(GameObjectUtility, RemovalCheckNamesTheDependents)
{
    Vorna::GameObject& go = MakeWith("Mover", {"Transform", "Rigidbody", "ConstantForce"});
    Vorna::Component* body = go.QueryComponentImplementation(CLASS_Rigidbody);
    ASSERT_NE(body, nullptr);
    EngineString error;
    EXPECT_FALSE(CanRemoveComponent(*body, &error));
    EXPECT_EQ(error, "Can't remove Rigidbody because ConstantForce depends on it");
    {
        LogCapture log;
        // The refused call leaves body valid, which the rest of the test relies on.
        DestroyObjectImmediate(body);
        EXPECT_NE(log.Take().find("Can't remove Rigidbody because ConstantForce depends on it"), std::string::npos);
    }
    EXPECT_EQ(Count(go, CLASS_Rigidbody), 1);
    EXPECT_FALSE(CanRemoveComponent(*go.QueryComponent<Transform>(), &error));
    // rfind with position 0 matches just at the start, so this checks how the message begins and
    // leaves the rest open.
    EXPECT_EQ(error.rfind("Can't destroy Transform component.", 0), 0u);

    // With a second rigid body the removal passes.
    Vorna::Component* second = AddComponentUnchecked(go, CLASS_Rigidbody, nullptr, &error);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(CanRemoveComponent(*body, &error));
    EXPECT_EQ(error, "");
    // The ID is read before the destruction because the pointer dangles afterwards. Looking up the
    // ID is how these tests see whether an object still exists.
    const int secondID = second->GetInstanceID();
    DestroyObjectImmediate(second);
    EXPECT_EQ(Object::IDToPointer(secondID), nullptr);
    EXPECT_EQ(Count(go, CLASS_Rigidbody), 1);
    DestroyObjectImmediate(&go);
}

// Covers two refusals, during callbacks that forbid immediate destruction and for asset bundles,
// and between them a destruction that takes the whole hierarchy.
TEST(GameObjectUtility, DestroyRules)
{
    Vorna::GameObject& root = MakeWith("Root", {"Transform"});
    Vorna::GameObject& child = MakeWith("Child", {"Transform"});
    child.QueryComponent<Transform>()->SetParent(root.QueryComponent<Transform>());
    // The IDs of the root, the child and the child's transform are taken now, since the pointers
    // can't be used once the root is destroyed.
    const int rootID = root.GetInstanceID();
    const int childID = child.GetInstanceID();
    const int childTransformID = child.QueryComponent<Transform>()->GetInstanceID();

    // The flag is global, so it has to be switched off again, or it would block the destruction
    // below and in later tests.
    SetDisableImmediateDestruction(true);
    {
        LogCapture log;
        DestroyObjectImmediate(&root);
        EXPECT_NE(log.Take().find("Destroying GameObjects immediately is not permitted during physics trigger/contact or animation event callbacks. You must use Destroy instead."), std::string::npos);
    }
    SetDisableImmediateDestruction(false);
    EXPECT_NE(Object::IDToPointer(rootID), nullptr);

    // Destroying the root takes its child and the child's components along, so the child needs no
    // clean-up of its own.
    DestroyObjectImmediate(&root);
    EXPECT_EQ(Object::IDToPointer(rootID), nullptr);
    EXPECT_EQ(Object::IDToPointer(childID), nullptr);
    EXPECT_EQ(Object::IDToPointer(childTransformID), nullptr);

    Object* bundle = Object::Produce(CLASS_AssetBundle);
    ASSERT_NE(bundle, nullptr);
    const int bundleID = bundle->GetInstanceID();
    {
        LogCapture log;
        DestroyObjectImmediate(bundle);
        EXPECT_NE(log.Take().find("Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy an asset bundle."), std::string::npos);
    }
    EXPECT_EQ(Object::IDToPointer(bundleID), bundle);
    // DestroyObjectImmediate has just refused the bundle, so the test releases it through
    // DestroySingleObject, the lower-level call.
    DestroySingleObject(bundle);
}

TEST(GameObjectUtility, DelayedDestroyRunsThroughTheDelayedCallManager)
{
    DelayedCallManager* manager = static_cast<DelayedCallManager*>(Object::Produce(CLASS_DelayedCallManager));
    ASSERT_NE(manager, nullptr);
    // The test puts its own manager into slot 9, where the delayed calls look for it. The previous
    // one is put back before the test's manager is destroyed, so the slot doesn't point to a dead
    // object.
    Object* previous = GetManagerFromContext(9);
    SetManagerPtrInContext(9, manager);
    Vorna::GameObject& go = MakeWith("Later", {"Transform"});
    const int id = go.GetInstanceID();
    // Queues a single call and leaves the object alive; it goes when the manager is next updated
    // with the matching mode.
    DestroyObjectDelayed(&go);
    EXPECT_EQ(manager->GetCallCount(), 1u);
    EXPECT_NE(Object::IDToPointer(id), nullptr);
    manager->Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    SetManagerPtrInContext(9, previous);
    DestroySingleObject(manager);
}

namespace
{
// The fake services append to this list, so a test can compare the order of the calls as well as
// their arguments.
std::vector<std::string> s_PrimitiveCalls;
Object* s_Mesh = nullptr;
Object* s_Material = nullptr;
// Returns the test's mesh for the mesh class and its material for any other class, and records
// which resource name was asked for.
Object* FakeResource(int classID, const char* name)
{
    s_PrimitiveCalls.push_back(std::string("resource ") + name);
    return classID == CLASS_Mesh ? s_Mesh : s_Material;
}
}

// Builds a cube and a capsule through fake services, then uses the same two objects for the tag
// search and the descriptions.
TEST(GameObjectUtility, PrimitivesAndFindByTag)
{
    s_PrimitiveCalls.clear();
    s_Mesh = Object::Produce(CLASS_Mesh);
    s_Material = Object::Produce(CLASS_Material);
    GameObjectUtilityServices services;
    services.getBuiltinResource = &FakeResource;
    services.setSharedMesh = [](Vorna::Component& filter, Object* mesh) {
        s_PrimitiveCalls.push_back(std::string(filter.GetClassName().c_str()) + (mesh == s_Mesh ? " mesh" : " other"));
    };
    services.setMaterial = [](Vorna::Component& renderer, Object* material, int index) {
        s_PrimitiveCalls.push_back(std::string(renderer.GetClassName().c_str()) + (material == s_Material ? " material " : " other ") + std::to_string(index));
    };
    services.setCapsuleHeight = [](Vorna::Component& collider, float h) {
        s_PrimitiveCalls.push_back(std::string(collider.GetClassName().c_str()) + " height " + std::to_string(int(h)));
    };
    SetGameObjectUtilityServices(services);

    Vorna::GameObject* cube = CreatePrimitive(3);
    ASSERT_NE(cube, nullptr);
    EXPECT_STREQ(cube->GetName(), "Cube");
    EXPECT_TRUE(cube->IsActive());
    // Compared by index, so the order in which the components were added matters, not just their
    // presence.
    const int expectedClasses[] = {CLASS_Transform, CLASS_MeshFilter, CLASS_BoxCollider, CLASS_MeshRenderer};
    ASSERT_EQ(cube->GetComponentCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(cube->GetComponentAtIndex(i).GetClassID(), expectedClasses[i]);
    // The mesh is fetched and set before the material. The cube makes no call for the capsule
    // height.
    EXPECT_EQ(s_PrimitiveCalls, (std::vector<std::string>{"resource Cube.fbx", "MeshFilter mesh",
                                                          "resource Default-Diffuse.mat", "MeshRenderer material 0"}));
    s_PrimitiveCalls.clear();
    Vorna::GameObject* capsule = CreatePrimitive(1);
    ASSERT_NE(capsule, nullptr);
    EXPECT_STREQ(capsule->GetName(), "Capsule");
    // Entries 0 and 1 fetch and set the mesh, so the collider's height is set after the mesh and
    // before the material.
    EXPECT_EQ(s_PrimitiveCalls[2], "CapsuleCollider height 2");
    // Types outside the known range give null and create no object.
    EXPECT_EQ(CreatePrimitive(5), nullptr);
    EXPECT_EQ(CreatePrimitive(-1), nullptr);
    // The tag searches and descriptions below need none of these services, so the defaults come
    // back while the mesh and the material still exist.
    SetGameObjectUtilityServices(GameObjectUtilityServices());

    EXPECT_EQ(FindGameObjectWithTag(0), nullptr) << "untagged objects never match";
    capsule->SetTag(6);
    cube->SetTag(6);
    std::vector<Vorna::GameObject*> found;
    FindGameObjectsWithTag(6, found);
    EXPECT_EQ(found.size(), 2u);
    // The single search must agree with the head of the full list, without fixing which of the two
    // objects that is.
    EXPECT_EQ(FindGameObjectWithTag(6), found.front());
    EXPECT_EQ(FindGameObjectWithTag(7), nullptr);
    // An inactive object drops out of the search although it keeps its tag, so the capsule is the
    // only match left.
    cube->Deactivate();
    EXPECT_EQ(FindGameObjectWithTag(6), capsule);
    EXPECT_EQ(GetObjectDescription(cube), "Cube (VornaEngine.GameObject)");
    EXPECT_EQ(GetObjectDescription(nullptr), "null");

    DestroyObjectImmediate(cube);
    DestroyObjectImmediate(capsule);
    DestroySingleObject(s_Mesh);
    DestroySingleObject(s_Material);
}

// A main camera needs both the tag and an enabled camera, so the three objects lack one or the
// other in turn.
TEST(GameObjectUtility, MainCameraIsTheFirstEnabledCameraTaggedMainCamera)
{
    Vorna::GameObject& disabled = MakeWith("Off", {"Transform", "Camera"});
    Vorna::GameObject& enabled = MakeWith("On", {"Transform", "Camera"});
    Vorna::GameObject& untaggedCamera = MakeWith("Plain", {"Transform", "Camera"});
    static_cast<Behaviour*>(disabled.QueryComponentImplementation(CLASS_Camera))->SetEnabled(false);
    static_cast<Behaviour*>(enabled.QueryComponentImplementation(CLASS_Camera))->SetEnabled(true);
    static_cast<Behaviour*>(untaggedCamera.QueryComponentImplementation(CLASS_Camera))->SetEnabled(true);
    // Two cameras are enabled here but none is tagged, so there is no fallback to just any camera.
    EXPECT_EQ(FindMainCamera(), nullptr);
    // Both now carry tag 5, and the disabled one must be passed over even if it comes first in the
    // list.
    disabled.SetTag(5);
    enabled.SetTag(5);
    EXPECT_EQ(FindMainCamera(), &enabled);
    static_cast<Behaviour*>(disabled.QueryComponentImplementation(CLASS_Camera))->SetEnabled(true);
    // Compared with the tag search and not with a named object, so the test doesn't depend on how
    // the list is ordered.
    EXPECT_EQ(FindMainCamera(), FindGameObjectWithTag(5)) << "both qualify: the first in list order";
    for (Vorna::GameObject* go : {&disabled, &enabled, &untaggedCamera})
        DestroyObjectImmediate(go);
}

namespace
{
std::vector<int> s_Messaged;
// Instance ID of the object the next receiver destroys; the handler sets it back to 0 so that this
// happens once.
int s_DestroyOnMessage = 0;
// Records the receiver's game object before destroying the victim, so the receiver is read while
// it is certainly still alive.
void OnMotion(void* receiver, int, MessageData&)
{
    Vorna::Component* component = static_cast<Vorna::Component*>(receiver);
    s_Messaged.push_back(component->GetGameObjectInstanceID());
    if (Object* victim = Object::IDToPointer(s_DestroyOnMessage))
    {
        s_DestroyOnMessage = 0;
        DestroyObjectImmediate(victim);
    }
}
}

// The set of receivers changes during the sending: the first receiver destroys an object whose
// turn is still to come, and the sender must notice that instead of using a dead pointer.
TEST(GameObjectUtility, SendMessageToEveryoneSkipsObjectsDestroyedOnTheWay)
{
    s_Messaged.clear();
    // The handler is registered for the Animator class first, and the handler tables are then
    // initialised with it included.
    Vorna::RegisterMessageHandler(CLASS_Animator, kDidModifyMotion, &OnMotion, 0);
    Vorna::InitializeMessageHandlers();
    std::vector<Vorna::GameObject*> objects;
    for (int i = 0; i < 4; ++i)
        objects.push_back(&MakeWith("Listener", {"Transform", "Animator"}));
    // An inactive object must get no message, which the expected list shows by leaving it out.
    objects[1]->Deactivate();
    // Instance IDs of runtime objects fall; ascending order starts at the newest.
    const int first = objects[3]->GetInstanceID();
    const int victim = objects[0]->GetInstanceID();
    s_DestroyOnMessage = victim;
    MessageData data;
    SendMessageToEveryone(kDidModifyMotion, data);
    // The order by ID is objects 3, 2, 1, 0. Object 3 is messaged and destroys object 0, object 2
    // is messaged, object 1 is inactive and object 0 is gone, which leaves two entries.
    EXPECT_EQ(s_Messaged, (std::vector<int>{first, objects[2]->GetInstanceID()}));
    EXPECT_EQ(Object::IDToPointer(victim), nullptr) << "destroyed by the first receiver, so never messaged";
    // Starts at 1 because objects[0] was destroyed during the sending and its pointer is no longer
    // valid.
    for (int i = 1; i < 4; ++i)
        DestroyObjectImmediate(objects[size_t(i)]);
}

namespace
{
// A scripting host of the test: scripts are named objects, behaviours map to their scripts.
std::map<int, Object*> s_ScriptOfBehaviour;
Object* s_MoverScript = nullptr;
// Returned for any script by the fake host: 0 lets a script be added, and the negative codes each
// select a reason for refusing it.
int s_Validity = 0;

// Supplies just enough of a scripting back end to add script behaviours without a script runtime.
// It reads the variables above at each call, so a test can change the validity or a script's name
// afterwards.
GameObjectUtilityServices FakeScriptingHost()
{
    GameObjectUtilityServices services;
    services.scriptValidity = [](Object*) { return s_Validity; };
    // Goes by the script's current name, so renaming the script is enough to turn it into an
    // editor script.
    services.isEditorScript = [](Object* script) { return std::string(script->GetName()) == "EditorTool"; };
    services.setScript = [](Vorna::Component& behaviour, Object* script) { s_ScriptOfBehaviour[behaviour.GetInstanceID()] = script; };
    services.getBehaviourScript = [](Vorna::Component& behaviour) {
        // A behaviour that was never given a script yields null; using operator[] here would add
        // an empty entry for it.
        auto i = s_ScriptOfBehaviour.find(behaviour.GetInstanceID());
        return i != s_ScriptOfBehaviour.end() ? i->second : static_cast<Object*>(nullptr);
    };
    services.getScriptClassName = [](Object* script) { return script->GetName(); };
    services.getScriptFullClassName = [](Object* script) {
        // Static, so the returned pointer stays valid after the callback returns; the next call
        // overwrites the text.
        static std::string s_Full;
        s_Full = std::string("Game.") + script->GetName();
        return s_Full.c_str();
    };
    services.findScriptByClassName = [](const char* name) { return std::string(name) == "Mover" ? s_MoverScript : nullptr; };
    services.getScriptRequiredComponents = [](Object* script, std::vector<ScriptRequirement>& out) {
        // The Mover script asks for a rigid body. The second field is null because the requirement
        // is a built-in class and not another script.
        if (script == s_MoverScript)
            out.push_back(ScriptRequirement{CLASS_Rigidbody, nullptr});
    };
    return services;
}
}

// Treats a script like a built-in component: it brings its requirement along, blocks the removal
// of that requirement and is named in the message. The second half maps each validity code to its
// text.
TEST(GameObjectUtility, ScriptsBringTheirRequirementsAndNameTheirDependents)
{
    s_MoverScript = Object::Produce(CLASS_MonoScript);
    s_MoverScript->SetName("Mover");
    SetGameObjectUtilityServices(FakeScriptingHost());
    Vorna::GameObject& go = MakeWith("Walker", {"Transform"});
    EngineString error;
    // "Mover" isn't a built-in class, so the name is resolved through findScriptByClassName and
    // the result is a MonoBehaviour carrying that script.
    Vorna::Component* mover = AddComponentByName(go, "Mover", &error);
    ASSERT_NE(mover, nullptr) << error;
    EXPECT_EQ(mover->GetClassID(), CLASS_MonoBehaviour);
    EXPECT_EQ(Count(go, CLASS_Rigidbody), 1) << "the script's required component came first";
    EXPECT_EQ(GetComponentDisplayName(*mover), "Mover (Script)");
    EXPECT_EQ(GetObjectDescription(mover), "Walker (Game.Mover)") << "the description names the class with its namespace";
    Vorna::Component* body = go.QueryComponentImplementation(CLASS_Rigidbody);
    EXPECT_FALSE(CanRemoveComponent(*body, &error));
    EXPECT_EQ(error, "Can't remove Rigidbody because Mover (Script) depends on it");
    ASSERT_NE(AddComponentWithChecks(go, CLASS_MonoBehaviour, s_MoverScript, &error), nullptr) << "scripts may repeat";
    // The two Mover behaviours depend on the rigid body, not on each other, so either can go while
    // the rigid body can't.
    EXPECT_TRUE(CanRemoveComponent(*mover, &error)) << "nothing depends on a script behaviour";

    // Code -1 appears twice because it has two messages: the host's editor-script answer decides
    // between the editor folder text and the unfinished compilation text.
    const struct { int code; const char* name; const char* expected; } codes[] = {
        {-3, "Mover", "Can't add script behaviour Mover. The scripts file name does not match the name of the class defined in the script!"},
        {-1, "EditorTool", "Can't add script behaviour EditorTool because it is an editor script. To attach a script it needs to be outside the 'Editor' folder."},
        {-1, "Mover", "Script Mover has not finished compilation yet. Please wait until compilation of the script has finished and try again."},
        {-4, "Mover", "Can't add script behaviour Mover. The script class can't be abstract!"},
        {-5, "Mover", "Can't add script behaviour Mover. The script can't be an interface!"},
        {-6, "Mover", "Can't add script behaviour Mover. Generic MonoBehaviours are not supported!"},
        {-9, "Mover", "Can't add script behaviour Mover. The script needs to derive from MonoBehaviour!"},
    };
    for (const auto& c : codes)
    {
        s_Validity = c.code;
        // The name is changed along with the code, since it appears in the message and also drives
        // the editor-script answer.
        s_MoverScript->SetName(c.name);
        EngineString text;
        EXPECT_FALSE(CheckScriptCanBeAdded(s_MoverScript, text));
        EXPECT_EQ(text, c.expected);
    }
    // Validity and services go back to their defaults so that later tests don't meet a failing
    // script host.
    s_Validity = 0;
    SetGameObjectUtilityServices(GameObjectUtilityServices());
    DestroyObjectImmediate(&go);
    DestroySingleObject(s_MoverScript);
    // The map holds plain pointers to a script that has just been destroyed, so its entries must
    // not outlive the test.
    s_ScriptOfBehaviour.clear();
}
