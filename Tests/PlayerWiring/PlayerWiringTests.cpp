// The player's own wiring: after the player's real set-up (InstallPlayerSubsystems, as the
// executable runs it) every entry of every service table that the frame and the subsystems
// call through is installed, or stands on the short list below with the reason the player
// leaves it at its neutral answer. A new entry, or a removed install call, fails here.
#include <gtest/gtest.h>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>
#include "PlatformDependent/WinPlayer/PlayerSubsystemSetup.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "PlatformDependent/WinPlayer/PlayerShellServices.h"
#include "Runtime/BaseClasses/ObjectServices.h"
#include "Runtime/Camera/CameraRenderServices.h"
#include "Runtime/Camera/LightServices.h"
#include "Runtime/Camera/OcclusionSceneServices.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/RendererBounds.h"
#include "Runtime/Camera/VornaScene.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Export/WWW.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/Filters/SkinnedMeshRenderer.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/GfxDevice/ImmediateShapes.h"
#include "Runtime/GfxDevice/RendererBatcher.h"
#include "Runtime/Graphics/ImageCodecs.h"
#include "Runtime/Graphics/MovieAudio.h"
#include "Runtime/Graphics/RenderTextureServices.h"
#include "Runtime/Graphics/SoftwareCursor.h"
#include "Runtime/Graphics/SubstanceSystem.h"
#include "Runtime/Input/InputServices.h"
#include "Runtime/Misc/AssetBundleServices.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Misc/CaptureScreenshot.h"
#include "Runtime/Misc/DeveloperConsole.h"
#include "Runtime/Misc/EngineInitializationServices.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/GarbageCollectScriptingServices.h"
#include "Runtime/Misc/LevelLoadingServices.h"
#include "Runtime/Misc/NativePlugins.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ReproductionLogStream.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoDomainStartup.h"
#include "Runtime/Profiler/ProfilerManager.h"
#include "Runtime/Scripting/ApplicationShellServices.h"
#include "Runtime/Scripting/DeveloperConsoleServices.h"
#include "Runtime/Scripting/ScriptingAnimationServices.h"
#include "Runtime/Scripting/ScriptingAudioServices.h"
#include "Runtime/Scripting/ScriptingProfilerServices.h"
#include "Runtime/Scripting/ScriptingSystemInfoServices.h"
#include "Runtime/Scripting/ScriptingWWWServices.h"

namespace
{
// The number of members of an aggregate: the most initialisers its braces take.
struct AnyEntry
{
    // Declared but never defined: MemberCount uses it only inside decltype, where nothing is
    // evaluated. The template parameter is deduced from the member being initialised, so one type
    // can stand in for a function pointer of whatever signature.
    template<class T>
    operator T() const;
};
// This overload exists only when T can be brace-initialised from values of the types A. The comma
// expression inside decltype drops the T and leaves the type of true, so the return type is bool.
// If the braces take too many values, substitution fails quietly and the overload below answers
// instead.
template<class T, class... A>
constexpr auto TakesInitializers(int) -> decltype(T{std::declval<A>()...}, true)
{
    return true;
}
// The fallback. The call passes 0, which matches int exactly and the ellipsis only as a last
// resort, so this one is chosen just when the overload above has dropped out.
template<class T, class... A>
constexpr bool TakesInitializers(...)
{
    return false;
}
// Counts upward by adding one AnyEntry to the pack A until the braces refuse it. For
// WiringProbeServices, one, two and three initialisers are accepted and four are not, so the
// recursion stops with a pack of three and returns 3.
template<class T, class... A>
constexpr size_t MemberCount()
{
    // The branch must be if constexpr: a plain if would instantiate the recursive call in both
    // cases, and the recursion would never end.
    if constexpr (TakesInitializers<T, A..., AnyEntry>(0))
        return MemberCount<T, A..., AnyEntry>();
    else
        return sizeof...(A);
}

// One common function pointer type through which entries of different signatures are compared with
// null. It is never called through, as the real signature is lost.
typedef void (*AnyFunction)();

// An entry the player leaves null on purpose: the frame or the subsystem then gives the
// neutral answer noted beside the entry, which is what the player does here.
struct KeptNull
{
    // The type name as text. It has to equal the name handed to WiringReport::Check, which
    // compares the two with strcmp.
    const char* table;
    // Used only in the message about a listed entry that turns out to be installed; matching goes
    // by offset.
    const char* entry;
    // In bytes from the start of the table, the same unit as the loop in WiringReport::Check.
    size_t offset;
    // For the reader of the list; the check neither compares nor prints it.
    const char* reason;
};
// Because offsetof names the real member, renaming or removing an entry of a table stops the list
// from compiling instead of leaving a stale line behind.
#define VORNA_KEPT_NULL(Table, entry, reason) {#Table, #entry, offsetof(Table, entry), reason}

// A line here has an effect only if CheckPlayerTables passes the same table under the same type
// name. An entry that gets installed later must leave this list, or the test fails through
// listedButInstalled.
const KeptNull kKeptNull[] = {
    VORNA_KEPT_NULL(EngineInitializationServices, destroyObjectImmediate,
                    "the null path already destroys through the object model's DestroyObjectImmediate"),
    VORNA_KEPT_NULL(ReproductionLogServices, exitProcess, "null ends the process, which is what the player does"),
    VORNA_KEPT_NULL(ReproductionLogServices, getTimeSinceStartup, "null reads the process clock, the player's own"),
    VORNA_KEPT_NULL(GameObjectUtilityServices, getBuiltinResource,
                    "null asks the built-in resource manager, where the player's primitives live"),
    VORNA_KEPT_NULL(WWWServices, removeFromActiveDownloads, "the player keeps no set of live requests"),
    VORNA_KEPT_NULL(ProfilerFrameServices, collectGPUTimerQueries,
                    "the profiler resolves each frame's GPU samples itself when it hands the frame over"),
};

// The entries of the tables checked so far that are null and on no list, and the listed
// entries that are installed after all (the list is kept exact).
struct WiringReport
{
    // Holds texts such as "WiringProbeServices entry 1": the table is known by name, the entry
    // only by its position.
    std::vector<std::string> unexpectedNull;
    // Holds texts such as "WWWServices::removeFromActiveDownloads"; here the entry's name is known
    // from the list.
    std::vector<std::string> listedButInstalled;
    // Adds up over all Check calls on this report, so a caller can tell an empty result from a
    // check that looked at nothing.
    size_t entries = 0;

    // Walks the table as a plain row of pointers, so a new member is covered without any change
    // here. Results are appended, which lets one report gather many tables.
    template<class T>
    void Check(const char* name, const T& table)
    {
        // The loop below steps by the size of one pointer, so the table's size must be the member
        // count times that size. With pointers of 8 bytes, three entries need exactly 24 bytes; a
        // larger member, such as a nested table of several entries, breaks the equation and stops
        // the build.
        static_assert(MemberCount<T>() * sizeof(AnyFunction) == sizeof(T),
                      "every member of a service table is a function pointer");
        // The offset advances in bytes, and dividing it by the pointer size gives the entry's
        // index in declaration order.
        for (size_t offset = 0; offset < sizeof(T); offset += sizeof(AnyFunction))
        {
            AnyFunction entry = nullptr;
            // Copying the bytes avoids reading the member through a pointer of the wrong type.
            std::memcpy(&entry, reinterpret_cast<const char*>(&table) + offset, sizeof(entry));
            ++entries;
            const KeptNull* listed = nullptr;
            // Both parts must match, since the same offset occurs in many tables.
            for (const KeptNull& kept : kKeptNull)
                if (std::strcmp(kept.table, name) == 0 && kept.offset == offset)
                    listed = &kept;
            // With 8-byte pointers, offset 8 is reported as entry 1, the second one declared.
            if (entry == nullptr && listed == nullptr)
                unexpectedNull.push_back(std::string(name) + " entry " + std::to_string(offset / sizeof(AnyFunction)));
            // The opposite case: the list claims null but the player installs something, so the
            // noted reason no longer holds.
            if (entry != nullptr && listed != nullptr)
                listedButInstalled.push_back(std::string(name) + "::" + listed->entry);
        }
    }
};
// Spells the type once, for both the template argument and the text, so the reported name cannot
// drift from the checked type and agrees with the text made by VORNA_KEPT_NULL.
#define VORNA_CHECK_TABLE(report, Table, table) (report).Check<Table>(#Table, table)

// Every table, as the player's frame and subsystems read it.
WiringReport CheckPlayerTables()
{
    // Nothing discovers tables by itself: a new table needs its own line below, while a new entry
    // in a table already here is picked up automatically.
    WiringReport report;
    VORNA_CHECK_TABLE(report, ApplicationShellServices, GetApplicationShellServices());
    VORNA_CHECK_TABLE(report, AssetBundleServices, GetAssetBundleServices());
    VORNA_CHECK_TABLE(report, CameraRenderServices, GetCameraRenderServices());
    VORNA_CHECK_TABLE(report, ClearMaterialServices, GetClearMaterialServices());
    VORNA_CHECK_TABLE(report, DelayedCallTimeServices, GetDelayedCallTimeServices());
    VORNA_CHECK_TABLE(report, DeveloperConsoleGUIServices, GetDeveloperConsoleGUIServices());
    VORNA_CHECK_TABLE(report, DeveloperConsoleServices, GetDeveloperConsoleServices());
    VORNA_CHECK_TABLE(report, EngineInitializationServices, GetEngineInitializationServices());
    VORNA_CHECK_TABLE(report, GameObjectUtilityServices, GetGameObjectUtilityServices());
    VORNA_CHECK_TABLE(report, GarbageCollectScriptingServices, GetGarbageCollectScriptingServices());
    VORNA_CHECK_TABLE(report, ImageFileServices, GetImageFileServices());
    VORNA_CHECK_TABLE(report, InputServices, GetInputServices());
    VORNA_CHECK_TABLE(report, LevelLoadingServices, GetLevelLoadingServices());
    VORNA_CHECK_TABLE(report, LightServices, GetLightServices());
    VORNA_CHECK_TABLE(report, MeshEmitterServices, GetMeshEmitterServices());
    VORNA_CHECK_TABLE(report, MonoBehaviourHostServices, GetMonoBehaviourHostServices());
    VORNA_CHECK_TABLE(report, MonoPlayerConnectionServices, GetMonoPlayerConnectionServices());
    VORNA_CHECK_TABLE(report, MovieAudioServices, GetMovieAudioServices());
    VORNA_CHECK_TABLE(report, NativePluginServices, GetNativePluginServices());
    VORNA_CHECK_TABLE(report, ObjectPersistenceServices, GetObjectPersistenceServices());
    VORNA_CHECK_TABLE(report, ObjectProfilerServices, GetObjectProfilerServices());
    VORNA_CHECK_TABLE(report, ObjectScriptingServices, GetObjectScriptingServices());
    VORNA_CHECK_TABLE(report, OcclusionSceneServices, GetOcclusionSceneServices());
    VORNA_CHECK_TABLE(report, PhysicsStartupHooks, GetPhysicsStartupHooks());
    // The player loop's tables are members of one larger structure. Each is passed separately, so
    // the report names the inner table and its entry numbers start at 0 there.
    VORNA_CHECK_TABLE(report, PlayerLoopAnimationServices, GetPlayerLoopServices().animation);
    VORNA_CHECK_TABLE(report, PlayerLoopAudioServices, GetPlayerLoopServices().audio);
    VORNA_CHECK_TABLE(report, PlayerLoopCameraServices, GetPlayerLoopServices().camera);
    VORNA_CHECK_TABLE(report, PlayerLoopGUIServices, GetPlayerLoopServices().gui);
    VORNA_CHECK_TABLE(report, PlayerLoopGfxServices, GetPlayerLoopServices().gfx);
    VORNA_CHECK_TABLE(report, PlayerLoopInputServices, GetPlayerLoopServices().input);
    VORNA_CHECK_TABLE(report, PlayerLoopLoadingServices, GetPlayerLoopServices().loading);
    VORNA_CHECK_TABLE(report, PlayerLoopMemoryServices, GetPlayerLoopServices().memory);
    VORNA_CHECK_TABLE(report, PlayerLoopMeshServices, GetPlayerLoopServices().meshes);
    VORNA_CHECK_TABLE(report, PlayerLoopObjectServices, GetPlayerLoopServices().objects);
    VORNA_CHECK_TABLE(report, PlayerLoopParticleServices, GetPlayerLoopServices().particles);
    VORNA_CHECK_TABLE(report, PlayerLoopProfilerServices, GetPlayerLoopServices().profiler);
    VORNA_CHECK_TABLE(report, PlayerLoopReproductionServices, GetPlayerLoopServices().reproduction);
    VORNA_CHECK_TABLE(report, PlayerLoopScreenServices, GetPlayerLoopServices().screen);
    VORNA_CHECK_TABLE(report, PlayerLoopScriptingServices, GetPlayerLoopServices().scripting);
    VORNA_CHECK_TABLE(report, PlayerLoopSerializeServices, GetPlayerLoopServices().serialize);
    VORNA_CHECK_TABLE(report, PlayerLoopSettingsServices, GetPlayerLoopServices().settings);
    VORNA_CHECK_TABLE(report, PlayerLoopTextureServices, GetPlayerLoopServices().textures);
    VORNA_CHECK_TABLE(report, PlayerLoopTimeServices, GetPlayerLoopServices().time);
    VORNA_CHECK_TABLE(report, PlayerSettingsServices, GetPlayerSettingsServices());
    VORNA_CHECK_TABLE(report, PlayerShellServices, GetPlayerShellServices());
    VORNA_CHECK_TABLE(report, PreloadQueueServices, GetPreloadQueueServices());
    VORNA_CHECK_TABLE(report, PreloadSubstanceServices, GetPreloadSubstanceServices());
    VORNA_CHECK_TABLE(report, PreloadThreadServices, GetPreloadThreadServices());
    VORNA_CHECK_TABLE(report, ProceduralGenerationServices, GetProceduralGenerationServices());
    VORNA_CHECK_TABLE(report, ProfilerFrameServices, GetProfilerFrameServices());
    VORNA_CHECK_TABLE(report, QualitySettingsServices, GetQualitySettingsServices());
    VORNA_CHECK_TABLE(report, RenderLoopPathServices, GetRenderLoopPathServices());
    VORNA_CHECK_TABLE(report, RenderSettingsServices, GetRenderSettingsServices());
    VORNA_CHECK_TABLE(report, RenderTextureServices, GetRenderTextureServices());
    VORNA_CHECK_TABLE(report, RendererBatcherServices, GetRendererBatcherServices());
    VORNA_CHECK_TABLE(report, RendererBoundsServices, GetRendererBoundsServices());
    VORNA_CHECK_TABLE(report, ReproductionLogServices, GetReproductionLogServices());
    VORNA_CHECK_TABLE(report, SceneOcclusionServices, GetSceneOcclusionServices());
    VORNA_CHECK_TABLE(report, ScreenshotCameraServices, GetScreenshotCameraServices());
    VORNA_CHECK_TABLE(report, ScriptingAnimationServices, GetScriptingAnimationServices());
    VORNA_CHECK_TABLE(report, ScriptingAudioServices, GetScriptingAudioServices());
    VORNA_CHECK_TABLE(report, ScriptingProfilerServices, GetScriptingProfilerServices());
    VORNA_CHECK_TABLE(report, ScriptingSystemInfoServices, GetScriptingSystemInfoServices());
    VORNA_CHECK_TABLE(report, ScriptingWWWServices, GetScriptingWWWServices());
    VORNA_CHECK_TABLE(report, SkinnedMeshRendererServices, GetSkinnedMeshRendererServices());
    VORNA_CHECK_TABLE(report, SoftwareCursorServices, GetSoftwareCursorServices());
    VORNA_CHECK_TABLE(report, WWWServices, GetWWWServices());
    return report;
}

// Gives one indented line for each item, and an empty string for an empty list.
std::string Lines(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items)
        text += "  " + item + "\n";
    return text;
}
}

TEST(PlayerWiring, EveryServiceEntryIsInstalledOrKeptNullWithItsReason)
{
    // The services are shared by the whole process, so the set-up must not run again when the test
    // is repeated within it, as with --gtest_repeat.
    static bool s_Installed = false;
    if (!s_Installed)
    {
        // Has to come first: the persistent manager's entry used at the end of this block is read
        // from a table that must be filled by then.
        InstallPlayerSubsystems();
        // The later steps of start-up that fill tables of their own, as the engine runs them:
        // the class registry's initialisation (the skinned cloth's renderer entries) and the
        // persistent manager made through the installed entry (object persistence).
        RegisterAllClasses();
        Object::InitializeAllClasses();
        Vorna::InitializeMessageIdentifiers();
        ManagerContextInitializeClasses();
        Object::CallInitializeClass();
        // ASSERT_NE leaves the test here on failure, before the next line would call through a
        // null pointer.
        ASSERT_NE(nullptr, GetEngineInitializationServices().createPersistentManager);
        GetEngineInitializationServices().createPersistentManager(0, 8);
    }
    s_Installed = true;
    const WiringReport report = CheckPlayerTables();
    // Both lists would also be empty if hardly anything had been checked; this lower bound keeps
    // such a run from passing.
    EXPECT_GT(report.entries, 350u);
    EXPECT_TRUE(report.unexpectedNull.empty()) << "null after the player's set-up (entry n counts from 0 in "
                                                  "declaration order):\n"
                                               << Lines(report.unexpectedNull);
    EXPECT_TRUE(report.listedButInstalled.empty()) << "kept null on the list, yet installed:\n"
                                                   << Lines(report.listedButInstalled);
}

// The check itself: a table with one entry missing is named, a listed entry that was
// installed is named too.
struct WiringProbeServices
{
    // The three signatures differ on purpose of the check's generality: MemberCount and the byte
    // walk must handle each of them. The null defaults let a test leave an entry out simply by not
    // assigning it.
    void (*first)() = nullptr;
    int (*second)(int) = nullptr;
    bool (*third)() = nullptr;
};

TEST(PlayerWiring, TheCheckNamesAMissingEntry)
{
    // The second entry stays null. Lambdas without captures convert to plain function pointers, so
    // the other two count as installed.
    WiringProbeServices table;
    table.first = [] {};
    table.third = [] { return true; };
    WiringReport report;
    VORNA_CHECK_TABLE(report, WiringProbeServices, table);
    EXPECT_EQ(3u, report.entries);
    EXPECT_EQ(std::vector<std::string>{"WiringProbeServices entry 1"}, report.unexpectedNull);

    // A local table, so the services installed for the process stay untouched. The entry chosen
    // must be one that kKeptNull lists.
    WWWServices www;
    www.removeFromActiveDownloads = [](WWW&) {};
    // Starts afresh, as the missing entry found above would otherwise still be in unexpectedNull.
    report = WiringReport();
    VORNA_CHECK_TABLE(report, WWWServices, www);
    // Also relies on WWWServices having no other entry that is null by default and unlisted;
    // adding one makes this expectation fail.
    EXPECT_TRUE(report.unexpectedNull.empty());
    EXPECT_EQ(std::vector<std::string>{"WWWServices::removeFromActiveDownloads"}, report.listedButInstalled);
}
