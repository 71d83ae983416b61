#pragma once
// Bullet's world-wide working arrays with room made before a step needs it: the dispatcher's
// manifold list, the broadphase's pair cache and the solver's body, contact, friction and
// joint-row pools. Bullet keeps these
// arrays across steps and grows them (doubling) when a step needs more; reserving only moves that
// growth out of the step. No order, hash or result depends on a capacity. Internal to Platform/PhysX.
#include <btBulletDynamicsCommon.h>

class BulletDispatcher : public btCollisionDispatcher
{
public:
    explicit BulletDispatcher(btCollisionConfiguration* configuration) : btCollisionDispatcher(configuration) {}
    void Reserve(int manifolds) { m_manifoldsPtr.reserve(manifolds); }
};

class BulletSolver : public btSequentialImpulseConstraintSolver
{
public:
    void Reserve(int bodies, int contacts, int joints, int jointRows);
    // Gives the pools' blocks back (they hold nothing between steps).
    void Release();
};

// Room in the pair cache for `pairs` pairs, made by the cache's own growth: pairs of stand-in
// proxies (ids below every real one, so no real pair is found or hashed with them) are added
// until its arrays hold that many, with the filter callback set aside, then removed last first.
// Removing the last pair only shortens the array, so the real pairs keep their places and order;
// the cache keeps its arrays, as it does after any growth.
void ReserveBroadphasePairs(btHashedOverlappingPairCache& cache, btDispatcher& dispatcher, int pairs);
