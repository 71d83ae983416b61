#pragma once
#include <gtest/gtest.h>
#include <string>
#include <thread>

// Runs fn on a new thread that starts and ends like an engine thread.
template<class F> void RunOnEngineThread(F fn)
{
    std::thread t([&] {
        MemoryManager::ThreadInitialize();
        fn();
        MemoryManager::ThreadCleanup();
    });
    t.join();
}

#if VORNA_PLAIN_MALLOC
#define SKIP_IN_PLAIN_MALLOC() GTEST_SKIP() << "checks allocator internals"
#else
#define SKIP_IN_PLAIN_MALLOC() do {} while (0)
#endif

// Collects what the code under test prints (log lines go to standard output).
struct CapturedOutput
{
    CapturedOutput() { testing::internal::CaptureStdout(); }
    std::string Take() { return testing::internal::GetCapturedStdout(); }
};
