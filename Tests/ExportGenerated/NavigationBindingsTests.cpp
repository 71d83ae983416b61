// The navigation binding tables: handed over as the navigation module's one table (not the master
// table) in the order NavMesh, NavMeshPath, NavMeshAgent, NavMeshObstacle; and the bodies of the
// scene queries without a navigation mesh and of the path handle, called directly.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>
#include <gtest/gtest.h>
#include "NavMeshAgentBindings.gen.h"
#include "NavMeshBindings.gen.h"
#include "NavMeshObstacleBindings.gen.h"
#include "NavMeshPathBindings.gen.h"
#include "Runtime/BaseClasses/InternalCallRegistry.h"
#include "Runtime/ExportGenerated/StandalonePlayer/Subsystems/SubsystemInternalCalls.h"
#include "Tests/Utilities/LogCapture.h"

namespace NavigationBindingsTestsLocal
{
// The class part of a managed name ("VornaEngine.NavMesh::Triangulate" -> "NavMesh").
std::string ClassOf(const char* name)
{
    const std::string text(name);
    const size_t dot = text.find('.');
    return text.substr(dot + 1, text.find("::") - dot - 1);
}

TEST(NavigationBindingsTest, TablesJoinAsTheModuleTableInTheirOrder)
{
    InternalCallTable master[kInternalCallTableCount];
    for (int i = 1; i <= kInternalCallTableCount; ++i)
        master[i - 1] = GetInternalCallTable(i);
    const InternalCallTable savedNavigation = GetNavigationInternalCallTable();
    InstallSubsystemInternalCalls();
    const InternalCallTable& navigation = GetNavigationInternalCallTable();
    ASSERT_NE(navigation.names, nullptr);

    std::vector<std::string> classes;
    int count = 0;
    for (; navigation.names[count] != nullptr; ++count)
    {
        ASSERT_NE(navigation.functions[count], nullptr) << navigation.names[count];
        const std::string cls = ClassOf(navigation.names[count]);
        if (classes.empty() || classes.back() != cls)
            classes.push_back(cls);
    }
    EXPECT_EQ(count, 16 + 5 + 63 + 6);
    const std::vector<std::string> expected = {"OffMeshLinkData", "NavMesh", "OffMeshLink", "NavMeshPath", "NavMeshAgent",
                                               "NavMeshObstacle"};
    EXPECT_EQ(classes, expected);
    EXPECT_STREQ(navigation.names[0], "VornaEngine.OffMeshLinkData::GetOffMeshLinkInternal");
    EXPECT_STREQ(navigation.names[21], "VornaEngine.NavMeshAgent::INTERNAL_CALL_SetDestination");
    // The agent's and the other tables' entries are theirs, in their own order.
    const InternalCallTable& agent = GetNavMeshAgentBindingsTable();
    for (int i = 0; agent.names[i] != nullptr; ++i)
        EXPECT_EQ(navigation.functions[21 + i], agent.functions[i]) << agent.names[i];

    // No master-table routine holds a navigation call.
    for (int i = 1; i <= kInternalCallTableCount; ++i)
    {
        const InternalCallTable& table = GetInternalCallTable(i);
        for (int j = 0; table.names != nullptr && table.names[j] != nullptr; ++j)
            EXPECT_EQ(std::string(table.names[j]).find("NavMesh"), std::string::npos) << table.names[j];
    }
    for (int i = 1; i <= kInternalCallTableCount; ++i)
        SetInternalCallTable(i, master[i - 1]);
    SetNavigationInternalCallTable(savedNavigation);
}

TEST(NavigationBindingsTest, SceneQueriesWithoutAMeshAnswerNotFound)
{
    const float inf = std::numeric_limits<float>::infinity();
    NavMeshHit hit;
    hit.mask = 77;
    EXPECT_EQ(NavMesh_INTERNAL_CALL_Raycast(Vector3f(1, 0, 1), Vector3f(4, 0, 5), hit, -1), 0);
    EXPECT_EQ(hit.position, Vector3f(4, 0, 5));
    EXPECT_EQ(hit.normal, Vector3f(0, 0, 0));
    EXPECT_FLOAT_EQ(hit.distance, 5.0f);
    EXPECT_EQ(hit.hit, 0);
    EXPECT_EQ(hit.mask, 77u);

    hit.mask = 5;
    EXPECT_EQ(NavMesh_INTERNAL_CALL_SamplePosition(Vector3f(1, 2, 3), hit, 10.0f, -1), 0);
    EXPECT_EQ(hit.position, Vector3f(inf, inf, inf));
    EXPECT_EQ(hit.distance, inf);
    EXPECT_EQ(hit.mask, 5u);
    EXPECT_EQ(NavMesh_INTERNAL_CALL_FindClosestEdge(Vector3f(1, 2, 3), hit, -1), 0);
    EXPECT_EQ(hit.distance, inf);

    // Without a mesh the path is not looked at, so even a null path answers false.
    EXPECT_EQ(NavMesh_INTERNAL_CALL_CalculatePathInternal(Vector3f(0, 0, 0), Vector3f(1, 0, 0), -1, nullptr), 0);
    // An instance ID that names no off-mesh link gives none; without the layers manager -1.
    EXPECT_EQ(OffMeshLinkData_GetOffMeshLinkInternal(123456), nullptr);
}

TEST(NavigationBindingsTest, PositionsThatAreNotFiniteAreRefusedAndChangeNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Vector3f bad[] = {Vector3f(nan, 0, 0), Vector3f(0, inf, 0), Vector3f(0, 0, -inf)};
    for (const Vector3f& v : bad)
    {
        LogCapture log;
        NavMeshHit hit = {Vector3f(7, 7, 7), Vector3f(1, 0, 0), 3.0f, 9u, 1};
        EXPECT_EQ(NavMesh_INTERNAL_CALL_Raycast(v, Vector3f(1, 0, 0), hit, -1), 0);
        EXPECT_EQ(NavMesh_INTERNAL_CALL_Raycast(Vector3f(1, 0, 0), v, hit, -1), 0);
        EXPECT_EQ(hit.position, Vector3f(7, 7, 7));
        EXPECT_EQ(hit.distance, 3.0f);
        EXPECT_EQ(hit.hit, 1);
        EXPECT_EQ(log.Lines().size(), 2u);
        EXPECT_TRUE(log.Contains("Raycast: the position is not finite (NaN or infinity)"));
    }
}

// A managed NavMeshPath's image: an object header, the record's address, the second field.
struct FakePath
{
    void* words[8] = {};
    MonoObject* get() { return reinterpret_cast<MonoObject*>(words); }
    void*& field() { return ScriptingObjectNativePtr(get()); }
};

TEST(NavigationBindingsTest, PathHandleOwnsOneRecordAndDestroysItOnce)
{
    FakePath path;
    path.words[kScriptingObjectHeaderSize / sizeof(void*) + 1] = &path;    // the second field starts non-null here
    NavMeshPath_ctor(path.get());
    NavMeshPath* record = static_cast<NavMeshPath*>(path.field());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(path.words[kScriptingObjectHeaderSize / sizeof(void*) + 1], nullptr);
    EXPECT_EQ(NavMeshPath_get_status(path.get()), kPathInvalid);
    EXPECT_EQ(record->m_PolygonCount, 0);
    EXPECT_EQ(record->m_ChangeCounter, 0u);

    record->m_PolygonCount = 3;
    record->m_Status = kPathPartial;
    NavMeshPath_ClearCornersInternal(path.get());
    EXPECT_EQ(record->m_PolygonCount, 0);
    EXPECT_EQ(NavMeshPath_get_status(path.get()), kPathPartial);

    // Destroying from another thread clears the field first; a second destroy frees nothing.
    std::thread finalizer([&] { NavMeshPath_DestroyNavMeshPath(path.get()); });
    finalizer.join();
    EXPECT_EQ(path.field(), nullptr);
    NavMeshPath_DestroyNavMeshPath(path.get());
    EXPECT_EQ(path.field(), nullptr);
}
}  // namespace NavigationBindingsTestsLocal
