#pragma once
// The kit's user notify: each broken joint becomes a JointBreakRecord in the manager's
// queue (the fixed step turns them into "OnJointBreak" afterwards); the engine joint forgets
// its kit joint and the kit releases it. Wake and sleep notices are not used.
#include "Platform/PhysX/NxUserReports.h"
#include "Runtime/Dynamics/PhysicsContactReport.h"

class PhysicsJointBreakNotify : public NxUserNotify
{
public:
    explicit PhysicsJointBreakNotify(JointBreakQueue& queue) : m_Queue(queue) {}
    bool onJointBreak(NxReal breakingImpulse, NxJoint& brokenJoint) override;
    void onWake(NxActor**, NxU32) override {}
    void onSleep(NxActor**, NxU32) override {}
    JointBreakQueue& GetQueue() const { return m_Queue; }

private:
    JointBreakQueue& m_Queue;
};
