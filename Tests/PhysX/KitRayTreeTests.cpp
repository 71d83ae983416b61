// Scene rays answer through a tree over the shapes' bounds: they must give exactly what a
// walk over every shape gives (the nearest hit, the last of equal ones in scene order; all
// hits in scene order), also after poses, sizes and the set of shapes change and after steps.
#include <cstring>
#include <random>
#include "Tests/PhysX/KitTestSupport.h"

namespace
{
// Random scenes and rays go to both the scene's own queries and a plain walk over the shapes, and
// the two answers must agree. The helpers draw from one generator, so an extra draw anywhere
// changes everything after it; the checks survive that because they compare two answers on the
// same scene rather than fixed values.
class KitRayTreeTest : public KitTest
{
protected:
    NxActor* AddRandomActor(NxScene* scene)
    {
        // The three descriptors live at function scope because the actor descriptor keeps only a
        // pointer to the chosen one, which must stay valid until createActor returns.
        std::uniform_real_distribution<float> position(-20.0f, 20.0f), size(0.2f, 2.0f);
        NxBoxShapeDesc box;
        NxSphereShapeDesc sphere;
        NxCapsuleShapeDesc capsule;
        NxShapeDesc* shape = nullptr;
        const int kind = int(random() % 3);
        if (kind == 0)
        {
            box.dimensions = NxVec3(size(random), size(random), size(random));
            shape = &box;
        }
        else if (kind == 1)
        {
            sphere.radius = size(random);
            shape = &sphere;
        }
        else
        {
            capsule.radius = size(random) * 0.5f;
            capsule.height = size(random);
            shape = &capsule;
        }
        // Groups 0 to 3 give the mask 0x5 in CompareRays something to split: it lets groups 0 and
        // 2 through and drops 1 and 3.
        shape->group = NxCollisionGroup(random() % 4);
        if (random() % 10 == 0)
            shape->shapeFlags |= NX_SF_DISABLE_RAYCASTING;
        NxActorDesc actor;
        NxBodyDesc body;
        body.mass = 1.0f;
        // A null body makes the actor static, so about half the scene falls on each side of the
        // static and dynamic filters.
        actor.body = random() % 2 ? &body : nullptr;
        actor.globalPose = NxMat34(RandomRotation(), NxVec3(position(random), position(random), position(random)));
        actor.shapes.push_back(shape);
        return scene->createActor(actor);
    }
    NxQuat RandomRotation()
    {
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        NxQuat q(unit(random), unit(random), unit(random), unit(random));
        // A rotation needs a unit quaternion, so the four random parts are divided by their
        // length.
        const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        return NxQuat(q.x / n, q.y / n, q.z / n, q.w / n);
    }
    NxRay RandomRay()
    {
        std::uniform_real_distribution<float> position(-30.0f, 30.0f), unit(-1.0f, 1.0f);
        NxRay ray;
        ray.orig = NxVec3(position(random), position(random), position(random));
        NxVec3 d(unit(random), unit(random), unit(random));
        if (random() % 8 == 0)
            d = NxVec3(0, -1, 0);  // axis-aligned: the tree's parallel slabs
        // With a unit direction, hit distances and maxDist are both in world units.
        ray.dir = d * (1.0f / d.magnitude());
        return ray;
    }

    // The reference: every shape in scene order, keeping each hit not farther than the best.
    static bool Selected(const NxShape& shape, NxShapesType type, NxU32 groups)
    {
        // A shape must pass three gates: its kind's bit in type, its group's bit in groups, and
        // neither disabling flag. With groups 0x5, group 2 gives (5 >> 2) & 1 = 1 and passes,
        // while group 1 gives 0.
        const NxU32 kind = shape.getActor().isDynamic() ? NX_DYNAMIC_SHAPES : NX_STATIC_SHAPES;
        return (type & kind) && ((groups >> shape.getGroup()) & 1u) &&
               !(shape.getFlags() & (NX_SF_DISABLE_SCENE_QUERIES | NX_SF_DISABLE_RAYCASTING));
    }
    std::vector<std::pair<NxShape*, NxRaycastHit>> WalkAll(NxScene* scene, const NxRay& ray, NxShapesType type, NxU32 groups,
                                                           NxReal maxDist)
    {
        // Holds at most one hit per shape, ordered by actor and then by shape within the actor.
        // Both reference answers rest on this order.
        std::vector<std::pair<NxShape*, NxRaycastHit>> hits;
        for (NxU32 a = 0; a < scene->getNbActors(); ++a)
        {
            NxActor* actor = scene->getActors()[a];
            for (NxU32 s = 0; s < actor->getNbShapes(); ++s)
            {
                NxShape* shape = actor->getShapes()[s];
                NxRaycastHit hit;
                if (Selected(*shape, type, groups) && shape->raycast(ray, maxDist, 0xFFFFFFFF, hit, false))
                    hits.emplace_back(shape, hit);
            }
        }
        return hits;
    }
    NxShape* WalkClosest(NxScene* scene, const NxRay& ray, NxShapesType type, NxU32 groups, NxReal maxDist, NxRaycastHit& best)
    {
        // The null test comes first so that best is not read before a hit has filled it. Because
        // of <=, distances 5, 3, 3 end on the second 3. With no hit, best stays as the caller
        // passed it.
        NxShape* found = nullptr;
        for (const auto& h : WalkAll(scene, ray, type, groups, maxDist))
            if (found == nullptr || h.second.distance <= best.distance)
            {
                found = h.first;
                best = h.second;
            }
        return found;
    }

    // Compares the scene's rays with the walk for many rays; returns how many hit.
    int CompareRays(NxScene* scene, int rays)
    {
        // Returning false from onHit ends the report, and the hit that caused it is already
        // stored: with stopAfter 2 the first call returns true, the second false, and two hits are
        // kept.
        struct Collect : NxUserRaycastReport
        {
            std::vector<NxRaycastHit> hits;
            size_t stopAfter = 1000000;
            bool onHit(const NxRaycastHit& hit) override
            {
                hits.push_back(hit);
                return hits.size() < stopAfter;
            }
        };
        const NxShapesType types[] = {NX_ALL_SHAPES, NX_STATIC_SHAPES, NX_DYNAMIC_SHAPES};
        int hits = 0;
        for (int i = 0; i < rays; ++i)
        {
            // The choices below cycle by 3, 5, 4 and 7, which share no factor, so every
            // combination turns up within 420 rays. Passing fewer rays would leave some
            // combinations untried.
            const NxRay ray = RandomRay();
            const NxShapesType type = types[i % 3];
            const NxU32 groups = i % 5 == 0 ? 0x5u : 0xFFFFFFFFu;
            const NxReal maxDist = i % 4 == 0 ? 15.0f : 3.4028235e38f;
            NxRaycastHit expected, actual;
            NxShape* want = WalkClosest(scene, ray, type, groups, maxDist, expected);
            NxShape* got = scene->raycastClosestShape(ray, type, actual, groups, maxDist);
            EXPECT_EQ(got, want) << "ray " << i;
            if (got != nullptr && got == want)
            {
                ++hits;
                // Comparing bytes allows no tolerance and even tells -0 from +0, so the scene must
                // reach the very same floats as the shape's own raycast.
                EXPECT_EQ(std::memcmp(&actual.distance, &expected.distance, sizeof(NxReal)), 0) << "ray " << i;
                EXPECT_EQ(std::memcmp(&actual.worldNormal, &expected.worldNormal, sizeof(NxVec3)), 0) << "ray " << i;
            }
            const auto all = WalkAll(scene, ray, type, groups, maxDist);
            Collect collect;
            collect.stopAfter = i % 7 == 0 ? 2 : 1000000;  // a report that stops early
            const NxU32 count = scene->raycastAllShapes(ray, collect, type, groups, maxDist);
            // The hit that stops the report still counts: five hits on the ray with stopAfter 2
            // must give a count of 2.
            const size_t reported = std::min(all.size(), collect.stopAfter);
            EXPECT_EQ(count, reported) << "ray " << i;
            EXPECT_EQ(collect.hits.size(), reported) << "ray " << i;
            // The expectations above don't end the test on a mismatch, so the smaller size keeps k
            // inside both lists.
            for (size_t k = 0; k < std::min(reported, collect.hits.size()); ++k)
                EXPECT_EQ(collect.hits[k].shape, all[k].first) << "ray " << i << " hit " << k;
        }
        // Counts the rays on which both sides found the same shape. Callers demand a minimum,
        // since agreement on misses alone would prove little.
        return hits;
    }

    // The seed is fixed and each test gets a new fixture, so each starts the same sequence
    // whatever ran before it.
    std::mt19937 random{20261215u};
};
}

TEST_F(KitRayTreeTest, RaysAnswerAsAWalkOverEveryShapeThroughChanges)
{
    MakeSDK(NxGetRecordingKitFactory());
    NxScene* scene = MakeScene(NxVec3());
    std::vector<NxActor*> actors;
    for (int i = 0; i < 300; ++i)
        actors.push_back(AddRandomActor(scene));
    // Two equal boxes in one place: the later one is the nearest hit.
    MakeBox(scene, NxVec3(0, 40, 0), NxVec3(1, 1, 1), false);
    // The boxes reach up to y = 41, well above the random actors, whose centres stop at y = 20.
    // The ray from y = 50 therefore meets both at distance 9, and only the tie rule decides.
    NxActor* twin = MakeBox(scene, NxVec3(0, 40, 0), NxVec3(1, 1, 1), false);
    NxRay down;
    down.orig = NxVec3(0.3f, 50, 0.2f);
    down.dir = NxVec3(0, -1, 0);
    NxRaycastHit hit;
    EXPECT_EQ(scene->raycastClosestShape(down, NX_ALL_SHAPES, hit), twin->getShapes()[0]);
    EXPECT_GT(CompareRays(scene, 1500), 100);

    // Each kind of change alone, then the rays again.
    std::uniform_real_distribution<float> position(-20.0f, 20.0f);
    // Each kind of change below takes its own range of indices, so no step touches an actor that
    // another has changed or released.
    for (int i = 0; i < 40; ++i)
        actors[size_t(i)]->setGlobalPose(NxMat34(RandomRotation(), NxVec3(position(random), position(random), 0)));
    EXPECT_GT(CompareRays(scene, 500), 30) << "after moves";
    // Capsules in this range match neither branch and keep their size.
    for (int i = 40; i < 80; ++i)
        if (NxBoxShape* b = actors[size_t(i)]->getShapes()[0]->isBox())
            b->setDimensions(NxVec3(3, 0.5f, 3));
        else if (NxSphereShape* sp = actors[size_t(i)]->getShapes()[0]->isSphere())
            sp->setRadius(3.0f);
    EXPECT_GT(CompareRays(scene, 500), 30) << "after size changes";
    NxSphereShapeDesc extra;
    extra.radius = 2.0f;
    extra.localPose.t = NxVec3(0, 3, 0);
    for (int i = 100; i < 110; ++i)
        actors[size_t(i)]->createShape(extra);
    for (int i = 110; i < 130; ++i)
        actors[size_t(i)]->getShapes()[0]->setLocalPose(NxMat34(NxQuat(), NxVec3(5, 0, 0)));
    EXPECT_GT(CompareRays(scene, 500), 30) << "after shape changes";
    // The released pointers stay in the vector, so indices 130 to 149 must not be used after this
    // loop.
    for (int i = 130; i < 150; ++i)
        scene->releaseActor(*actors[size_t(i)]);
    // Twenty go and twenty come, so the scene is back at 302 actors; a tree that watched only the
    // count would miss the change.
    for (int i = 0; i < 20; ++i)
        AddRandomActor(scene);
    EXPECT_GT(CompareRays(scene, 500), 30) << "after releases and additions";
}

// Here the bodies move through simulation, with no pose call to announce it. The rays cast before
// the steps let a tree form over the starting poses, so one that isn't brought up to date would
// answer wrongly after half a second of falling.
TEST_F(KitRayTreeTest, RaysFollowTheBodiesABulletStepMoves)
{
    MakeSDK(NxGetBulletKitFactory());
    NxScene* scene = MakeScene();
    for (int i = 0; i < 200; ++i)
        AddRandomActor(scene);
    EXPECT_GT(CompareRays(scene, 500), 20);
    for (int i = 0; i < 30; ++i)
        Step(scene);
    EXPECT_GT(CompareRays(scene, 1000), 20);
}
