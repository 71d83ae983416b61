// The Mono manager against the real runtime: each test lays out a data folder of its own
// (the engine assembly, a game assembly compiled with mcs, broken and absent entries),
// works in it as the current directory and loads into a child domain of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include "GameLogBindings.gen.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Mono/MonoDomainStartup.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingInvocationUtility.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Tests/Mono/MonoTestEnvironment.h"
#include "Tests/Utilities/LogCapture.h"

namespace fs = std::filesystem;

// The native side of the scripts' error call. It passes the text to ErrorString, which is how
// messages logged by managed code reach a LogCapture.
void GameLog_Error(ICallString message)
{
    ErrorString(message.AsUTF8());
}

namespace
{
// SetUp makes a temporary data folder and a child domain; the test fills the folder, builds a
// manager with MakeManager and loads. TearDown undoes this in reverse. The current directory
// belongs to the whole process, so these tests can't run side by side in one process.
class MonoManagerTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        EnsureScriptingWorldClasses();
    }

    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/VornaMonoManagerXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = fs::path(pattern) / "Game_Data";
        fs::create_directories(folder / "Managed");
        previousDirectory = fs::current_path();
        // The manager looks for its files by relative paths such as "Managed/VornaGame.dll", which
        // resolve against the current directory.
        fs::current_path(folder);
        domain = mono_domain_create_appdomain(const_cast<char*>("Vorna Child Domain"), nullptr);
        // Assemblies are loaded into the current domain, so it is switched before any manager
        // exists. Its name turns up in the "Loading ... into Vorna Child Domain" messages.
        mono_domain_set(domain, 0);
    }

    void TearDown() override
    {
        // The manager goes first, while the domain that holds its classes is still there. A test
        // that destroys it earlier has to set the pointer to null.
        if (manager != nullptr)
            DestroySingleObject(manager);
        EXPECT_EQ(GetManagerFromContext(ManagerContext::kMonoManager), nullptr);
        // The thread has to leave the child domain before that domain is unloaded.
        mono_domain_set(mono_get_root_domain(), 0);
        mono_domain_unload(domain);
        fs::current_path(previousDirectory);
        // The parent is the temporary directory itself; removing only Game_Data would leave it
        // behind. The current directory was moved out of it just before.
        fs::remove_all(folder.parent_path());
    }

    void CopyAssembly(const char* name)
    {
        fs::path source = fs::path(MonoTestDataFolder()) / "Managed" / name;
        // copy_file throws if the target exists, so an assembly can be copied once per test.
        fs::copy_file(source, folder / "Managed" / name);
        // The symbol file beside it gives the stack traces their files and lines.
        fs::path symbols = source.string() + ".mdb";
        if (fs::exists(symbols))
            fs::copy_file(symbols, folder / "Managed" / symbols.filename());
    }
    // An empty text still creates the file. The stream is a temporary, so the file is closed and
    // complete when the statement ends.
    void WriteFile(const char* name, const char* text)
    {
        std::ofstream(folder / "Managed" / name) << text;
    }
    // Gives null if the registry produced some other class, which is why callers assert the
    // result. A name's position becomes its assembly index: 0 is the engine and 1 is reserved, so
    // the lists put an unused entry there. The fixture keeps the manager and destroys it.
    MonoManager* MakeManager(std::initializer_list<const char*> names)
    {
        // The class registry produces the real class in place of the placeholder of class 116.
        manager = dynamic_cast<MonoManager*>(Object::Produce(CLASS_MonoManager));
        if (manager != nullptr)
            for (const char* name : names)
                manager->GetAssemblyNames().push_back(name);
        return manager;
    }
    std::string Absolute(const char* name) const { return (folder / "Managed" / name).string(); }

    fs::path folder;
    fs::path previousDirectory;
    MonoDomain* domain = nullptr;
    MonoManager* manager = nullptr;
};

TEST_F(MonoManagerTest, LoadsTheEngineAndGameAssembliesAndMapsClasses)
{
    CopyAssembly("VornaEngine.dll");
    CopyAssembly("VornaGame.dll");
    // The file does exist, so leaving it out can only be due to its position in the list.
    WriteFile("Reserved.dll", "never read");
    ASSERT_NE(MakeManager({ "VornaEngine.dll", "Reserved.dll", "VornaGame.dll", "Absent.dll" }), nullptr);
    MonoManager& m = *manager;
    EXPECT_EQ(GetMonoManagerPtr(), &m);
    EXPECT_EQ(GetScriptingManagerPtr(), &m);
    EXPECT_EQ(&GetMonoManager(), &m);

    MonoManager::AssemblyMask mask = m.GetAvailableAssemblyMask();
    // Entry 1 is false although its file is there, and entry 3 is false because its file is not.
    EXPECT_EQ(std::vector<bool>(mask.begin(), mask.end()), (std::vector<bool>{ true, false, true, false }));
    LogCapture capture;
    EXPECT_EQ(m.ReloadAssembly(mask), MonoManager::kAssembliesLoaded);
    std::string log = capture.Text();
    EXPECT_NE(log.find("Begin MonoManager ReloadAssembly\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Loading " + Absolute("VornaEngine.dll") + " into Vorna Child Domain\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Loading " + Absolute("VornaGame.dll") + " into Vorna Child Domain\n"), std::string::npos) << log;
    EXPECT_NE(log.find("- Completed reload, in "), std::string::npos) << log;
    // Entry 1 is never loaded, an absent listed file is silent.
    EXPECT_EQ(log.find("Reserved"), std::string::npos) << log;
    EXPECT_EQ(log.find("Absent"), std::string::npos) << log;
    // The missing first letter makes the search match both "Failed" and "failed".
    EXPECT_EQ(log.find("ailed"), std::string::npos) << log;
    EXPECT_EQ(m.GetAssemblyImage(MonoManager::kReservedAssembly), nullptr);
    EXPECT_EQ(m.GetAssemblyImage(3), nullptr);

    // Lookups: corlib first, then the images; by assembly name.
    EXPECT_EQ(m.FindClass("String", "System"), mono_get_string_class());
    MonoClass* player = m.FindClass("Player", "VornaGame");
    ASSERT_NE(player, nullptr);
    // The assembly is found with or without the file extension, while an unknown one gives null
    // even though another image has the class.
    EXPECT_EQ(m.GetScriptClass("Player", "VornaGame", "VornaGame.dll"), player);
    EXPECT_EQ(m.GetScriptClass("Player", "VornaGame", "VornaGame"), player);   // parsed assembly name
    EXPECT_EQ(m.GetScriptClass("Player", "VornaGame", "Nowhere.dll"), nullptr);
    EXPECT_NE(m.GetEngineMethod("StackTraceUtility", "ExtractStackTrace"), nullptr);

    // Class IDs and managed classes.
    MonoClass* transform = m.GetEngineClass("Transform");
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(m.ClassIDToScriptingClass(CLASS_Transform), transform);
    EXPECT_EQ(m.ScriptingClassToClassID(transform), CLASS_Transform);
    // TimeManager has no managed class of its own: wrapped by VornaEngine.Object, no reverse entry for it.
    MonoClass* object = m.GetEngineClass("Object");
    EXPECT_EQ(m.ClassIDToScriptingClass(CLASS_TimeManager), object);
    EXPECT_EQ(m.ScriptingClassToClassID(object), CLASS_Object);
    // A script class has no class ID of its own. ClassIDOfScriptingClass goes further than the
    // table and gives the ID of MonoBehaviour for it, as it does for Settings below.
    EXPECT_EQ(m.ScriptingClassToClassID(player), -1);
    EXPECT_EQ(ClassIDOfScriptingClass(player), CLASS_MonoBehaviour);
    EXPECT_EQ(ClassIDOfScriptingClass(m.FindClass("Settings", "VornaGame")), CLASS_MonoBehaviour);
    EXPECT_EQ(ClassIDOfScriptingClass(mono_get_string_class()), -1);
    MonoObject* wrapper = CreateScriptingObjectFromClassID(CLASS_Transform);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(mono_object_get_class(wrapper), transform);
    EXPECT_EQ(CreateScriptingObjectFromClassID(-1), nullptr);

    // The common classes are the manager's and filled.
    EXPECT_EQ(&GetCommonScriptingClasses(), &m.GetCommonClasses());
    EXPECT_EQ(GetCommonScriptingClasses().monoBehaviour, m.GetEngineClass("MonoBehaviour"));
    EXPECT_NE(GetCommonScriptingClasses().extractStackTrace, nullptr);
}

TEST_F(MonoManagerTest, AGarbageAssemblyFailsAndTheOthersLoad)
{
    CopyAssembly("VornaEngine.dll");
    // Two kinds of unusable file, one with wrong content and one with none. Both have to fail
    // without keeping the engine from loading.
    WriteFile("Broken.dll", "MZ but not an assembly");
    WriteFile("Empty.dll", "");
    ASSERT_NE(MakeManager({ "VornaEngine.dll", "", "Broken.dll", "Empty.dll" }), nullptr);
    MonoManager& m = *manager;
    LogCapture capture;
    EXPECT_EQ(m.ReloadAssembly(m.GetAvailableAssemblyMask()), MonoManager::kSomeAssemblyFailed);
    EXPECT_TRUE(capture.Contains(("Failed loading assembly " + Absolute("Broken.dll") + "\n").c_str())) << capture.Text();
    EXPECT_TRUE(capture.Contains("Loading script assembly \"Managed/Broken.dll\" failed!")) << capture.Text();
    EXPECT_TRUE(capture.Contains("Loading script assembly \"Managed/Empty.dll\" failed!")) << capture.Text();
    EXPECT_NE(m.GetAssemblyImage(MonoManager::kEngineAssembly), nullptr);
    EXPECT_NE(m.ClassIDToScriptingClass(CLASS_Transform), nullptr);
}

TEST_F(MonoManagerTest, WithoutTheEngineAssemblyNothingIsUsable)
{
    CopyAssembly("VornaGame.dll");
    ASSERT_NE(MakeManager({ "VornaEngine.dll", "", "VornaGame.dll" }), nullptr);
    MonoManager& m = *manager;
    LogCapture capture;
    // The game assembly is there and could be read, but a missing engine has a result of its own
    // and ends the whole load.
    EXPECT_EQ(m.ReloadAssembly(m.GetAvailableAssemblyMask()), MonoManager::kEngineAssemblyFailed);
    EXPECT_TRUE(capture.Contains("Loading script assembly \"Managed/VornaEngine.dll\" failed!")) << capture.Text();
    EXPECT_FALSE(capture.Contains("Completed reload")) << capture.Text();
    // No image stays, no class table, no initializer ran (it would have needed the engine).
    EXPECT_EQ(m.GetAssemblyImage(2), nullptr);
    EXPECT_EQ(m.ClassIDToScriptingClass(CLASS_Transform), nullptr);
    EXPECT_EQ(CreateScriptingObjectFromClassID(CLASS_Transform), nullptr);
    // The common classes must not be left half filled after a failed load.
    EXPECT_EQ(GetCommonScriptingClasses().extractStackTrace, nullptr);
    EXPECT_FALSE(capture.Contains("Failed to call function")) << capture.Text();
}

TEST_F(MonoManagerTest, AFailedLookupIsCachedUntilTheNextReload)
{
    CopyAssembly("VornaEngine.dll");
    CopyAssembly("VornaGame.dll");
    ASSERT_NE(MakeManager({ "VornaEngine.dll", "", "VornaGame.dll" }), nullptr);
    MonoManager& m = *manager;
    // The game assembly lies in the folder but is masked out, so the lookups below fail at first
    // and can succeed later without any change on disk.
    MonoManager::AssemblyMask engineOnly{ true, false, false };
    ASSERT_EQ(m.ReloadAssembly(engineOnly), MonoManager::kAssembliesLoaded);
    // This lookup and the next one fail, and the tables remember that.
    EXPECT_EQ(m.GetScriptingTypeTable().GetType("VornaGame", "Player"), nullptr);
    EXPECT_EQ(m.GetScriptingMethodTable().GetMethod("VornaGame", "Game", "Add", 0), nullptr);

    LogCapture capture;
    EXPECT_EQ(m.ReloadAssembly(m.GetAvailableAssemblyMask()), MonoManager::kAssembliesLoaded);
    EXPECT_TRUE(capture.Contains("Reload Assembly may not be called multiple times in the player")) << capture.Text();
    // The same questions as before the reload. An old null kept in either table would be returned
    // here.
    EXPECT_EQ(m.GetScriptingTypeTable().GetType("VornaGame", "Player"), m.FindClass("Player", "VornaGame"));
    EXPECT_NE(m.GetScriptingMethodTable().GetMethod("VornaGame", "Game", "Add", 0), nullptr);
}

TEST_F(MonoManagerTest, StaticCallsByNameAndInvocationsByName)
{
    CopyAssembly("VornaEngine.dll");
    CopyAssembly("VornaGame.dll");
    ASSERT_NE(MakeManager({ "VornaEngine.dll", "", "VornaGame.dll" }), nullptr);
    MonoManager& m = *manager;
    ASSERT_EQ(m.ReloadAssembly(m.GetAvailableAssemblyMask()), MonoManager::kAssembliesLoaded);

    MonoObject* exception = nullptr;
    MonoObject* trace = CallStaticMethodByName("StackTraceUtility", "ExtractStackTrace", nullptr, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_NE(trace, nullptr);
    {
        LogCapture capture;
        EXPECT_EQ(CallStaticMethodByName("NoSuchClass", "Run", nullptr, &exception), nullptr);
        EXPECT_TRUE(capture.Contains("Couldn't call method Run because the class NoSuchClass couldn't be found."))
            << capture.Text();
    }

    ScriptingInvocation add("VornaGame", "Game", "Add");
    add.AddInt(40);
    add.AddInt(2);
    // The arguments are checked against the method's signature before the call is made.
    ASSERT_TRUE(add.Check());
    MonoObject* sum = add.Invoke();
    ASSERT_NE(sum, nullptr);
    // A managed int comes back boxed; unboxing gives a pointer to the value, 40 + 2 = 42.
    EXPECT_EQ(*static_cast<int*>(mono_object_unbox(sum)), 42);

    LogCapture capture;
    ScriptingInvocation missing("VornaGame", "Game", "NoSuchMethod");
    EXPECT_EQ(missing.InvokeChecked(), nullptr);
    EXPECT_TRUE(capture.Contains("Failed to call function because it was null")) << capture.Text();
}

TEST_F(MonoManagerTest, LogEntriesAndExceptionsCarryTheManagedStackTrace)
{
    CopyAssembly("VornaEngine.dll");
    CopyAssembly("VornaGame.dll");
    ASSERT_NE(MakeManager({ "VornaEngine.dll", "", "VornaGame.dll" }), nullptr);
    MonoManager& m = *manager;
    // Loads the assemblies by the path used for a manager read from disk, in place of a direct
    // ReloadAssembly call; the image checked next proves it.
    m.AwakeFromLoad(kDidLoadFromDisk);
    ASSERT_NE(m.GetAssemblyImage(2), nullptr);
    {
        LogCapture capture;
        ScriptingInvocation log("VornaGame", "Game", "LogFromScript");
        log.Invoke();
        std::string text = capture.Text();
        EXPECT_NE(text.find("script says hello"), std::string::npos) << text;
        // The frames of the script, nearest first, and the native caller's own location.
        size_t report = text.find("VornaGame.Game:Report(String)");
        size_t caller = text.find("VornaGame.Game:LogFromScript()");
        EXPECT_NE(report, std::string::npos) << text;
        EXPECT_NE(caller, std::string::npos) << text;
        // The nearest frame comes first, so Report has the smaller offset in the text.
        EXPECT_LT(report, caller) << text;
        // File and line of the entry: the script's first located frame (Report, line 18).
        EXPECT_NE(text.find("GameScripts.cs:18)"), std::string::npos) << text;
        EXPECT_NE(text.find("GameScripts.cs Line: 18)"), std::string::npos) << text;
        // The utility that collects the trace must not appear in it as a frame.
        EXPECT_EQ(text.find("VornaEngine.StackTraceUtility:"), std::string::npos) << text;
    }
    {
        LogCapture capture;
        ScriptingInvocation fail("VornaGame", "Game", "Throw");
        MonoObject* exception = nullptr;
        // The exception is handed back to the caller and is logged as well.
        EXPECT_EQ(fail.Invoke(&exception), nullptr);
        EXPECT_NE(exception, nullptr);
        std::string text = capture.Text();
        EXPECT_NE(text.find("InvalidOperationException: game failure"), std::string::npos) << text;
        EXPECT_NE(text.find("VornaGame.Game:Fail() (at "), std::string::npos) << text;
        EXPECT_NE(text.find("GameScripts.cs Line: 22)"), std::string::npos) << text;
    }
    // Off the main thread and without managed code on the stack the entry stays untouched.
    auto callHook = [] {
        EngineString stripped, trace, file = "native.cpp";
        int line = 7;
        StackTraceLogHook("message", stripped, trace, 0, file, line, kError, 0);
        return trace.empty() && stripped.empty() && file == "native.cpp" && line == 7;
    };
    EXPECT_TRUE(callHook());
    bool workerUntouched = false;
    std::thread worker([&] { workerUntouched = callHook(); });
    // The join has to come before the flag is read, since the worker writes it without a lock.
    worker.join();
    EXPECT_TRUE(workerUntouched);
    // The hook and the wrapper table go with the manager.
    MonoMethod* logFromScript = m.FindClass("Game", "VornaGame") != nullptr
                                    ? mono_class_get_method_from_name(m.FindClass("Game", "VornaGame"), "LogFromScript", 0)
                                    : nullptr;
    ASSERT_NE(logFromScript, nullptr);
    ASSERT_NE(CreateScriptingObjectFromClassID(CLASS_Transform), nullptr);
    DestroySingleObject(manager);
    // Keeps TearDown from destroying the manager a second time.
    manager = nullptr;
    EXPECT_EQ(CreateScriptingObjectFromClassID(CLASS_Transform), nullptr);
    LogCapture capture;
    MonoObject* exception = nullptr;
    mono_runtime_invoke(logFromScript, nullptr, nullptr, &exception);
    EXPECT_EQ(exception, nullptr);
    // The message still arrives, as GameLog_Error does not depend on the manager, but no trace is
    // added once the hook is gone.
    EXPECT_TRUE(capture.Contains("script says hello")) << capture.Text();
    EXPECT_FALSE(capture.Contains("VornaGame.Game:Report")) << capture.Text();
}

// The native image the runtime opens beside each assembly as it loads it (the player loads its
// assemblies into the root domain, where the runtime looks for images): a FIFO or folder in its
// place, which the runtime would open and wait on, fails that assembly alone, named in an error,
// and the others load; a regular file there, whatever it holds, is left to the runtime.
enum class NativeImage { kFifo, kFolder, kRegularFile };
struct NativeImageCase
{
    // Used as the suffix of the test's name, so it may hold only letters, digits and underscores.
    const char* what;
    NativeImage image;
};
const NativeImageCase kNativeImageCases[] = {
    { "Fifo", NativeImage::kFifo }, { "Folder", NativeImage::kFolder }, { "RegularFile", NativeImage::kRegularFile }
};

// Takes folder, domain and manager from the base fixture and adds the kind of image as a
// parameter.
class MonoManagerNativeImageTest : public MonoManagerTest, public testing::WithParamInterface<NativeImageCase>
{
};

TEST_P(MonoManagerNativeImageTest, AnImageThatIsNotARegularFileFailsItsAssemblyAlone)
{
    const NativeImageCase& c = GetParam();
    CopyAssembly("VornaEngine.dll");
    CopyAssembly("VornaGame.dll");
    // The runtime's name for the image is the full assembly file name plus ".so", here
    // VornaGame.dll.so.
    const std::string image = Absolute("VornaGame.dll") + ".so";
    switch (c.image)
    {
    case NativeImage::kFifo: ASSERT_EQ(0, mkfifo(image.c_str(), 0600)); break;
    case NativeImage::kFolder: ASSERT_TRUE(fs::create_directory(image)); break;
    // The literal is split because E is a hexadecimal digit: in one piece, the escape \x7f would
    // go on into "ELF".
    case NativeImage::kRegularFile: WriteFile("VornaGame.dll.so", "\x7f" "ELF but not a library"); break;
    }
    ASSERT_NE(MakeManager({ "VornaEngine.dll", "", "VornaGame.dll" }), nullptr);
    MonoManager& m = *manager;
    LogCapture capture;
    const int result = m.ReloadAssembly(m.GetAvailableAssemblyMask());
    // The engine has to load in all three cases, whatever lies beside the game assembly.
    EXPECT_NE(m.GetAssemblyImage(MonoManager::kEngineAssembly), nullptr);
    EXPECT_NE(m.ClassIDToScriptingClass(CLASS_Transform), nullptr);
    const std::string refusal = "The native image '" + image + "' is not used: it is not a regular file; its assembly is not loaded.";
    if (c.image == NativeImage::kRegularFile)
    {
        EXPECT_EQ(result, MonoManager::kAssembliesLoaded);
        EXPECT_FALSE(capture.Contains("ailed")) << capture.Text();
        // An actual call shows that the assembly is usable in spite of the junk image beside it.
        ScriptingInvocation add("VornaGame", "Game", "Add");
        add.AddInt(40);
        add.AddInt(2);
        MonoObject* sum = add.Invoke();
        ASSERT_NE(sum, nullptr);
        EXPECT_EQ(*static_cast<int*>(mono_object_unbox(sum)), 42);
        return;
    }
    EXPECT_EQ(result, MonoManager::kSomeAssemblyFailed);
    EXPECT_TRUE(capture.Contains(refusal.c_str())) << capture.Text();
    EXPECT_TRUE(capture.Contains("Loading script assembly \"Managed/VornaGame.dll\" failed!")) << capture.Text();
    // This is part of the "Loading ... into" message, so its absence shows that the assembly was
    // refused before the runtime was asked to open it.
    EXPECT_FALSE(capture.Contains("VornaGame.dll into")) << capture.Text();
    EXPECT_EQ(m.GetAssemblyImage(2), nullptr);
}

// The generator makes names that end in Fifo, Folder or RegularFile instead of a bare index.
INSTANTIATE_TEST_SUITE_P(Images, MonoManagerNativeImageTest, testing::ValuesIn(kNativeImageCases),
                         [](const testing::TestParamInfo<NativeImageCase>& info) { return std::string(info.param.what); });

TEST_F(MonoManagerTest, PlatformAssembliesAreThoseOfTheRuntimeFolders)
{
    const MonoPathList& folders = GetMonoAssemblyDirectories();
    ASSERT_FALSE(folders.empty());
    LogCapture capture;
    // No such file has to exist, as the answer depends on the folder part of the path.
    std::string inside = std::string(folders[0].c_str()) + "/VornaEngine.dll";
    EXPECT_TRUE(PlatformAssemblyCallback(inside.c_str()));
    EXPECT_TRUE(capture.Contains(("Platform assembly: " + inside + " (this message is harmless)").c_str()));
    EXPECT_FALSE(PlatformAssemblyCallback(Absolute("VornaGame.dll").c_str()));
    EXPECT_TRUE(capture.Contains(("Non platform assembly: " + Absolute("VornaGame.dll")).c_str()));
    // A bare file name has no folder to compare, so it does not count as a platform assembly.
    EXPECT_FALSE(PlatformAssemblyCallback("VornaGame.dll"));
}

// A transfer that hands the manager the fields of a stored version and records the order.
struct FakeTransfer
{
    // Set for each case; IsOldVersion answers true for exactly this number.
    int storedVersion = 2;
    std::vector<std::string> order;
    std::vector<EngineString> storedNames;
    std::vector<int> storedScripts;
    std::vector<EngineString> storedCustomDlls;

    void SetVersion(int) {}
    bool IsOldVersion(int version) const { return storedVersion == version; }
    // Notes the name of the field, then lets the type of value choose the Assign overload that
    // fills it.
    template<class T> void Transfer(T& value, const char* name, int)
    {
        order.push_back(name);
        Assign(value);
    }
    void Assign(MonoManager::ScriptSet& scripts)
    {
        for (int id : storedScripts)
            scripts.insert(PPtr<MonoScript>(id));
    }
    void Assign(MonoManager::AssemblyNames& names) { names.assign(storedNames.begin(), storedNames.end()); }
    // Takes the remaining container type, the set of custom DLL names. The two overloads above are
    // not templates and win for their own types.
    template<class Set> void Assign(Set& set) { set.insert(storedCustomDlls.begin(), storedCustomDlls.end()); }
};

TEST_F(MonoManagerTest, TransferReadsVersionTwoAndConvertsVersionOne)
{
    ASSERT_NE(MakeManager({}), nullptr);
    MonoManager& m = *manager;
    EXPECT_STREQ(m.GetName(), "MonoManager");
    EXPECT_EQ(Object::GetSuperClassID(CLASS_MonoManager), CLASS_GlobalGameManager);
    struct Case
    {
        int version;
        std::vector<EngineString> names;
        std::vector<EngineString> customDlls;
        std::vector<EngineString> expected;
    };
    // In the second case the first two names are replaced by the engine and a blank entry,
    // Game.dll stays, and of the custom DLLs only Plugin.dll is added since Game.dll is already
    // listed. In the third case a single name is kept as it is, and A.dll is appended without
    // repeating Only.dll.
    const Case cases[] = {
        { 2, { "VornaEngine.dll", "", "Game.dll" }, {}, { "VornaEngine.dll", "", "Game.dll" } },
        { 1, { "Old.dll", "Editor.dll", "Game.dll" }, { "Game.dll", "Plugin.dll" },
          { "VornaEngine.dll", "", "Game.dll", "Plugin.dll" } },
        { 1, { "Only.dll" }, { "A.dll", "Only.dll" }, { "Only.dll", "A.dll" } },
    };
    for (const Case& c : cases)
    {
        FakeTransfer transfer;
        transfer.storedVersion = c.version;
        transfer.storedNames = c.names;
        transfer.storedCustomDlls = c.customDlls;
        // Out of order and with a duplicate, so the set has to end up with two scripts, 3 first.
        // The scripts are not cleared between cases, but the same IDs add nothing new.
        transfer.storedScripts = { 9, 3, 9 };
        m.GetAssemblyNames().clear();
        m.Transfer(transfer);
        std::vector<std::string> order = { "m_Scripts", "m_AssemblyNames" };
        // The custom DLL field is read for version 1 alone; asking for it in version 2 would show
        // up as an extra name.
        if (c.version == 1)
            order.push_back("m_CustomDlls");
        EXPECT_EQ(transfer.order, order);
        EXPECT_EQ(std::vector<EngineString>(m.GetAssemblyNames().begin(), m.GetAssemblyNames().end()), c.expected);
        ASSERT_EQ(m.GetScripts().size(), 2u);
        EXPECT_EQ(m.GetScripts().begin()->GetInstanceID(), 3);
    }
}
}
