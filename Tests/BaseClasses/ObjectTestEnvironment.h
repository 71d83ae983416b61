#pragma once
// Start-up of the object model for the tests (classes, messages, managers) and
// helpers shared by the suites.
#include <string>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/Object.h"

// Instance IDs of the first runtime objects, recorded before any test runs.
struct StartupInstanceIDs
{
    int first = 0;
    int second = 0;
    int afterDoneLoadingManagers = 0;
    int lastBeforeStaying = 0;   // an ID at or below -20000
    int afterSecondDone = 0;     // the next one after DoneLoadingManagers at that point
    size_t initialBucketCount = 0;  // of the instance-ID map right after start-up
};
const StartupInstanceIDs& GetStartupInstanceIDs();

// Captures what is logged while it lives.
class LogCapture
{
public:
    LogCapture() { testing::internal::CaptureStdout(); }
    std::string Take()
    {
        if (!m_Taken)
            m_Text = testing::internal::GetCapturedStdout();
        m_Taken = true;
        return m_Text;
    }
    ~LogCapture() { Take(); }

private:
    bool m_Taken = false;
    std::string m_Text;
};
