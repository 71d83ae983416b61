#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Zero-initialised static storage: registrations from other translation units may run first.
RuntimeInitializeRegistry s_Registry;
}

void RuntimeInitializeRegistry::Register(RuntimeCallback initialize, RuntimeCallback cleanup)
{
    if (m_Count >= kMaxCallbacks)
    {
        ++m_Rejected;
        return;
    }
    m_Initialize[m_Count] = initialize;
    m_Cleanup[m_Count] = cleanup;
    ++m_Count;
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
    for (int i = m_Count - 1; i >= 0; --i)
        if (m_Cleanup[i] != nullptr)
            m_Cleanup[i]();
}

RegisterRuntimeInitializeAndCleanup::RegisterRuntimeInitializeAndCleanup(RuntimeCallback initialize,
                                                                         RuntimeCallback cleanup)
{
    s_Registry.Register(initialize, cleanup);
}

bool RegisterRuntimeInitializeAndCleanup::ExecuteInitializations() { return s_Registry.ExecuteInitializations(); }

void RegisterRuntimeInitializeAndCleanup::ExecuteCleanup() { s_Registry.ExecuteCleanup(); }

RuntimeInitializeRegistry& RegisterRuntimeInitializeAndCleanup::GetRegistry() { return s_Registry; }
