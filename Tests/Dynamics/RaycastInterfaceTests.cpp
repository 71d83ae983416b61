// The particles' batched world raycast over colliders made in code: the nearest hit of each
// segment, its place in the batch, short segments, empty batches, static-only candidates, equal
// distances, the same hits from several threads at once, and a particle system's world collision
// over Bullet.
#include <future>
#include <thread>
#include "Runtime/Dynamics/RaycastInterface.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Tests/Dynamics/BodyTestSupport.h"

namespace RaycastInterfaceTests
{
namespace
{
class RaycastInterfaceTest : public RecordedBodyTest
{
protected:
    BoxCollider& Box(const char* name, const Vector3f& position)
    {
        return Add<BoxCollider>(Make(name, position), [](BoxCollider& b) { b.SetSize(Vector3f(1, 1, 1)); });
    }
    static RaycastSegment Segment(const Vector3f& from, const Vector3f& to, SInt32 index = 77)
    {
        RaycastSegment s;
        s.index = index;
        s.from = from;
        s.to = to;
        return s;
    }
};
}  // namespace

TEST_F(RaycastInterfaceTest, EachSegmentReportsItsNearestHitByItsPlaceInTheBatch)
{
    Box("Near", Vector3f(2, 0, 0));
    Box("Far", Vector3f(5, 0, 0));
    RaycastInterface raycast;
    dynamic_array<RaycastSegment> segments;
    segments.push_back(Segment(Vector3f(0, 0, 0), Vector3f(10, 0, 0)));
    segments.push_back(Segment(Vector3f(0, 3, 0), Vector3f(10, 3, 0)));   // misses both
    segments.push_back(Segment(Vector3f(10, 0, 0), Vector3f(0, 0, 0)));   // from the other side
    segments.push_back(Segment(Vector3f(1.4f, 0, 0), Vector3f(1.4f + 0.000001f, 0, 0)));  // too short
    dynamic_array<RaycastSegmentHit> hits;
    ASSERT_EQ(2u, raycast.Intersect(segments, hits, 0xFFFFFFFFu, false));
    ASSERT_EQ(2u, hits.size());
    EXPECT_EQ(0, hits[0].index);
    EXPECT_NEAR(1.5f, hits[0].point.x, 1e-4f);
    EXPECT_NEAR(-1.0f, hits[0].normal.x, 1e-4f);
    EXPECT_EQ(2, hits[1].index);
    EXPECT_NEAR(5.5f, hits[1].point.x, 1e-4f);
    EXPECT_NEAR(1.0f, hits[1].normal.x, 1e-4f);

    // An empty batch, and a batch whose box meets no collider, cast nothing.
    dynamic_array<RaycastSegment> none;
    EXPECT_EQ(0u, raycast.Intersect(none, hits, 0xFFFFFFFFu, false));
    dynamic_array<RaycastSegment> away;
    away.push_back(Segment(Vector3f(0, 50, 0), Vector3f(1, 50, 0)));
    EXPECT_EQ(0u, raycast.Intersect(away, hits, 0xFFFFFFFFu, false));
    EXPECT_EQ(2u, hits.size());
}

TEST_F(RaycastInterfaceTest, StaticOnlyLeavesOutCollidersOnBodies)
{
    Vorna::GameObject& moving = Make("Moving", Vector3f(2, 0, 0));
    Add<Rigidbody>(moving);
    Add<BoxCollider>(moving);
    Box("Still", Vector3f(5, 0, 0));
    RaycastInterface raycast;
    dynamic_array<RaycastSegment> segments;
    segments.push_back(Segment(Vector3f(0, 0, 0), Vector3f(10, 0, 0)));
    dynamic_array<RaycastSegmentHit> all, still;
    ASSERT_EQ(1u, raycast.Intersect(segments, all, 0xFFFFFFFFu, false));
    EXPECT_NEAR(1.5f, all[0].point.x, 1e-4f);
    ASSERT_EQ(1u, raycast.Intersect(segments, still, 0xFFFFFFFFu, true));
    EXPECT_NEAR(4.5f, still[0].point.x, 1e-4f);
}

TEST_F(RaycastInterfaceTest, EqualDistancesKeepTheFirstCandidate)
{
    // A box whose top face is at z = 1.25 and a ball of radius 1.25 around (0.75, 0, 0.25): a ray
    // down the z axis from z = 3 meets both at (0, 0, 1.25), distance 1.75 (exact in floats),
    // the box with normal (0, 0, 1), the ball with (-0.6, 0, 0.8). Candidates come in the order
    // the colliders were made: at x = 0 the box is first, at x = 10 the ball.
    auto ball = [this](const Vector3f& centre) {
        Add<SphereCollider>(Make("Ball", centre), [](SphereCollider& s) { s.SetRadius(1.25f); });
    };
    Box("BoxFirst", Vector3f(0, 0, 0.75f));
    ball(Vector3f(0.75f, 0, 0.25f));
    ball(Vector3f(10.75f, 0, 0.25f));
    Box("BoxSecond", Vector3f(10, 0, 0.75f));
    RaycastInterface raycast;
    dynamic_array<RaycastSegment> segments;
    segments.push_back(Segment(Vector3f(0, 0, 3), Vector3f(0, 0, -3)));
    segments.push_back(Segment(Vector3f(10, 0, 3), Vector3f(10, 0, -3)));
    dynamic_array<RaycastSegmentHit> hits;
    ASSERT_EQ(2u, raycast.Intersect(segments, hits, 0xFFFFFFFFu, false));
    EXPECT_EQ(Vector3f(0, 0, 1.25f), hits[0].point);
    EXPECT_NEAR(0.0f, hits[0].normal.x, 1e-5f);
    EXPECT_NEAR(1.0f, hits[0].normal.z, 1e-5f);
    EXPECT_EQ(Vector3f(10, 0, 1.25f), hits[1].point);
    EXPECT_NEAR(-0.6f, hits[1].normal.x, 1e-5f);
    EXPECT_NEAR(0.8f, hits[1].normal.z, 1e-5f);
}

TEST_F(RaycastInterfaceTest, EightThreadsGetTheHitsOfOne)
{
    for (int i = 0; i < 6; ++i)
        Box("Box", Vector3f(float(2 * i), 0, 0));
    RaycastInterface raycast;
    dynamic_array<RaycastSegment> segments;
    for (int i = 0; i < 512; ++i)
        segments.push_back(Segment(Vector3f(float(i % 12) - 0.9f, 0.1f * float(i % 3), 3), Vector3f(float(i % 12) - 0.9f, 0, -3)));
    dynamic_array<RaycastSegmentHit> reference;
    raycast.Intersect(segments, reference, 0xFFFFFFFFu, false);
    ASSERT_GT(reference.size(), 0u);
    std::vector<dynamic_array<RaycastSegmentHit> > results(8);
    std::vector<std::thread> threads;
    // Every thread waits at the gate, so that the eight batches run at the same time.
    std::promise<void> open;
    std::shared_future<void> gate = open.get_future().share();
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            gate.wait();
            raycast.Intersect(segments, results[size_t(t)], 0xFFFFFFFFu, false);
        });
    open.set_value();
    for (std::thread& thread : threads)
        thread.join();
    for (const dynamic_array<RaycastSegmentHit>& r : results)
    {
        ASSERT_EQ(reference.size(), r.size());
        for (size_t i = 0; i < r.size(); ++i)
        {
            EXPECT_EQ(reference[i].index, r[i].index);
            EXPECT_EQ(reference[i].point, r[i].point);
        }
    }
}
TEST_F(RaycastInterfaceTest, ThreeHundredTouchedShapesGiveAtMost256Candidates)
{
    // 300 unit boxes 2 apart along x; one vertical segment through each, in one batch whose box
    // touches them all: only 256 shapes are candidates, so 256 segments hit and 44 find nothing.
    for (int i = 0; i < 300; ++i)
        Box("Box", Vector3f(float(2 * i), 0, 0));
    RaycastInterface raycast;
    dynamic_array<RaycastSegment> segments;
    for (int i = 0; i < 300; ++i)
        segments.push_back(Segment(Vector3f(float(2 * i), 3, 0), Vector3f(float(2 * i), -3, 0), i));
    dynamic_array<RaycastSegmentHit> hits;
    EXPECT_EQ(size_t(RaycastInterface::kMaxCandidates), raycast.Intersect(segments, hits, 0xFFFFFFFFu, false));
    for (const RaycastSegmentHit& hit : hits)
        EXPECT_NEAR(0.5f, hit.point.y, 1e-4f);
    // Fewer touched shapes are all candidates.
    dynamic_array<RaycastSegment> few;
    for (int i = 0; i < 10; ++i)
        few.push_back(segments[size_t(i)]);
    hits.clear();
    EXPECT_EQ(10u, raycast.Intersect(few, hits, 0xFFFFFFFFu, false));
}

namespace
{
class ParticleWorldCollisionTest : public BulletBodyTest
{
protected:
    void SetUp() override
    {
        BulletBodyTest::SetUp();
        SetRaycastInterface(&raycast);
    }
    void TearDown() override
    {
        SetRaycastInterface(nullptr);
        BulletBodyTest::TearDown();
    }
    RaycastInterface raycast;
};
}  // namespace

TEST_F(ParticleWorldCollisionTest, AParticleSystemBouncesOffABulletFloorInExactAndCachedMode)
{
    // A floor whose top is y = 0.
    Add<BoxCollider>(Make("Floor", Vector3f(0, -0.5f, 0)), [](BoxCollider& b) { b.SetSize(Vector3f(20, 1, 20)); });
    for (const int quality : { 0, 1 })
    {
        ParticleSystem& ps = Add<ParticleSystem>(Make("Sparks"));
        ps.GetReadOnlyState().moveWithTransform = false;
        CollisionModule& collision = ps.GetCollisionModule();
        collision.SetEnabled(true);
        collision.SetType(CollisionModule::kWorldCollision);
        collision.SetQuality(quality);
        // Fell from (-0.1, 0.1, 0) through the floor in the last 0.1 s.
        ParticleSystemScriptParticle record = {};
        record.position = Vector3f(0, -0.1f, 0);
        record.velocity = Vector3f(1, -2, 0);
        record.size = 0.1f;
        record.lifetime = record.startLifetime = 5.0f;
        record.color = PackedColor32(255, 255, 255, 255);
        ps.SetParticles(&record, 1);
        ParticleSystem::PrepareUpdate(ps, 0.1f, false);
        ps.GetState().rayBudget = 10;
        collision.Update(ps.GetReadOnlyState(), ps.GetState(), ps.GetParticles(), 0, 0.1f, ps);
        ASSERT_EQ(1u, ps.GetParticleCount()) << quality;
        // Hit at (-0.05, 0, 0) half way, reflected with bounce 1: up at the same speed, as far
        // above the floor as it had gone below.
        EXPECT_NEAR(1.0f, ps.GetParticles().velocity[0].x, 1e-4f) << quality;
        EXPECT_NEAR(2.0f, ps.GetParticles().velocity[0].y, 1e-4f) << quality;
        EXPECT_NEAR(0.0f, ps.GetParticles().position[0].x, 1e-4f) << quality;
        EXPECT_NEAR(0.1f, ps.GetParticles().position[0].y, 1e-4f) << quality;
        EXPECT_EQ(9, ps.GetState().rayBudget) << quality;
        ParticleSystem::FinishUpdate(ps);
    }
}
}  // namespace RaycastInterfaceTests
