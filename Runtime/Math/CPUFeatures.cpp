/*
 * Queries CPUID during static initialisation, once for each flag; on other architectures, or
 * without leaf 1, both flags end up false.
 */
#include "Runtime/Math/CPUFeatures.h"
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

static unsigned int ReadCPUIDLeaf1EDX()
{
#if defined(__x86_64__) || defined(__i386__)
    unsigned int eax, ebx, ecx, edx;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return edx;
#endif
    return 0;
}

bool CPUHasSSE = (ReadCPUIDLeaf1EDX() & (1u << 25)) != 0;
bool CPUHasSSE2 = (ReadCPUIDLeaf1EDX() & (1u << 26)) != 0;
