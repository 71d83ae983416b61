#pragma once
// What the scene settings and the occlusion portals call of the scene visibility structure
// (VornaScene), which lives above them: a service table with null defaults that do nothing
// (no scene: nothing to reset, no portal state to write). The scene installs the real ones.
// Main thread only.
struct OcclusionData;

struct OcclusionSceneServices
{
    // VornaScene::ResetOcclusion: drop the scene's occlusion state and request a set-up
    // before the next on-screen camera is culled.
    void (*resetOcclusion)() = nullptr;
    // VornaScene::SetPortalOpen (portal index, open).
    void (*setPortalOpen)(int portalIndex, bool open) = nullptr;
    // Whether the scene's occlusion state uses this data.
    bool (*usesOcclusionData)(const OcclusionData* data) = nullptr;
    // Class initialisation and clean-up of SceneSettings: construct the one VornaScene and
    // make it what GetScene returns; destroy it and forget it.
    void (*createScene)() = nullptr;
    void (*destroyScene)() = nullptr;
};

void SetOcclusionSceneServices(const OcclusionSceneServices& services);
const OcclusionSceneServices& GetOcclusionSceneServices();
