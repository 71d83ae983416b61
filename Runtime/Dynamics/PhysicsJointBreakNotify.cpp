/*
 * Queues each broken joint by instance ID, not pointer, so the later delivery can check that it
 * still exists.
 */
#include "Runtime/Dynamics/PhysicsJointBreakNotify.h"
#include "Runtime/Dynamics/Joint.h"

bool PhysicsJointBreakNotify::onJointBreak(NxReal breakingImpulse, NxJoint& brokenJoint)
{
    Joint* joint = static_cast<Joint*>(brokenJoint.userData);
    m_Queue.push_back(JointBreakRecord{breakingImpulse, joint != nullptr ? joint->GetInstanceID() : 0});
    if (joint != nullptr)
        joint->KitJointBroken();
    return true;
}
