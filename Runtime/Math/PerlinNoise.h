#pragma once
// Two-dimensional improved gradient noise (the reference permutation of 256 values, the
// fade curve 6t^5 - 15t^4 + 10t^3) of the absolute values of both coordinates; roughly in
// -0.69..0.79. Any input is defined: cells are taken modulo 256, and a non-finite
// coordinate counts as 0. Any thread.
float PerlinNoise2D(float x, float y);
// (PerlinNoise2D(x, y) + 0.69) / 1.483 in float arithmetic, not clamped: roughly 0..1.
float PerlinNoise2DNormalized(float x, float y);
