#pragma once
// The scene's occlusion culling: the services VornaScene calls during a culling pass when its
// occlusion state has a query and the camera asks for occlusion culling. The data's objects
// (slots 0 ... N-1) come from the query; dynamic slots, the intermediate renderers and the bounds
// clients are tested against the occlusion buffer the query prepared. Main thread only.

// Installs the services into VornaScene (the player's and the tests' renderer set-up does it).
void InstallSceneOcclusionCulling();
