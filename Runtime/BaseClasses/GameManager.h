#pragma once
// GameManager: the base of the 22 manager singletons of the manager context.
// The physics and network managers override the hooks below.
#include "Runtime/BaseClasses/Object.h"

struct Ray;

class GameManager : public Object
{
    REGISTER_DERIVED_ABSTRACT_CLASS(GameManager, Object)
public:
    GameManager(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}
    // Clears every manager-context slot that holds this manager.
    ~GameManager() override;

    virtual void PhysicsResetInterpolatedTransformPosition() {}
    virtual void PhysicsSkinnedClothUpdate() {}
    virtual void PhysicsFixedUpdate() {}
    virtual void PhysicsDynamicUpdate() {}
    virtual void PhysicsRecreateScene() {}
    virtual bool PhysicsRaycastTest(const Ray& ray, float distance, int layerMask) { return false; }
    virtual void PhysicsRefreshWhenPaused() {}
    virtual void NetworkOnApplicationQuit() {}
    virtual void NetworkUpdate() {}
};
