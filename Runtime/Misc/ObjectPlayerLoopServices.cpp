/*
 * Adapts the delayed-call manager and the four behaviour managers to the plain function pointers
 * that the player loop calls.
 */
#include "Runtime/Misc/ObjectPlayerLoopServices.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Misc/PlayerLoopServices.h"

namespace
{
void UpdateDelayedCalls(int phaseMask)
{
    // The delayed-call manager may be absent, in which case the phase is skipped; the behaviour
    // managers below are used by reference, without such a test.
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->Update(phaseMask);
}
void FixedBehaviourUpdate() { GetFixedBehaviourManager().Update(); }
void BehaviourUpdate() { GetBehaviourManager().Update(); }
void LateBehaviourUpdate() { GetLateBehaviourManager().Update(); }
void PostLateUpdateBehaviourUpdate() { GetPostLateUpdateBehaviourManager().Update(); }
}

void InstallObjectPlayerLoopServices()
{
    PlayerLoopObjectServices services;
    services.updateDelayedCalls = &UpdateDelayedCalls;
    services.fixedBehaviourUpdate = &FixedBehaviourUpdate;
    services.behaviourUpdate = &BehaviourUpdate;
    services.lateBehaviourUpdate = &LateBehaviourUpdate;
    services.postLateUpdateBehaviourUpdate = &PostLateUpdateBehaviourUpdate;
    SetPlayerLoopServices(services);
}
