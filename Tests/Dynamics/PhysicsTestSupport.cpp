/*
 * Brings up the object model once for the whole test program, then starts and stops physics for
 * each case. The global environment registers the classes and message handlers and hooks the log,
 * so every message lands in one shared list that the lookup functions search. StartPhysics empties
 * that list, installs the chosen kit and creates the managers; TearDown undoes this in reverse and
 * leaves the refusing kit installed.
 */
#include "Tests/Dynamics/PhysicsTestSupport.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/null/NullGfxDevice.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Filters/SkinnedMeshRenderer.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Tests/Dynamics/PhysicsMessageRecorder.h"

namespace
{
std::vector<LoggedMessage> s_Messages;

void CaptureMessage(const EngineString& message, EngineString&, EngineString&, int, EngineString&, int&, int mode,
                    int instanceID)
{
    s_Messages.push_back(LoggedMessage{std::string(message.c_str()), mode, instanceID});
}

class PhysicsEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        MemoryManager::ThreadInitialize();  // live bytes per label are counted from here on
        RegisterPhysicsClasses();
        RegisterTerrainClasses();
        RegisterMeshClass();
        // The skinned cloth's renderer, with the renderer base it needs.
        RegisterRendererClasses();
        RegisterSkinnedMeshRendererClass();
        // The world particle collider casts its rays through the physics manager.
        RegisterLegacyParticleClasses();
        // Particle systems collide with the world through the raycast interface.
        RegisterParticleSystemClass();
        RegisterTimeManagerClass();
        RegisterAllClasses();
        Object::InitializeAllClasses();
        Vorna::InitializeMessageIdentifiers();
        ManagerContextInitializeClasses();
        // The class start-up runs with the refusing factory; each case starts its own kit.
        NxSetKitFactory(NxGetRefusingKitFactory());
        Object::CallInitializeClass();
        InstallBaseClassTransferSlots();
        PhysicsMessageRecorder::RegisterHandlers();
        Vorna::InitializeMessageHandlers();
        SetLogPreprocessHook(&CaptureMessage);
        // Terrain data makes and uploads its basemap texture when awoken.
        if (!IsGfxDevice())
            SetGfxDevice(CreateNullGfxDevice());
    }
};
// The test framework takes ownership of the environment. Registration happens during static
// initialisation, before the tests run.
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new PhysicsEnvironment);
}

std::vector<LoggedMessage>& LoggedMessages() { return s_Messages; }

// The whole text must match, not a part of it. A negative mode accepts any mode; otherwise all
// mode bits must be equal.
bool WasLogged(const char* text, int mode)
{
    for (const LoggedMessage& m : s_Messages)
        if (m.text == text && (mode < 0 || m.mode == mode))
            return true;
    return false;
}

int LoggedInstanceID(const char* text)
{
    for (const LoggedMessage& m : s_Messages)
        if (m.text == text)
            return m.instanceID;
    return 0;
}

// The order matters: the old kit is shut down before the factory changes, the log is emptied
// before start-up so its messages are kept, and the SDK exists before the manager, which stores
// settings in it.
void PhysicsTest::StartPhysics(const NxKitFactory& factory)
{
    PhysicsManager::CleanupPhysics();
    s_Messages.clear();
    NxSetKitFactory(factory);
    PhysicsManager::InitializePhysics();
    timeManager = CreateObjectFromCode<TimeManager>(kDefaultAwakeFromLoad);
    SetManagerPtrInContext(ManagerContext::kTimeManager, timeManager);
    manager = CreateObjectFromCode<PhysicsManager>(kDefaultAwakeFromLoad);
    SetManagerPtrInContext(ManagerContext::kPhysicsManager, manager);
    manager->AwakeFromLoad(kDefaultAwakeFromLoad);
}

// Materials go while the manager and the kit still exist, and the kit is shut down last.
void PhysicsTest::TearDown()
{
    for (PhysicMaterial* material : materials)
        DestroySingleObject(material);
    materials.clear();
    DestroySingleObject(manager);
    manager = nullptr;
    // Emptied before the object is destroyed, so the context does not point at a dead manager.
    SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
    DestroySingleObject(timeManager);
    timeManager = nullptr;
    PhysicsManager::CleanupPhysics();
    NxSetKitFactory(NxGetRefusingKitFactory());
    EXPECT_EQ(GetDynamicsSDK(), nullptr);
}

// The fixture owns the result and destroys it in TearDown, so a test must not destroy it itself.
PhysicMaterial* PhysicsTest::MakeMaterial(const char* name, float friction)
{
    PhysicMaterial* material = CreateObjectFromCode<PhysicMaterial>(kDefaultAwakeFromLoad);
    material->SetName(name);
    material->SetDynamicFriction(friction);
    material->SetStaticFriction(friction);
    materials.push_back(material);
    return material;
}

// Blocks until the results are in, so positions and contacts can be read on return.
void PhysicsTest::Step(float dt)
{
    NxScene* scene = GetDynamicsScene();
    scene->simulate(dt);
    scene->flushStream();
    scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
}
