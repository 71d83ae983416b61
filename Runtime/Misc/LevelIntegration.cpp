// The integrations of a loaded level other than the single load (LevelLoading.cpp):
// additive and first-scene loads, the loaded objects' common integration with the
// subsystems' post-load steps, the manager context and the world's destruction.
#include <vector>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/EngineInitializationServices.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/LevelLoadingServices.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kSaveAndLoadSourceFile[] = "Runtime/Misc/SaveAndLoadHelper";

const LevelLoadingServices& S() { return GetLevelLoadingServices(); }

// A slot whose class ID is -1 has no class to test, so it is ruled out before the inheritance
// check.
bool IsLevelManagerSlot(int slot)
{
    const int classID = GetManagerContext().m_ManagerClassIDs[slot];
    return classID != -1 && Object::IsDerivedFromClassID(classID, CLASS_LevelGameManager);
}

void DestroyLevelManagers()
{
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        if (IsLevelManagerSlot(slot))
            if (Object* manager = GetManagerFromContext(slot))
                DestroyObjectImmediate(manager);
}

// All three integrations call this before they wake the queue, and the two that rebuild the
// manager context call it before that as well.
void RegisterLoadedObjects(AwakeFromLoadQueue& objects)
{
    // Under the object-creation lock, so that the loading thread produces nothing meanwhile.
    objects.RegisterObjectInstanceIDs();
}

// A level file that no stream backs is closed once its objects are read.
void UnloadLevelFile(const EngineString& path)
{
    PersistentManager& manager = GetPersistentManager();
    if (!manager.IsStreamLoaded(path))
        manager.UnloadStream(path);
}

const char* LightmapsModeName(int mode)
{
    static const char* const kNames[] = {"Single Lightmaps", "Dual Lightmaps", "Directional Lightmaps", "RNM"};
    // A mode outside 0 to 3 gives an empty name instead of reading past the table; mode 2 gives
    // "Directional Lightmaps".
    return mode >= 0 && mode < 4 ? kNames[mode] : "";
}

// The cast gives null for an empty slot as well as for an object of another type, so callers test
// the result before using it.
GameManager* PhysicsManager() { return dynamic_cast<GameManager*>(GetManagerFromContext(ManagerContext::kPhysicsManager)); }

// The steps that end every load that changed the world: physics settings re-read,
// the delayed calls waiting for a finished load, the quality level re-applied.
void FinishLoad()
{
    if (GameManager* physics = PhysicsManager())
        physics->AwakeFromLoad(kDefaultAwakeFromLoad);
    if (GetPlayerLoopServices().objects.updateDelayedCalls)
        GetPlayerLoopServices().objects.updateDelayedCalls(DelayedCallManager::kAfterLoadingCompleted);
    if (QualitySettings* quality = GetQualitySettingsPtr())
        quality->ApplySettings(quality->GetCurrentIndex(), false);
}

// What the subsystems drop or refresh after a single load.
void PostLoadCleanup()
{
    // Runs once the loaded objects are awake and in their places, so what they use is reached,
    // while assets that only the destroyed level used are not.
    GarbageCollectSharedAssets(true);
    if (GetEngineInitializationServices().flushTextMeshCache)
        GetEngineInitializationServices().flushTextMeshCache();
    if (S().releaseRenderTextureSurfaces)
        S().releaseRenderTextureSurfaces();
    if (S().invalidateDeviceState)
        S().invalidateDeviceState();
    if (S().collectManagedGarbage)
        S().collectManagedGarbage();
    const PlayerLoopServices& loop = GetPlayerLoopServices();
    // Both particle updates below get this one time step; without a time service it is 0.
    const float deltaTime = loop.time.getDeltaTime ? loop.time.getDeltaTime() : 0.0f;
    if (loop.particles.beginUpdateAll)
        loop.particles.beginUpdateAll(deltaTime);
    if (loop.particles.endUpdateAll)
        loop.particles.endUpdateAll();
    if (loop.particles.updateAllLegacyEmitters)
        loop.particles.updateAllLegacyEmitters(deltaTime);
    if (loop.camera.updateChangedRendererNodes)
        loop.camera.updateChangedRendererNodes();
    FinishLoad();
}
}

// The order matters: registered managers can be found by the context rebuild, and the context is
// filled before the queue is woken, so awakening objects find the new level's managers. The file
// is closed in between because waking works on objects already read. Cleanup comes last, when the
// new objects are live.
void IntegrateLoadedObjects(const EngineString& path, AwakeFromLoadQueue& objects)
{
    if (S().resetInput)
        S().resetInput();
    RegisterLoadedObjects(objects);
    RebuildManagerContext(objects);
    UnloadLevelFile(path);
    GetPersistentManager().AwakeLoadedQueue(objects);
    PostLoadCleanup();
}

// The current world stays, so input is not reset, the manager context is not rebuilt and no unused
// assets are collected. The lightmap check needs the objects registered, because it looks them up
// by the instance IDs in the queue.
void IntegrateAdditiveLevel(const EngineString& path, AwakeFromLoadQueue& objects)
{
    RegisterLoadedObjects(objects);
    UnloadLevelFile(path);
    GetPersistentManager().AwakeLoadedQueue(objects);
    CheckLightmapSettings(objects);
}

void IntegrateMainDataLevel(AwakeFromLoadQueue& objects)
{
    if (S().resetInput)
        S().resetInput();
    // LoadFirstLevel has already filled empty slots with default managers. The level's own
    // managers are about to be registered, and a default left alive beside one of the same class
    // would be reported as a duplicate and could be found first and keep the slot.
    DestroyLevelManagers();
    RegisterLoadedObjects(objects);
    RebuildManagerContext(objects);
    UnloadLevelFile("mainData");
    GetPersistentManager().AwakeLoadedQueue(objects);
    FinishLoad();
}

// Looks for the first lightmap settings object in the queues, merges its lightmaps into the
// current settings and destroys it. Later ones are not looked at, and a load without such an
// object changes nothing.
void CheckLightmapSettings(AwakeFromLoadQueue& objects)
{
    for (int queue = 0; queue < AwakeFromLoadQueue::kMaxQueues; ++queue)
        for (const AwakeFromLoadQueue::Item& item : objects.GetItems(queue))
        {
            if (item.classID != CLASS_LightmapSettings)
                continue;
            Object* loaded = Object::IDToPointer(item.instanceID);
            if (loaded == nullptr)
                return;
            // Without the lightmap subsystem no lightmaps are read, so there are none to merge.
            const LevelLoadingServices& services = S();
            const int loadedCount = services.getLightmapCount ? services.getLightmapCount(loaded) : 0;
            Object* current = GetManagerFromContext(ManagerContext::kLightmapSettings);
            // With no loaded lightmaps there is nothing to append, so neither the indices nor the
            // current settings are touched, but the loaded object is still destroyed below.
            if (loadedCount > 0 && current != nullptr && current != loaded)
            {
                const int currentMode = services.getLightmapsMode ? services.getLightmapsMode(current) : 0;
                const int loadedMode = services.getLightmapsMode ? services.getLightmapsMode(loaded) : 0;
                // Differing modes only cause a warning; the merge goes on under the current mode.
                if (currentMode != loadedMode)
                    DebugStringToFile(Format("The loaded level has a different lightmaps mode than the current one. "
                                             "Current: %s. Loaded: %s. Will use: %s.",
                                             LightmapsModeName(currentMode), LightmapsModeName(loadedMode),
                                             LightmapsModeName(currentMode)),
                                      0, kSaveAndLoadSourceFile, 855, kScriptingWarning);
                // Must come before the append, since the shift is the current lightmap count. With
                // 3 current and 2 loaded lightmaps the loaded objects shift by 3; after the append
                // the count would be 5 and they would point past the end.
                ShiftLightmapIndices(objects);
                if (services.appendLightmaps)
                    services.appendLightmaps(loaded);
            }
            // The current level's settings stay in their slot; the loaded object goes.
            if (loaded != current)
                DestroyObjectImmediate(loaded);
            // Leaving here also ends the walk over the queues, now that the object of this item
            // may be destroyed.
            return;
        }
}

void ShiftLightmapIndices(AwakeFromLoadQueue& objects)
{
    // Numbers of the load queues that are searched: renderers are sought in the first, script
    // behaviours in the second.
    enum { kComponentsQueue = 3, kScriptBehavioursQueue = 5 };
    const LevelLoadingServices& services = S();
    Object* current = GetManagerFromContext(ManagerContext::kLightmapSettings);
    // Without current settings or without the count service the shift is 0, and the loaded indices
    // are right as they stand.
    const int shift = current != nullptr && services.getLightmapCount ? services.getLightmapCount(current) : 0;
    if (shift == 0)
        return;
    if (services.shiftRendererLightmapIndex != nullptr)
        for (const AwakeFromLoadQueue::Item& item : objects.GetItems(kComponentsQueue))
        {
            // A queued ID need not have a live object any more, so each lookup is tested before
            // use.
            Object* object = Object::IDToPointer(item.instanceID);
            if (object != nullptr && object->IsDerivedFrom(CLASS_Renderer))
                services.shiftRendererLightmapIndex(*object, shift);
        }
    Object* (*getBehaviourScript)(Vorna::Component&) = GetGameObjectUtilityServices().getBehaviourScript;
    if (getBehaviourScript == nullptr)
        return;
    // Terrains keep their lightmap index in the built-in "Terrain" script's behaviour. The script
    // is looked up only when the load brought a script behaviour.
    Object* terrainScript = nullptr;
    bool lookedUp = false;
    for (const AwakeFromLoadQueue::Item& item : objects.GetItems(kScriptBehavioursQueue))
    {
        Object* object = Object::IDToPointer(item.instanceID);
        if (object == nullptr || !object->IsDerivedFrom(CLASS_MonoBehaviour))
            continue;
        if (!lookedUp)
        {
            terrainScript = GetBuiltinResourceManager().GetResource(CLASS_MonoScript, "Terrain");
            lookedUp = true;
        }
        // Without the script no behaviour can match, so the rest of the queue is skipped.
        if (terrainScript == nullptr)
            return;
        // The cast relies on the class check above, which lets only script behaviours through.
        if (getBehaviourScript(static_cast<Vorna::Component&>(*object)) != terrainScript)
            continue;
        MessageData data;
        data.SetInt(shift);
        // The shift goes as a message to this one behaviour, which has to apply it to its own
        // index.
        Vorna::GameObject::SendMessageDirect(*object, kShiftLightmapIndex, data);
    }
}

// Fills each slot that has a class with the first live manager of exactly that class, or with a
// new default one. The queue is not read, as the live objects are searched instead; LoadFirstLevel
// therefore passes an empty one and gets defaults where nothing is loaded yet.
void RebuildManagerContext(AwakeFromLoadQueue&)
{
    std::vector<Object*> managers;
    // One search serves all slots; defaults produced further down are not added to this list.
    Object::FindObjectsOfType(CLASS_GameManager, &managers, true);
    ManagerContext& context = GetManagerContext();
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        const int classID = context.m_ManagerClassIDs[slot];
        if (classID == -1)
            continue;
        // Cleared first, so that the slot holds null rather than a stale pointer if no manager can
        // be produced below.
        SetManagerPtrInContext(slot, nullptr);
        Object* first = nullptr;
        bool several = false;
        for (Object* manager : managers)
            if (manager->GetClassID() == classID)
            {
                // The first match leaves this false; a second sets it and ends the search. With
                // three managers of one class the first gets the slot, the third is never reached
                // and one error is logged.
                several = first != nullptr;
                if (first == nullptr)
                    first = manager;
                else
                    break;
            }
        if (several)
            DebugStringToFile("Multiple managers are loaded of type: " + Object::ClassIDToString(classID), 0,
                              kSaveAndLoadSourceFile, 426, kError);
        if (first == nullptr)
        {
            // A default manager goes through reset, awake and naming before the slot shows it to
            // others.
            first = Object::Produce(classID, 0, kMemBaseObject);
            if (first == nullptr)
                continue;
            first->Reset();
            first->AwakeFromLoad(kDefaultAwakeFromLoad);
            first->SetName(Object::ClassIDToString(classID).c_str());
        }
        SetManagerPtrInContext(slot, first);
    }
}

// Destroys game objects that are neither persistent nor marked to be kept, then the level managers
// that are not persistent. IntegrateSingleLevel sets the keep mark before this call and takes it
// off afterwards.
void DestroyWorld()
{
    if (S().flushCuller)
        S().flushCuller();
    // IDs are collected instead of pointers, because destroying one object can take others along
    // and leave pointers to them dangling.
    std::vector<int> candidates;
    Object::FindAllDerivedObjects(CLASS_GameObject, &candidates, true);
    std::vector<int> doomed;
    for (int instanceID : candidates)
    {
        const Object* object = Object::IDToPointer(instanceID);
        if (object != nullptr && !object->IsPersistent() && !object->TestHideFlag(kKeepMarkHideFlag))
            doomed.push_back(instanceID);
    }
    // Roots first (their children go with them), then whatever the roots did not take along.
    for (int instanceID : doomed)
    {
        // Null here means that a root destroyed earlier took this object with it.
        Vorna::GameObject* gameObject = static_cast<Vorna::GameObject*>(Object::IDToPointer(instanceID));
        if (gameObject == nullptr)
            continue;
        const Transform* transform = gameObject->QueryComponentExactType<Transform>();
        // An object without a transform counts as a root. A doomed child under a kept parent is
        // passed over here and left to the next loop: if root A has child B, and C sits under a
        // kept object, this loop destroys A together with B, and the next finds B gone and
        // destroys C.
        if (transform == nullptr || transform->GetParent() == nullptr)
            DestroyObjectImmediate(gameObject);
    }
    for (int instanceID : doomed)
        if (Object* object = Object::IDToPointer(instanceID))
            DestroyObjectImmediate(object);
    // Every level manager, not only those in their slots: a duplicate that lost to the
    // first of its class would otherwise outlive its level and win the next one's slot.
    std::vector<int> levelManagers;
    Object::FindAllDerivedObjects(CLASS_LevelGameManager, &levelManagers, true);
    for (int instanceID : levelManagers)
        if (Object* manager = Object::IDToPointer(instanceID))
            if (!manager->IsPersistent())
                DestroyObjectImmediate(manager);
    // Comes last, when the doomed objects no longer exist.
    if (GameManager* physics = PhysicsManager())
        physics->PhysicsRecreateScene();
}
