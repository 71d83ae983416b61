#pragma once
// Processor-feature flags, set once by a static initialiser before any matrix product runs.

// Bit 25 of EDX from CPUID leaf 1 (false when the processor reports no leaf 1).
extern bool CPUHasSSE;
// Bit 26 of EDX from CPUID leaf 1.
extern bool CPUHasSSE2;
