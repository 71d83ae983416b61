// The crowd's per-frame update: collisions, priorities, off-mesh links, braking, sections, and
// a headless run of 100 agents across an L-shaped mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Tests/NavMesh/CrowdTestSupport.h"

namespace
{

// Steps small crowds through fixed updates of 0.05 and checks the agents' state afterwards: who is
// pushed, who brakes, who waits at a link and which timer sections are reported. Each test builds
// its own fixture, creates agents, requests destinations and then calls CrowdUpdate, so no crowd
// state passes between tests. The expected slot numbers rely on agents being created in a fixed
// order. The last test runs a whole crossing twice and compares the recorded positions byte for
// byte.
class RecordingTimer : public CrowdSectionTimer
{
public:
    RecordingTimer() { m_Enabled = 1; }
    void BeginSection(int s) override { m_Events.push_back(s); }
    // An end is stored as the negated section number, which is unambiguous only because the
    // numbers start at 1.
    void EndSection(int s) override { m_Events.push_back(-s); }
    std::vector<int> m_Events;
};
}

TEST(CrowdUpdate, NoActiveAgentsChangeNothing)
{
    CrowdFixture f(CrowdOpenGrid());
    ASSERT_EQ(0, f.crowd->CreateAgent(Vector3f(0.5f, 0, 0.5f), CrowdTestParams()));
    ASSERT_TRUE(f.Request(0, Vector3f(5.5f, 0, 5.5f)));
    f.crowd->ReleaseAgent(0);
    RecordingTimer timer;
    f.crowd->CrowdUpdate(0.05f, nullptr, &timer);
    // The released agent's request is still queued: with no active agent the update returns
    // without handling requests or opening a section.
    EXPECT_EQ(1, f.crowd->GetMoveRequestCount());
    EXPECT_TRUE(timer.m_Events.empty());
}

TEST(CrowdUpdate, ReportsSectionsOneToEightInOrder)
{
    CrowdFixture f(CrowdOpenGrid());
    ASSERT_EQ(0, f.crowd->CreateAgent(Vector3f(0.5f, 0, 0.5f), CrowdTestParams()));
    ASSERT_EQ(1, f.crowd->CreateAgent(Vector3f(1.5f, 0, 0.5f), CrowdTestParams()));
    ASSERT_TRUE(f.Request(0, Vector3f(5.5f, 0, 5.5f)));
    RecordingTimer timer;
    f.crowd->CrowdUpdate(0.05f, nullptr, &timer);
    // Section 3 encloses 4 and 5, section 1 encloses 2 twice, and 7 is reported two separate
    // times.
    const std::vector<int> expected = {6, -6, 3, 4, -4, 5, -5, -3, 7, -7, 1, 2, -2, 2, -2, -1, 8, -8, 7, -7};
    EXPECT_EQ(expected, timer.m_Events);
    // Disabled: no calls.
    timer.m_Events.clear();
    timer.m_Enabled = 0;
    f.crowd->CrowdUpdate(0.05f, nullptr, &timer);
    EXPECT_TRUE(timer.m_Events.empty());
}

TEST(CrowdUpdate, AgentsOnOneSpotArePushedApartInSlotOrder)
{
    CrowdFixture f(CrowdOpenGrid());
    CrowdManager& crowd = *f.crowd;
    const Vector3f spot(3.5f, 0, 5.0f);
    ASSERT_EQ(0, crowd.CreateAgent(spot, CrowdTestParams()));
    ASSERT_EQ(1, crowd.CreateAgent(spot, CrowdTestParams()));
    // Two agents on the same point have no direction between them, so the push is taken sideways
    // from the desired velocity. The shared target gives both the same one.
    ASSERT_TRUE(f.Request(0, Vector3f(8.5f, 0, 5.0f)));
    ASSERT_TRUE(f.Request(1, Vector3f(8.5f, 0, 5.0f)));
    crowd.CrowdUpdate(0.05f, nullptr, nullptr);
    // Desired velocities point along +x: the first slot moves to -z, the second to +z.
    EXPECT_GT(crowd.AgentAt(0)->m_DesiredVelocity.x, 0.0f);
    EXPECT_LT(crowd.AgentAt(0)->m_Position.z, spot.z);
    EXPECT_GT(crowd.AgentAt(1)->m_Position.z, spot.z);
    // Both have the default priority of 50, so the push is split evenly.
    EXPECT_NEAR(spot.z - crowd.AgentAt(0)->m_Position.z, crowd.AgentAt(1)->m_Position.z - spot.z, 1e-5f);
}

TEST(CrowdUpdate, TheAgentWithTheSmallerPriorityNumberGivesWay)
{
    CrowdFixture f(CrowdOpenGrid());
    CrowdManager& crowd = *f.crowd;
    ASSERT_EQ(0, crowd.CreateAgent(Vector3f(5.0f, 0, 5.0f), CrowdTestParams(0.3f, 10)));
    // The radii add up to 0.6 at a distance of 0.3, an overlap of 0.3. An even split would move
    // each agent by 0.15, so the 0.2 checked below shows that the first takes more than half.
    ASSERT_EQ(1, crowd.CreateAgent(Vector3f(5.3f, 0, 5.0f), CrowdTestParams(0.3f, 20)));
    crowd.CrowdUpdate(0.05f, nullptr, nullptr);
    // The larger number does not list the smaller one and is not pushed; the smaller takes all the push.
    EXPECT_EQ(1, crowd.AgentAt(0)->m_NeighbourCount);
    EXPECT_EQ(0, crowd.AgentAt(1)->m_NeighbourCount);
    EXPECT_EQ(Vector3f(5.3f, 0, 5.0f), crowd.AgentAt(1)->m_Position);
    EXPECT_LT(crowd.AgentAt(0)->m_Position.x, 5.0f - 0.2f);
    EXPECT_NEAR(5.0f, crowd.AgentAt(0)->m_Position.z, 1e-6f);
}

TEST(CrowdUpdate, BrakingEndsExactlyOnTheTargetAndStoppedAgentsSlowDown)
{
    CrowdFixture f(CrowdOpenGrid());
    CrowdManager& crowd = *f.crowd;
    ASSERT_EQ(0, crowd.CreateAgent(Vector3f(0.5f, 0, 0.5f), CrowdTestParams()));
    const Vector3f target(6.25f, 0, 3.75f);
    ASSERT_TRUE(f.Request(0, target));
    int updates = 0;
    // The comparison is exact on purpose: braking has to land on the target itself, not near it.
    // The straight way is about 6.6 long, some 66 updates at speed 2, so 400 leaves ample room.
    while (updates < 400 && !(crowd.AgentAt(0)->m_Position == target))
    {
        crowd.CrowdUpdate(0.05f, nullptr, nullptr);
        ++updates;
    }
    EXPECT_LT(updates, 400);
    // One more update shows that the agent stays put and has no velocity left.
    crowd.CrowdUpdate(0.05f, nullptr, nullptr);
    EXPECT_EQ(target, crowd.AgentAt(0)->m_Position);
    EXPECT_EQ(Vector3f(0, 0, 0), crowd.AgentAt(0)->m_Velocity);

    // A stopped agent wants nothing and loses at most max acceleration x dt of speed per update.
    ASSERT_TRUE(f.Request(0, Vector3f(0.5f, 0, 0.5f)));
    // Speed can grow by 8 x 0.05 = 0.4 per update, so 20 updates are enough to reach the maximum
    // of 2 while the target is still far off.
    for (int i = 0; i < 20; ++i)
        crowd.CrowdUpdate(0.05f, nullptr, nullptr);
    const float speed = Magnitude(crowd.AgentAt(0)->m_Velocity);
    // Must be well above 0.4, or the stop below would reach zero and the expected difference would
    // not show.
    ASSERT_GT(speed, 1.0f);
    crowd.StopAgent(0);
    crowd.CrowdUpdate(0.05f, nullptr, nullptr);
    EXPECT_EQ(0.0f, crowd.AgentAt(0)->m_DesiredSpeed);
    EXPECT_EQ(Vector3f(0, 0, 0), crowd.AgentAt(0)->m_DesiredVelocity);
    EXPECT_EQ(Vector3f(0, 0, 0), crowd.AgentAt(0)->m_NewVelocity);
    EXPECT_NEAR(speed - 8.0f * 0.05f, Magnitude(crowd.AgentAt(0)->m_Velocity), 1e-4f);
}

TEST(CrowdUpdate, AvoidanceTypeWithoutASlotMeansNoAvoidance)
{
    CrowdFixture f(CrowdOpenGrid());
    CrowdManager& crowd = *f.crowd;
    // Type 1 has a slot, 8 is the first number without one and 255 is the largest the type can
    // hold.
    for (uint8_t type : {uint8_t(1), uint8_t(8), uint8_t(255)})
    {
        ASSERT_EQ(0, crowd.CreateAgent(Vector3f(2.5f, 0, 5.0f), CrowdTestParams(0.3f, 50, type)));
        ASSERT_EQ(1, crowd.CreateAgent(Vector3f(3.5f, 0, 5.0f), CrowdTestParams(0.3f, 50, 1)));
        ASSERT_TRUE(f.Request(0, Vector3f(8.5f, 0, 5.0f)));
        // Full speed towards the standing neighbour, with a gap of only 1 - 0.6 = 0.4, gives
        // avoidance a reason to change the velocity.
        crowd.SetAgentVelocity(0, Vector3f(2, 0, 0));
        crowd.CrowdUpdate(0.05f, nullptr, nullptr);
        const CrowdMember& a = *crowd.AgentAt(0);
        // The neighbour is listed for the types without a slot too, so an unchanged velocity there
        // is not due to an empty list.
        EXPECT_EQ(1, a.m_NeighbourCount) << int(type);
        if (type < 8)
        {
            EXPECT_NE(a.m_DesiredVelocity, a.m_NewVelocity);
        }
        else
        {
            EXPECT_EQ(a.m_DesiredVelocity, a.m_NewVelocity) << int(type);
        }
        // Both slots must be free again, because the next pass expects numbers 0 and 1.
        crowd.ReleaseAgent(0);
        crowd.ReleaseAgent(1);
    }
}

TEST(CrowdUpdate, ASecondAgentWaitsAtABusyLink)
{
    // Two strips joined only by an off-mesh link.
    NavTileDesc tile = NavQuadGridTile({"###.###"}, 1.0f, Vector3f());
    NavTileOffMeshDesc link;
    link.start = Vector3f(2.5f, 0, 0.5f);
    link.end = Vector3f(4.5f, 0, 0.5f);
    link.radius = 0.2f;
    tile.offMeshLinks.push_back(link);
    CrowdFixture f(tile);
    CrowdManager& crowd = *f.crowd;
    // The first crosses slowly, so the second arrives while the link is taken.
    CrowdMemberParams slow = CrowdTestParams(0.2f);
    slow.m_MaxSpeed = 0.5f;
    ASSERT_EQ(0, crowd.CreateAgent(Vector3f(2.3f, 0, 0.5f), slow));
    ASSERT_EQ(1, crowd.CreateAgent(Vector3f(1.5f, 0, 0.5f), CrowdTestParams(0.2f)));
    const Vector3f target(6.5f, 0, 0.5f);
    ASSERT_TRUE(f.Request(0, target));
    ASSERT_TRUE(f.Request(1, target));
    bool sawWaiting = false, sawSecondCross = false;
    for (int i = 0; i < 400; ++i)
    {
        crowd.CrowdUpdate(0.05f, nullptr, nullptr);
        const CrowdMember& a = *crowd.AgentAt(0);
        const CrowdMember& b = *crowd.AgentAt(1);
        if (a.m_State == kCrowdAgentOffMesh && b.m_State == kCrowdAgentWaitingForOffMesh)
        {
            sawWaiting = true;
            EXPECT_EQ(0.0f, b.m_DesiredSpeed);
            uint16_t flags = 0;
            // The strip has six cells, polygons 0 to 5, and the link follows them as polygon 6.
            ASSERT_EQ(kNavMeshSuccess, f.set->GetOffMeshLinkFlags(NavRef(*f.set, 0, 6), flags));
            EXPECT_TRUE(flags & kOffMeshLinkOccupied);
        }
        // The link carries one agent at a time, in whichever update this is checked.
        EXPECT_FALSE(a.m_State == kCrowdAgentOffMesh && b.m_State == kCrowdAgentOffMesh);
        sawSecondCross = sawSecondCross || b.m_State == kCrowdAgentOffMesh;
        // The two cannot share one point: with radii of 0.2 they rest about 0.4 apart, so the
        // second only has to come within 0.5, which is 0.25 squared.
        if (a.m_Position == target && SqrDistance2D(b.m_Position, target) < 0.25f)
            break;
    }
    EXPECT_TRUE(sawWaiting);
    EXPECT_TRUE(sawSecondCross);
    // The hole lies between x = 3 and x = 4, so anything beyond 4 is on the far strip.
    EXPECT_GT(crowd.AgentAt(1)->m_Position.x, 4.0f);
}

namespace
{
// Positions of every agent after each update of a run of 100 agents over an L.
std::vector<Vector3f> RunLCrossing(bool& allReached, bool& stayedOnMesh, int& updatesUsed)
{
    CrowdFixture f(CrowdLShape(24, 7));
    CrowdManager& crowd = *f.crowd;
    std::vector<Vector3f> targets;
    for (int row = 0; row < 10; ++row)
    {
        for (int col = 0; col < 10; ++col)
        {
            // Starts fill x 0.6 to 6.0 and z 12.5 to 21.5 in the vertical arm, while targets lie
            // at x 17.6 to 23.0 in the horizontal one, so the agents have to round the inner
            // corner at (7, 7). Both spacings exceed the agent diameter of 0.4.
            const Vector3f start(0.6f + col * 0.6f, 0, 12.5f + row * 1.0f);
            // Spreads the agents over quality slots 1 to 4; row 1, column 2 gets 1 + 3 = 4.
            const int slot = crowd.CreateAgent(start, CrowdTestParams(0.2f, 50, uint8_t(1 + (row + col) % 4)));
            EXPECT_GE(slot, 0);
            // Targets are stored in creation order and later matched with AgentAt(i), so slots
            // have to be handed out as 0 to 99 in that order.
            targets.push_back(Vector3f(17.6f + col * 0.6f, 0, 0.5f + row * 0.6f));
            EXPECT_TRUE(f.Request(slot, targets.back()));
        }
    }
    std::vector<bool> reached(100, false);
    std::vector<Vector3f> trace;
    allReached = false;
    stayedOnMesh = true;
    NavMeshQueryFilter filter;
    const Vector3f extents(0.1f, 1.0f, 0.1f);
    for (updatesUsed = 0; updatesUsed < 1500 && !allReached; ++updatesUsed)
    {
        crowd.CrowdUpdate(0.05f, nullptr, nullptr);
        allReached = true;
        for (int i = 0; i < 100; ++i)
        {
            const Vector3f& p = crowd.AgentAt(i)->m_Position;
            trace.push_back(p);
            PolygonRef ref = 0;
            Vector3f nearest;
            crowd.GetQuery()->LocatePoly(p, extents, filter, &ref, &nearest);
            // A position counts as off the mesh when no polygon lies within the small search box
            // or the nearest point is more than 0.001 away.
            if (ref == 0 || SqrDistance3D(nearest, p) > 1e-6f)
                stayedOnMesh = false;
            // Once reached stays reached, so an agent later pushed off its target by others does
            // not hold up the run.
            reached[size_t(i)] = reached[size_t(i)] || SqrDistance2D(p, targets[size_t(i)]) < 0.3f * 0.3f;
            allReached = allReached && reached[size_t(i)];
        }
    }
    return trace;
}
}

TEST(CrowdUpdate, HundredAgentsCrossAnLShapedMeshTheSameWayTwice)
{
    bool reached1 = false, onMesh1 = false, reached2 = false, onMesh2 = false;
    int updates1 = 0, updates2 = 0;
    const std::vector<Vector3f> first = RunLCrossing(reached1, onMesh1, updates1);
    EXPECT_TRUE(reached1) << updates1;
    EXPECT_TRUE(onMesh1);
    const std::vector<Vector3f> second = RunLCrossing(reached2, onMesh2, updates2);
    EXPECT_EQ(updates1, updates2);
    // Has to stop the test on a mismatch, because memcmp reads the first run's length from both
    // buffers.
    ASSERT_EQ(first.size(), second.size());
    // Comparing bytes catches a difference in the last bit of a float, which a tolerance would
    // hide.
    EXPECT_EQ(0, std::memcmp(first.data(), second.data(), first.size() * sizeof(Vector3f)));
}
