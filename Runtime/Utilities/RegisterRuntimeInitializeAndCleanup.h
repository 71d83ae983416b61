#pragma once
// The initialisation and clean-up registry: modules define one registration object
// at namespace scope; its constructor enters a pair of callbacks while static
// initialisers run. Run-time start-up calls all initialisations once, in order;
// process exit calls all clean-ups in reverse order. Single-threaded by contract.

typedef void (*RuntimeCallback)();

// A fixed table of 40 pairs (no allocation). Trivially constructed: a static instance is zeroed before
// any constructor runs; a local one must be value-initialised (RuntimeInitializeRegistry r{}).
class RuntimeInitializeRegistry
{
public:
    enum { kMaxCallbacks = 40 };

    // Stores the pair; past the 40th it stores nothing and remembers the overflow.
    void Register(RuntimeCallback initialize, RuntimeCallback cleanup);
    // Runs every non-null initialisation from the first; with more than 40 registrations it
    // logs the overflow, runs none and returns false.
    bool ExecuteInitializations();
    // Runs every non-null clean-up from the last down to the first.
    void ExecuteCleanup();
    int GetCount() const { return m_Count; }
    int GetRejectedCount() const { return m_Rejected; }

private:
    RuntimeCallback m_Initialize[kMaxCallbacks];
    RuntimeCallback m_Cleanup[kMaxCallbacks];
    int m_Count;
    int m_Rejected;
};

class RegisterRuntimeInitializeAndCleanup
{
public:
    RegisterRuntimeInitializeAndCleanup(RuntimeCallback initialize, RuntimeCallback cleanup);

    // The process-wide registry.
    static bool ExecuteInitializations();
    static void ExecuteCleanup();
    static RuntimeInitializeRegistry& GetRegistry();
};
