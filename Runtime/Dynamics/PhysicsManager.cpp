/*
 * Holds the physics kit for the whole process and the manager object that configures it.
 * InitializePhysics creates the SDK and scenes before a manager is built, and CleanupPhysics takes
 * them down. Gravity, the layer matrix and the solver count are kept in the object, while
 * thresholds such as sleep velocity are kept in the SDK and read back from it. The reports tie the
 * main scene to the queues of one manager, which the fixed step empties. Without an SDK, most
 * calls do nothing or return a fallback.
 */
#include "Runtime/Dynamics/PhysicsManager.h"
// Sections: process-wide kit state; start-up and scene creation; the manager object
// (construction, reset, load, transfer); settings; layers; depth lists; re-creation;
// clean-up; registration.
#include <algorithm>
#include <cmath>
#include "PlatformDependent/Win/SystemServices.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/CharacterJoint.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/ConfigurableJoint.h"
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/DeformableMesh.h"
#include "Runtime/Dynamics/InteractiveCloth.h"
#include "Runtime/Dynamics/SkinnedCloth.h"
#include "Runtime/Filters/Misc/ClothRenderer.h"
#include "Runtime/Dynamics/FixedJoint.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Graphics/Heightmap/TerrainCollider.h"
#include "Runtime/Graphics/Heightmap/TerrainDataInterface.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Dynamics/SpringJoint.h"
#include "Runtime/Dynamics/WheelCollider.h"
#include "Runtime/Dynamics/RaycastCollider.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include "Runtime/Dynamics/PhysicsAllocator.h"
#include "Runtime/Dynamics/PhysicsJointBreakNotify.h"
#include "Runtime/Dynamics/PhysicsOutputStream.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(PhysicsManager)
INSTANTIATE_TEMPLATE_TRANSFER(PhysicsManager)

namespace
{
const char* const kPhysicsManagerSourceFile = "Runtime/Dynamics/PhysicsManager";
// Friction of kit material 0 while the manager has no default material.
const float kDefaultFriction = 0.6f;
// Indexed by actor group: group 0 asks for no contact reports, group 1 for start and end, group 2
// for ongoing touch as well.
const NxU32 kActorGroupNotifications[3] = {0, NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_END_TOUCH,
                                           NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_END_TOUCH | NX_NOTIFY_ON_TOUCH};

// The SDK and the cooking library are given the addresses of these two, so they have to outlive
// both.
PhysicsAllocator s_Allocator;
PhysicsOutputStream s_OutputStream;
// Null when the kit could not be started; the functions below test it before they touch the kit.
NxPhysicsSDK* s_SDK = nullptr;
NxScene* s_MainScene = nullptr;
NxScene* s_DisabledScene = nullptr;
// One slot per possible cloth scene. A null slot has no scene yet.
std::vector<NxScene*, stl_allocator<NxScene*, kMemPhysicsId> > s_ClothScenes;
PhysicsStartupHooks s_Hooks;
// The reports the manager installed on the main scene (owned here, one set at a time).
PhysicsTriggerReport* s_TriggerReport = nullptr;
PhysicsContactReport* s_ContactReport = nullptr;
PhysicsJointBreakNotify* s_JointBreakNotify = nullptr;

// Takes the reports off the scene before deleting them, so the scene never calls a deleted object.
// A report is taken off only if it is the one installed here. Must run while the main scene still
// exists or after its pointer is cleared.
void ReleaseInstalledReports()
{
    if (s_MainScene != nullptr && s_MainScene->getUserTriggerReport() == s_TriggerReport)
        s_MainScene->setUserTriggerReport(nullptr);
    if (s_MainScene != nullptr && s_MainScene->getUserContactReport() == s_ContactReport)
        s_MainScene->setUserContactReport(nullptr);
    if (s_MainScene != nullptr && s_MainScene->getUserNotify() == s_JointBreakNotify)
        s_MainScene->setUserNotify(nullptr);
    VORNA_DELETE(s_TriggerReport, MemLabelId(kMemPhysicsId));
    VORNA_DELETE(s_ContactReport, MemLabelId(kMemPhysicsId));
    VORNA_DELETE(s_JointBreakNotify, MemLabelId(kMemPhysicsId));
    s_TriggerReport = nullptr;
    s_ContactReport = nullptr;
    s_JointBreakNotify = nullptr;
}

void LogPhysicsError(const char* message, int mode, int line)
{
    DebugStringToFile(message, 0, kPhysicsManagerSourceFile, line, mode);
}

const Vector3f kDefaultGravity(0.0f, -9.81f, 0.0f);

// Scene creation: the descriptor, the disabled scene once, the main scene, its
// gravity and timing, the cloth slots, the actor-group notifications, group 3 and
// the two extra kit materials.
void CreateScenes()
{
    NxSceneDesc desc;
    // The disabled scene keeps this zero gravity; the main scene gets the default gravity further
    // down.
    desc.gravity = NxVec3(0, 0, 0);
    desc.maxTimestep = 1.0f / 60.0f;
    desc.maxIter = 8;
    desc.timeStepMethod = NX_TIMESTEP_FIXED;
    desc.simType = NX_SIMULATION_SW;
    desc.flags = NX_SF_DISABLE_SCENE_MUTEX;
    desc.simThreadPriority = desc.workerThreadPriority = desc.backgroundThreadPriority = 2;
    desc.subdivisionLevel = 5;
    desc.staticStructure = 4;
    desc.dynamicStructure = 0;
    desc.dynamicTreeRebuildRateHint = 100;
    desc.extraFloat = -0.2f;
    desc.solverBatchSize = 32;
    // Made once and kept when PhysicsRecreateScene calls this function again, since only the main
    // scene is replaced.
    if (s_DisabledScene == nullptr)
        s_DisabledScene = s_SDK->createScene(desc);
    s_MainScene = s_SDK->createScene(desc);
    if (s_MainScene == nullptr)
        return;
    s_MainScene->setGravity(NxVec3(kDefaultGravity.x, kDefaultGravity.y, kDefaultGravity.z));
    // Replaces the fixed 1/60 timing of the descriptor. With variable timing each simulate call is
    // one step of the length passed in, so the engine's fixed delta time alone sets the step.
    s_MainScene->setTiming(1.0f, 8, NX_TIMESTEP_VARIABLE);
    const int processors = GetProcessorCount();
    // One processor gives 1 slot, 4 give 16, and from 8 upwards the count stays at 32. All slots
    // start empty.
    s_ClothScenes.assign(processors >= 2 ? std::min(4 * processors, 32) : 1, nullptr);
    // A pair reports whatever either group asks for: groups 0 and 2 together report start, end and
    // touch, while 0 with 0 reports nothing.
    for (NxActorGroup i = 0; i < 3; ++i)
        for (NxActorGroup j = 0; j < 3; ++j)
            s_MainScene->setActorGroupPairFlags(i, j, kActorGroupNotifications[i] | kActorGroupNotifications[j]);
    s_MainScene->setGroupCollisionFlag(3, 3, false);
    // Two frictionless materials without bounce, the second with friction disabled by flag. They
    // are made before any PhysicMaterial is given a kit material in this scene, so the creation
    // order, and with it the indices, is the same after a re-creation.
    NxMaterialDesc extra;
    extra.dynamicFriction = extra.staticFriction = extra.restitution = 0.0f;
    extra.dirOfAnisotropy = NxVec3(1, 0, 0);
    s_MainScene->createMaterial(extra);
    extra.flags = NX_MF_DISABLE_FRICTION;
    s_MainScene->createMaterial(extra);
}

// Releases the scenes but keeps the slots, whose number CreateScenes sets. Each slot is cleared so
// that a second call releases nothing twice.
void ReleaseClothScenes()
{
    for (NxScene*& scene : s_ClothScenes)
    {
        if (scene != nullptr)
            s_SDK->releaseScene(*scene);
        scene = nullptr;
    }
}

// Releases the kit materials of every loaded PhysicMaterial, saving their descriptions when asked.
void ReleasePhysicMaterials(std::vector<std::pair<PhysicMaterial*, NxMaterialDesc> >* saved)
{
    std::vector<Object*> materials;
    Object::FindObjectsOfType(PhysicMaterial::GetClassIDStatic(), &materials);
    // In the order they received their kit materials, so that they receive new ones in the same order.
    std::sort(materials.begin(), materials.end(), [](Object* a, Object* b) {
        return static_cast<PhysicMaterial*>(a)->GetMaterialIndex() < static_cast<PhysicMaterial*>(b)->GetMaterialIndex();
    });
    for (Object* object : materials)
    {
        PhysicMaterial* material = static_cast<PhysicMaterial*>(object);
        NxMaterialDesc desc;
        // A material without a kit material is not saved either, so it is not given one on
        // re-creation.
        if (material->GetKitMaterial() == nullptr)
            continue;
        material->ReleaseKitMaterial(&desc);
        if (saved != nullptr)
            saved->push_back(std::make_pair(material, desc));
    }
}
}

void SetPhysicsStartupHooks(const PhysicsStartupHooks& hooks) { s_Hooks = hooks; }
const PhysicsStartupHooks& GetPhysicsStartupHooks() { return s_Hooks; }
NxPhysicsSDK* GetDynamicsSDK() { return s_SDK; }
NxScene* GetDynamicsScene() { return s_MainScene; }
NxScene* GetDisabledDynamicsScene() { return s_DisabledScene; }
std::vector<NxScene*, stl_allocator<NxScene*, kMemPhysicsId> >& GetClothScenes() { return s_ClothScenes; }

PhysicsManager* GetPhysicsManagerPtr()
{
    // The context slot is checked by class, so an object of another type there counts as no
    // manager.
    Object* manager = GetManagerFromContext(ManagerContext::kPhysicsManager);
    return manager != nullptr && manager->IsDerivedFrom(ClassID(PhysicsManager)) ? static_cast<PhysicsManager*>(manager)
                                                                                  : nullptr;
}

// Only for callers that know a manager exists; otherwise use the pointer version and test it.
PhysicsManager& GetPhysicsManager() { return *GetPhysicsManagerPtr(); }

// Starts the kit once per process, before any manager object exists. A failure is logged and
// leaves the SDK null, in which case neither scenes nor the controller manager are made.
void PhysicsManager::InitializePhysics()
{
    // Lets data saved under the misspelt field name still load.
    SafeBinaryRead::RegisterFieldNameConversion("PhysicsManager", "m_BounceTreshold", "m_BounceThreshold");
    if (s_Hooks.createParticleRaycast)
        s_Hooks.createParticleRaycast();
    NxPhysicsSDKDesc desc;
    desc.hwPageSize = 65536;
    desc.hwPageMax = 256;
    desc.hwConvexMax = 2048;
    desc.cookerThreadMask = 0;
    desc.flags = 0x80000000u;
    desc.gpuHeapSize = 128;
    desc.meshCacheSize = 0xFFFFFFFFu;
    s_SDK = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, &s_Allocator, &s_OutputStream, desc, nullptr);
    if (s_SDK == nullptr)
        LogPhysicsError("Couldn't load physics", 0x8011, __LINE__);
    // Cooking is started even when the SDK failed, so both failures reach the log.
    if (!NxInitCooking(&s_Allocator, &s_OutputStream))
        LogPhysicsError("Couldn't load physics ", 0x8011, __LINE__);
    if (s_SDK == nullptr)
        return;
    // Needs the SDK but no scene, while the controller manager below comes after the scenes.
    s_SDK->setParameter(NX_IMPROVED_SPRING_SOLVER, 0.0f);
    CreateScenes();
    CreateControllerManager();
}

// Takes things down from the inside out: controllers, kit materials and reports while the main
// scene still exists, then the scenes, then cooking, and the SDK last because it releases the
// scenes.
void PhysicsManager::CleanupPhysics()
{
    if (s_Hooks.releaseParticleRaycast)
        s_Hooks.releaseParticleRaycast();
    if (s_SDK == nullptr)
        return;
    ReleaseControllerManager();
    ReleasePhysicMaterials(nullptr);
    ReleaseInstalledReports();
    s_SDK->releaseScene(*s_MainScene);
    s_SDK->releaseScene(*s_DisabledScene);
    ReleaseClothScenes();
    s_ClothScenes.clear();
    s_ClothScenes.shrink_to_fit();
    // Cleared so that later calls to the accessors see null instead of released scenes.
    s_MainScene = s_DisabledScene = nullptr;
    NxCloseCooking();
    s_SDK->release();
    s_SDK = nullptr;
}

PhysicsManager::PhysicsManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Gravity(kDefaultGravity), m_RaycastsHitTriggers(true),
      m_PhysicsTransformMessages(true), m_CachedDefaultMaterial(nullptr), m_SolverIterationCount(6),
      m_SmoothedFrameTime(0.0f)
{
    // One row per layer and one bit per other layer; all bits set means that each layer collides
    // with each.
    m_LayerCollisionMatrix.resize(kLayerCount, 0xFFFFFFFFu);
    if (s_SDK == nullptr)
        return;
    // These parameters belong to the SDK, so building another manager sets them again for the
    // whole process.
    s_SDK->setParameter(NX_SKIN_WIDTH, 0.01f);
    s_SDK->setParameter(NX_CONTINUOUS_CD, 1.0f);
    s_SDK->setParameter(NX_CCD_EPSILON, 0.01f);
    ApplyDefaultMaterial();
    SetupReports();
    // The fixed step needs this list to silence the transform messages of each collider class.
    // Without an SDK it stays empty, but then the step returns early too.
    Object::FindAllDerivedClasses(ClassID(Collider), m_ColliderClasses, false);
}

PhysicsManager::~PhysicsManager()
{
    ReleaseReports();
}

// One set of reports is installed at a time; a new set replaces whatever is installed.
void PhysicsManager::SetupReports()
{
    ReleaseInstalledReports();
    if (s_MainScene == nullptr)
        return;
    // The reports keep references to this manager's queues, so they must be gone before the
    // manager is; the destructor sees to that.
    s_TriggerReport = VORNA_NEW(PhysicsTriggerReport, MemLabelId(kMemPhysicsId))(m_TriggerQueue);
    s_MainScene->setUserTriggerReport(s_TriggerReport);
    s_ContactReport = VORNA_NEW(PhysicsContactReport, MemLabelId(kMemPhysicsId))(m_ContactQueue);
    s_MainScene->setUserContactReport(s_ContactReport);
    s_JointBreakNotify = VORNA_NEW(PhysicsJointBreakNotify, MemLabelId(kMemPhysicsId))(m_JointBreakQueue);
    s_MainScene->setUserNotify(s_JointBreakNotify);
}

// A manager going away takes off only the reports bound to its own queues.
void PhysicsManager::ReleaseReports()
{
    // The trigger report stands for all three, because SetupReports installs them together for one
    // manager. If a newer manager has put in its own set, that set stays.
    if (s_TriggerReport != nullptr && &s_TriggerReport->GetQueue() == &m_TriggerQueue)
        ReleaseInstalledReports();
}

void PhysicsManager::Reset()
{
    GlobalGameManager::Reset();
    if (s_SDK == nullptr)
        return;
    m_Gravity = kDefaultGravity;
    m_LayerCollisionMatrix.resize(kLayerCount, 0xFFFFFFFFu);
    m_SolverIterationCount = 6;
    s_SDK->setParameter(NX_SKIN_WIDTH, 0.01f);
}

// Pushes the loaded gravity and layer matrix into the main scene. PhysicsRecreateScene relies on
// this too, because a fresh scene has only the defaults.
void PhysicsManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    GlobalGameManager::AwakeFromLoad(mode);
    if (s_SDK == nullptr)
        return;
    SetGravity(m_Gravity);
    ApplyLayerCollisionMatrix();
    // Kit material 0 is shared by the whole scene, so only the manager in use may change it, not
    // another instance that happens to load.
    if (GetManagerFromContext(ManagerContext::kPhysicsManager) == this)
        ApplyDefaultMaterial();
}

// These five values are kept in the SDK, not in the object. Gathered in one struct they can be
// carried together and handed back through WriteKitSettings.
PhysicsManager::KitSettings PhysicsManager::ReadKitSettings() const
{
    KitSettings settings = {GetBounceThreshold(), GetSleepVelocity(), GetSleepAngularVelocity(), GetMaxAngularVelocity(),
                            GetMinPenetrationForPenalty()};
    return settings;
}

void PhysicsManager::WriteKitSettings(const KitSettings& settings)
{
    SetBounceThreshold(settings.bounceThreshold);
    SetSleepVelocity(settings.sleepVelocity);
    SetSleepAngularVelocity(settings.sleepAngularVelocity);
    SetMaxAngularVelocity(settings.maxAngularVelocity);
    SetMinPenetrationForPenalty(settings.minPenetration);
}

// The value is stored even without a scene, and AwakeFromLoad applies it later.
void PhysicsManager::SetGravity(const Vector3f& gravity)
{
    m_Gravity = gravity;
    if (s_MainScene != nullptr)
        s_MainScene->setGravity(NxVec3(gravity.x, gravity.y, gravity.z));
}

// The kit keeps this threshold as a negative speed: 2 here is -2 in the SDK. The sign is turned in
// both directions.
float PhysicsManager::GetBounceThreshold() const { return s_SDK ? -s_SDK->getParameter(NX_BOUNCE_THRESHOLD) : 0.0f; }
void PhysicsManager::SetBounceThreshold(float threshold)
{
    if (s_SDK)
        s_SDK->setParameter(NX_BOUNCE_THRESHOLD, -threshold);
}

// The kit stores the square, so 0.15 is held as 0.0225 and the root brings it back. A negative
// speed comes back positive.
float PhysicsManager::GetSleepVelocity() const
{
    return s_SDK ? std::sqrt(s_SDK->getParameter(NX_DEFAULT_SLEEP_LIN_VEL_SQUARED)) : 0.0f;
}
void PhysicsManager::SetSleepVelocity(float velocity)
{
    if (s_SDK)
        s_SDK->setParameter(NX_DEFAULT_SLEEP_LIN_VEL_SQUARED, velocity * velocity);
}

float PhysicsManager::GetSleepAngularVelocity() const
{
    return s_SDK ? std::sqrt(s_SDK->getParameter(NX_DEFAULT_SLEEP_ANG_VEL_SQUARED)) : 0.0f;
}
void PhysicsManager::SetSleepAngularVelocity(float velocity)
{
    if (s_SDK)
        s_SDK->setParameter(NX_DEFAULT_SLEEP_ANG_VEL_SQUARED, velocity * velocity);
}

float PhysicsManager::GetMaxAngularVelocity() const { return s_SDK ? s_SDK->getParameter(NX_MAX_ANGULAR_VELOCITY) : 0.0f; }
void PhysicsManager::SetMaxAngularVelocity(float velocity)
{
    if (s_SDK)
        s_SDK->setParameter(NX_MAX_ANGULAR_VELOCITY, velocity);
}

// The value is the kit's skin width. Without an SDK this getter returns 1, where the others return
// 0.
float PhysicsManager::GetMinPenetrationForPenalty() const { return s_SDK ? s_SDK->getParameter(NX_SKIN_WIDTH) : 1.0f; }
void PhysicsManager::SetMinPenetrationForPenalty(float penetration)
{
    if (s_SDK)
        s_SDK->setParameter(NX_SKIN_WIDTH, penetration);
}

void PhysicsManager::SetSolverIterationCount(int count)
{
    if (s_SDK == nullptr)
        return;
    // Held to 1..100, so 0 becomes 1 and 250 becomes 100. Without an SDK the old count stays.
    m_SolverIterationCount = std::max(1, std::min(count, 100));
}

void PhysicsManager::SetDefaultMaterial(PhysicMaterial* material)
{
    m_DefaultMaterial = material;
    ApplyDefaultMaterial();
}

// Clears the plain pointer so that it does not outlive the material. Kit material 0 keeps its last
// values until ApplyDefaultMaterial runs again.
void PhysicsManager::DefaultMaterialDestroyed(PhysicMaterial* material)
{
    if (m_CachedDefaultMaterial == material)
        m_CachedDefaultMaterial = nullptr;
}

// Changes the contents of kit material 0 in place rather than replacing it, so shapes that use
// index 0 follow without being touched. With no default material, or a reference to an object of
// another class, the built-in values are loaded.
void PhysicsManager::ApplyDefaultMaterial()
{
    // The resolved pointer is kept beside the reference; DefaultMaterialDestroyed has to clear it
    // in time.
    m_CachedDefaultMaterial = CheckedPPtrCast<PhysicMaterial>(m_DefaultMaterial);
    if (m_CachedDefaultMaterial != nullptr)
    {
        m_CachedDefaultMaterial->CopyToDefaultMaterial();
        return;
    }
    if (s_MainScene == nullptr)
        return;
    NxMaterialDesc desc;
    desc.dynamicFriction = desc.staticFriction = kDefaultFriction;
    desc.restitution = 0.0f;
    desc.dynamicFrictionV = desc.staticFrictionV = 0.0f;
    desc.dirOfAnisotropy = NxVec3(1, 0, 0);
    desc.flags = 0;
    desc.frictionCombineMode = desc.restitutionCombineMode = NX_CM_AVERAGE;
    s_MainScene->getMaterialFromIndex(0)->loadFromDesc(desc);
}

// Only the upper triangle is read; a stored matrix of another size is brought to 32
// rows first (new rows collide with everything).
void PhysicsManager::ApplyLayerCollisionMatrix()
{
    m_LayerCollisionMatrix.resize(kLayerCount, 0xFFFFFFFFu);
    if (s_MainScene == nullptr)
        return;
    // Bit j of row i decides the pair. With bit 5 of row 2 clear, layers 2 and 5 pass through each
    // other, whatever bit 2 of row 5 says.
    for (int i = 0; i < kLayerCount; ++i)
        for (int j = i; j < kLayerCount; ++j)
            s_MainScene->setGroupCollisionFlag(NxCollisionGroup(i), NxCollisionGroup(j), (m_LayerCollisionMatrix[i] >> j) & 1u);
}

// Updates the live scene and the stored matrix together, so that the choice survives a scene
// re-creation. Layers outside 0 to 31 are logged and change nothing.
void PhysicsManager::IgnoreLayerCollision(int layer1, int layer2, bool ignore)
{
    if (layer1 < 0 || layer1 >= kLayerCount || layer2 < 0 || layer2 >= kLayerCount)
    {
        LogPhysicsError(Format("layer numbers must be between 0 and %d", int(kLayerCount)).c_str(), kError, __LINE__);
        return;
    }
    if (s_MainScene != nullptr)
        s_MainScene->setGroupCollisionFlag(NxCollisionGroup(layer1), NxCollisionGroup(layer2), !ignore);
    m_LayerCollisionMatrix.resize(kLayerCount, 0xFFFFFFFFu);
    if (ignore)
    {
        // Both halves are written, because the layers may come in either order while
        // ApplyLayerCollisionMatrix reads only one half. For layers 8 and 3, bit 8 of row 3 is the
        // one it reads.
        m_LayerCollisionMatrix[layer1] &= ~(1u << layer2);
        m_LayerCollisionMatrix[layer2] &= ~(1u << layer1);
    }
    else
    {
        m_LayerCollisionMatrix[layer1] |= 1u << layer2;
        m_LayerCollisionMatrix[layer2] |= 1u << layer1;
    }
}

bool PhysicsManager::GetIgnoreLayerCollision(int layer1, int layer2) const
{
    if (layer1 < 0 || layer1 >= kLayerCount || layer2 < 0 || layer2 >= kLayerCount)
    {
        LogPhysicsError(Format("layer numbers must be between 0 and %d", int(kLayerCount)).c_str(), kError, __LINE__);
        return false;
    }
    // With a scene the kit's own flag is the answer; the stored matrix is used only without one.
    if (s_MainScene == nullptr)
        return !((m_LayerCollisionMatrix[layer1] >> layer2) & 1u);
    return !s_MainScene->getGroupCollisionFlag(NxCollisionGroup(layer1), NxCollisionGroup(layer2));
}

// Files a body under its nesting depth, which WriteBackPoses uses to place parents before
// children. The caller has to call it again when the depth changes.
void PhysicsManager::SetRigidbodyDepth(int depth, ListNode& node)
{
    // A negative depth goes to the first list. The last list takes every depth from
    // kDepthListCount - 1 up, and inside it parents are no longer sure to come before their
    // children, hence the message.
    int d = std::max(0, std::min(depth, kDepthListCount - 1));
    if (depth > kDepthListCount - 2)
    {
        LogPhysicsError("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange", kError,
                        __LINE__);
        d = kDepthListCount - 1;
    }
    // A node can be in one list at a time, so it leaves the old one first.
    node.RemoveFromList();
    m_DepthLists[d].push_back(node);
}

PhysicsPerformanceStats PhysicsManager::GetPerformanceStats() const
{
    PhysicsPerformanceStats result = {0, 0, 0, 0, 0};
    if (s_MainScene == nullptr)
        return result;
    NxSceneStats stats;
    s_MainScene->getStats(stats);
    result.activeRigidbodies = int(stats.numDynamicActorsInAwakeGroups);
    // The kit counts all dynamic actors and the awake ones: 10 in all with 4 awake gives 6
    // sleeping.
    result.sleepingRigidbodies = int(stats.numDynamicActors - stats.numDynamicActorsInAwakeGroups);
    // Counts pairs, not single contact points.
    result.numberOfContacts = int(stats.numPairs);
    result.staticColliders = int(stats.numStaticShapes);
    result.dynamicColliders = int(stats.numDynamicShapes);
    return result;
}

// Swaps the main scene for a fresh one and carries the kit materials, reports and settings over.
// Does nothing unless the old scene is empty.
void PhysicsManager::PhysicsRecreateScene()
{
    if (s_SDK == nullptr || s_MainScene == nullptr)
        return;
    // Components hold plain pointers to their actors, shapes, joints and cloths, which would
    // dangle if the scene were released under them.
    if (s_MainScene->getNbActors() != 0 || s_MainScene->getNbStaticShapes() != 0 || s_MainScene->getNbJoints() != 0 ||
        s_MainScene->getNbCloths() != 0)
        return;
    // Cloth components hold their kit cloths: a scene with cloths is kept.
    for (NxScene* scene : s_ClothScenes)
        if (scene != nullptr && scene->getNbCloths() != 0)
            return;
    std::vector<std::pair<PhysicMaterial*, NxMaterialDesc> > saved;
    // The descriptions are saved because the kit materials end with the old scene. Materials and
    // reports both have to go while that scene still exists.
    ReleasePhysicMaterials(&saved);
    ReleaseInstalledReports();
    ReleaseClothScenes();
    s_SDK->releaseScene(*s_MainScene);
    s_MainScene = nullptr;
    CreateScenes();
    // The new scene has no reports yet, and without them the queues would stay empty.
    SetupReports();
    for (std::pair<PhysicMaterial*, NxMaterialDesc>& entry : saved)
    {
        // Runs in the sorted order of the saved list. The new kit material is adopted before
        // AwakeFromLoad, so that the material updates this one instead of creating another.
        entry.first->AdoptKitMaterial(s_MainScene != nullptr ? s_MainScene->createMaterial(entry.second) : nullptr);
        entry.first->AwakeFromLoad(kDefaultAwakeFromLoad);
    }
    // CreateScenes sets only default gravity and collision flags, so the manager applies its own
    // values last.
    AwakeFromLoad(kDefaultAwakeFromLoad);
}

// Only fills in registration entries; the kit itself starts later, when the initialiser of the
// manager class runs. Must be called before RegisterAllClasses reads the entries.
void RegisterPhysicsClasses()
{
    ClassRegistrationEntry manager;
    manager.classID = PhysicsManager::GetClassIDStatic();
    manager.registerClass = &RegisterClassWithTransferSlots<PhysicsManager>;
    // Tying the kit to this class's initialise and clean-up slots makes the SDK ready before a
    // manager is constructed.
    manager.initializeClass = &PhysicsManager::InitializePhysics;
    manager.cleanupClass = &PhysicsManager::CleanupPhysics;
    SetClassRegistration(manager);
    RegisterPhysicMaterialClass();
    ClassRegistrationEntry rigidbody;
    rigidbody.classID = Rigidbody::GetClassIDStatic();
    rigidbody.registerClass = &RegisterClassWithTransferSlots<Rigidbody>;
    rigidbody.initializeClass = &Rigidbody::InitializeClass;
    SetClassRegistration(rigidbody);
    ClassRegistrationEntry collider;
    collider.classID = Collider::GetClassIDStatic();
    collider.registerClass = &RegisterClassWithTransferSlots<Collider>;
    collider.initializeClass = &Collider::InitializeClass;
    SetClassRegistration(collider);
    SetClassRegistrationWithTransferSlots<BoxCollider>();
    SetClassRegistrationWithTransferSlots<SphereCollider>();
    SetClassRegistrationWithTransferSlots<CapsuleCollider>();
    SetClassRegistrationWithTransferSlots<MeshCollider>(&MeshCollider::InitializeClass);
    SetClassRegistrationWithTransferSlots<WheelCollider>();
    SetClassRegistrationWithTransferSlots<RaycastCollider>();
    SetClassRegistrationWithTransferSlots<CharacterController>(&CharacterController::InitializeClass);
    SetClassRegistrationWithTransferSlots<TerrainCollider>(&TerrainCollider::InitializeClass);
    SetClassRegistrationWithTransferSlots<ConstantForce>();
    ClassRegistrationEntry joint;
    joint.classID = Joint::GetClassIDStatic();
    joint.registerClass = &RegisterClassWithTransferSlots<Joint>;
    SetClassRegistration(joint);
    SetClassRegistrationWithTransferSlots<HingeJoint>();
    SetClassRegistrationWithTransferSlots<FixedJoint>();
    SetClassRegistrationWithTransferSlots<SpringJoint>();
    SetClassRegistrationWithTransferSlots<CharacterJoint>();
    SetClassRegistrationWithTransferSlots<ConfigurableJoint>();
    ClassRegistrationEntry cloth;
    cloth.classID = Cloth::GetClassIDStatic();
    cloth.registerClass = &RegisterClassWithTransferSlots<Cloth>;
    SetClassRegistration(cloth);
    SetClassRegistrationWithTransferSlots<InteractiveCloth>();
    // The service installer is passed where other classes pass their own initialiser.
    SetClassRegistrationWithTransferSlots<SkinnedCloth>(&InstallSkinnedClothServices);
    RegisterClothRendererClass();
}
