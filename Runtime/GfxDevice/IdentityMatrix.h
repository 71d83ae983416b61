#pragma once

// The 4x4 identity matrix as the devices take matrices (16 floats).
inline constexpr float kIdentity[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
