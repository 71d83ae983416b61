#include "Runtime/Threads/AlternateSignalStack.h"
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
// Enough for the crash handler's fixed buffers and the formatter (it allocates nothing).
const size_t kAlternateStackSize = 256 * 1024;

thread_local void* t_AlternateStack = nullptr; // the mapping, with a guard page at its low end
thread_local uintptr_t t_StackLow = 0;
thread_local uintptr_t t_StackHigh = 0;

size_t PageSize()
{
    return size_t(sysconf(_SC_PAGESIZE));
}
}

bool SetupAlternateSignalStack()
{
    if (t_AlternateStack != nullptr)
        return true;
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0)
    {
        void* base = nullptr;
        size_t size = 0;
        if (pthread_attr_getstack(&attributes, &base, &size) == 0)
        {
            t_StackLow = uintptr_t(base);
            t_StackHigh = uintptr_t(base) + size;
        }
        pthread_attr_destroy(&attributes);
    }
    // Memory mapped for the signal stack itself, not a heap block: it must exist before any
    // allocator and stay usable when the allocator is what faulted.
    const size_t page = PageSize();
    void* mapping = mmap(nullptr, kAlternateStackSize + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return false;
    mprotect(mapping, page, PROT_NONE); // an overflow of the signal stack faults instead of writing past it
    stack_t stack = {};
    stack.ss_sp = static_cast<char*>(mapping) + page;
    stack.ss_size = kAlternateStackSize;
    if (sigaltstack(&stack, nullptr) != 0)
    {
        munmap(mapping, kAlternateStackSize + page);
        return false;
    }
    t_AlternateStack = mapping;
    return true;
}

void ReleaseAlternateSignalStack()
{
    if (t_AlternateStack == nullptr)
        return;
    stack_t stack = {};
    stack.ss_flags = SS_DISABLE;
    sigaltstack(&stack, nullptr);
    munmap(t_AlternateStack, kAlternateStackSize + PageSize());
    t_AlternateStack = nullptr;
    t_StackLow = t_StackHigh = 0;
}

bool GetCurrentThreadStackBounds(uintptr_t& low, uintptr_t& high)
{
    if (t_StackHigh == 0)
        return false;
    low = t_StackLow;
    high = t_StackHigh;
    return true;
}
