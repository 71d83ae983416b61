// The bodies of VornaEngine.NavMeshObstacle's internal calls.
#include "NavMeshObstacleBindings.gen.h"

// Forwards the obstacle's height, radius and velocity to the native component unchanged; no range
// is checked here, and velocity travels through a reference parameter in both directions.
float NavMeshObstacle_get_height(NavMeshObstacle& self) { return self.GetHeight(); }
void NavMeshObstacle_set_height(NavMeshObstacle& self, float value) { self.SetHeight(value); }
float NavMeshObstacle_get_radius(NavMeshObstacle& self) { return self.GetRadius(); }
void NavMeshObstacle_set_radius(NavMeshObstacle& self, float value) { self.SetRadius(value); }
void NavMeshObstacle_INTERNAL_get_velocity(NavMeshObstacle& self, Vector3f& value) { value = self.GetVelocity(); }
void NavMeshObstacle_INTERNAL_set_velocity(NavMeshObstacle& self, const Vector3f& value) { self.SetVelocity(value); }
