/*
 * Keeps the start-up and shutdown callbacks in one process-wide table, sorted by order as they are
 * inserted. The constructors of the registration objects fill it; start-up then walks it forwards
 * and exit walks it backwards, so a module is cleaned up before those initialised ahead of it.
 * Overflow is counted at registration and reported when the initialisations are requested.
 */
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Zero-initialised static storage: registrations from other translation units may run first.
RuntimeInitializeRegistry s_Registry;
}

void RuntimeInitializeRegistry::Register(RuntimeCallback initialize, RuntimeCallback cleanup, int order)
{
    // The overflow is merely counted here; ExecuteInitializations turns the count into a fatal log
    // message.
    if (m_Count >= kMaxCallbacks)
    {
        ++m_Rejected;
        return;
    }
    int index = m_Count;
    // Later orders move up one slot, and the strict comparison keeps equal orders in arrival
    // sequence. Inserting 2 into 1, 2, 100 shifts the 100 and lands at index 2.
    for (; index > 0 && m_Order[index - 1] > order; --index)
    {
        m_Initialize[index] = m_Initialize[index - 1];
        m_Cleanup[index] = m_Cleanup[index - 1];
        m_Order[index] = m_Order[index - 1];
    }
    m_Initialize[index] = initialize;
    m_Cleanup[index] = cleanup;
    m_Order[index] = order;
    ++m_Count;
}

bool RuntimeInitializeRegistry::HasOrder(int order) const
{
    for (int i = 0; i < m_Count; ++i)
        if (m_Order[i] == order)
            return true;
    return false;
}

bool RuntimeInitializeRegistry::ExecuteInitializations()
{
    if (m_Rejected > 0)
    {
        DebugStringToFile(Format("Too many runtime initialization and cleanup callbacks: %d registered, at most %d "
                                 "are supported",
                                 m_Count + m_Rejected, int(kMaxCallbacks)),
                          0, "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup", __LINE__, kError | kFatal);
        return false;
    }
    for (int i = 0; i < m_Count; ++i)
        if (m_Initialize[i] != nullptr)
            m_Initialize[i]();
    return true;
}

void RuntimeInitializeRegistry::ExecuteCleanup()
{
    // Nothing records whether the initialisations ran, so a clean-up can be called without its
    // partner having run before.
    for (int i = m_Count - 1; i >= 0; --i)
        if (m_Cleanup[i] != nullptr)
            m_Cleanup[i]();
}

RegisterRuntimeInitializeAndCleanup::RegisterRuntimeInitializeAndCleanup(RuntimeCallback initialize,
                                                                         RuntimeCallback cleanup)
{
    s_Registry.Register(initialize, cleanup);
}

RegisterRuntimeInitializeAndCleanup::RegisterRuntimeInitializeAndCleanup(RuntimeInitializeOrder order,
                                                                         RuntimeCallback initialize,
                                                                         RuntimeCallback cleanup)
{
    s_Registry.Register(initialize, cleanup, order);
}

bool RegisterRuntimeInitializeAndCleanup::ExecuteInitializations() { return s_Registry.ExecuteInitializations(); }

void RegisterRuntimeInitializeAndCleanup::ExecuteCleanup() { s_Registry.ExecuteCleanup(); }

RuntimeInitializeRegistry& RegisterRuntimeInitializeAndCleanup::GetRegistry() { return s_Registry; }
