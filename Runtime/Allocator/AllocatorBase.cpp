#include "Runtime/Allocator/AllocatorBase.h"
#include <atomic>

namespace
{
// Identifiers start at 16; every allocator constructed takes the next one.
std::atomic<int> s_NextAllocatorIdentifier(16);
}

AllocatorBase::AllocatorBase(const char* name)
    : m_Name(name), m_AllocatorIdentifier(s_NextAllocatorIdentifier.fetch_add(1))
{
}
