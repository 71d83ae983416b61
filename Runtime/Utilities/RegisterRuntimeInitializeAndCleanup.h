#pragma once
// The initialisation and clean-up registry: modules define one registration object
// at namespace scope; its constructor enters a pair of callbacks while static
// initialisers run. Run-time start-up calls all initialisations once, in order;
// process exit calls all clean-ups in reverse order. Single-threaded by contract.
//
// The order never depends on the link order of the libraries: every module of the engine's
// fixed list names its place in it, and the registry keeps its pairs sorted by that place;
// pairs without a place follow the list in the order they arrive.

typedef void (*RuntimeCallback)();

// The engine's registrations, in the order they run (clean-ups in reverse).
enum RuntimeInitializeOrder
{
    kRuntimeOrderAnimationBinder = 1,
    kRuntimeOrderBaseObject = 2,
    kRuntimeOrderEventManager = 3,
    kRuntimeOrderTags = 4,
    kRuntimeOrderIntermediateRenderer = 5,
    kRuntimeOrderConstantStrings = 6,
    kRuntimeOrderComponentRequirements = 7,
    kRuntimeOrderResourceManager = 8,
    kRuntimeOrderSafeBinaryRead = 9,
    kRuntimeOrderTransferNameConversions = 10,
    kRuntimeOrderMemoryPools = 11,
    kRuntimeOrderCompressedFileStream = 12,
    // Registrations outside the list (tests, helpers of a module) run after it.
    kRuntimeOrderUnlisted = 100,
};

// A fixed table of 40 pairs (no allocation). Trivially constructed: a static instance is zeroed before
// any constructor runs; a local one must be value-initialised (RuntimeInitializeRegistry r{}).
class RuntimeInitializeRegistry
{
public:
    enum { kMaxCallbacks = 40 };

    // Stores the pair after every pair of the same or an earlier order; past the 40th it stores
    // nothing and remembers the overflow.
    void Register(RuntimeCallback initialize, RuntimeCallback cleanup, int order = kRuntimeOrderUnlisted);
    // Runs every non-null initialisation from the first; with more than 40 registrations it
    // logs the overflow, runs none and returns false.
    bool ExecuteInitializations();
    // Runs every non-null clean-up from the last down to the first.
    void ExecuteCleanup();
    int GetCount() const { return m_Count; }
    int GetRejectedCount() const { return m_Rejected; }
    // The order of the pair at index (0 <= index < GetCount()).
    int GetOrder(int index) const { return m_Order[index]; }
    // True when a pair of that order is stored.
    bool HasOrder(int order) const;

private:
    RuntimeCallback m_Initialize[kMaxCallbacks];
    RuntimeCallback m_Cleanup[kMaxCallbacks];
    int m_Order[kMaxCallbacks];
    int m_Count;
    int m_Rejected;
};

class RegisterRuntimeInitializeAndCleanup
{
public:
    // A pair outside the engine's list.
    RegisterRuntimeInitializeAndCleanup(RuntimeCallback initialize, RuntimeCallback cleanup);
    // A pair at its place in the engine's list.
    RegisterRuntimeInitializeAndCleanup(RuntimeInitializeOrder order, RuntimeCallback initialize, RuntimeCallback cleanup);

    // The process-wide registry.
    static bool ExecuteInitializations();
    static void ExecuteCleanup();
    static RuntimeInitializeRegistry& GetRegistry();
};
