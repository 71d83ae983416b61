// Scripts and their method cache over the test assembly, the script's stored form, and
// TextAsset's text rule.
#include <gtest/gtest.h>
#include <string>
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/AssetBundleUtility.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Misc/ObjectTransferTestSupport.h"
#include "Tests/Mono/MonoTestEnvironment.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// A produced object of class T, destroyed with the holder.
template<class T>
struct Produced
{
    // Only production happens here, neither Reset nor AwakeFromLoad, so a test sees the object as
    // it was constructed. T's class has to be registered before this runs, through
    // EnsureScriptingWorldClasses or a ScriptWorld.
    Produced() : object(static_cast<T*>(Object::Produce(T::GetClassIDStatic()))) {}
    ~Produced() { DestroySingleObject(object); }
    T* operator->() const { return object; }
    T& operator*() const { return *object; }
    T* object;
};

// The test framework builds a new fixture for each test, so each one gets its own world with a new
// domain and manager, and scripts made in one test cannot be found in another.
class MonoScriptTest : public testing::Test
{
protected:
    ScriptWorld world;

    // Each call makes a new script, even for a class already used. The returned reference outlives
    // the call because the world keeps the script until its own teardown.
    MonoScriptCache& CacheOf(const char* className)
    {
        MonoScript* script = world.MakeScript(className);
        EXPECT_NE(script->GetScriptCache(), nullptr);
        return *script->GetScriptCache();
    }
    // Gives null for an empty entry. EXPECT_STREQ accepts null and counts it as different from any
    // string, so an empty entry fails the comparison instead of crashing it.
    static const char* NameAt(const MonoScriptCache& cache, int index)
    {
        ScriptingMethod* m = cache.GetMethod(index);
        return m != nullptr ? mono_method_get_name(m->monoMethod) : nullptr;
    }
};

TEST_F(MonoScriptTest, StartAndMainKeepTheirPlainFormApartFromTheCoroutineForm)
{
    // A Start that is a coroutine fills only the kCoroutineStart entry, so a caller looking at
    // kStart learns that there is no plain form to call.
    MonoScriptCache& coroutine = CacheOf("CoroutineStart");
    EXPECT_EQ(coroutine.scriptType, kScriptTypeMonoBehaviourDerived);
    EXPECT_EQ(coroutine.GetMethod(kStart), nullptr);
    EXPECT_STREQ(NameAt(coroutine, kCoroutineStart), "Start");

    MonoScriptCache& plain = CacheOf("PlainStart");
    EXPECT_STREQ(NameAt(plain, kStart), "Start");
    // A plain Start fills both entries with the same method object, so looking under
    // kCoroutineStart finds Start in either form.
    EXPECT_EQ(plain.GetMethod(kStart), plain.GetMethod(kCoroutineStart));
    // The table has a fixed part of kScriptMethodCount entries followed by one entry for each
    // message, whatever the class itself defines. Entries without a method stay null, so an index
    // is valid for any class.
    EXPECT_EQ(plain.methods.size(), size_t(kScriptMethodCount + Vorna::GetMessageHandler().GetMessageCount()));
}

TEST_F(MonoScriptTest, SignatureErrorsAreLoggedOnceAndLeaveTheEntryEmpty)
{
    struct Case
    {
        const char* className;
        int index;
        const char* logged;   // null: accepted without a message
    };
    const Case cases[] = {
        { "CoroutineUpdate", kUpdate, "Script error: Update() can not be a coroutine." },
        { "TextureImage", kRenderImageFilter, nullptr },
        { "SingleImage", kRenderImageFilter,
          "Script error: OnRenderImage.\nThe function must have exactly 2 parameters.\nThe function will be ignored." },
        { "WrongImage", kRenderImageFilter,
          "Script error: OnRenderImage.\nThe function parameters have to be of type: RenderTexture and RenderTexture.\n"
          "The function will be ignored." },
        { "ParameterAwake", kAwake, "Script error: Awake() can not take parameters." },
        { "PrivateUpdateDerived", kUpdate, nullptr },
        { "StaticUpdate", kUpdate, nullptr },
    };
    for (const Case& c : cases)
    {
        // The capture has to be in place before CacheOf, because the messages come out while the
        // script is made and its cache is fetched. A new capture for each row keeps one row's
        // error out of the next row's check.
        LogCapture capture;
        MonoScriptCache& cache = CacheOf(c.className);
        // A row without a message normally expects a method. StaticUpdate is the exception: a
        // static Update is left out of the cache without a word. So TextureImage expects a method,
        // while CoroutineUpdate, which logs, and StaticUpdate, which does not, both expect null.
        const bool expectMethod = c.logged == nullptr && std::string(c.className) != "StaticUpdate";
        EXPECT_EQ(cache.GetMethod(c.index) != nullptr, expectMethod) << c.className;
        if (c.logged != nullptr)
            EXPECT_TRUE(capture.Contains(c.logged)) << c.className << ": " << capture.Text();
        else
            EXPECT_EQ(capture.Text().find("Script error"), std::string::npos) << c.className << ": " << capture.Text();
    }
}

TEST_F(MonoScriptTest, MessageMethodsAreCheckedAgainstTheMessageParameter)
{
    // Messages come after the fixed methods in the cache, so a message's index is its ID plus
    // kScriptMethodCount. An ID of 3, for example, would stand at kScriptMethodCount + 3.
    const int levelLoaded = kScriptMethodCount + kLevelWasLoaded.messageID;
    const int visible = kScriptMethodCount + kBecameVisible.messageID;
    {
        // Each check has its own block so that its capture ends before the next one starts.
        LogCapture capture;
        EXPECT_NE(CacheOf("LevelLoaded").GetMethod(levelLoaded), nullptr);
        EXPECT_EQ(capture.Text().find("Script error"), std::string::npos) << capture.Text();
    }
    {
        LogCapture capture;
        EXPECT_EQ(CacheOf("VisibleWithParameter").GetMethod(visible), nullptr);
        EXPECT_TRUE(capture.Contains("Script error: OnBecameVisible\nThe message may not have any parameters.\n"
                                     "The message will be ignored."))
            << capture.Text();
    }
    {
        LogCapture capture;
        EXPECT_EQ(CacheOf("LevelLoadedFloat").GetMethod(levelLoaded), nullptr);
        EXPECT_TRUE(capture.Contains("Script error: OnLevelWasLoaded\nThis message parameter has to be of type: \n"
                                     "The message will be ignored."))
            << capture.Text();
    }
    {
        LogCapture capture;
        EXPECT_EQ(CacheOf("TwoParameterMessage").GetMethod(levelLoaded), nullptr);
        EXPECT_TRUE(capture.Contains("The message must have 0 or 1 parameters.")) << capture.Text();
    }
}

TEST_F(MonoScriptTest, ScriptTypesOfClassesThatCannotRun)
{
    struct Case
    {
        const char* className;
        int type;
    };
    // A class that cannot run still gets a script object, even when no class of that name exists.
    // The reason shows only in the script type, so callers have to look at the type and not merely
    // at the pointer.
    const Case cases[] = {
        { "PlainStart", kScriptTypeMonoBehaviourDerived },
        { "SettingsAsset", kScriptTypeScriptableObjectDerived },
        { "AbstractScript", kScriptTypeClassIsAbstract },
        { "GenericScript`1", kScriptTypeClassIsGeneric },
        { "NotAScript", kScriptTypeNotInherited },
        { "NoSuchClass", kScriptTypeClassNotFound },
    };
    for (const Case& c : cases)
        EXPECT_EQ(world.MakeScript(c.className)->GetScriptType(), c.type) << c.className;
    // The type is settled when a script awakens. This one is produced but never awakened, so it
    // still has the initial value.
    Produced<MonoScript> unawakened;
    EXPECT_EQ(unawakened->GetScriptType(), kScriptTypeNotInitialized);
}

TEST_F(MonoScriptTest, ScriptsAreFoundByClassNameFullNameAndClass)
{
    MonoScript* plain = world.MakeScript("PlainStart");
    MonoScript* other = world.MakeScript("CoroutineStart");
    EXPECT_EQ(FindMonoScriptByClassName("CoroutineStart"), other);
    // The class name has to match as a whole; the beginning of a loaded name finds nothing.
    EXPECT_EQ(FindMonoScriptByClassName("Coroutine"), nullptr);
    EXPECT_EQ(FindMonoScriptByFullName("PlainStart", "VornaTests", "VornaTests.dll"), plain);
    // An empty namespace is compared like any other and does not stand for every namespace.
    EXPECT_EQ(FindMonoScriptByFullName("PlainStart", "", "VornaTests.dll"), nullptr);
    EXPECT_EQ(FindMonoScriptForClass(plain->GetClass()), plain);
    EXPECT_EQ(plain->GetScriptFullClassName(), "VornaTests.PlainStart");

    // A destroyed script leaves the set during the next walk.
    const size_t before = world.manager->GetScripts().size();
    DestroySingleObject(other);
    // This name matches no script, so no early hit can end the walk before it reaches the
    // destroyed entry.
    EXPECT_EQ(FindMonoScriptByClassName("NoSuchClass"), nullptr);
    EXPECT_EQ(world.manager->GetScripts().size(), before - 1);

    MonoScript* created = CreateMonoScriptForClass(plain->GetClass());
    ASSERT_NE(created, nullptr);
    // The script did not come from MakeScript, so it is added to the world's list by hand to be
    // destroyed with the rest.
    world.objects.push_back(created->GetInstanceID());
    EXPECT_EQ(created->GetScriptClassName(), "PlainStart");
    EXPECT_EQ(created->GetNameSpace(), "VornaTests");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The script holds the full assembly name here, not the file name that MakeScript sets, and
    // the version number is left open.
    EXPECT_EQ(created->GetAssemblyName().rfind("VornaTests, Version=", 0), 0u) << created->GetAssemblyName();
    EXPECT_EQ(created->GetClass(), plain->GetClass());
}

TEST_F(MonoScriptTest, ABundleNamingALoadedScriptWithAnotherHashIsRefused)
{
    world.MakeScript("PlainStart")->SetPropertiesHash(0x1234u);
    Produced<AssetBundle> bundle;
    // Namespace and assembly are the same for all entries, so the rows differ only in class name
    // and hash.
    auto entry = [](const char* className, unsigned hash) {
        AssetBundleScriptInfo info;
        info.className = className;
        info.nameSpace = "VornaTests";
        info.assemblyName = "VornaTests.dll";
        info.hash = hash;
        return info;
    };
    bundle->m_ScriptCompatibility.push_back(entry("PlainStart", 0x1234u));
    // No loaded script has this name, so there is nothing to compare its hash with and the entry
    // does not block the bundle.
    bundle->m_ScriptCompatibility.push_back(entry("NotLoadedHere", 0x5555u));
    {
        LogCapture capture;
        EXPECT_TRUE(CheckScriptCompatibility(*bundle));
        EXPECT_EQ(capture.Text().find("AssetBundle"), std::string::npos) << capture.Text();
    }
    // This adds a second PlainStart entry and keeps the matching first one: a single mismatch is
    // enough to refuse the bundle. The message prints both hashes as eight hex digits, so 0x1234
    // appears as 00001234.
    bundle->m_ScriptCompatibility.push_back(entry("PlainStart", 0x9999u));
    LogCapture capture;
    EXPECT_FALSE(CheckScriptCompatibility(*bundle));
    EXPECT_TRUE(capture.Contains("AssetBundle loading failed because the VornaTests.PlainStart script serialization hash "
                                 "does not match. Supported: 00001234, loading: 00009999"))
        << capture.Text();
}

TEST_F(MonoScriptTest, RequiredComponentsMapToEngineClassesAndScripts)
{
    const GameObjectUtilityServices& services = GetGameObjectUtilityServices();
    // The calls below go through this table of functions, and the assertion ends the test before
    // an unset entry could be called.
    ASSERT_NE(services.getScriptRequiredComponents, nullptr);
    // A requirement that names a script class is answered with the MonoScript for that class, so
    // RecorderA needs a script before the requirements are asked for.
    MonoScript* recorder = world.MakeScript("RecorderA");
    std::vector<ScriptRequirement> required;
    services.getScriptRequiredComponents(world.MakeScript("NeedsRecorder"), required);
    // The class's own attribute first, then its base's.
    ASSERT_EQ(required.size(), 3u);
    EXPECT_EQ(required[0].classID, int(CLASS_MonoBehaviour));
    EXPECT_EQ(required[0].script, recorder);
    EXPECT_EQ(required[1].classID, int(CLASS_Transform));
    EXPECT_EQ(required[1].script, nullptr);
    EXPECT_EQ(required[2].classID, int(CLASS_Camera));
    // Emptied so that the three earlier requirements cannot be taken for the answer about
    // PlainStart.
    required.clear();
    services.getScriptRequiredComponents(world.MakeScript("PlainStart"), required);
    EXPECT_TRUE(required.empty());
    EXPECT_EQ(services.scriptValidity(recorder), 0);
    EXPECT_EQ(services.scriptValidity(world.MakeScript("AbstractScript")), -4);
    EXPECT_STREQ(services.getScriptClassName(recorder), "RecorderA");
    EXPECT_EQ(services.findScriptByClassName("RecorderA"), recorder);
}

// The lengths of these strings enter the byte count in TheThreeReadersReadTheSameScript, so
// changing a name here can change that sum. The order is negative to show a lost sign, and the
// hash has four different bytes to show a wrong byte order.
void FillScript(MonoScript& script)
{
    script.SetName("Mover");
    script.SetNames("Mover", "Game.Motion", "Assembly-CSharp.dll");
    script.SetExecutionOrder(-7);
    script.SetPropertiesHash(0xA1B2C3D4u);
}

void ExpectSameScript(const MonoScript& read)
{
    EXPECT_STREQ(read.GetName(), "Mover");
    EXPECT_EQ(read.GetScriptClassName(), "Mover");
    EXPECT_EQ(read.GetNameSpace(), "Game.Motion");
    EXPECT_EQ(read.GetAssemblyName(), "Assembly-CSharp.dll");
    EXPECT_EQ(read.GetExecutionOrder(), -7);
    EXPECT_EQ(read.GetPropertiesHash(), 0xA1B2C3D4u);
}

// One script goes through three ways of reading: the plain stream in little-endian order, the same
// in big-endian order, and the read led by a type tree. All must give equal fields.
TEST(MonoScriptTransfer, TheThreeReadersReadTheSameScript)
{
    EnsureScriptingWorldClasses();
    Produced<MonoScript> owned;
    MonoScript& source = *owned;
    FillScript(source);
    // Name (4 + 5 bytes, aligned), two words, three strings each aligned, one byte.
    const ByteArray little = WriteObject(source);
    // The name takes 4 + 5 = 9 bytes, padded to 12. The order and the hash take 8. The strings of
    // 5, 11 and 19 characters take 9, 15 and 23 bytes with their length words, padded to 12, 16
    // and 24. With the last byte that makes 73.
    EXPECT_EQ(little.size(), size_t(12 + 8 + 12 + 16 + 24 + 1));
    for (bool bigEndian : { false, true })
    {
        Produced<MonoScript> read;
        // The reader's returned size has to equal the written size in both byte orders, so a
        // reader that stops short or runs on is noticed even when the fields look right.
        EXPECT_EQ(ReadObject(*read, WriteObject(source, bigEndian), bigEndian), little.size());
        ExpectSameScript(*read);
    }
    TypeTree tree;
    BuildObjectTree(source, tree);
    EXPECT_EQ(tree.m_Version, 4);
    EXPECT_EQ(FindField(tree, "m_ExecutionOrder").m_MetaFlag & 16, 16);
    Produced<MonoScript> safe;
    SafeReadObject(*safe, tree, little);
    ExpectSameScript(*safe);
}

TEST(MonoScriptTransfer, VersionOneIdentifiersBecomeAssemblyAndNamespace)
{
    EnsureScriptingWorldClasses();
    struct Case
    {
        const char* identifier;
        const char* assembly;
        const char* nameSpace;
    };
    // Two identifiers stand for the engine's own assemblies and replace both assembly name and
    // namespace. Any other is wrapped, so Game becomes "Assembly - Game.dll", and the namespace
    // stays. The row with one more letter, "Specials", shows that the whole identifier has to
    // match and not just its beginning.
    const Case cases[] = {
        { "Vorna Engine Special", "VornaEngine.dll", "VornaEngine" },
        { "Vorna Editor Special", "VornaEditor.dll", "VornaEditor" },
        { "Vorna Engine Specials", "Assembly - Vorna Engine Specials.dll", "Kept" },
        { "Game", "Assembly - Game.dll", "Kept" },
    };
    for (const Case& c : cases)
    {
        // Version-1 data: the identifier stands where the assembly name stands today.
        Produced<MonoScript> source;
        source->SetNames("Mover", "Kept", c.identifier);
        TypeTree tree;
        BuildObjectTree(*source, tree);
        // Only the tree is made old, by its version and one field name; the bytes still come from
        // today's writer. The tree-led read takes version and names from the tree, so this is
        // enough to start the conversion.
        tree.m_Version = 1;
        FindField(tree, "m_AssemblyName").m_Name = "m_AssemblyIdentifier";
        Produced<MonoScript> read;
        // Source and target hold the same namespace, so the last two rows find "Kept" whether the
        // reader took it from the data or left the target's value alone. Only a conversion that
        // sets the namespace can change it.
        read->SetNames("", "Kept", "");
        SafeReadObject(*read, tree, WriteObject(*source));
        EXPECT_EQ(read->GetAssemblyName(), c.assembly) << c.identifier;
        EXPECT_EQ(read->GetNameSpace(), c.nameSpace) << c.identifier;
        EXPECT_EQ(read->GetScriptClassName(), "Mover");
    }
}

TEST(TextAssetText, ValidUTF8StaysAndInvalidBytesLoseTheHighOnes)
{
    EnsureScriptingWorldClasses();
    ScopedChildDomain child;
    const std::string utf8 = "caf\xC3\xA9 \xE2\x82\xAC ok";
    // The literals are split because a hex escape takes in every hex digit that follows: joined,
    // \xFF and b would be read as one escape, and so would \x7F and c.
    const std::string invalid = std::string("a\xFF") + "b\x7F" + "c\xC3(" + "\x80z";
    struct Case
    {
        std::string text;
        bool binary;
        std::string stored;
    };
    // In the invalid text the bytes FF, 7F, C3 and 80 are dropped, which leaves a, b, c, ( and z.
    // The limit thus lies below 7F, although that byte is plain ASCII. Valid UTF-8 keeps its high
    // bytes, and binary text is stored unchanged even when it is invalid.
    const Case cases[] = {
        { utf8, false, utf8 },
        { invalid, false, "abc(z" },
        { invalid, true, invalid },
    };
    for (const Case& c : cases)
    {
        Produced<TextAsset> asset;
        EXPECT_TRUE(asset->SetScript(c.text.c_str(), c.binary));
        EXPECT_EQ(std::string(asset->GetScript().c_str()), c.stored);
    }
    Produced<TextAsset> asset;
    EXPECT_EQ(asset->GetScriptClassName(), "");
}
}
