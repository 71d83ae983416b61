#pragma once
// PhysicsManager (class 55, context slot 10): the connection to the physics kit (SDK,
// main scene, disabled scene, skinned-cloth scene slots), the serialized physics
// settings (gravity, default material, sleep thresholds, solver iterations, the layer
// collision matrix) and the shared state of the physics components (event queues, the
// 64 depth-ordered body lists). Settings the kit owns live only in the kit. Main thread.
#include <vector>
#include "Platform/PhysX/NxPhysicsSDK.h"
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Dynamics/PhysicsContactReport.h"
#include "Runtime/Dynamics/PhysicsTriggerReport.h"
#include "Runtime/Dynamics/RaycastHit.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/LinkedList.h"

class PhysicMaterial;
class Rigidbody;
class Collider;

// One interpolated body of the main scene (mode 1 or 2), in the manager's interpolated list.
// While the skip flag is set (at creation and after every teleport, cleared by each fixed
// step) the body is not interpolated.
struct InterpolationNode : public ListNode
{
    Vector3f previousPosition;
    Quaternionf previousRotation;
    Rigidbody* body = nullptr;
    uint32_t skip = 1;
};

// What other physics parts plug into start-up and clean-up (all may be null).
struct PhysicsStartupHooks
{
    void (*createParticleRaycast)() = nullptr;
    void (*releaseParticleRaycast)() = nullptr;
};
void SetPhysicsStartupHooks(const PhysicsStartupHooks& hooks);
const PhysicsStartupHooks& GetPhysicsStartupHooks();

struct PhysicsPerformanceStats
{
    int activeRigidbodies;
    int sleepingRigidbodies;
    int numberOfContacts;
    int staticColliders;
    int dynamicColliders;
};

class JobScheduler;

class PhysicsManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(PhysicsManager, GlobalGameManager)
public:
    enum { kDepthListCount = 64, kLayerCount = 32, kSerializedFieldMetaFlags = 2048 };
    typedef std::vector<uint32_t, stl_allocator<uint32_t, kMemPhysicsId> > LayerMatrix;

    PhysicsManager(MemLabelId label, ObjectCreationMode mode);
    // Releases the reports and unlinks every node of the depth lists.
    ~PhysicsManager() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Replaces the main scene when it is empty (after a scene's objects were destroyed).
    void PhysicsRecreateScene() override;
    // The fixed step: simulate by the fixed time step, write the poses back, deliver the
    // trigger, contact and joint-break messages ("Physics.Simulate").
    void PhysicsFixedUpdate() override;
    // Interpolates or extrapolates the interpolated bodies ("Physics.Interpolation").
    void PhysicsDynamicUpdate() override;
    // Puts the interpolated bodies back to their simulated poses before the fixed steps.
    void PhysicsResetInterpolatedTransformPosition() override;
    // A zero-length simulation while time stands still.
    void PhysicsRefreshWhenPaused() override;
    // Skinning pass 0, one job per cloth scene holding cloths (empty scenes are released), the wait,
    // then the skinned renderers' vertex upload.
    void PhysicsSkinnedClothUpdate() override;
    // The cloth scenes' jobs on the scheduler (all on this thread without one), waited for.
    void StepClothScenes(JobScheduler* scheduler);
    // The cloth scene with the fewest cloth particles; empty slots get a scene on the way.
    NxScene* GetClothScene();
    float GetSmoothedFrameTime() const { return m_SmoothedFrameTime; }
    void SetSmoothedFrameTime(float seconds) { m_SmoothedFrameTime = seconds; }

    // Class start-up and clean-up (registered with class 55).
    static void InitializePhysics();
    static void CleanupPhysics();

    Vector3f GetGravity() const { return m_Gravity; }
    void SetGravity(const Vector3f& gravity);
    float GetBounceThreshold() const;
    void SetBounceThreshold(float threshold);
    float GetSleepVelocity() const;
    void SetSleepVelocity(float velocity);
    float GetSleepAngularVelocity() const;
    void SetSleepAngularVelocity(float velocity);
    float GetMaxAngularVelocity() const;
    void SetMaxAngularVelocity(float velocity);
    // 1.0 without an SDK.
    float GetMinPenetrationForPenalty() const;
    void SetMinPenetrationForPenalty(float penetration);
    int GetSolverIterationCount() const { return m_SolverIterationCount; }
    // Kept in 1..100; nothing happens without an SDK.
    void SetSolverIterationCount(int count);
    bool GetRaycastsHitTriggers() const { return m_RaycastsHitTriggers; }
    void SetRaycastsHitTriggers(bool hit) { m_RaycastsHitTriggers = hit; }
    bool GetPhysicsTransformMessages() const { return m_PhysicsTransformMessages; }
    void SetPhysicsTransformMessages(bool enabled) { m_PhysicsTransformMessages = enabled; }

    // Sets or clears the kit's ignore flag of the two colliders' shapes; logs when either has none.
    void IgnoreCollision(Collider& a, Collider& b, bool ignore);
    // Layers 0..31; any other number logs "layer numbers must be between 0 and 32" and changes nothing.
    void IgnoreLayerCollision(int layer1, int layer2, bool ignore);
    bool GetIgnoreLayerCollision(int layer1, int layer2) const;
    const LayerMatrix& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }

    // Scene queries of the main scene. The layer mask selects the shapes' groups (bit n: layer n);
    // an infinite ray distance reaches the kit as the largest float, an infinite sweep distance
    // as 1000000. The vectors returned are shared and refilled by the next call of the same query.
    typedef std::vector<Collider*, stl_allocator<Collider*, kMemPhysicsId> > ColliderList;
    bool RaycastTest(const Ray& ray, float distance, int layerMask);
    bool Raycast(const Ray& ray, float distance, RaycastHit& hit, int layerMask);
    // Every hit along the ray, in the kit's report order.
    const RaycastHits& RaycastAll(const Ray& ray, float distance, int layerMask);
    bool SphereTest(const Vector3f& center, float radius, int layerMask);
    bool CapsuleTest(const Vector3f& start, const Vector3f& end, float radius, int layerMask);
    // The colliders whose shapes overlap the sphere exactly (a collider once per such shape).
    const ColliderList& OverlapSphere(const Vector3f& center, float radius, int layerMask);
    // The capsule (segment start..end, radius) moved by direction x distance; at most 128 hits.
    bool CapsuleCast(const Vector3f& start, const Vector3f& end, float radius, const Vector3f& direction, float distance,
                     RaycastHit& hit, int layerMask);
    const RaycastHits& CapsuleCastAll(const Vector3f& start, const Vector3f& end, float radius, const Vector3f& direction,
                                      float distance, int layerMask);
    // The shared result vector of RaycastAll, CapsuleCastAll or Rigidbody::SweepTestAll.
    enum QueryHits { kRaycastAllHits, kCapsuleCastAllHits, kSweepTestAllHits, kQueryHitsCount };
    RaycastHits& GetQueryHits(QueryHits which) { return m_QueryHits[which]; }
    // The GameManager slot other subsystems ask.
    bool PhysicsRaycastTest(const Ray& ray, float distance, int layerMask) override
    {
        return RaycastTest(ray, distance, layerMask);
    }

    PhysicMaterial* GetCachedDefaultMaterial() const { return m_CachedDefaultMaterial; }
    void SetDefaultMaterial(PhysicMaterial* material);
    // Forgets the cached default material (it is being destroyed).
    void DefaultMaterialDestroyed(PhysicMaterial* material);
    // Kit material 0 from m_DefaultMaterial, or 0.6 friction without one.
    void ApplyDefaultMaterial();
    void ApplyLayerCollisionMatrix();

    // Moves a body's node to depth list min(depth, 63); depths above 62 log a warning.
    void SetRigidbodyDepth(int depth, ListNode& node);
    List& GetDepthList(int index) { return m_DepthLists[index]; }

    PhysicsPerformanceStats GetPerformanceStats() const;
    TriggerQueue& GetTriggerQueue() { return m_TriggerQueue; }
    CollisionQueue& GetContactQueue() { return m_ContactQueue; }
    JointBreakQueue& GetJointBreakQueue() { return m_JointBreakQueue; }
    List& GetInterpolatedBodies() { return m_InterpolatedBodies; }
    // Switches kTransformChanged off or on for the collider classes (and Rigidbody when asked);
    // also sets the physics-transform-messages flag.
    void SetTransformMessagesEnabled(bool enabled, bool includeRigidbody);
    const std::vector<int>& GetColliderClasses() const { return m_ColliderClasses; }

private:
    struct KitSettings
    {
        float bounceThreshold, sleepVelocity, sleepAngularVelocity, maxAngularVelocity, minPenetration;
    };
    KitSettings ReadKitSettings() const;
    void WriteKitSettings(const KitSettings& settings);
    void SetupReports();
    void ReleaseReports();
    void WriteBackPoses();
    void DeliverTriggerMessages();
    void DeliverContactMessages();
    void DeliverJointBreakMessages();

    Vector3f m_Gravity;
    bool m_RaycastsHitTriggers;
    bool m_PhysicsTransformMessages;
    PPtr<PhysicMaterial> m_DefaultMaterial;
    PhysicMaterial* m_CachedDefaultMaterial;
    TriggerQueue m_TriggerQueue;
    CollisionQueue m_ContactQueue;
    JointBreakQueue m_JointBreakQueue;
    List m_InterpolatedBodies;
    int m_SolverIterationCount;
    std::vector<int> m_ColliderClasses;
    float m_SmoothedFrameTime;
    List m_DepthLists[kDepthListCount];
    LayerMatrix m_LayerCollisionMatrix;
    ColliderList m_OverlapColliders;
    RaycastHits m_QueryHits[kQueryHitsCount];
};

// The kit's ray and sweep hits as the engine's records.
void NxHitToRaycastHit(const NxRaycastHit& in, RaycastHit& out);
void NxSweepHitToRaycastHit(const NxSweepQueryHit& in, float distance, RaycastHit& out);
// +infinity as the kit's largest float (rays) or 1000000 (sweeps).
float FiniteRayDistance(float distance);
float FiniteSweepDistance(float distance);
enum { kMaxSweepHits = 128 };

PhysicsManager& GetPhysicsManager();
PhysicsManager* GetPhysicsManagerPtr();
// The kit's objects; null without an SDK (and before start-up, after clean-up).
NxPhysicsSDK* GetDynamicsSDK();
NxScene* GetDynamicsScene();
NxScene* GetDisabledDynamicsScene();
// The skinned-cloth scene slots (each null or a scene).
std::vector<NxScene*, stl_allocator<NxScene*, kMemPhysicsId> >& GetClothScenes();

// Replaces the placeholders of classes 55 and 134 with the physics classes, with the
// manager's start-up and clean-up; before RegisterAllClasses.
void RegisterPhysicsClasses();

template<class TransferFunction>
void PhysicsManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Gravity, "m_Gravity", int(kSerializedFieldMetaFlags));
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial", int(kSerializedFieldMetaFlags));
    // The kit's settings pass through locals: a field missing from the file keeps the
    // kit's current value, and without an SDK what is read is dropped.
    KitSettings settings = ReadKitSettings();
    transfer.Transfer(settings.bounceThreshold, "m_BounceThreshold");
    transfer.Transfer(settings.sleepVelocity, "m_SleepVelocity");
    transfer.Transfer(settings.sleepAngularVelocity, "m_SleepAngularVelocity");
    transfer.Transfer(settings.maxAngularVelocity, "m_MaxAngularVelocity");
    transfer.Transfer(settings.minPenetration, "m_MinPenetrationForPenalty");
    int solverIterationCount = m_SolverIterationCount;
    transfer.Transfer(solverIterationCount, "m_SolverIterationCount");
    transfer.Transfer(m_RaycastsHitTriggers, "m_RaycastsHitTriggers");
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix");
    if (transfer.IsReading() && GetDynamicsSDK() != nullptr)
    {
        WriteKitSettings(settings);
        SetSolverIterationCount(solverIterationCount);
    }
}
