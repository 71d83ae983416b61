#pragma once
// Puts the renderers and the scene into the seams of the lower subsystems: the player loop's
// renderer update, the camera walks and its two scene steps (end-of-frame invisibility at the start of a frame, the
// scene's one-frame renderers deleted at its end), the level loader's culler flush and lightmap-index shift, and the
// renderer bounds that the LOD utility and the colliders ask for, and the scene's occlusion state for
// the scene settings and the portals, and the occlusion culling of camera passes. Main thread, at start-up.
void InstallRendererSceneServices();
// The additive load's renderer lightmap-index shift alone (the call above installs it too).
void InstallRendererLevelLoadingServices();
