#pragma once
// The trigger report: each trigger event of a step becomes a TriggerPair in the
// manager's trigger queue (the fixed step turns them into messages afterwards).
#include <vector>
#include "Platform/PhysX/NxUserReports.h"
#include "Runtime/Allocator/STLAllocator.h"

class Collider;

struct TriggerPair
{
    NxU32 state;        // 1 enter, 2 leave, anything else stay
    Collider* trigger;  // the trigger shape's collider (its user data)
    Collider* other;
};

typedef std::vector<TriggerPair, stl_allocator<TriggerPair, kMemPhysicsId> > TriggerQueue;

class PhysicsTriggerReport : public NxUserTriggerReport
{
public:
    explicit PhysicsTriggerReport(TriggerQueue& queue) : m_Queue(queue) {}
    void onTrigger(NxShape& triggerShape, NxShape& otherShape, NxTriggerFlag status) override;
    TriggerQueue& GetQueue() const { return m_Queue; }

private:
    TriggerQueue& m_Queue;
};
