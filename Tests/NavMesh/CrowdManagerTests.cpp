// The crowd's agent slots, move requests, obstacles and refusals of bad values.
#include <gtest/gtest.h>

#include <cmath>

#include "Tests/NavMesh/CrowdTestSupport.h"

namespace
{

// Steps the crowd until its requests are settled or the cap is reached. It does not tell which of
// the two happened, so callers check the resulting corridor or count themselves.
void RunUntilNoRequests(CrowdManager& crowd, int maxUpdates = 50)
{
    for (int i = 0; i < maxUpdates && crowd.GetMoveRequestCount() > 0; ++i)
        crowd.CrowdUpdate(0.05f, nullptr, nullptr);
}
}

TEST(CrowdManager, AgentSlotsGrowAndRefuseBadValues)
{
    CrowdFixture f(CrowdOpenGrid());
    CrowdManager& crowd = *f.crowd;
    ASSERT_EQ(4, crowd.GetAgentCapacity());
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(i, crowd.CreateAgent(Vector3f(0.5f + i, 0, 0.5f), CrowdTestParams()));
    // Made before the array grows, so that there is a pending request whose survival can be
    // checked.
    ASSERT_TRUE(f.Request(2, Vector3f(8.5f, 0, 8.5f)));
    // The fifth agent finds slots 0 to 3 taken; the capacity doubles from 4 to 8 and the agent
    // gets slot 4.
    EXPECT_EQ(4, crowd.CreateAgent(Vector3f(5.5f, 0, 5.5f), CrowdTestParams()));
    EXPECT_EQ(8, crowd.GetAgentCapacity());
    // Existing agents keep their slots, positions and requests.
    EXPECT_EQ(Vector3f(2.5f, 0, 0.5f), crowd.AgentAt(2)->m_Position);
    ASSERT_NE(nullptr, crowd.FindMoveRequest(2));
    RunUntilNoRequests(crowd);
    // The request made before the growth still ran to its end and reached the right agent.
    EXPECT_EQ(Vector3f(8.5f, 0, 8.5f), crowd.AgentAt(2)->m_Corridor.m_Target);

    // Off the mesh, not a number, or a slot outside the capacity.
    EXPECT_EQ(-1, crowd.CreateAgent(Vector3f(50, 0, 50), CrowdTestParams()));
    EXPECT_EQ(-1, crowd.CreateAgent(Vector3f(NAN, 0, 0), CrowdTestParams()));
    // The three setters below are called without a result to look at, so a refusal shows only in
    // the agent's state staying as it was.
    const Vector3f before = crowd.AgentAt(0)->m_Position;
    const Vector3f velocity = crowd.AgentAt(0)->m_Velocity;
    crowd.SetAgentPosition(0, Vector3f(NAN, 0, 0));
    crowd.SetAgentVelocity(0, Vector3f(0, INFINITY, 0));
    crowd.MoveAgent(0, Vector3f(0, 0, NAN));
    // Slot and polygon are good here; the target position alone is the reason for the refusal.
    EXPECT_FALSE(crowd.RequestDestination(0, f.Locate(Vector3f(1, 0, 1)), Vector3f(NAN, 0, 0)));
    EXPECT_FALSE(crowd.NudgeDestination(0, f.Locate(Vector3f(1, 0, 1)), Vector3f(NAN, 0, 0)));
    EXPECT_EQ(before, crowd.AgentAt(0)->m_Position);
    EXPECT_EQ(velocity, crowd.AgentAt(0)->m_Velocity);
    EXPECT_EQ(nullptr, crowd.FindMoveRequest(0));
    EXPECT_EQ(nullptr, crowd.AgentAt(-1));
    // With a capacity of 8 the last slot is 7, so 8 is the first index outside.
    EXPECT_EQ(nullptr, crowd.AgentAt(8));
    EXPECT_FALSE(crowd.RequestDestination(8, f.Locate(Vector3f(1, 0, 1)), Vector3f(1, 0, 1)));
    // The reverse case: slot and position are good, and the polygon reference is 0.
    EXPECT_FALSE(crowd.RequestDestination(0, 0, Vector3f(1, 0, 1)));
    crowd.SetAgentPosition(99, Vector3f());
    EXPECT_EQ(nullptr, crowd.GetAvoidanceParams(8));

    // A released slot is reused first.
    crowd.ReleaseAgent(1);
    // Slots 0 and 2 to 4 are in use and 5 has never been used, yet the freed slot 1 comes back.
    EXPECT_EQ(1, crowd.CreateAgent(Vector3f(1.5f, 0, 1.5f), CrowdTestParams()));
}

TEST(CrowdManager, SecondRequestWinsAndNudgeNeedsNoSearch)
{
    CrowdFixture f(CrowdOpenGrid());
    CrowdManager& crowd = *f.crowd;
    ASSERT_EQ(0, crowd.CreateAgent(Vector3f(0.5f, 0, 0.5f), CrowdTestParams()));
    ASSERT_TRUE(f.Request(0, Vector3f(8.5f, 0, 1.5f)));
    ASSERT_TRUE(f.Request(0, Vector3f(2.5f, 0, 8.5f)));
    // An agent has at most one pending request: the second replaced the first instead of queuing
    // behind it.
    EXPECT_EQ(1, crowd.GetMoveRequestCount());
    // The agent counts as walking from the request on, before any update has run.
    EXPECT_EQ(kCrowdAgentWalking, crowd.AgentAt(0)->m_State);
    RunUntilNoRequests(crowd);
    // A reference, so the checks after the nudge read the corridor as it is then.
    const CrowdCorridor& c = crowd.AgentAt(0)->m_Corridor;
    EXPECT_EQ(Vector3f(2.5f, 0, 8.5f), c.m_Target);
    const PolygonRef end = c.LastPoly();
    EXPECT_EQ(f.Locate(Vector3f(2.5f, 0, 8.5f)), end);

    // A nudge inside the target polygon: state 4, then 1, and the path queue is not asked.
    const uint32_t before = crowd.GetPathQueue().Request(end, end, c.m_Target, c.m_Target, NavMeshQueryFilter());
    int none = 0;
    // The probe's result is fetched only to be dropped, hence no buffer and a size of 0.
    crowd.GetPathQueue().TakeResult(before, nullptr, &none, 0, nullptr);
    ASSERT_TRUE(crowd.NudgeDestination(0, end, Vector3f(2.8f, 0, 8.2f)));
    ASSERT_NE(nullptr, crowd.FindMoveRequest(0));
    EXPECT_EQ(kMoveRequestMoveEnd, crowd.FindMoveRequest(0)->m_State);
    crowd.CrowdUpdate(0.05f, nullptr, nullptr);
    EXPECT_EQ(0, crowd.GetMoveRequestCount());
    EXPECT_EQ(0, crowd.AgentAt(0)->m_RequestPending);
    EXPECT_NEAR(2.8f, c.m_Target.x, 1e-5f);
    EXPECT_NEAR(8.2f, c.m_Target.z, 1e-5f);
    EXPECT_EQ(end, c.LastPoly());
    const uint32_t after = crowd.GetPathQueue().Request(end, end, c.m_Target, c.m_Target, NavMeshQueryFilter());
    // Consecutive numbers: nothing else entered the queue while the nudge was carried out.
    EXPECT_EQ(before + 1, after);
}

TEST(CrowdManager, MoreThanEightRequestsWaitForQueueSlots)
{
    CrowdFixture f(CrowdOpenGrid(), 5);
    CrowdManager& crowd = *f.crowd;
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(i, crowd.CreateAgent(Vector3f(0.5f + i, 0, 0.5f), CrowdTestParams()));
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(f.Request(i, Vector3f(9.5f - i, 0, 9.5f)));
    crowd.CrowdUpdate(0.05f, nullptr, nullptr);
    int queued = 0, waiting = 0;
    for (int i = 0; i < crowd.GetMoveRequestCount(); ++i)
    {
        // Each comparison adds 1 or 0, so the two sums count the requests in each state.
        queued += crowd.GetMoveRequest(i)->m_State == kMoveRequestWaitingForQueue;
        waiting += crowd.GetMoveRequest(i)->m_State == kMoveRequestNeedsSearch;
    }
    EXPECT_EQ(8, queued);
    EXPECT_EQ(2, waiting);
    // Requests enter the queue in the order they were made, so agents 8 and 9, the last to ask,
    // are the ones left waiting.
    EXPECT_EQ(kMoveRequestNeedsSearch, crowd.FindMoveRequest(8)->m_State);
    EXPECT_EQ(kMoveRequestNeedsSearch, crowd.FindMoveRequest(9)->m_State);

    // Growing the agent arrays while searches are queued: the queue holds its own filters.
    for (int i = 0; i < 8; ++i)
        ASSERT_GE(crowd.CreateAgent(Vector3f(0.5f + i, 0, 5.5f), CrowdTestParams()), 0);
    // The 10 agents had taken the capacity from 4 through 8 to 16; 8 more make 18, which needs 32.
    EXPECT_EQ(32, crowd.GetAgentCapacity());
    // A higher cap than usual, since the last two requests can start only after earlier ones have
    // left the queue.
    RunUntilNoRequests(crowd, 400);
    EXPECT_EQ(0, crowd.GetMoveRequestCount());
    // Every agent has a target of its own, for example x = 6.5 for agent 3, so results handed to
    // the wrong agent would show.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(f.Locate(Vector3f(9.5f - i, 0, 9.5f)), crowd.AgentAt(i)->m_Corridor.LastPoly()) << i;
}

// The strip has cells 0 to 3, a gap at 4, then cells 5 and 6. The target lies in cell 6, beyond
// the gap, so the path can only lead to the cell nearest to it.
TEST(CrowdManager, UnreachableTargetGivesAPartialCorridor)
{
    CrowdFixture f(NavQuadGridTile({"####.##"}, 1.0f, Vector3f()));
    CrowdManager& crowd = *f.crowd;
    ASSERT_EQ(0, crowd.CreateAgent(Vector3f(0.5f, 0, 0.5f), CrowdTestParams()));
    ASSERT_TRUE(f.Request(0, Vector3f(6.5f, 0, 0.5f)));
    RunUntilNoRequests(crowd);
    const CrowdCorridor& c = crowd.AgentAt(0)->m_Corridor;
    EXPECT_EQ(f.Locate(Vector3f(3.5f, 0, 0.5f)), c.LastPoly());
    EXPECT_EQ(kCorridorValid | kCorridorPartial, c.m_Flags);
    // Cell 3 spans x from 3 to 4, so its nearest point to x = 6.5 is the edge at 4, with z kept at
    // 0.5.
    EXPECT_NEAR(4.0f, c.m_Target.x, 1e-5f);
    EXPECT_NEAR(0.5f, c.m_Target.z, 1e-5f);
}

TEST(CrowdManager, ObstaclesGrowAndStayAddressable)
{
    CrowdFixture f(CrowdOpenGrid());
    CrowdManager& crowd = *f.crowd;
    EXPECT_EQ(0, crowd.AddObstacle());
    EXPECT_EQ(1, crowd.AddObstacle());
    crowd.RemoveObstacle(0);
    crowd.SetObstaclePosition(1, Vector3f(5, 0, 5));
    crowd.SetObstacleShape(1, 0.7f, 2.0f);
    ASSERT_NE(nullptr, crowd.ObstacleAt(1));
    EXPECT_EQ(Vector3f(5, 0, 5), crowd.ObstacleAt(1)->m_Position);
    EXPECT_EQ(0.7f, crowd.ObstacleAt(1)->m_Radius);
    EXPECT_EQ(nullptr, crowd.ObstacleAt(0));
    // Writing to a removed slot does not bring it back: the count below stays at 1.
    crowd.SetObstaclePosition(0, Vector3f(1, 0, 1));
    EXPECT_EQ(1, crowd.GetObstacleCount());
    // The free slot first, then growth to 8.
    EXPECT_EQ(0, crowd.AddObstacle());
    // With slots 0 and 1 in use, 2 and 3 fill the first four, and the next obstacle, 4, forces the
    // growth.
    EXPECT_EQ(2, crowd.AddObstacle());
    EXPECT_EQ(3, crowd.AddObstacle());
    EXPECT_EQ(4, crowd.AddObstacle());
    EXPECT_EQ(8, crowd.GetObstacleCapacity());
    EXPECT_EQ(Vector3f(5, 0, 5), crowd.ObstacleAt(1)->m_Position);
    // The hash is sized for both kinds, four entries for each of 8 obstacle and 4 agent slots: 48.
    // It has to follow when either array grows.
    EXPECT_EQ(4 * (8 + 4), crowd.GetProximityHash()->GetPoolSize());

    // The remaining obstacle is avoided: an agent heading through it is turned aside.
    for (int s : {0, 2, 3, 4})
        crowd.RemoveObstacle(s);
    // The agent starts 1.5 short of the obstacle's centre, on the same z, with its target straight
    // behind it.
    ASSERT_EQ(0, crowd.CreateAgent(Vector3f(3.5f, 0, 5.0f), CrowdTestParams()));
    ASSERT_TRUE(f.Request(0, Vector3f(8.5f, 0, 5.0f)));
    crowd.SetAgentVelocity(0, Vector3f(2, 0, 0));
    for (int i = 0; i < 3; ++i)
        crowd.CrowdUpdate(0.05f, nullptr, nullptr);
    EXPECT_EQ(1, crowd.AgentAt(0)->m_NeighbourCount);
    // Obstacle ids follow the active agents.
    EXPECT_EQ(2u, crowd.AgentAt(0)->m_Neighbours[0].m_Id);
    // The way to the target runs along x alone, so the sideways part comes from avoidance. Either
    // side will do, hence the absolute value.
    EXPECT_GT(std::fabs(crowd.AgentAt(0)->m_NewVelocity.z), 0.05f);
    crowd.RemoveObstacle(1);
    EXPECT_EQ(0, crowd.GetObstacleCount());
}

TEST(CrowdManager, GivenPathsValidityAndReset)
{
    // A strip of 6 cells; cell 3 is area 1 (flags 2).
    CrowdFixture f(NavQuadGridTile({"###A##"}, 1.0f, Vector3f()));
    CrowdManager& crowd = *f.crowd;
    ASSERT_EQ(0, crowd.CreateAgent(Vector3f(1.5f, 0, 0.5f), CrowdTestParams()));
    const CrowdCorridor& c = crowd.AgentAt(0)->m_Corridor;
    PolygonRef p[6];
    for (int i = 0; i < 6; ++i)
        p[i] = NavRef(*f.set, 0, i);

    // The agent's polygon found in the list: the corridor starts there.
    EXPECT_EQ(1, crowd.SetAgentPath(0, Vector3f(0.5f, 0, 0.5f), Vector3f(5.5f, 0, 0.5f), Vector3f(5.5f, 0, 0.5f), p, 6, false));
    // The agent stands in cell 1, so p[0] is dropped and 6 - 1 = 5 polygons remain.
    EXPECT_EQ(5, c.m_Length);
    EXPECT_EQ(p[1], c.FirstPoly());
    EXPECT_EQ(kCrowdAgentWalking, crowd.AgentAt(0)->m_State);

    // Validity follows the walkable mask; invalidation zeroes the change counter.
    CrowdMemberParams params = CrowdTestParams();
    // Cell 3 has flags 2, and 2 & 1 is 0, so this mask shuts the agent out of it.
    params.m_WalkableMask = 1;
    crowd.SetAgentParams(0, params);
    crowd.CheckPathValidity(crowd.AgentAt(0));
    // From cell 1 the refused cell is two steps ahead and the corridor still passes. Once the
    // agent is in cell 2 it comes next, and the same check fails.
    EXPECT_EQ(kCorridorValid, c.m_Flags & kCorridorValid);
    crowd.AgentAt(0)->m_CornerCount = 0;
    crowd.MoveAgent(0, Vector3f(2.5f, 0, 0.5f));
    EXPECT_EQ(p[2], c.FirstPoly());
    crowd.CheckPathValidity(crowd.AgentAt(0));
    EXPECT_EQ(0, c.m_Flags & kCorridorValid);
    // Shown to be nonzero first, so that the zero below is the work of InvalidateAgentPath.
    EXPECT_NE(0u, c.m_ChangeCounter);
    crowd.InvalidateAgentPath(0);
    EXPECT_EQ(0u, c.m_ChangeCounter);

    // A list through a refused polygon fails: the corridor keeps only the agent's polygon.
    EXPECT_EQ(0, crowd.SetAgentPath(0, Vector3f(2.5f, 0, 0.5f), Vector3f(5.5f, 0, 0.5f), Vector3f(5.5f, 0, 0.5f), p + 2, 4, false));
    // The list p + 2 runs through cells 2 to 5, and the mask set above still refuses cell 3.
    EXPECT_EQ(1, c.m_Length);
    EXPECT_EQ(0, c.m_Flags & kCorridorValid);
    EXPECT_EQ(kCrowdAgentIdle, crowd.AgentAt(0)->m_State);

    // A list that does not hold the agent's polygon: followed from its start to the agent, which
    // stands beyond its end, so the corridor leads back.
    crowd.SetAgentParams(0, CrowdTestParams());
    EXPECT_EQ(1, crowd.SetAgentPath(0, Vector3f(0.5f, 0, 0.5f), Vector3f(1.5f, 0, 0.5f), Vector3f(1.5f, 0, 0.5f), p, 2, false));
    // The corridor begins with the agent's polygon and ends with the list's last one; cell 0, on
    // neither side of that way, is left out.
    EXPECT_EQ((std::vector<PolygonRef>{p[2], p[1]}), std::vector<PolygonRef>(c.m_Polys, c.m_Polys + c.m_Length));
    EXPECT_EQ(kCrowdAgentWalking, crowd.AgentAt(0)->m_State);

    crowd.ResetDestination(0);
    EXPECT_EQ(kCrowdAgentIdle, crowd.AgentAt(0)->m_State);
    EXPECT_EQ(1, c.m_Length);
    // Without a destination the corridor's target is the agent's own position, so there is nowhere
    // left to go.
    EXPECT_EQ(crowd.AgentAt(0)->m_Position, c.m_Target);
    // Only slot 0 holds an agent; for slot 7 the call reports 0, the same as for a path that
    // fails.
    EXPECT_EQ(0, crowd.SetAgentPath(7, Vector3f(), Vector3f(), Vector3f(), p, 6, false));
}
