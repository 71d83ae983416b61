#pragma once
// The Bullet back end: one btDiscreteDynamicsWorld per scene, Bullet's memory routed
// to the SDK's allocator. Internal to Platform/PhysX.
#include "Platform/PhysX/NxFoundation.h"

class KitSimulator;
class NxScene;

KitSimulator* CreateBulletSimulator(NxScene& scene);
// Routes btAlignedAlloc to the allocator (with the alignment Bullet asks for) / back to Bullet's default.
void InstallBulletAllocator(NxUserAllocator* allocator);
void UninstallBulletAllocator();
