/*
 * Keeps one global table of manager pointers and the class ID each slot expects. Class IDs are
 * looked up by name once classes are registered, while the pointers are set and read separately by
 * slot number.
 */
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
ManagerContext s_Context = {{}, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}};

// The order must match ManagerContext::Slot, because the position is the slot: entry 7,
// "TimeManager", belongs to kTimeManager.
const char* const kManagerNames[ManagerContext::kManagerCount] = {
    "PlayerSettings", "InputManager", "TagManager", "AudioManager", "ScriptMapper", "MonoManager",
    "RenderManager", "TimeManager", "AnimationManager", "DelayedCallManager", "PhysicsManager",
    "BuildSettings", "QualitySettings", "ResourceManager", "NetworkManager", "MasterServerInterface",
    "NavMeshLayers", "SceneSettings", "RenderSettings", "HaloManager", "LightmapSettings", "NavMeshSettings"};
}

ManagerContext& GetManagerContext() { return s_Context; }

void ManagerContextInitializeClasses()
{
    for (int i = 0; i < ManagerContext::kManagerCount; ++i)
        s_Context.m_ManagerClassIDs[i] = -1;
    for (int i = 0; i < ManagerContext::kManagerCount; ++i)
        s_Context.m_ManagerClassIDs[i] = Object::StringToClassID(kManagerNames[i]);
}

Object* GetManagerFromContext(int slot)
{
    // The unsigned cast makes a negative slot huge, so one comparison rejects both -1 and 22.
    if (unsigned(slot) >= unsigned(ManagerContext::kManagerCount))
        return nullptr;
    return s_Context.m_Managers[slot];
}

void SetManagerPtrInContext(int slot, Object* manager)
{
    if (unsigned(slot) >= unsigned(ManagerContext::kManagerCount))
    {
        AssertString("SetManagerPtrInContext: slot out of range");
        return;
    }
    // The previous manager is not deleted.
    s_Context.m_Managers[slot] = manager;
}
