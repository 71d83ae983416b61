#pragma once
// The controller manager: makes and releases the character controllers of any scene. Its
// blocks (itself, the controllers and their working lists) come from the allocator it is made
// with; a controller's actor is the scene's. Release the manager before the scenes it served.
// Main thread.
#include "Platform/PhysX/NxController.h"

class NxControllerManager
{
public:
    // A capsule controller in the scene with a kinematic actor of its own; null, with a kit error,
    // for an invalid descriptor, a box controller (not offered) or a scene that refuses the actor.
    NxController* createController(NxScene* scene, const NxControllerDesc& desc);
    // Releases the controller and its actor.
    void releaseController(NxController& controller);
    // Releases every controller.
    void purgeControllers();
    NxU32 getNbControllers() const { return NxU32(m_Controllers.size()); }
    NxController* getController(NxU32 index) const;
    NxUserAllocator& getAllocator() const { return *m_Allocator; }

    // Kit-internal: made by NxCreateControllerManager.
    explicit NxControllerManager(NxUserAllocator* allocator);
    ~NxControllerManager();

private:
    NxUserAllocator* m_Allocator;
    NxControllerVector<NxController*> m_Controllers;
};

// A manager whose blocks all come from allocator (which must outlive it); null without one.
NxControllerManager* NxCreateControllerManager(NxUserAllocator* allocator);
// Releases the manager's controllers and the manager.
void NxReleaseControllerManager(NxControllerManager* manager);
