#pragma once

// The smallest extent (radius, height, size) a collider passes to the physics kit.
const float kMinimumSize = 0.00001f;
