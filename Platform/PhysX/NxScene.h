#pragma once
// A scene: actors, materials by 16-bit index, collision filtering (32 collision
// groups, actor-group pair flags, shape pair flags), reports and queries. One step
// is simulate, flushStream, fetchResults; the reports of the step are delivered in
// fetchResults. With the recording back end nothing moves and the reports a test
// queued are delivered at the next fetch. Main thread, except the queries, which
// may run on several threads at once between steps.
#include <atomic>
#include <mutex>
#include "Platform/PhysX/KitContext.h"
#include "Platform/PhysX/KitShapeTree.h"
#include "Platform/PhysX/NxActor.h"
#include "Platform/PhysX/NxJoint.h"
#include "Platform/PhysX/NxMaterial.h"
#include "Platform/PhysX/NxUserReports.h"

class NxPhysicsSDK;
class NxCloth;
struct NxClothDesc;
class KitSimulator;
struct KitSweptVolume;

enum NxSceneFlags
{
    NX_SF_DISABLE_SSE = 1 << 0,
    NX_SF_DISABLE_COLLISIONS = 1 << 1,
    NX_SF_SIMULATE_SEPARATE_THREAD = 1 << 2,
    NX_SF_ENABLE_MULTITHREAD = 1 << 3,
    NX_SF_ENABLE_ACTIVETRANSFORMS = 1 << 4,
    NX_SF_RESTRICTED_SCENE = 1 << 5,
    NX_SF_DISABLE_SCENE_MUTEX = 1 << 6
};

enum NxTimeStepMethod { NX_TIMESTEP_FIXED = 0, NX_TIMESTEP_VARIABLE = 1, NX_TIMESTEP_INHERIT = 2 };
enum NxSimulationType { NX_SIMULATION_SW = 0, NX_SIMULATION_HW = 1 };
enum NxShapesType { NX_STATIC_SHAPES = 1 << 0, NX_DYNAMIC_SHAPES = 1 << 1, NX_ALL_SHAPES = NX_STATIC_SHAPES | NX_DYNAMIC_SHAPES };
enum NxSimulationStatus { NX_RIGID_BODY_FINISHED = 1 << 0, NX_ALL_FINISHED = NX_RIGID_BODY_FINISHED };

// The scene descriptor, in the kit's field order. The kit keeps every field as given.
struct NxSceneDesc
{
    NxVec3 gravity;
    NxUserNotify* userNotify = nullptr;
    NxUserTriggerReport* userTriggerReport = nullptr;
    NxUserContactReport* userContactReport = nullptr;
    void* userContactModify = nullptr;
    void* userActorPairFiltering = nullptr;
    NxReal maxTimestep = 1.0f / 60.0f;
    NxU32 maxIter = 8;
    NxU32 timeStepMethod = NX_TIMESTEP_FIXED;
    const NxBounds3* maxBounds = nullptr;
    const void* limits = nullptr;
    NxU32 simType = NX_SIMULATION_SW;
    bool groundPlane = false;
    bool boundsPlanes = false;
    NxU32 flags = NX_SF_DISABLE_SCENE_MUTEX | NX_SF_SIMULATE_SEPARATE_THREAD;
    void* customScheduler = nullptr;
    NxU32 simThreadStackSize = 0;
    NxU32 simThreadPriority = 2;
    NxU32 simThreadMask = 0;
    NxU32 internalThreadCount = 0;
    NxU32 workerThreadStackSize = 0;
    NxU32 workerThreadPriority = 2;
    NxU32 threadMask = 0;
    NxU32 backgroundThreadCount = 0;
    NxU32 backgroundThreadPriority = 2;
    NxU32 backgroundThreadMask = 0;
    NxU32 upAxis = 0;
    NxU32 subdivisionLevel = 5;
    NxU32 staticStructure = 2;
    NxU32 dynamicStructure = 0;
    NxU32 dynamicTreeRebuildRateHint = 100;
    void* userData = nullptr;
    NxU32 bpType = 0;
    NxU32 nbGridCellsX = 0;
    NxU32 nbGridCellsY = 0;
    NxReal extraFloat = -1.0f;  // kept and read back; not interpreted by this kit
    NxU32 solverBatchSize = 32;

    void setToDefault() { *this = NxSceneDesc(); }
    // Finite gravity and a finite positive time step, a known time-step method, at least one iteration.
    bool isValid() const;
};

struct NxSceneStats
{
    NxU32 numContacts = 0;
    NxU32 numPairs = 0;
    NxU32 numStaticShapes = 0;
    NxU32 numDynamicShapes = 0;
    NxU32 numJoints = 0;
    NxU32 numActors = 0;
    NxU32 numDynamicActors = 0;
    NxU32 numDynamicActorsInAwakeGroups = 0;
};

class NxScene
{
public:
    NxPhysicsSDK& getPhysicsSDK() const { return *m_SDK; }
    // The descriptor the scene was made with, with its current gravity, timing, flags and reports.
    bool saveToDesc(NxSceneDesc& desc) const;
    NxU32 getFlags() const;

    void setGravity(const NxVec3& gravity);
    void getGravity(NxVec3& gravity) const;
    void setTiming(NxReal maxTimestep = 1.0f / 60.0f, NxU32 maxIter = 8, NxTimeStepMethod method = NX_TIMESTEP_FIXED);
    void getTiming(NxReal& maxTimestep, NxU32& maxIter, NxTimeStepMethod& method, NxU32* numSubSteps = nullptr) const;

    // Collision groups 0..31; larger groups are refused with a kit error.
    void setGroupCollisionFlag(NxCollisionGroup group1, NxCollisionGroup group2, bool enable);
    bool getGroupCollisionFlag(NxCollisionGroup group1, NxCollisionGroup group2) const;
    // Actor groups 0..31 (NxContactPairFlag notification bits).
    void setActorGroupPairFlags(NxActorGroup group1, NxActorGroup group2, NxU32 flags);
    NxU32 getActorGroupPairFlags(NxActorGroup group1, NxActorGroup group2) const;
    // NX_IGNORE_PAIR for a pair of shapes; lost when either shape is released.
    void setShapePairFlags(NxShape& shape1, NxShape& shape2, NxU32 flags);
    NxU32 getShapePairFlags(NxShape& shape1, NxShape& shape2) const;

    // Materials: index 0 always exists; a released index is given out again, lowest first.
    NxMaterial* createMaterial(const NxMaterialDesc& desc);
    // Shapes that used the material fall back to index 0. Index 0 is refused.
    void releaseMaterial(NxMaterial& material);
    NxMaterial* getMaterialFromIndex(NxMaterialIndex index) const;
    NxU32 getNbMaterials() const;
    NxMaterialIndex getHighestMaterialIndex() const;

    void setUserNotify(NxUserNotify* callback);
    NxUserNotify* getUserNotify() const;
    void setUserTriggerReport(NxUserTriggerReport* callback);
    NxUserTriggerReport* getUserTriggerReport() const;
    void setUserContactReport(NxUserContactReport* callback);
    NxUserContactReport* getUserContactReport() const;

    // Null, with a kit error, for an invalid descriptor.
    NxActor* createActor(const NxActorDesc& desc);
    void releaseActor(NxActor& actor);
    NxU32 getNbActors() const;
    NxActor** getActors();
    NxU32 getNbStaticShapes() const;
    NxU32 getNbDynamicShapes() const;
    // A revolute, distance or six-degree-of-freedom joint; null, with a kit error, for an invalid
    // descriptor, another kind or an actor of another scene.
    NxJoint* createJoint(const NxJointDesc& desc);
    void releaseJoint(NxJoint& joint);
    NxU32 getNbJoints() const;
    // A cloth over a cloth mesh of the SDK; null, with a kit error, for an invalid descriptor.
    // The mesh must outlive the cloth. Cloths move in the scene's steps after the bodies.
    NxCloth* createCloth(const NxClothDesc& desc);
    void releaseCloth(NxCloth& cloth);
    NxU32 getNbCloths() const;
    NxCloth** getCloths();
    void getStats(NxSceneStats& stats) const;

    // Advances by elapsedTime (fixed method: in whole maxTimestep steps, at most maxIter).
    void simulate(NxReal elapsedTime);
    bool flushStream();
    // Delivers the step's reports; always finished here (the step ran in simulate).
    bool fetchResults(NxSimulationStatus status, bool block = false, NxU32* errorState = nullptr);
    void flushCaches();

    // Queries. groups: a mask of collision groups (bit g for group g); 0 finds nothing.
    NxShape* raycastClosestShape(const NxRay& worldRay, NxShapesType shapeType, NxRaycastHit& hit,
                                 NxU32 groups = 0xFFFFFFFF, NxReal maxDist = 3.4028235e38f, NxU32 hintFlags = 0xFFFFFFFF) const;
    NxU32 raycastAllShapes(const NxRay& worldRay, NxUserRaycastReport& report, NxShapesType shapeType,
                           NxU32 groups = 0xFFFFFFFF, NxReal maxDist = 3.4028235e38f, NxU32 hintFlags = 0xFFFFFFFF) const;
    bool raycastAnyShape(const NxRay& worldRay, NxShapesType shapeType, NxU32 groups = 0xFFFFFFFF,
                         NxReal maxDist = 3.4028235e38f) const;
    // Shapes whose volume meets the sphere (bounds only unless accurateCollision), up
    // to nbShapes into shapes and, when given, all of them to the report. Returns the count found.
    NxU32 overlapSphereShapes(const NxSphere& worldSphere, NxShapesType shapeType, NxU32 nbShapes, NxShape** shapes,
                              NxUserEntityReportShapes* report, NxU32 activeGroups = 0xFFFFFFFF,
                              bool accurateCollision = false) const;
    // The box query: shapes whose world bounds meet the box.
    NxU32 overlapAABBShapes(const NxBounds3& worldBounds, NxShapesType shapeType, NxU32 nbShapes, NxShape** shapes,
                            NxUserEntityReportShapes* report, NxU32 activeGroups = 0xFFFFFFFF,
                            bool accurateCollision = false) const;
    bool checkOverlapSphere(const NxSphere& worldSphere, NxShapesType shapeType = NX_ALL_SHAPES,
                            NxU32 activeGroups = 0xFFFFFFFF) const;
    // Whether a shape's volume meets the capsule (boxes, spheres and capsules exactly).
    bool checkOverlapCapsule(const NxCapsule& worldCapsule, NxShapesType shapeType = NX_ALL_SHAPES,
                             NxU32 activeGroups = 0xFFFFFFFF) const;
    // The capsule moved by motion (NxSweepFlags): the nearest shape it meets, or with
    // NX_SF_ALL_HITS every one, nearest first, at most nbShapes into hits. Shapes that do
    // not take raycasts or scene queries are not met. Returns the hits written.
    NxU32 linearCapsuleSweep(const NxCapsule& worldCapsule, const NxVec3& motion, NxU32 flags, void* userData,
                             NxU32 nbShapes, NxSweepQueryHit* hits, NxU32 activeGroups = 0xFFFFFFFF) const;

    // Kit-internal.
    NxScene(NxPhysicsSDK* sdk, const NxSceneDesc& desc, KitSimulator* simulator);
    ~NxScene();
    KitSimulator* GetSimulator() const { return m_Simulator; }
    void SetSimulator(KitSimulator* simulator) { m_Simulator = simulator; }
    const KitVector<NxActor*>& Actors() const { return m_Actors; }
    bool GroupsCollide(NxCollisionGroup a, NxCollisionGroup b) const
    {
        return a < 32 && b < 32 && ((m_GroupCollision[a] >> b) & 1u) != 0;
    }
    // Whether two shapes of different actors may touch: collision flags of both
    // shapes and actors, the group matrix, the shape pair flags, and at least one
    // body that is dynamic and not kinematic.
    bool ShouldCollide(const NxShape& a, const NxShape& b) const;
    // Report queues filled by a step (or by a test on the recording back end).
    struct QueuedContactShapePair
    {
        NxShape* shapes[2];
        NxU32 flags;
        NxVec3 normal;
        KitVector<NxVec3> points;
        KitVector<NxReal> separations;
        KitVector<NxReal> forces;
    };
    void QueueContactReport(NxActor& a, NxActor& b, NxU32 events, const QueuedContactShapePair* pairs, NxU32 pairCount,
                            const NxVec3& sumNormalForce, const NxVec3& sumFrictionForce);
    void QueueTriggerReport(NxShape& trigger, NxShape& other, NxTriggerFlag status);
    // A joint the step broke: the user notify hears of it at the next fetch.
    void QueueJointBreak(NxJoint& joint, NxReal impulse);
    const KitVector<NxJoint*>& Joints() const { return m_Joints; }
    // Drops the shape's queued reports and pair flags (before the shape goes).
    void ForgetShape(const NxShape& shape);
    // The sweep of volumes (of sweepShapes, when given) over every shape the flags and groups
    // select except exclude's; see linearCapsuleSweep.
    NxU32 SweepVolumes(const KitSweptVolume* volumes, NxShape* const* sweepShapes, NxU32 volumeCount,
                       const NxVec3& motion, NxU32 flags, void* userData, NxU32 nbShapes, NxSweepQueryHit* hits,
                       NxU32 activeGroups, const NxActor* exclude) const;
    NxU32 m_LastContactPairCount = 0;
    // Poses, sizes or the set of shapes changed: the rays' tree is rebuilt before the next ray.
    void InvalidateShapeTree() { m_ShapeTreeDirty.store(true, std::memory_order_release); }

private:
    bool CheckGroup(NxU32 group, const char* call) const;
    bool ShapeMatches(const NxShape& shape, NxShapesType shapeType, NxU32 groups) const;
    template<class Test>
    NxU32 Overlap(const NxBounds3& bounds, const Test& exact, NxShapesType shapeType, NxU32 nbShapes,
                  NxShape** shapes, NxUserEntityReportShapes* report, NxU32 activeGroups) const;
    void DeliverReports();
    // One step of the bodies, then of the cloths.
    void StepWorld(NxReal dt);
    // The tree over the shapes' current bounds; the first reader after a change rebuilds it.
    const KitShapeTree& ShapeTree() const;

    NxPhysicsSDK* m_SDK;
    NxSceneDesc m_Desc;
    KitSimulator* m_Simulator;
    NxU32 m_GroupCollision[32];    // bit j of word i: groups i and j collide
    NxU32 m_ActorGroupPairFlags[32][32];
    struct ShapePairFlags { const NxShape* a; const NxShape* b; NxU32 flags; };
    KitVector<ShapePairFlags> m_ShapePairFlags;
    KitVector<NxMaterial*> m_Materials;  // by index; null for a free index
    KitVector<NxActor*> m_Actors;
    KitVector<NxJoint*> m_Joints;
    KitVector<NxCloth*> m_Cloths;
    struct QueuedJointBreak { NxJoint* joint; NxReal impulse; };
    KitVector<QueuedJointBreak> m_QueuedJointBreaks;
    struct QueuedContact
    {
        NxActor* actors[2];
        NxU32 events;
        NxVec3 sumNormalForce, sumFrictionForce;
        KitVector<NxU32> stream;
    };
    struct QueuedTrigger { NxShape* trigger; NxShape* other; NxTriggerFlag status; };
    KitVector<QueuedContact> m_QueuedContacts;
    KitVector<QueuedTrigger> m_QueuedTriggers;
    // Storage kept across steps, so that a steady step's reports allocate nothing: the queues
    // being delivered (empty between fetches, their capacity kept) and the streams of
    // delivered contacts, emptied, for the next ones.
    KitVector<QueuedContact> m_DeliveredContacts;
    KitVector<QueuedTrigger> m_DeliveredTriggers;
    KitVector<QueuedJointBreak> m_DeliveredJointBreaks;
    KitVector<KitVector<NxU32> > m_SpareStreams;
    bool m_DeliveringReports = false;
    NxReal m_TimeAccumulator = 0.0f;
    mutable KitShapeTree m_ShapeTree;
    mutable std::mutex m_ShapeTreeLock;
    mutable std::atomic<bool> m_ShapeTreeDirty{true};
};
