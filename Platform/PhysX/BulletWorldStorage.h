#pragma once
// Bullet's world-wide working arrays with room made before a step needs it: the dispatcher's
// manifold list and the solver's body, contact, friction and joint-row pools. Bullet keeps these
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
