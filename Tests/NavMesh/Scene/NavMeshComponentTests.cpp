// The navigation components in a running scene: agents joining, walking, stopping and their
// messages; obstacles; off-mesh link components applying their state to the tile set.
#include <cmath>
#include <limits>
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/NavMesh/NavMeshAgent.h"
#include "Runtime/NavMesh/NavMeshObstacle.h"
#include "Runtime/NavMesh/OffMeshLink.h"
#include "Runtime/NavMesh/PathFinding/CrowdManager.h"
#include "Tests/NavMesh/Scene/NavMeshSceneTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace NavMeshComponentTestsLocal
{
// Runs navigation components in a test scene and compares what their getters report with the
// records that the crowd and the tile set hold for them. Most tests follow one order: load a mesh,
// create the component, change it through its setters or step frames, then read both sides. The
// mesh has to come first, because an agent or obstacle created without one gets the handle -1 and
// has no crowd record to look up. The helper tiles supply a flat ten by ten grid, with or without
// a link, and the fixture gives short access to the crowd and to a component's transform.
NavTileDesc OpenGrid() { return NavQuadGridTile(std::vector<std::string>(10, "##########"), 1.0f, Vector3f(0, 0, 0)); }

// The grid with one link from (0.5, 0.5) to (9.5, 9.5).
NavTileDesc GridWithLink()
{
    NavTileDesc tile = OpenGrid();
    NavTileOffMeshDesc link;
    link.start = Vector3f(0.5f, 0, 0.5f);
    link.end = Vector3f(9.5f, 0, 9.5f);
    tile.offMeshLinks.push_back(link);
    return tile;
}

class NavMeshComponentTest : public NavMeshSceneTest
{
protected:
    // Dereferences the manager and its crowd without a check, so a test calls it only after
    // LoadSceneMesh.
    CrowdManager& Crowd() { return *GetNavMeshManagerPtr()->GetCrowd(); }
    Transform& TransformOf(Vorna::Component& component) { return *component.GetGameObject().QueryComponent<Transform>(); }
};

// Takes agents through three situations in turn: no mesh at all, a mesh that is too far away, and
// a mesh under the agent. Only the last gives a handle other than -1.
TEST_F(NavMeshComponentTest, AgentJoinsOnlyNearAMesh)
{
    {
        // The capture has to exist before the agent does, since the error is logged while the
        // component is being created.
        LogCapture log;
        NavMeshAgent& agent = MakeComponent<NavMeshAgent>("NavMeshAgent", Vector3f(1, 0, 1));
        EXPECT_TRUE(log.Contains("Failed to create agent because there is no valid NavMesh"));
        EXPECT_EQ(agent.GetAgentHandle(), -1);
        // Drops the creation error, so the next check can only be met by what SetDestination logs.
        log.Clear();
        EXPECT_FALSE(agent.SetDestination(Vector3f(2, 0, 2)));
        EXPECT_TRUE(log.Contains(
            "\"SetDestination\" can only be called on an active agent that has been placed on a NavMesh."));
        // Infinity keeps a test such as "remaining distance < stopping distance" false for an
        // agent outside the crowd, so it never looks as if it had arrived.
        EXPECT_EQ(agent.GetRemainingDistance(), std::numeric_limits<float>::infinity());
        NavMeshPath path;
        // Filled with a plausible count and status first, so that 0 and kPathInvalid afterwards
        // prove that CopyPathTo overwrote the path rather than leaving it alone.
        path.m_PolygonCount = 3;
        path.m_Status = kPathComplete;
        agent.CopyPathTo(path);
        EXPECT_EQ(path.m_PolygonCount, 0);
        EXPECT_EQ(path.m_Status, kPathInvalid);
    }
    LoadSceneMesh({OpenGrid()});
    LogCapture log;
    NavMeshAgent& far = MakeComponent<NavMeshAgent>("NavMeshAgent", Vector3f(50, 0, 50));
    EXPECT_TRUE(log.Contains("Failed to create agent because it is not close enough to the NavMesh"));
    EXPECT_EQ(far.GetAgentHandle(), -1);
    NavMeshAgent& near = MakeComponent<NavMeshAgent>("NavMeshAgent", Vector3f(1, 0, 1));
    ASSERT_NE(near.GetAgentHandle(), -1);
    // With no destination requested yet, the agent reports the place where it joined.
    EXPECT_EQ(near.GetDestination(), Vector3f(1, 0, 1));
    EXPECT_FALSE(near.HasPath());

    // Warping far away leaves the crowd; warping back joins it again.
    EXPECT_FALSE(near.Warp(Vector3f(50, 0, 50)));
    EXPECT_TRUE(near.Warp(Vector3f(2, 0, 2)));
    // The handle is read again because the two warps ended one crowd membership and began another.
    EXPECT_EQ(Crowd().AgentAt(near.GetAgentHandle())->m_Position, Vector3f(2, 0, 2));
}

TEST_F(NavMeshComponentTest, AgentParametersFollowScaleAndClamps)
{
    LoadSceneMesh({OpenGrid()});
    // The scale differs on each axis to show which one counts: the radius 0.5 is multiplied by 2,
    // the larger horizontal scale, giving 1.0, and the height 2 by the vertical 3, giving 6.
    NavMeshAgent& agent = MakeComponent<NavMeshAgent>("NavMeshAgent", Vector3f(1, 0, 1), Vector3f(2, 3, 1));
    ASSERT_NE(agent.GetAgentHandle(), -1);
    const CrowdMemberParams& p = Crowd().AgentAt(agent.GetAgentHandle())->m_Params;
    EXPECT_FLOAT_EQ(p.m_Radius, 1.0f);
    EXPECT_FLOAT_EQ(p.m_Height, 6.0f);
    // The crowd's priority runs opposite to the component's, as 99 minus its value: 49 here stands
    // for 50, and the 99 further down becomes 0.
    EXPECT_EQ(p.m_Priority, 49);
    // Compares the whole mask, so an extra flag fails as well as a missing one.
    EXPECT_EQ(p.m_UpdateFlags, kCrowdSeparation | kCrowdOptimizeVisibility | kCrowdOptimizeTopology |
                                   kCrowdObstacleAvoidance | kCrowdAutoTraverseOffMeshLink | kCrowdAutoBraking);
    // Scaling touches only the crowd's copy; the component keeps its unscaled radius.
    EXPECT_EQ(agent.GetRadius(), 0.5f);

    // One row per setter and getter pair, held as member function pointers so that a single loop
    // covers them all. Radius and height stop at a small positive number, while speed,
    // acceleration and angular speed may go down to 0.
    struct Clamp
    {
        void (NavMeshAgent::*set)(float);
        float (NavMeshAgent::*get)() const;
        float value;
        float expected;
    };
    const Clamp clamps[] = {
        {&NavMeshAgent::SetRadius, &NavMeshAgent::GetRadius, -1.0f, 0.00001f},
        {&NavMeshAgent::SetHeight, &NavMeshAgent::GetHeight, 0.0f, 0.00001f},
        {&NavMeshAgent::SetSpeed, &NavMeshAgent::GetSpeed, 1e20f, 1e15f},
        {&NavMeshAgent::SetSpeed, &NavMeshAgent::GetSpeed, -3.0f, 0.0f},
        {&NavMeshAgent::SetAcceleration, &NavMeshAgent::GetAcceleration, -1.0f, 0.0f},
        {&NavMeshAgent::SetAngularSpeed, &NavMeshAgent::GetAngularSpeed, -5.0f, 0.0f},
    };
    for (const Clamp& c : clamps)
    {
        (agent.*c.set)(c.value);
        // Exact equality is right here, because a clamped value is the bound itself and not the
        // result of arithmetic.
        EXPECT_EQ((agent.*c.get)(), c.expected) << c.value;
    }
    // Numbers no agent can use are replaced with their defaults, each with an error.
    struct Unusable
    {
        void (NavMeshAgent::*set)(float);
        float (NavMeshAgent::*get)() const;
        float value;
        float expected;
        // Null for a row whose value is merely clamped, where no error text is looked for.
        const char* message;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Every comparison with NaN is false, so a range clamp alone cannot be relied on to catch it.
    // Infinity depends on the property: a speed is clamped to 1e15, while an acceleration goes
    // back to 8. A finite number can be refused too, as the radius of 1e30 shows.
    const Unusable unusable[] = {
        {&NavMeshAgent::SetSpeed, &NavMeshAgent::GetSpeed, nan, 3.5f, "a speed of nan cannot be used; 3.5 is used instead."},
        {&NavMeshAgent::SetSpeed, &NavMeshAgent::GetSpeed, inf, 1e15f, nullptr},
        {&NavMeshAgent::SetRadius, &NavMeshAgent::GetRadius, 1e30f, 0.5f, "a radius of 1e+30 cannot be used; 0.5 is used instead."},
        {&NavMeshAgent::SetHeight, &NavMeshAgent::GetHeight, nan, 2.0f, "a height of nan cannot be used; 2 is used instead."},
        {&NavMeshAgent::SetAcceleration, &NavMeshAgent::GetAcceleration, inf, 8.0f,
         "an acceleration of inf cannot be used; 8 is used instead."},
        {&NavMeshAgent::SetAngularSpeed, &NavMeshAgent::GetAngularSpeed, -inf, 120.0f,
         "an angular speed of -inf cannot be used; 120 is used instead."},
    };
    for (const Unusable& c : unusable)
    {
        // A new capture for each row keeps an earlier row's message from satisfying this one.
        LogCapture log;
        (agent.*c.set)(c.value);
        EXPECT_EQ((agent.*c.get)(), c.expected) << c.value;
        if (c.message != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.message)) << log.Text();
        }
        // The crowd holds its own scaled copy, so it is checked separately from the getter.
        const CrowdMemberParams& q = Crowd().AgentAt(agent.GetAgentHandle())->m_Params;
        EXPECT_TRUE(std::isfinite(q.m_Radius) && std::isfinite(q.m_Height) && std::isfinite(q.m_MaxAcceleration)) << c.value;
    }
    agent.SetAvoidancePriority(150);
    EXPECT_EQ(agent.GetAvoidancePriority(), 99);
    // 150 is first clamped to 99 and then inverted: 99 - 99 = 0.
    EXPECT_EQ(Crowd().AgentAt(agent.GetAgentHandle())->m_Params.m_Priority, 0);

    // An avoidance type outside 0-7 is kept but selects no avoidance; 0 is no avoidance too.
    for (int type : {9, -1, 0})
    {
        agent.SetObstacleAvoidanceType(type);
        EXPECT_EQ(agent.GetObstacleAvoidanceType(), type);
        const CrowdMemberParams& q = Crowd().AgentAt(agent.GetAgentHandle())->m_Params;
        EXPECT_EQ(q.m_UpdateFlags & kCrowdObstacleAvoidance, 0) << type;
        // Type 0 is a valid slot number and is left out; only 9 and -1 must be stored as a number
        // past the last slot.
        if (type != 0)
        {
            EXPECT_GE(q.m_AvoidanceType, uint8_t(CrowdManager::kAvoidanceSlotCount)) << type;
        }
    }
}

TEST_F(NavMeshComponentTest, AgentLayerCostsRefuseOutOfRangeLayers)
{
    LoadSceneMesh({OpenGrid()});
    NavMeshAgent& agent = MakeComponent<NavMeshAgent>("NavMeshAgent", Vector3f(1, 0, 1));
    // 32 is the first layer past the valid 0 to 31. Cast to unsigned, -1 becomes the largest
    // unsigned value, so it is out of range at the upper end as well.
    for (int layer : {32, -1})
    {
        LogCapture log;
        agent.SetLayerCost(unsigned(layer), 1.0f);
        EXPECT_EQ(agent.GetLayerCost(unsigned(layer)), 0.0f);
        // One line comes from the setter and one from the getter, as each checks the index for
        // itself; the refused read returns 0.
        EXPECT_EQ(log.Lines().size(), 2u);
        EXPECT_TRUE(log.Contains("Index out of bounds"));
    }
    agent.SetLayerCost(3, 4.0f);
    EXPECT_EQ(agent.GetLayerCost(3), 4.0f);
}

TEST_F(NavMeshComponentTest, AgentWalksToItsDestinationAndFacesItsPath)
{
    LoadSceneMesh({OpenGrid()});
    NavMeshAgent& agent = MakeComponent<NavMeshAgent>("NavMeshAgent", Vector3f(1, 0, 1));
    agent.SetStoppingDistance(0.2f);
    // Ten full turns a second, so the agent has long finished turning when its yaw is sampled.
    agent.SetAngularSpeed(3600.0f);
    const Vector3f target(8, 0, 8);
    ASSERT_TRUE(agent.SetDestination(target));
    Transform& transform = TransformOf(agent);
    bool arrived = false;
    float yawWhileWalking = 0.0f;
    // The frame limit makes an agent that never arrives fail the assertion below instead of
    // looping forever.
    for (int frame = 0; frame < 500 && !arrived; ++frame)
    {
        Frame();
        // Sampled in the middle of the walk. Arriving before this frame would leave the yaw at 0
        // and fail the last check.
        if (frame == 60)
            yawWhileWalking = QuaternionToEuler(transform.GetRotation()).y;
        // HasPath comes first so that frames before the path exists do not count as arrival.
        arrived = agent.HasPath() && agent.GetRemainingDistance() < agent.GetStoppingDistance();
    }
    ASSERT_TRUE(arrived);
    EXPECT_LT(Magnitude(transform.GetPosition() - target), 0.2f + 0.05f);
    EXPECT_EQ(agent.GetPathStatus(), kPathComplete);
    EXPECT_NE(agent.GetStateBits() & NavMeshAgent::kWithinStoppingDistance, 0);
    // The straight path runs along +x +z: a yaw of 45 degrees.
    EXPECT_NEAR(yawWhileWalking, kPI / 4.0f, 0.05f);
}

TEST_F(NavMeshComponentTest, StopFreezesTheTransformUntilResume)
{
    LoadSceneMesh({OpenGrid()});
    NavMeshAgent& agent = MakeComponent<NavMeshAgent>("NavMeshAgent", Vector3f(1, 0, 1));
    // The target differs from the start only in x, so progress after Resume can be read from x
    // alone.
    ASSERT_TRUE(agent.SetDestination(Vector3f(8, 0, 1)));
    // Gets the agent moving first; otherwise an unchanged transform after Stop would prove
    // nothing.
    for (int i = 0; i < 10; ++i)
        Frame();
    Transform& transform = TransformOf(agent);
    agent.Stop(true);
    EXPECT_FALSE(agent.GetUpdatePosition());
    const Vector3f stoppedAt = transform.GetPosition();
    const Quaternionf turnedTo = transform.GetRotation();
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(transform.GetPosition(), stoppedAt);
    // A turn about the vertical axis shows in the quaternion's y component.
    EXPECT_EQ(transform.GetRotation().y, turnedTo.y);
    agent.Resume();
    EXPECT_TRUE(agent.GetUpdatePosition());
    for (int i = 0; i < 10; ++i)
        Frame();
    // No new destination was set, so moving on shows that Stop kept the old one.
    EXPECT_GT(transform.GetPosition().x, stoppedAt.x);
}

TEST_F(NavMeshComponentTest, PathsCopyAndApply)
{
    NavMesh* mesh = LoadSceneMesh({OpenGrid()});
    NavMeshAgent& agent = MakeComponent<NavMeshAgent>("NavMeshAgent", Vector3f(0.5f, 0, 0.5f));
    NavMeshPath path;
    ASSERT_GT(agent.CalculatePathInternal(Vector3f(5.5f, 0, 0.5f), path), 0);
    EXPECT_EQ(path.m_Status, kPathComplete);
    ASSERT_TRUE(agent.SetPath(path));
    EXPECT_TRUE(agent.HasPath());
    NavMeshPath copy;
    agent.CopyPathTo(copy);
    EXPECT_EQ(copy.m_PolygonCount, path.m_PolygonCount);
    // The last polygon sits at the count minus one, so this needs a path that is not empty.
    EXPECT_EQ(copy.m_Polygons[copy.m_PolygonCount - 1], path.m_Polygons[path.m_PolygonCount - 1]);
    EXPECT_EQ(copy.m_TargetPosition, Vector3f(5.5f, 0, 0.5f));

    // An invalid or empty path is refused and leaves no path.
    NavMeshPath invalid;
    // The agent still holds the path applied above, so HasPath turning false shows that a refused
    // path also clears the current one.
    EXPECT_FALSE(agent.SetPath(invalid));
    EXPECT_FALSE(agent.HasPath());
    (void)mesh;
}

TEST_F(NavMeshComponentTest, ObstacleJoinsOnlyWithACrowd)
{
    NavMeshObstacle& early = MakeComponent<NavMeshObstacle>("NavMeshObstacle", Vector3f(3, 0, 3));
    EXPECT_EQ(early.GetObstacleHandle(), -1);
    // The clamp works without a crowd, as this obstacle has no handle.
    early.SetRadius(-1.0f);
    EXPECT_EQ(early.GetRadius(), 0.00001f);
    LoadSceneMesh({OpenGrid()});
    // Loading a mesh later does not add it by itself.
    EXPECT_EQ(early.GetObstacleHandle(), -1);

    NavMeshObstacle& obstacle = MakeComponent<NavMeshObstacle>("NavMeshObstacle", Vector3f(4, 0, 4), Vector3f(3, 2, 1));
    ASSERT_NE(obstacle.GetObstacleHandle(), -1);
    const CrowdObstacle* record = Crowd().ObstacleAt(obstacle.GetObstacleHandle());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_Position, Vector3f(4, 0, 4));
    // Scaled as for agents: 0.5 x 3 = 1.5 for the radius and 2 x 2 = 4 for the height.
    EXPECT_FLOAT_EQ(record->m_Radius, 1.5f);
    EXPECT_FLOAT_EQ(record->m_Height, 4.0f);
    // No frame is stepped before the check, so the move must reach the crowd's record at once; the
    // same holds for the velocity below.
    TransformOf(obstacle).SetPosition(Vector3f(5, 0, 6));
    EXPECT_EQ(Crowd().ObstacleAt(obstacle.GetObstacleHandle())->m_Position, Vector3f(5, 0, 6));
    obstacle.SetVelocity(Vector3f(1, 0, 0));
    EXPECT_EQ(Crowd().ObstacleAt(obstacle.GetObstacleHandle())->m_Velocity, Vector3f(1, 0, 0));
    // Its game object asks for velocity changes, which a moving rigid body sends (only to game
    // objects that ask), and the obstacle passes them on.
    Vorna::GameObject& go = obstacle.GetGameObject();
    ASSERT_NE(go.GetSupportedMessages() & Vorna::kHasVelocityChange, 0u);
    Vector3f velocity(0, 0, -2);
    MessageData data;
    // The message carries only the address of the local velocity, which therefore has to live
    // until the send returns.
    data.SetPointer(&velocity, kVelocityChangeMessageParameter);
    go.SendMessageAny(kDidVelocityChange, data);
    EXPECT_EQ(obstacle.GetVelocity(), Vector3f(0, 0, -2));
    EXPECT_EQ(Crowd().ObstacleAt(obstacle.GetObstacleHandle())->m_Velocity, Vector3f(0, 0, -2));
    obstacle.SetEnabled(false);
    EXPECT_EQ(obstacle.GetObstacleHandle(), -1);
}

TEST_F(NavMeshComponentTest, OffMeshLinkAppliesItsStateToTheTileSet)
{
    NavMesh* mesh = LoadSceneMesh({GridWithLink()});
    NavMeshTileSet& tileSet = *mesh->GetTileSet();
    const NavMeshTile* tile = tileSet.GetTileSlot(0);
    // A polygon reference is the tile's base reference combined with the polygon's index. The tile
    // has a single link, so its first off-mesh polygon is that link.
    const PolygonRef linkRef = tileSet.GetTileRefBase(tile) | PolygonRef(tile->m_Header->m_FirstOffMeshPoly);
    const uint32_t counter = tileSet.GetChangeCounter();

    // A component without a polygon reference changes nothing.
    OffMeshLink& unbaked = MakeComponent<OffMeshLink>("OffMeshLink", Vector3f(0, 0, 0));
    // Deactivating differs from the link's state in the tile, so it would show in the flags and
    // the counter if it were applied.
    unbaked.SetActivated(false);
    unbaked.AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(tileSet.GetChangeCounter(), counter);
    uint16_t flags = 0;
    ASSERT_FALSE(NavMeshStatusFailed(tileSet.GetOffMeshLinkFlags(linkRef, flags)));
    EXPECT_EQ(flags, uint16_t(kOffMeshLinkActivated));

    OffMeshLink& link = MakeComponent<OffMeshLink>("OffMeshLink", Vector3f(0, 0, 0));
    // The reference and the cost are set before AwakeFromLoad, which is what writes the
    // component's state to the tile set.
    link.SetDtPolyRef(linkRef);
    link.SetCostOverride(3.0f);
    link.AwakeFromLoad(kDidLoadFromDisk);
    uint32_t userId = 0;
    ASSERT_FALSE(NavMeshStatusFailed(tileSet.GetOffMeshLinkUserId(linkRef, userId)));
    // The tile set stores the component's instance ID as unsigned, so it is cast back to int
    // before comparing.
    EXPECT_EQ(int(userId), link.GetInstanceID());
    tileSet.GetOffMeshLinkFlags(linkRef, flags);
    EXPECT_NE(flags & kOffMeshLinkActivated, 0);
    EXPECT_NE(flags & kOffMeshLinkHasCostOverride, 0);
    EXPECT_FALSE(link.GetOccupied());

    // The same value again does not touch the mesh; a new one does.
    const uint32_t before = tileSet.GetChangeCounter();
    link.SetActivated(true);
    EXPECT_EQ(tileSet.GetChangeCounter(), before);
    link.SetActivated(false);
    EXPECT_NE(tileSet.GetChangeCounter(), before);
    tileSet.GetOffMeshLinkFlags(linkRef, flags);
    EXPECT_EQ(flags & kOffMeshLinkActivated, 0);
    EXPECT_FALSE(link.GetActivated());
}
}  // namespace NavMeshComponentTestsLocal
