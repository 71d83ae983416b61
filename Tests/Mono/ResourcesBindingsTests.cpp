// Resources, ScriptableObject, AssetBundle and TextAsset calls reached from C#: loads by
// path and folder with managed types, null types, built-in paths, unloading, bundles from
// memory, scriptable objects by name, the text and bytes of a text asset, and a container read
// from a data folder.
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstring>
#include <string>
#include "Runtime/BaseClasses/InternalCallRegistry.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/Mono/BindingCallTest.h"
#include "Tests/Utilities/LogCapture.h"
#include "Tests/Utilities/PollUntil.h"
#include "Tools/DataFolderBuilder/DataFolderBuilder.h"

namespace
{
// Runs script calls for loading, unloading and creating assets against a resource manager that the
// fixture fills by hand, and compares the text the managed methods return. A test makes native
// objects, stores their instance IDs under paths, calls through PathAndType, Call or Call1, and
// builds the expected text with Named. SetUp puts the manager into the context that the calls
// read, and TearDown takes it out before the base class cleans up. A derived fixture replaces the
// hand-filled manager with one read from a data folder, so the same helpers also check stored
// containers.
class ResourcesBindingsTest : public BindingCallTest
{
protected:
    ResourcesBindingsTest() : BindingCallTest("BaseClassCalls") {}

    ResourceManager* resources = nullptr;

    void SetUp() override
    {
        BindingCallTest::SetUp();
        resources = static_cast<ResourceManager*>(Make(CLASS_ResourceManager));
        SetManagerPtrInContext(ManagerContext::kResourceManager, resources);
    }
    void TearDown() override
    {
        SetManagerPtrInContext(ManagerContext::kResourceManager, nullptr);
        BindingCallTest::TearDown();
    }
    // Creates and resets an object of the given class and records its ID in world.objects. The
    // result is a plain Object pointer, so a caller that casts it must name the class matching the
    // ID. Objects that a test destroys through the call it checks are produced directly instead.
    Object* Make(int classID)
    {
        Object* object = Object::Produce(classID);
        object->Reset();
        world.objects.push_back(object->GetInstanceID());
        return object;
    }
    // Writes straight into the container, so the path is kept exactly as given. Lookups lower the
    // requested path, which means keys must be stored in lower case to be found. One path may be
    // stored several times.
    void Store(const char* path, int instanceID)
    {
        resources->m_Container.insert(std::make_pair(EngineString(path), PPtr<Object>(instanceID)));
    }
    MonoObject* Text(const char* text) { return reinterpret_cast<MonoObject*>(CreateScriptingString(text)); }
    std::string PathAndType(const char* name, const char* path, MonoObject* type)
    {
        void* arguments[] = { Text(path), type };
        return Call(name, arguments);
    }
    // Builds the text the managed side gives for an object, its class name and instance ID, such
    // as "Texture2D 123".
    static std::string Named(const char* className, const Object* object)
    {
        return std::string(className) + " " + std::to_string(object->GetInstanceID());
    }
};

TEST_F(ResourcesBindingsTest, LoadFindsTheLowerCasedPathAndTheComponentOfAGameObject)
{
    Object* texture = Make(CLASS_Texture2D);
    Vorna::GameObject* prefab = world.MakeGameObject("Prefab");
    MonoBehaviour* finder = world.AddBehaviour(*prefab, world.MakeScript("DerivedFinder"));
    // Entries whose object cannot be had come first and are passed over.
    Store("a/b", 0);
    // An ID that belongs to no object, next to the zero ID above. Load has to go on through the
    // entries with the same path until it reaches one that exists.
    Store("a/b", 987654321);
    Store("a/b", texture->GetInstanceID());
    Store("prefab", prefab->GetInstanceID());
    MonoObject* texture2D = TypeOf("VornaEngine", "Texture2D");
    EXPECT_EQ(PathAndType("Load", "A/B", texture2D), Named("Texture2D", texture));
    EXPECT_EQ(PathAndType("Load", "a/b", TypeOf("VornaEngine", "Object")), Named("Texture2D", texture));
    // The path is found but the object is not a Cubemap, so the type test turns the result into
    // null without an exception.
    EXPECT_EQ(PathAndType("Load", "a/b", TypeOf("VornaEngine", "Cubemap")), "null");
    // The stored object is a game object and the requested type is a script base class. The result
    // is the matching component, here the derived script, and not the game object; a script type
    // the prefab lacks gives null.
    EXPECT_EQ(PathAndType("Load", "Prefab", TypeOf("VornaTests", "BaseFinder")), Named("DerivedFinder", finder));
    EXPECT_EQ(PathAndType("Load", "prefab", TypeOf("VornaTests", "OtherFinder")), "null");
    EXPECT_EQ(PathAndType("Load", "nothing", texture2D), "null");
    EXPECT_EQ(PathAndType("Load", "a/b", nullptr), "NullReferenceException:(null)");
    EXPECT_EQ(Call1("LoadTexture", Text("a/b")), Named("Texture2D", texture));
}

TEST_F(ResourcesBindingsTest, LoadAllTakesAFolderAndEverythingBelowIt)
{
    Object* a = Make(CLASS_Texture2D);
    Object* ax = Make(CLASS_Texture2D);
    Object* axy = Make(CLASS_Texture2D);
    Object* ab = Make(CLASS_Texture2D);
    Object* cube = Make(CLASS_Cubemap);
    // The entries probe the edges of the folder rule: "ab" begins with the same letter but is not
    // below "a", "a/cube" is below it with another type, and "a/gone" has no object.
    Store("a", a->GetInstanceID());
    Store("a/x", ax->GetInstanceID());
    Store("a/x/y", axy->GetInstanceID());
    Store("ab", ab->GetInstanceID());
    Store("a/cube", cube->GetInstanceID());
    Store("a/gone", 0);
    MonoObject* texture2D = TypeOf("VornaEngine", "Texture2D");
    // "A" is lowered and matches the entry "a" itself plus everything under "a/". Of those, the
    // cubemap fails the type and the missing object is skipped, which leaves three.
    EXPECT_EQ(PathAndType("LoadAll", "A", texture2D),
              "Object[3] " + Named("Texture2D", a) + " " + Named("Texture2D", ax) + " " + Named("Texture2D", axy));
    EXPECT_EQ(PathAndType("LoadAll", "", texture2D), "Object[4] " + Named("Texture2D", a) + " " +
                                                         Named("Texture2D", ax) + " " + Named("Texture2D", axy) +
                                                         " " + Named("Texture2D", ab));
    // The base type Texture also admits the cubemap, so three becomes four. Nine characters cover
    // just "Object[4]", which leaves the order of the elements open.
    EXPECT_EQ(PathAndType("LoadAll", "a", TypeOf("VornaEngine", "Texture")).substr(0, 9), "Object[4]");
    EXPECT_EQ(PathAndType("LoadAll", "none", texture2D), "Object[0]");
    EXPECT_EQ(PathAndType("LoadAll", "a", nullptr), "NullReferenceException:(null)");
    // The folder "a/x" gives its own entry and "a/x/y".
    EXPECT_EQ(Call1("LoadAllTextures", Text("a/x")), "2");
}

TEST_F(ResourcesBindingsTest, BuiltinPathsAndSourceAssets)
{
    void* nullType[] = { nullptr, Text("x.png") };
    EXPECT_EQ(Call("Builtin", nullType), "NullReferenceException:(null)");
    void* emptyPath[] = { TypeOf("VornaEngine", "Texture2D"), Text("") };
    EXPECT_EQ(Call("Builtin", emptyPath), "ArgumentException:Invalid path");
    // An unknown name gives null quietly, while a null type raises.
    void* unknown[] = { TypeOf("VornaEngine", "Texture2D"), Text("NoSuchBuiltin.png") };
    EXPECT_EQ(Call("Builtin", unknown), "null");
    EXPECT_EQ(Call1("AtPath", Text("Assets/Anything.png")), "null");
}

TEST_F(ResourcesBindingsTest, UnloadingAndTheUnusedAssetsOperation)
{
    // Produced directly rather than with Make, because the Unload call under test destroys it. The
    // ID is saved beforehand, as the pointer must not be used afterwards.
    Object* texture = Object::Produce(CLASS_Texture2D);
    texture->Reset();
    const int id = texture->GetInstanceID();
    EXPECT_EQ(Call1("Unload", Wrap(texture)), "ok");
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    EXPECT_EQ(Call1("Unload", nullptr), "ok");
    // Nothing refers to this texture; the one kept loaded (hide flag 4) survives the pass.
    Object* unused = Object::Produce(CLASS_Texture2D);
    unused->Reset();
    const int unusedID = unused->GetInstanceID();
    Object* kept = Make(CLASS_Texture2D);
    kept->SetHideFlags(4);
    MonoObject* operation = Invoke("UnloadUnused", nullptr);
    ASSERT_NE(operation, nullptr);
    // The managed operation wraps a native one, and it is the native object that is polled for
    // completion.
    AsyncOperation* native = static_cast<AsyncOperation*>(ScriptingObjectNativePtr(operation));
    ASSERT_NE(native, nullptr);
    // The loading thread hands the operation to the main thread's step.
    PollUntil([native] { return native->IsDone(); },
              [] {
                  // The operation finishes only if this runs, so the poll has to drive the main
                  // thread's part itself. The sleep of 1000 microseconds gives the loading thread
                  // time between steps.
                  GetPreloadManager().UpdatePreloading();
                  usleep(1000);
              });
    EXPECT_TRUE(native->IsDone());
    EXPECT_EQ(Object::IDToPointer(unusedID), nullptr);
    EXPECT_EQ(Object::IDToPointer(kept->GetInstanceID()), kept);
}

TEST_F(ResourcesBindingsTest, BundlesFromMemoryAndFiles)
{
    {
        LogCapture log;
        EXPECT_EQ(Call1("FromMemory", nullptr), "null");
        EXPECT_TRUE(log.Lines().empty()) << log.Text();
    }
    struct Case { std::string bytes; const char* message; };
    // The lengths are explicit because the data holds zero bytes, at which a plain C string would
    // end: 10 letters, 4 control bytes and 4 letters make 18, and 8 letters with 3 zeros make 11.
    // The first has no known signature; the second has one but nothing usable behind it.
    const Case cases[] = {
        { std::string("NotABundle\0\x01\x02\x03junk", 18), "Error parsing asset bundle" },
        { std::string("VornaRaw\0\0\0", 11), "Asset bundle is incomplete" },
    };
    for (const Case& c : cases)
    {
        MonoArray* bytes = mono_array_new(mono_domain_get(), mono_get_byte_class(), c.bytes.size());
        std::memcpy(GetScriptingArrayData<uint8_t>(bytes), c.bytes.data(), c.bytes.size());
        // A fresh capture for each case, so the message of one case cannot satisfy the check of
        // the next.
        LogCapture log;
        // Without a background loader the request is performed at once: done, and no bundle.
        EXPECT_EQ(Call1("FromMemory", reinterpret_cast<MonoObject*>(bytes)), "request True null") << c.message;
        EXPECT_TRUE(log.Contains(c.message)) << log.Text();
    }
    EXPECT_EQ(Call1("FromFile", Text("/nonexistent/bundle.vorna")), "null");
}

// A bundle made in memory: "rock" names a text asset (the main asset), "stone" a text asset
// and a texture. Names are lowered before the lookup; a null type raises "(null)" before the
// bundle is resolved, so also on a wrapper whose bundle does not exist.
TEST_F(ResourcesBindingsTest, ABundlesLoadsFindItsEntriesByTypeAndANullTypeRaisesFirst)
{
    AssetBundle* bundle = static_cast<AssetBundle*>(Make(ClassID(AssetBundle)));
    Object* rock = Make(CLASS_TextAsset);
    Object* stone = Make(CLASS_TextAsset);
    Object* texture = Make(CLASS_Texture2D);
    // Fills in the asset reference alone; the other fields of the entry keep their defaults.
    auto entry = [](Object* asset) {
        AssetBundle::AssetInfo info;
        info.asset = PPtr<Object>(asset->GetInstanceID());
        return info;
    };
    bundle->m_Container.insert(std::make_pair(EngineString("rock"), entry(rock)));
    bundle->m_Container.insert(std::make_pair(EngineString("stone"), entry(stone)));
    bundle->m_Container.insert(std::make_pair(EngineString("stone"), entry(texture)));
    bundle->m_MainAsset = entry(rock);

    const std::string r = Named("TextAsset", rock), s = Named("TextAsset", stone), t = Named("Texture2D", texture);
    MonoObject* live = Wrap(bundle);
    // A wrapper whose ID belongs to no object, used to see which check comes first.
    MonoObject* missing = WrapperOfID("AssetBundle", 987654);
    MonoObject* text = TypeOf("VornaEngine", "TextAsset");
    struct Case { MonoObject* bundle; const char* name; MonoObject* type; std::string expected; };
    // The parts between the bars are: whether the name exists, followed by the main asset; the
    // load by name and type; and the load of all assets of that type. "STONE" with Texture passes
    // over the text asset stored first under that name and gives the texture. "pebble" fails the
    // first two lookups, yet the last part still lists all three assets because it does not use
    // the name. On the missing bundle, "(null)" marks the type check and an empty message the
    // failed bundle lookup.
    const Case cases[] = {
        { live, "Rock", text, "True " + r + " | " + r + " | Object[2] " + r + " " + s },
        { live, "STONE", TypeOf("VornaEngine", "Texture"), "True " + r + " | " + t + " | Object[1] " + t },
        { live, "pebble", TypeOf("VornaEngine", "Object"), "False " + r + " | null | Object[3] " + r + " " + s + " " + t },
        { live, "rock", nullptr, "True " + r + " | NullReferenceException:(null) | NullReferenceException:(null)" },
        { missing, "rock", nullptr,
          "NullReferenceException: | NullReferenceException:(null) | NullReferenceException:(null)" },
        { missing, "rock", text, "NullReferenceException: | NullReferenceException: | NullReferenceException:" },
    };
    for (const Case& c : cases)
    {
        void* arguments[] = { c.bundle, Text(c.name), c.type };
        EXPECT_EQ(Call("Bundle", arguments), c.expected) << c.name;
    }

    // The asynchronous load of a loaded asset is done at once; the request holds the bundle,
    // the name and the type as passed (a null type too).
    for (MonoObject* type : { text, static_cast<MonoObject*>(nullptr) })
    {
        void* arguments[] = { live, Text("Rock"), type };
        MonoObject* request = Invoke("LoadAsync", arguments);
        ASSERT_NE(request, nullptr);
        MonoClass* klass = mono_object_get_class(request);
        // Reads a reference field of the request by name; for such a field Mono writes the object
        // pointer into value. This allows the checks below to compare identity, not just equal
        // content.
        auto field = [&](const char* name) {
            MonoObject* value = nullptr;
            mono_field_get_value(request, mono_class_get_field_from_name(klass, name), &value);
            return value;
        };
        EXPECT_EQ(field("m_AssetBundle"), live);
        // The request keeps the name as it was passed; the lowering for the lookup does not show
        // here.
        EXPECT_EQ(ScriptingStringToCpp(reinterpret_cast<MonoString*>(field("m_Path"))), "Rock");
        EXPECT_EQ(field("m_Type"), type);
        AsyncOperation* operation = static_cast<AsyncOperation*>(ScriptingObjectNativePtr(request));
        ASSERT_NE(operation, nullptr);
        EXPECT_TRUE(operation->IsDone());
    }

    // Unloading reaches the bundle: one made in memory has no files, which the unload reports.
    bool all = true;
    void* unload[] = { live, &all };
    LogCapture log;
    EXPECT_EQ(Call("UnloadBundle", unload), "ok");
    EXPECT_TRUE(log.Contains("Resource file has already been unloaded.")) << log.Text();
    // Even with the flag set to true, the text asset is still loaded after the call.
    EXPECT_EQ(Object::IDToPointer(rock->GetInstanceID()), rock);
    DestroySingleObject(bundle);
}

// SetDirty only checks for a live script object; the memory size is the object's own answer.
TEST_F(ResourcesBindingsTest, SetDirtyNeedsALiveScriptObjectAndTheMemorySizeIsTheObjectsOwn)
{
    world.MakeScript("CountingAsset");
    const std::string made = Call1("SetDirtyOfNew", Text("CountingAsset"));
    // A fatal check, since the ID is parsed from the text after "ok " and std::stoi throws when
    // there is no number.
    ASSERT_EQ(made.substr(0, 3), "ok ") << made;
    world.objects.push_back(std::stoi(made.substr(3)));
    // mono_object_new allocates the object without running its constructor, so no native object
    // stands behind this one.
    MonoObject* detached =
        mono_object_new(mono_domain_get(), world.manager->FindClass("ScriptableObject", "VornaEngine"));
    EXPECT_EQ(Call1("SetDirty", detached), "NullReferenceException:");

    Object* target = Make(CLASS_RenderTexture);
    // The size has to be above zero for the comparison to mean something, because a null object
    // answers "0" as well.
    ASSERT_GT(target->GetRuntimeMemorySize(), 0);
    EXPECT_EQ(Call1("MemorySize", Wrap(target)), std::to_string(target->GetRuntimeMemorySize()));
    EXPECT_EQ(Call1("MemorySize", nullptr), "0");
}

TEST_F(ResourcesBindingsTest, ScriptableObjectsByNameLogWhenThereIsNoScript)
{
    LogCapture log;
    EXPECT_EQ(Call1("CreateByName", Text("Nope")), "null");
    EXPECT_TRUE(log.Contains("Instance of Nope couldn't be created because there is no script with that name."))
        << log.Text();
    world.MakeScript("CountingAsset");
    const std::string made = Call1("CreateByName", Text("CountingAsset"));
    // "CountingAsset " is 14 characters with its space, so the instance ID starts at index 14.
    EXPECT_EQ(made.substr(0, 14), "CountingAsset ") << made;
    const int id = std::stoi(made.substr(14));
    EXPECT_NE(Object::IDToPointer(id), nullptr);
    world.objects.push_back(id);
}

TEST_F(ResourcesBindingsTest, TextStopsAtTheFirstZeroByteAndBytesKeepEveryByte)
{
    TextAsset* asset = static_cast<TextAsset*>(Make(CLASS_TextAsset));
    // The length of 5 keeps the zero byte and the two letters after it. As text the asset ends at
    // the zero and reads "ab" with length 2; as bytes all five come back: 97 98 0 99 100.
    asset->SetScriptDontDirty(EngineString("ab\0cd", 5));
    EXPECT_EQ(Call1("Text", Wrap(asset)), "2 'ab'");
    EXPECT_EQ(Call1("Bytes", Wrap(asset)), "5 97 98 0 99 100");
    TextAsset* empty = static_cast<TextAsset*>(Make(CLASS_TextAsset));
    EXPECT_EQ(Call1("Text", Wrap(empty)), "0 ''");
    EXPECT_EQ(Call1("Bytes", Wrap(empty)), "0");
    TextAsset* gone = static_cast<TextAsset*>(Object::Produce(CLASS_TextAsset));
    gone->Reset();
    // The wrapper has to be made while the asset is alive. It outlives the native object, and both
    // getters must then raise.
    MonoObject* dead = Wrap(gone);
    DestroySingleObject(gone);
    EXPECT_EQ(Call1("Text", dead), "NullReferenceException:");
    EXPECT_EQ(Call1("Bytes", dead), "NullReferenceException:");
}

TEST_F(ResourcesBindingsTest, TheTextAssetTableHoldsItsTwoCalls)
{
    const InternalCallTable& table = GetInternalCallTable(39);
    ASSERT_NE(table.names, nullptr);
    EXPECT_EQ(std::string(table.names[0]), "VornaEngine.TextAsset::get_text");
    EXPECT_EQ(std::string(table.names[1]), "VornaEngine.TextAsset::get_bytes");
    // The name list ends with a null entry, so null at index 2 proves that there are exactly two
    // calls.
    EXPECT_EQ(table.names[2], nullptr);
}

// A container as the player reads it: the resource manager in "mainData", its text assets in
// "sharedassets0.assets", written by the data-folder tool.
const char kResourceFolder[] = R"(
file sharedassets0.assets
object 1 TextAsset hello
set m_Name "Hello"
set m_Script "hello text"
object 2 TextAsset inner
object 3 TextAsset other
object 4 TextAsset capital
file mainData
object 1 ResourceManager
entry m_Container "a" other
entry m_Container "a/b" hello
entry m_Container "a/x/y" inner
entry m_Container "ab" other
entry m_Container "prefab" capital
)";

// Repeats the loads against files on disk: the folder description above is built into the world's
// folder, and the resource manager is then read from "mainData" instead of being filled by hand.
class ResourcesFromDataFolderTest : public ResourcesBindingsTest
{
protected:
    // Set only when no persistent manager existed before the test; otherwise it stays null and the
    // existing one is used and left in place.
    PlayerPersistentManager* ownManager = nullptr;

    void SetUp() override
    {
        // Calls the base of the base on purpose. The direct parent's SetUp would create an empty
        // resource manager and install it, but here the manager comes from the built file.
        BindingCallTest::SetUp();
        if (GetPersistentManagerPtr() == nullptr)
            ownManager = new PlayerPersistentManager(2);
        DataFolderBuilder builder;
        std::string error;
        ASSERT_TRUE(builder.Parse(kResourceFolder, error)) << error;
        ASSERT_TRUE(builder.Build(world.folder, error)) << error;
        // Files are named as the player names them, relative to the data folder (the current folder).
        resources = dynamic_cast<ResourceManager*>(PPtr<Object>(IDOf("mainData", 1)).operator->());
        // The cast gives null both when the object could not be loaded and when it has another
        // type, so this one check covers the two.
        ASSERT_NE(resources, nullptr);
        SetManagerPtrInContext(ManagerContext::kResourceManager, resources);
    }
    void TearDown() override
    {
        SetManagerPtrInContext(ManagerContext::kResourceManager, nullptr);
        BindingCallTest::TearDown();
        // The files are unloaded before the persistent manager that may belong to this fixture is
        // deleted. Deleting a null pointer does nothing, which covers the case where none was
        // created.
        ScriptWorld::UnloadFiles({ "mainData", "sharedassets0.assets" });
        delete ownManager;
    }
    // pathID is the number after "object" in the folder description, so IDOf("mainData", 1) is the
    // resource manager.
    int IDOf(const char* file, int pathID)
    {
        return GetPersistentManager().GetInstanceIDFromPathAndFileID(EngineString(file), pathID);
    }
    std::string Asset(const char* className, int pathID)
    {
        return std::string(className) + " " + std::to_string(IDOf("sharedassets0.assets", pathID));
    }
};

TEST_F(ResourcesFromDataFolderTest, LoadAndLoadAllSearchTheStoredContainer)
{
    ASSERT_EQ(resources->m_Container.size(), 5u);
    MonoObject* textAsset = TypeOf("VornaEngine", "TextAsset");
    // Loaded from the file on first use.
    EXPECT_EQ(PathAndType("Load", "A/B", textAsset), Asset("TextAsset", 1));
    // Looked up after the load above, which brought the object in. Its text, "hello text", has 10
    // characters.
    TextAsset* hello = dynamic_cast<TextAsset*>(Object::IDToPointer(IDOf("sharedassets0.assets", 1)));
    ASSERT_NE(hello, nullptr);
    EXPECT_EQ(Call1("Text", Wrap(hello)), "10 'hello text'");
    // Below "a" lie "a" (object 3), "a/b" (object 1) and "a/x/y" (object 2). "ab" also points to
    // object 3 but is outside the folder, so that asset is listed once.
    EXPECT_EQ(PathAndType("LoadAll", "A", textAsset),
              "Object[3] " + Asset("TextAsset", 3) + " " + Asset("TextAsset", 1) + " " + Asset("TextAsset", 2));
    // Everything in key order; an asset stored under two paths comes twice.
    EXPECT_EQ(PathAndType("LoadAll", "", textAsset), "Object[5] " + Asset("TextAsset", 3) + " " + Asset("TextAsset", 1) +
                                                         " " + Asset("TextAsset", 2) + " " + Asset("TextAsset", 3) + " " +
                                                         Asset("TextAsset", 4));
    EXPECT_EQ(PathAndType("Load", "PREFAB", textAsset), Asset("TextAsset", 4));
    // The entry exists but holds a text asset, so asking for a texture gives null.
    EXPECT_EQ(PathAndType("Load", "prefab", TypeOf("VornaEngine", "Texture2D")), "null");
}
}
