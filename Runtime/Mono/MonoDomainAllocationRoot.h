#pragma once
// The memory profiler's "MonoDomain" allocation root: the runtime's start-up, managed
// instances and script-field transfers are charged to it. Made by the runtime start-up,
// freed by its clean-up; without the memory profiler nothing is pushed or popped.

// Makes the root block (label kMemMono) and names it "MonoDomain" in the profiler's root
// map; nothing when it exists already.
void CreateMonoDomainAllocationRoot();
// Frees the root block; the current roots of every thread must no longer be it.
void DestroyMonoDomainAllocationRoot();
// The root block; null before start-up and after clean-up.
void* GetMonoDomainAllocationRoot();

// Makes the "MonoDomain" root current on the calling thread for its lifetime and restores
// the previous one; pops only what it pushed (nothing when the root is already current,
// when no root exists, or without the profiler).
class MonoDomainAllocationRootScope
{
public:
    MonoDomainAllocationRootScope();
    ~MonoDomainAllocationRootScope();
    MonoDomainAllocationRootScope(const MonoDomainAllocationRootScope&) = delete;
    MonoDomainAllocationRootScope& operator=(const MonoDomainAllocationRootScope&) = delete;

private:
    bool m_Pushed;
};
