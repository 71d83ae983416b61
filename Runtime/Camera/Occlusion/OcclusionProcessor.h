#pragma once
// Which build of the occlusion geometry runs: the SSE2 build when the processor has SSE2
// (CPUID leaf 1, EDX bit 26), the scalar build otherwise or while a test forces it.

// Reads the feature flag once, on first use (safe whatever runs first).
bool HasSSE2();
// Test switch: forces the scalar build while set.
void SetOcclusionForceScalar(bool force);
bool OcclusionUsesSSE2();
