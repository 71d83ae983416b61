#pragma once
// The object model with the physics classes over the Bullet kit, for benchmark programs: set up
// once per process as the player starts it, with a time manager and the physics manager in the
// context. registerMore, when given, registers further classes beside the physics classes (only
// the first call's counts).
class PhysicsManager;

PhysicsManager& PhysicsBenchmarkEngine(void (*registerMore)() = nullptr);
