#pragma once
// RaycastInterface: the particle systems' batched world raycast over the physics scene. Made
// when the physics manager starts (and registered as the raycast interface), released when it
// shuts down. Intersect may run on several particle jobs at once: the scene's box query and
// shape bounds are read without a lock, every single-shape raycast runs under the interface's
// lock; the particle update never overlaps the scene's own step.
#include <atomic>
#include "Runtime/BaseClasses/IRaycast.h"
#include "Runtime/Threads/Semaphore.h"

class NxScene;
struct NxRay;

class RaycastInterface : public IRaycast
{
public:
    enum { kMaxCandidates = 256 };

    // scene: the physics scene queried (null: the dynamics scene at each call).
    explicit RaycastInterface(NxScene* scene = nullptr) : m_Scene(scene), m_LockCount(0) {}

    // At most 256 candidate shapes from the batch's box (the first the scene reports); segments
    // of length 0.000001 or less never hit; the nearest hit of a segment wins, equal distances
    // keep the first candidate.
    size_t Intersect(const dynamic_array<RaycastSegment>& segments, dynamic_array<RaycastSegmentHit>& hits, UInt32 layerMask,
                     bool staticOnly) override;

private:
    void Lock();
    void Unlock();

    NxScene* m_Scene;
    std::atomic<int> m_LockCount;
    Semaphore m_Semaphore;
};

// Makes the interface over the dynamics scene and registers it (the physics manager's start-up
// hook); DestroyRaycastInterface unregisters and deletes it.
void CreateRaycastInterface();
void DestroyRaycastInterface();
