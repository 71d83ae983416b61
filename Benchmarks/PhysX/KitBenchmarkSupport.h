#pragma once
// The kit benchmarks' allocator (plain malloc) and an output stream that drops the kit's reports.
#include "Platform/PhysX/NxFoundation.h"
#include "Platform/PhysX/NxMallocAllocator.h"

typedef NxMallocAllocator MallocAllocator;

class SilentOutput : public NxUserOutputStream
{
public:
    void reportError(NxErrorCode, const char*, const char*, int) override {}
    NxAssertResponse reportAssertViolation(const char*, const char*, int) override { return NX_AR_CONTINUE; }
    void print(const char*) override {}
};
