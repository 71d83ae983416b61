/*
 * Stores the kit's status unchanged and both shapes' user data; neither collider is dereferenced
 * here.
 */
#include "Runtime/Dynamics/PhysicsTriggerReport.h"
#include "Platform/PhysX/NxShape.h"

void PhysicsTriggerReport::onTrigger(NxShape& triggerShape, NxShape& otherShape, NxTriggerFlag status)
{
    m_Queue.push_back(TriggerPair{status, static_cast<Collider*>(triggerShape.userData),
                                  static_cast<Collider*>(otherShape.userData)});
}
