/*
 * Checks how modules plug into the engine: through tables of internal calls, through class
 * registration and through interface pointers. A call table pairs a null-terminated array of names
 * with a parallel array of functions. Setting a table only stores it; RegisterAllInternalCalls
 * later passes each pair to the function given to SetAddInternalCallFunction. This state is shared
 * by the whole process, so the tests that set it also reset it.
 */
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/INavMeshManager.h"
#include "Runtime/BaseClasses/IRaycast.h"
#include "Runtime/BaseClasses/ITerrainManager.h"
#include "Runtime/BaseClasses/InternalCallRegistry.h"
#include "Runtime/BaseClasses/ModuleRegistry.h"
#include "Runtime/BaseClasses/Object.h"
#include "Tests/BaseClasses/ObjectTestEnvironment.h"

namespace
{
// Add fills this and s_Functions in step, so equal indices belong to the same call.
std::vector<std::string> s_Added;
std::vector<const void*> s_Functions;
void Add(const char* name, const void* function)
{
    s_Added.push_back(name);
    s_Functions.push_back(function);
}
// Empty functions that serve only as distinct addresses; nothing here calls them.
void F1() {}
void F2() {}
void F3() {}
}

TEST(InternalCallRegistry, NamesReachTheScriptingRuntimeInTableOrder)
{
    s_Added.clear();
    s_Functions.clear();
    static const char* const audio[] = {"VornaEngine.AudioSource::Play", "VornaEngine.AudioSource::Stop", nullptr};
    static const void* const audioFns[] = {(const void*)&F1, (const void*)&F2};
    static const char* const transform[] = {"VornaEngine.Transform::GetChildCount", nullptr};
    static const void* const transformFns[] = {(const void*)&F3};
    // Holds just the terminator, so there are no entries and the function array can be null.
    static const char* const empty[] = {nullptr};
    static const char* const nav[] = {"VornaEngine.NavMeshAgent::Stop", nullptr};
    static const void* const navFns[] = {(const void*)&F2};
    // Table 23 is set before table 1, so the expected order below, audio before transform, proves
    // that the table number decides and not the order of setting.
    ASSERT_TRUE(SetInternalCallTable(23, {transform, transformFns}));
    ASSERT_TRUE(SetInternalCallTable(1, {audio, audioFns}));
    ASSERT_TRUE(SetInternalCallTable(36, {empty, nullptr}));
    SetNavigationInternalCallTable({nav, navFns});
    {
        LogCapture log;
        // Both 43 and 0 are refused, and the table passed with them must not show up in the
        // results.
        EXPECT_FALSE(SetInternalCallTable(43, {transform, transformFns}));
        EXPECT_FALSE(SetInternalCallTable(0, {transform, transformFns}));
        EXPECT_NE(std::string::npos, log.Take().find("no registration routine 43"));
    }

    SetAddInternalCallFunction(&Add);
    RegisterAllInternalCalls();
    // Detaches Add, so that a later registration does not write into these vectors.
    SetAddInternalCallFunction(nullptr);
    // The navigation module was registered by the class registration at start-up;
    // its internal calls come after the master table's.
    EXPECT_EQ((std::vector<std::string>{"VornaEngine.AudioSource::Play", "VornaEngine.AudioSource::Stop",
                                        "VornaEngine.Transform::GetChildCount", "VornaEngine.NavMeshAgent::Stop"}),
              s_Added);
    // F2 appears twice, for the two Stop calls: entries are matched by position, and a function
    // may serve several names.
    EXPECT_EQ((std::vector<const void*>{(const void*)&F1, (const void*)&F2, (const void*)&F3, (const void*)&F2}),
              s_Functions);
    // Puts empty tables back, so that later registrations in this process do not see the names
    // used here.
    for (int i : {1, 23, 36})
        SetInternalCallTable(i, InternalCallTable());
    SetNavigationInternalCallTable(InternalCallTable());
}

TEST(ModuleRegistry, NavigationClassesComeThroughTheModule)
{
    for (int id : {126, 191, 194, 195, 196, 208})
        EXPECT_NE(nullptr, Object::ClassIDToRTTI(id)) << id;
    // The module's classes hang in the same hierarchy as the engine's own, so derivation queries
    // work across the two.
    EXPECT_TRUE(Object::IsDerivedFromClassID(CLASS_NavMeshAgent, CLASS_Behaviour));
    EXPECT_TRUE(Object::IsDerivedFromClassID(CLASS_NavMeshSettings, CLASS_LevelGameManager));
}

TEST(InterfaceRegistry, PointersFollowTheirModules)
{
    // The stubs override just enough to be instantiated; only their addresses matter.
    struct Nav : INavMeshManager { void Update() override {} } nav;
    struct Terrain : ITerrainManager
    {
        bool GetInterpolatedHeight(const Object*, const Vector3f&, const Vector3f&, float&) override { return false; }
    } terrain;
    struct Ray : IRaycast
    {
        size_t Intersect(const dynamic_array<RaycastSegment>&, dynamic_array<RaycastSegmentHit>&, UInt32, bool) override
        {
            return 0;
        }
    } raycast;
    EXPECT_EQ(nullptr, GetINavMeshManager());
    SetINavMeshManager(&nav);
    SetITerrainManager(&terrain);
    SetRaycastInterface(&raycast);
    EXPECT_EQ(&nav, GetINavMeshManager());
    EXPECT_EQ(&terrain, GetITerrainManager());
    EXPECT_EQ(&raycast, GetRaycastInterface());
    // The stubs are locals, so a pointer left in the registry would dangle once the test returns.
    SetINavMeshManager(nullptr);
    SetITerrainManager(nullptr);
    SetRaycastInterface(nullptr);
    EXPECT_EQ(nullptr, GetINavMeshManager());
}
