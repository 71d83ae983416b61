#pragma once
// The manager context: the 22 manager singletons by slot, with the class ID
// that each slot expects (-1 while that class is not registered).
class Object;

struct ManagerContext
{
    enum Slot
    {
        kPlayerSettings = 0,
        kInputManager,
        kTagManager,
        kAudioManager,
        kScriptMapper,
        kMonoManager,
        kRenderManager,
        kTimeManager,
        kAnimationManager,
        kDelayedCallManager,
        kPhysicsManager,
        kBuildSettings,
        kQualitySettings,
        kResourceManager,
        kNetworkManager,
        kMasterServerInterface,
        kNavMeshLayers,
        kGlobalManagerCount,
        kSceneSettings = kGlobalManagerCount,
        kRenderSettings,
        kHaloManager,
        kLightmapSettings,
        kNavMeshSettings,
        kManagerCount
    };

    Object* m_Managers[kManagerCount];
    int m_ManagerClassIDs[kManagerCount];
};

// The global context (all slots null at start-up).
ManagerContext& GetManagerContext();
// Fills the slots' class IDs by the managers' class names. Runs once at start-up
// after the message identifiers are numbered.
void ManagerContextInitializeClasses();
// The slot's manager, null when none is loaded or the slot is out of range.
Object* GetManagerFromContext(int slot);
void SetManagerPtrInContext(int slot, Object* manager);
// True for the whole run of the player; only tests of the edit-mode paths switch it off.
inline bool& WorldPlayingFlag()
{
    static bool s_Playing = true;
    return s_Playing;
}
inline bool IsWorldPlaying() { return WorldPlayingFlag(); }
inline void SetWorldPlaying(bool playing) { WorldPlayingFlag() = playing; }
