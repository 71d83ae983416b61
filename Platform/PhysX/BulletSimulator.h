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
// The free blocks the kit's pool of Bullet's small blocks holds for a request of `size` bytes.
int BulletPooledBlocks(size_t size);
