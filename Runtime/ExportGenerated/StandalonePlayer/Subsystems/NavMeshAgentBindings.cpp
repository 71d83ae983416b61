// The bodies of VornaEngine.NavMeshAgent's internal calls. Positions that are not finite are
// refused with an error and change nothing; calls taking a path test it before the agent.
#include "NavMeshAgentBindings.gen.h"

#include "Runtime/Scripting/ScriptingObjectWrapper.h"

namespace
{
// The path record of a path argument: a null or destroyed path raises "(null)".
NavMeshPath& NavMeshAgentPathOrThrow(MonoObject* path)
{
    NavMeshPath* record = ScriptingNavMeshPath(path);
    if (record == nullptr)
        RaiseNullException("(null)");
    return *record;
}

bool NavMeshAgentAcceptsPosition(const Vector3f& position, const char* call)
{
    if (IsFiniteNavPosition(position))
        return true;
    LogNonFiniteNavPosition(call);
    return false;
}
}  // namespace

mono_byte NavMeshAgent_INTERNAL_CALL_SetDestination(NavMeshAgent& self, const Vector3f& target)
{
    return NavMeshAgentAcceptsPosition(target, "SetDestination") && self.SetDestination(target) ? 1 : 0;
}

void NavMeshAgent_INTERNAL_get_destination(NavMeshAgent& self, Vector3f& value) { value = self.GetDestination(); }

void NavMeshAgent_INTERNAL_set_destination(NavMeshAgent& self, const Vector3f& value)
{
    if (NavMeshAgentAcceptsPosition(value, "SetDestination"))
        self.SetDestination(value);
}

float NavMeshAgent_get_stoppingDistance(NavMeshAgent& self) { return self.GetStoppingDistance(); }
void NavMeshAgent_set_stoppingDistance(NavMeshAgent& self, float value) { self.SetStoppingDistance(value); }
void NavMeshAgent_INTERNAL_get_velocity(NavMeshAgent& self, Vector3f& value) { value = self.GetVelocity(); }

void NavMeshAgent_INTERNAL_set_velocity(NavMeshAgent& self, const Vector3f& value)
{
    if (NavMeshAgentAcceptsPosition(value, "velocity"))
        self.SetVelocity(value);
}

void NavMeshAgent_INTERNAL_get_nextPosition(NavMeshAgent& self, Vector3f& value) { value = self.GetNextPosition(); }

void NavMeshAgent_INTERNAL_set_nextPosition(NavMeshAgent& self, const Vector3f& value)
{
    if (NavMeshAgentAcceptsPosition(value, "nextPosition"))
        self.SetNextPosition(value);
}

void NavMeshAgent_INTERNAL_get_steeringTarget(NavMeshAgent& self, Vector3f& value) { value = self.GetSteeringTarget(); }
void NavMeshAgent_INTERNAL_get_desiredVelocity(NavMeshAgent& self, Vector3f& value) { value = self.GetDesiredVelocity(); }
float NavMeshAgent_get_remainingDistance(NavMeshAgent& self) { return self.GetRemainingDistance(); }
float NavMeshAgent_get_baseOffset(NavMeshAgent& self) { return self.GetBaseOffset(); }
void NavMeshAgent_set_baseOffset(NavMeshAgent& self, float value) { self.SetBaseOffset(value); }
mono_byte NavMeshAgent_get_isOnOffMeshLink(NavMeshAgent& self) { return self.IsOnOffMeshLink() ? 1 : 0; }
void NavMeshAgent_ActivateCurrentOffMeshLink(NavMeshAgent& self, mono_byte activated) { self.ActivateCurrentOffMeshLink(activated != 0); }
OffMeshLinkData NavMeshAgent_GetCurrentOffMeshLinkDataInternal(NavMeshAgent& self) { return self.GetCurrentOffMeshLinkDataInternal(); }
OffMeshLinkData NavMeshAgent_GetNextOffMeshLinkDataInternal(NavMeshAgent& self) { return self.GetNextOffMeshLinkDataInternal(); }
void NavMeshAgent_CompleteOffMeshLink(NavMeshAgent& self) { self.CompleteOffMeshLink(); }
mono_byte NavMeshAgent_get_autoTraverseOffMeshLink(NavMeshAgent& self) { return self.GetAutoTraverseOffMeshLink() ? 1 : 0; }
void NavMeshAgent_set_autoTraverseOffMeshLink(NavMeshAgent& self, mono_byte value) { self.SetAutoTraverseOffMeshLink(value != 0); }
mono_byte NavMeshAgent_get_autoBraking(NavMeshAgent& self) { return self.GetAutoBraking() ? 1 : 0; }
void NavMeshAgent_set_autoBraking(NavMeshAgent& self, mono_byte value) { self.SetAutoBraking(value != 0); }
mono_byte NavMeshAgent_get_autoRepath(NavMeshAgent& self) { return self.GetAutoRepath() ? 1 : 0; }
void NavMeshAgent_set_autoRepath(NavMeshAgent& self, mono_byte value) { self.SetAutoRepath(value != 0); }
mono_byte NavMeshAgent_get_hasPath(NavMeshAgent& self) { return self.HasPath() ? 1 : 0; }
mono_byte NavMeshAgent_get_pathPending(NavMeshAgent& self) { return self.PathPending() ? 1 : 0; }
mono_byte NavMeshAgent_get_isPathStale(NavMeshAgent& self) { return self.IsPathStale() ? 1 : 0; }
int32_t NavMeshAgent_get_pathStatus(NavMeshAgent& self) { return self.GetPathStatus(); }
void NavMeshAgent_INTERNAL_get_pathEndPosition(NavMeshAgent& self, Vector3f& value) { value = self.GetPathEndPosition(); }

mono_byte NavMeshAgent_INTERNAL_CALL_Warp(NavMeshAgent& self, const Vector3f& newPosition)
{
    return NavMeshAgentAcceptsPosition(newPosition, "Warp") && self.Warp(newPosition) ? 1 : 0;
}

void NavMeshAgent_INTERNAL_CALL_Move(NavMeshAgent& self, const Vector3f& offset)
{
    if (NavMeshAgentAcceptsPosition(offset, "Move"))
        self.Move(offset);
}

void NavMeshAgent_Stop(NavMeshAgent& self, mono_byte stopUpdates) { self.Stop(stopUpdates != 0); }
void NavMeshAgent_Resume(NavMeshAgent& self) { self.Resume(); }
void NavMeshAgent_ResetPath(NavMeshAgent& self) { self.ResetPath(); }

mono_byte NavMeshAgent_SetPath(MonoObject* self, MonoObject* path)
{
    const NavMeshPath& record = NavMeshAgentPathOrThrow(path);
    return GetNativeObjectOrThrow<NavMeshAgent>(self).SetPath(record) ? 1 : 0;
}

void NavMeshAgent_CopyPathTo(MonoObject* self, MonoObject* path)
{
    NavMeshPath& record = NavMeshAgentPathOrThrow(path);
    GetNativeObjectOrThrow<NavMeshAgent>(self).CopyPathTo(record);
}

mono_byte NavMeshAgent_FindClosestEdge(NavMeshAgent& self, NavMeshHit& hit) { return self.FindClosestEdge(hit) ? 1 : 0; }

mono_byte NavMeshAgent_INTERNAL_CALL_Raycast(NavMeshAgent& self, const Vector3f& targetPosition, NavMeshHit& hit)
{
    return NavMeshAgentAcceptsPosition(targetPosition, "Raycast") && self.Raycast(targetPosition, hit) ? 1 : 0;
}

mono_byte NavMeshAgent_INTERNAL_CALL_CalculatePathInternal(MonoObject* self, const Vector3f& targetPosition, MonoObject* path)
{
    NavMeshPath& record = NavMeshAgentPathOrThrow(path);
    NavMeshAgent& agent = GetNativeObjectOrThrow<NavMeshAgent>(self);
    if (!NavMeshAgentAcceptsPosition(targetPosition, "CalculatePath"))
        return 0;
    return agent.CalculatePathInternal(targetPosition, record) > 0 ? 1 : 0;
}

mono_byte NavMeshAgent_SamplePathPosition(NavMeshAgent& self, int32_t passableMask, float maxDistance, NavMeshHit& hit)
{
    return self.SamplePathPosition(passableMask, maxDistance, hit) ? 1 : 0;
}

void NavMeshAgent_SetLayerCost(NavMeshAgent& self, int32_t layer, float cost) { self.SetLayerCost(unsigned(layer), cost); }
float NavMeshAgent_GetLayerCost(NavMeshAgent& self, int32_t layer) { return self.GetLayerCost(unsigned(layer)); }
int32_t NavMeshAgent_get_walkableMask(NavMeshAgent& self) { return int32_t(self.GetWalkableMask()); }
void NavMeshAgent_set_walkableMask(NavMeshAgent& self, int32_t value) { self.SetWalkableMask(uint32_t(value)); }
float NavMeshAgent_get_speed(NavMeshAgent& self) { return self.GetSpeed(); }
void NavMeshAgent_set_speed(NavMeshAgent& self, float value) { self.SetSpeed(value); }
float NavMeshAgent_get_angularSpeed(NavMeshAgent& self) { return self.GetAngularSpeed(); }
void NavMeshAgent_set_angularSpeed(NavMeshAgent& self, float value) { self.SetAngularSpeed(value); }
float NavMeshAgent_get_acceleration(NavMeshAgent& self) { return self.GetAcceleration(); }
void NavMeshAgent_set_acceleration(NavMeshAgent& self, float value) { self.SetAcceleration(value); }
mono_byte NavMeshAgent_get_updatePosition(NavMeshAgent& self) { return self.GetUpdatePosition() ? 1 : 0; }
void NavMeshAgent_set_updatePosition(NavMeshAgent& self, mono_byte value) { self.SetUpdatePosition(value != 0); }
mono_byte NavMeshAgent_get_updateRotation(NavMeshAgent& self) { return self.GetUpdateRotation() ? 1 : 0; }
void NavMeshAgent_set_updateRotation(NavMeshAgent& self, mono_byte value) { self.SetUpdateRotation(value != 0); }
float NavMeshAgent_get_radius(NavMeshAgent& self) { return self.GetRadius(); }
void NavMeshAgent_set_radius(NavMeshAgent& self, float value) { self.SetRadius(value); }
float NavMeshAgent_get_height(NavMeshAgent& self) { return self.GetHeight(); }
void NavMeshAgent_set_height(NavMeshAgent& self, float value) { self.SetHeight(value); }
int32_t NavMeshAgent_get_obstacleAvoidanceType(NavMeshAgent& self) { return self.GetObstacleAvoidanceType(); }
void NavMeshAgent_set_obstacleAvoidanceType(NavMeshAgent& self, int32_t value) { self.SetObstacleAvoidanceType(value); }
int32_t NavMeshAgent_get_avoidancePriority(NavMeshAgent& self) { return self.GetAvoidancePriority(); }
void NavMeshAgent_set_avoidancePriority(NavMeshAgent& self, int32_t value) { self.SetAvoidancePriority(value); }
