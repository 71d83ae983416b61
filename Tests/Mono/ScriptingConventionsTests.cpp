// The conventions of generated internal calls against the real runtime: the main-thread
// guard, self and argument resolution, the exceptions and their texts, the wrappers.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <thread>
#include "ConventionProbeBindings.gen.h"
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/BaseClasses/InternalCallRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectServices.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Scripting/ScriptingThreads.h"
#include "Tests/Mono/MonoTestEnvironment.h"
#include "Tests/Utilities/LogCapture.h"

// The native side of the convention probe.
int32_t ConventionProbe_NameLength(ICallString name) { return name.Length(); }
// Counts the bytes of the UTF-8 text, so a character outside ASCII adds two or more to the result.
int32_t ConventionProbe_UnguardedLength(ICallString name) { return int32_t(name.AsUTF8().size()); }
// Hands over the raw managed string. For an unknown tag, the lookup raises and this function never
// returns a number.
int32_t ConventionProbe_TagOf(ICallString tag) { return ScriptingStringToTag(tag.str); }
// A behaviour passed as an argument may arrive as null, and the body has to allow for it. The -1
// marks that case and shows up in the tests as "id -1".
int32_t ConventionProbe_InstanceIDOf(Behaviour* behaviour) { return behaviour != nullptr ? behaviour->GetInstanceID() : -1; }
Behaviour* ConventionProbe_Same(Behaviour* behaviour) { return behaviour; }
EngineString ConventionProbe_Upper(ICallString text)
{
    EngineString s = text.AsUTF8();
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // the bytes of a multi-byte character are where char is signed.
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
// A reference leaves the body no way to see a missing object, so a self that does not resolve has
// to raise before this runs. The OwnID cases below check this.
int32_t BehaviourProbe_GetOwnID(Behaviour& self) { return self.GetInstanceID(); }
// Counts its runs, so that a refused call shows that its body never ran.
static int s_OtherTextRuns = 0;
int32_t ConventionProbe_OtherText(int32_t value)
{
    ++s_OtherTextRuns;
    return value;
}
// Takes the wrapper unresolved and resolves it in the body, so the exception for a null wrapper or
// an object of another class starts inside the native function.
int32_t ConventionProbe_OwnerID(MonoObject* wrapper) { return GetNativeObjectOrThrow<Behaviour>(wrapper).GetInstanceID(); }

namespace
{
// Compared character for character, including the two spaces after the member's name. The name
// must stay at the front, because the test of another member's text swaps those first ten
// characters.
const char kGuardText[] =
    "NameLength  can only be called from the main thread.\n"
    "Constructors and field initializers will be executed from the loading thread when loading a scene.\n"
    "Don't use this function in the constructor or field initializers, instead move initialization code to the "
    "Awake or Start function.";

class ScriptingConventionsTest : public testing::Test
{
protected:
    ScriptWorld world;

    // A parameter count of -1 matches any signature, so the name has to be unique in the class:
    // with overloads the choice would be arbitrary. A missing class or method gives null.
    MonoMethod* Method(const char* name)
    {
        MonoImage* tests = world.manager->GetAssemblyImage(MonoManager::kFirstGameAssembly);
        MonoClass* klass = mono_class_from_name(tests, "VornaTests", "ConventionCalls");
        return klass != nullptr ? mono_class_get_method_from_name(klass, name, -1) : nullptr;
    }
    // Invokes a static method and returns its text. The managed side is expected to catch what the
    // internal call raises and return it as "Type:message", so an exception that gets out as far
    // as here is itself a failure. Reference arguments go in as the object, value types as a
    // pointer to the value.
    std::string Call(const char* name, void** arguments = nullptr)
    {
        MonoMethod* method = Method(name);
        EXPECT_NE(method, nullptr) << name;
        if (method == nullptr)
            return "";
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &exception);
        EXPECT_EQ(exception, nullptr) << name;
        return ScriptingStringToCpp(reinterpret_cast<MonoString*>(result)).c_str();
    }
    // Calls on a second thread attached to the runtime.
    std::string CallOnOtherThread(const char* name)
    {
        // Written by the second thread and read after the join, so it needs no lock.
        std::string result;
        MonoDomain* domain = mono_domain_get();
        std::thread([&] {
            // A thread that could not attach must not touch managed code. The result stays empty,
            // which matches none of the expected texts, so the test fails instead of passing
            // unnoticed.
            if (ScriptingThreadEnter(domain) == 0)
                return;
            // The current domain is kept per thread, so the new thread has to select it before it
            // calls managed code.
            mono_domain_set(domain, 0);
            result = Call(name);
            // Comes last: by now Call has copied the managed string into a std::string, and
            // nothing managed is used after the thread detaches.
            ScriptingThreadLeave();
        }).join();
        return result;
    }
    // Allocates the object without running a constructor, so the wrapper starts zeroed, with no
    // cached pointer and instance ID 0. Each test then sets just the part it wants resolved.
    MonoObject* NewProbeWrapper()
    {
        MonoImage* tests = world.manager->GetAssemblyImage(MonoManager::kFirstGameAssembly);
        return mono_object_new(mono_domain_get(), mono_class_from_name(tests, "VornaTests", "BehaviourProbe"));
    }
};

TEST_F(ScriptingConventionsTest, AConstructorOnAnotherThreadIsRefusedWithTheMainThreadText)
{
    // The same call succeeds on the main thread first, so the later refusal can be put down to the
    // thread and not to a broken method.
    EXPECT_EQ(Call("Construct"), "ok 3");
    LogCapture capture;
    EXPECT_EQ(CallOnOtherThread("Construct"), std::string("ArgumentException:") + kGuardText);
    EXPECT_TRUE(capture.Contains(kGuardText)) << capture.Text();
    // An unguarded call works from the same kind of thread, which rules out the attachment itself
    // as the cause of the refusal.
    EXPECT_EQ(CallOnOtherThread("Unguarded"), "ok 4");
}

TEST_F(ScriptingConventionsTest, ACallMarkedWithAnotherMembersTextIsRefusedWithThatText)
{
    // Replaces the ten characters of "NameLength" and leaves the rest, spacing included, so both
    // texts share a single source.
    const std::string otherText = std::string(kGuardText).replace(0, std::strlen("NameLength"), "get_gravity");
    // The counter is static and outlives a test, so a repeated run would otherwise start above
    // zero.
    s_OtherTextRuns = 0;
    EXPECT_EQ(Call("OtherText"), "ok 5");
    EXPECT_EQ(s_OtherTextRuns, 1);
    LogCapture capture;
    EXPECT_EQ(CallOnOtherThread("OtherText"), "ArgumentException:" + otherText);
    // Still 1 from the main-thread call: the guard raised before the body could count again.
    EXPECT_EQ(s_OtherTextRuns, 1);
    // One error line (mode 1 prints as an error) with the full text.
    int errors = 0;
    for (const CapturedLine& line : capture.Lines())
        if (line.text.find(otherText) != std::string::npos)
        {
            ++errors;
            EXPECT_EQ(line.type, kLogTypeError);
        }
    EXPECT_EQ(errors, 1) << capture.Text();
}

TEST_F(ScriptingConventionsTest, AnUnboundWrapperNamingAnObjectOfAnotherClassResolvesToNothing)
{
    // A live transform and a live behaviour, named by wrappers that hold only their IDs.
    Vorna::GameObject* go = world.MakeGameObject("Named");
    const int transformID = go->QueryComponent<Transform>()->GetInstanceID();
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Object::Produce(CLASS_MonoBehaviour));
    world.objects.push_back(behaviour->GetInstanceID());
    struct Case
    {
        // The expected texts for one instance ID on three routes: as a nullable argument, as self,
        // and through GetNativeObjectOrThrow in the body.
        int instanceID;
        std::string argument, self, owner;
    };
    const std::string behaviourID = std::to_string(behaviour->GetInstanceID());
    // The first ID names a live object of the wrong class, the second one of the right class, the
    // third nothing. A wrong class must look just like a missing object: -1 for an argument, an
    // exception for the other two routes.
    const Case cases[] = {
        { transformID, "id -1", "NullReferenceException:", "NullReferenceException:" },
        { behaviour->GetInstanceID(), "id " + behaviourID, "id " + behaviourID, "id " + behaviourID },
        { 0, "id -1", "NullReferenceException:", "NullReferenceException:" },
    };
    for (const Case& c : cases)
    {
        // A new wrapper for each case, so that nothing stored by an earlier resolution can answer
        // for the next ID.
        MonoObject* wrapper = NewProbeWrapper();
        SetScriptingObjectInstanceID(wrapper, c.instanceID);
        // With no cached pointer, the calls below have to go through the instance ID.
        ASSERT_EQ(GetScriptingObjectCachedPtr(wrapper), nullptr);
        void* arguments[] = { wrapper };
        EXPECT_EQ(Call("ArgumentID", arguments), c.argument) << c.instanceID;
        EXPECT_EQ(Call("OwnID", arguments), c.self) << c.instanceID;
        EXPECT_EQ(Call("Owner", arguments), c.owner) << c.instanceID;
    }
    // Here the reference itself is null, unlike the wrapper with ID 0 above, yet the results are
    // the same.
    void* none[] = { nullptr };
    EXPECT_EQ(Call("Owner", none), "NullReferenceException:");
    EXPECT_EQ(Call("ArgumentID", none), "id -1");
}

TEST_F(ScriptingConventionsTest, SelfIsResolvedFromTheCachedPointerOrTheInstanceID)
{
    // A live behaviour through its cached pointer.
    MonoObject* wrapper = NewProbeWrapper();
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Object::Produce(CLASS_MonoBehaviour));
    // The behaviour comes straight from Produce and not from a helper of the world, so its ID is
    // listed by hand.
    world.objects.push_back(behaviour->GetInstanceID());
    ConnectScriptingWrapper(wrapper, behaviour);
    void* arguments[] = { wrapper };
    EXPECT_EQ(Call("OwnID", arguments), "id " + std::to_string(behaviour->GetInstanceID()));

    // Destroyed: pointer cleared, ID gone.
    DestroySingleObject(behaviour);
    // The native object is gone from here on, and its pointer must not be used again. The managed
    // wrapper outlives it.
    EXPECT_EQ(GetScriptingObjectCachedPtr(wrapper), nullptr);
    EXPECT_EQ(Call("OwnID", arguments), "NullReferenceException:");
    // The reference is not null, but the comparison treats a wrapper whose object was destroyed as
    // equal to null.
    EXPECT_TRUE(CompareScriptingObjects(wrapper, nullptr));

    // Pointer 0 with the ID of an object still in a file: the object is loaded and used.
    // Captureless lambdas reach this case's fixture through statics set on every run.
    static int s_FileID = 0;
    static std::vector<int>* s_Loaded = nullptr;
    s_Loaded = &world.objects;
    s_FileID = 987654;
    // Keeps the current services to put back at the end, and changes one function in a copy so the
    // others go on working.
    ObjectPersistenceServices saved = GetObjectPersistenceServices();
    ObjectPersistenceServices files = saved;
    files.readObject = [](int instanceID) -> Object* {
        // Any other ID is reported as not stored, so a stray lookup cannot produce an object.
        if (instanceID != s_FileID)
            return nullptr;
        // The object is created under the requested ID, so the wrapper's ID names it from then on.
        Object* loaded = Object::Produce(CLASS_MonoBehaviour, instanceID);
        s_Loaded->push_back(instanceID);
        return loaded;
    };
    SetObjectPersistenceServices(files);
    MonoObject* stored = NewProbeWrapper();
    SetScriptingObjectInstanceID(stored, s_FileID);
    void* storedArguments[] = { stored };
    EXPECT_EQ(Call("OwnID", storedArguments), "id 987654");
    EXPECT_FALSE(CompareScriptingObjects(stored, nullptr));
    // Must be reached: a later test would otherwise call the lambda, which writes through s_Loaded
    // to the vector of a fixture that no longer exists. The checks above are EXPECTs, which do not
    // leave the test early.
    SetObjectPersistenceServices(saved);
}

TEST_F(ScriptingConventionsTest, ArgumentsAndResultsCrossAsTheirNativeForms)
{
    Vorna::GameObject* go = world.MakeGameObject("Holder");
    MonoBehaviour* behaviour = world.AddBehaviour(*go, world.MakeScript("BehaviourProbe"));
    MonoObject* instance = behaviour->GetInstance();
    ASSERT_NE(instance, nullptr);
    void* arguments[] = { instance };
    EXPECT_EQ(Call("Objects", arguments), std::to_string(behaviour->GetInstanceID()) + " True MIXED CASE");

    // A managed bool is one byte wide, so the argument points to a byte and not to an int.
    mono_byte off = 0;
    void* enabledArguments[] = { instance, &off };
    // The text gives the state before and after the change, and the next check confirms that the
    // native object saw it too.
    EXPECT_EQ(Call("Enabled", enabledArguments), "True False");
    EXPECT_FALSE(behaviour->GetEnabled());
}

TEST_F(ScriptingConventionsTest, AComponentMovesItsGameObjectsTransformInWorldSpace)
{
    // The parent at x = 10 makes the child's world position 10 + its local 1.5.
    Vorna::GameObject* parent = world.MakeGameObject("Parent");
    Vorna::GameObject* child = world.MakeGameObject("Child");
    parent->QueryComponent<Transform>()->SetLocalPosition(Vector3f(10.0f, 0.0f, 0.0f));
    Transform* childTransform = child->QueryComponent<Transform>();
    childTransform->SetParent(parent->QueryComponent<Transform>());
    childTransform->SetLocalPosition(Vector3f(1.5f, 2.0f, 0.0f));
    MonoBehaviour* behaviour = world.AddBehaviour(*child, world.MakeScript("BehaviourProbe"));
    float dx = 0.25f;
    void* arguments[] = { behaviour->GetInstance(), &dx };
    // World x goes from 10 + 1.5 = 11.5 to 11.5 + 0.25 = 11.75. These values are exact in binary,
    // so they can be compared as text.
    EXPECT_EQ(Call("Move", arguments), "11.5 11.75");
    // The move is made in world space but stored relative to the parent: 11.75 - 10 = 1.75.
    EXPECT_FLOAT_EQ(childTransform->GetLocalPosition().x, 1.75f);
    EXPECT_FLOAT_EQ(childTransform->GetLocalPosition().y, 2.0f);

    // A behaviour on no game object has no transform.
    MonoObject* loose = NewProbeWrapper();
    MonoBehaviour* unattached = static_cast<MonoBehaviour*>(Object::Produce(CLASS_MonoBehaviour));
    world.objects.push_back(unattached->GetInstanceID());
    ConnectScriptingWrapper(loose, unattached);
    void* looseArguments[] = { loose, &dx };
    EXPECT_EQ(Call("Move", looseArguments), "VornaException:The component is not attached to any game object!");
}

TEST_F(ScriptingConventionsTest, UnknownTagsRaiseTheEngineExceptionAndLongTextsAreCut)
{
    RegisterDefaultTag("ConventionTag", 20007);
    MonoString* known = CreateScriptingString("ConventionTag");
    void* arguments[] = { known };
    // The number registered above comes back, so the managed text was matched to the native tag.
    EXPECT_EQ(Call("Tag", arguments), "tag 20007");
    MonoString* unknown = CreateScriptingString("Nowhere");
    arguments[0] = unknown;
    EXPECT_EQ(Call("Tag", arguments), "VornaException:Tag: Nowhere is not defined!");

    // The 5120-byte buffer keeps 5119 characters of a longer text.
    const std::string longName(6000, 'x');
    arguments[0] = CreateScriptingString(longName.c_str());
    const std::string message = Call("Tag", arguments);
    // The prefix with the type's name is added outside the buffer, so it is not part of the limit.
    // Of the 5119 characters kept, "Tag: " takes 5 and the x's 5114, which cuts off the rest of
    // the name and the closing words.
    const std::string expected = ("VornaException:Tag: " + longName).substr(0, std::string("VornaException:").size() + 5119);
    EXPECT_EQ(message, expected);
}

TEST_F(ScriptingConventionsTest, StringsFromUTF8KeepEveryCharacterOnBothSidesOfTheShortASCIIPath)
{
    struct Case
    {
        std::string utf8;
        std::u16string utf16;
    };
    // Lengths of 256 and 257 test a limit from both sides. The 255 letters with a euro sign make
    // 258 bytes but 256 UTF-16 units, so bytes and units cannot be confused. The last but one
    // character needs a surrogate pair, and an invalid byte empties the whole text, not just its
    // tail. The "e" is a separate literal because it would otherwise be read as part of the hex
    // escape.
    const Case cases[] = {
        { "", u"" },
        { "Cube (1)", u"Cube (1)" },
        { std::string(256, 'a'), std::u16string(256, u'a') },
        { std::string(257, 'b'), std::u16string(257, u'b') },
        { "Gr\xC3\xBC\xC3\x9F" "e", u"Gr\u00FC\u00DFe" },
        { std::string(255, 'c') + "\xE2\x82\xAC", std::u16string(255, u'c') + u"\u20AC" },
        { "\xF0\x9F\x98\x80!", u"\U0001F600!" },
        { "bad \xFF", u"" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.utf8);
        MonoString* made = CreateScriptingString(c.utf8.c_str());
        ASSERT_NE(made, nullptr);
        // Built from the reported length and not up to a terminator, so a wrong length fails the
        // comparison too.
        const std::u16string back(reinterpret_cast<const char16_t*>(GetScriptingStringChars(made)),
                                  size_t(GetScriptingStringLength(made)));
        EXPECT_EQ(back, c.utf16);
    }
    // A null pointer gives an empty string object, not a null reference.
    MonoString* fromNull = CreateScriptingString(nullptr);
    ASSERT_NE(fromNull, nullptr);
    EXPECT_EQ(GetScriptingStringLength(fromNull), 0);
}

TEST_F(ScriptingConventionsTest, SupportObjectsKeepOneWrapperWhileItLives)
{
    // A handle class whose first field is the native pointer, without a finalizer that
    // would read the holder as its native object.
    MonoImage* tests = world.manager->GetAssemblyImage(MonoManager::kFirstGameAssembly);
    MonoClass* coroutine = mono_class_from_name(tests, "VornaTests", "SupportHandle");
    ASSERT_NE(coroutine, nullptr);
    // Just the address matters: it stands in for a native object and is never read through the
    // wrapper.
    int holder = 0;
    // Zero means that no wrapper has been made yet. The first call stores its handle here.
    uint32_t handle = 0;
    MonoObject* first = GetOrCreateScriptingWrapper(&handle, &holder, coroutine);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(*reinterpret_cast<void**>(reinterpret_cast<char*>(first) + kScriptingObjectHeaderSize), &holder);
    // The second call finds the wrapper through the handle and must not create another.
    EXPECT_EQ(GetOrCreateScriptingWrapper(&handle, &holder, coroutine), first);
    // A stale handle is replaced by a new wrapper.
    mono_gchandle_free(handle);
    // A weak handle to null is a valid handle with no target, the state left when a wrapper has
    // been collected. This gets there without depending on a garbage collection.
    handle = mono_gchandle_new_weakref(nullptr, 0);
    MonoObject* second = GetOrCreateScriptingWrapper(&handle, &holder, coroutine);
    EXPECT_NE(second, nullptr);
    EXPECT_NE(second, first);
    // Frees the handle as the second call left it, since the variable belongs to the test.
    mono_gchandle_free(handle);
}

TEST_F(ScriptingConventionsTest, EveryDeclaredInternalCallIsInATableAndEveryEntryDeclared)
{
    std::set<std::string> registered;
    // Table numbers start at 1 and include the count itself.
    for (int i = 1; i <= kInternalCallTableCount; ++i)
    {
        const InternalCallTable& table = GetInternalCallTable(i);
        // The list of names ends with a null entry, and functions runs parallel to it by index. A
        // table may have no list at all, hence the check on names first.
        for (int k = 0; table.names != nullptr && table.names[k] != nullptr; ++k)
        {
            registered.insert(table.names[k]);
            EXPECT_NE(table.functions[k], nullptr) << table.names[k];
        }
    }
    // The navigation module's calls come in its own table.
    const InternalCallTable& navigation = GetNavigationInternalCallTable();
    for (int k = 0; navigation.names != nullptr && navigation.names[k] != nullptr; ++k)
    {
        registered.insert(navigation.names[k]);
        EXPECT_NE(navigation.functions[k], nullptr) << navigation.names[k];
    }
    // Stops early if a well-known call is missing, since a registry that came out empty would make
    // the comparison below report every declaration.
    ASSERT_TRUE(registered.count("VornaEngine.Behaviour::get_enabled"));
    MonoImage* tests = world.manager->GetAssemblyImage(MonoManager::kFirstGameAssembly);
    MonoMethod* walk = mono_class_get_method_from_name(mono_class_from_name(tests, "VornaTests", "InternalCallWalk"),
                                                       "Declared", 1);
    ASSERT_NE(walk, nullptr);
    std::set<std::string> declared;
    // Each entry is a type name followed by its assembly, which tells the managed walk where to
    // look.
    for (const char* type : { "VornaEngine.Object, VornaEngine", "VornaTests.Probe, VornaTests" })
    {
        void* arguments[] = { CreateScriptingString(type) };
        MonoObject* exception = nullptr;
        MonoArray* names = reinterpret_cast<MonoArray*>(mono_runtime_invoke(walk, nullptr, arguments, &exception));
        ASSERT_EQ(exception, nullptr);
        for (size_t i = 0; i < GetScriptingArraySize(names); ++i)
            declared.insert(ScriptingStringToCpp(GetScriptingArrayData<MonoString*>(names)[i]).c_str());
    }
    // Declared without an entry: a script calling it would find no native function.
    for (const std::string& name : declared)
        EXPECT_TRUE(registered.count(name)) << name << " has no native function";
    for (const std::string& name : registered)
    {
        // rfind with position 0 tests for a prefix. Names outside these two namespaces are passed
        // over, because the walk was asked about the two assemblies above and cannot vouch for
        // others.
        const bool ours = name.rfind("VornaEngine.", 0) == 0 || name.rfind("VornaTests.", 0) == 0;
        EXPECT_TRUE(!ours || declared.count(name)) << name << " has no managed declaration";
    }
}
}
