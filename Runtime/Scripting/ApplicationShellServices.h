#pragma once
// What the Application script calls need of the player shell above this library, installed
// by the shell at start-up (null entries: what the player does without them, see each).
#include "Runtime/Utilities/EngineString.h"

struct ApplicationShellServices
{
    // Stores the run-in-background flag and resumes a paused player when it is turned on
    // (null: the player settings' flag alone is stored).
    void (*setRunInBackground)(bool value) = nullptr;
    // A screenshot of the next finished frame into the file, super-sampled by the factor
    // (null: no screenshots are taken).
    void (*queueScreenshot)(const EngineString& path, int superSize) = nullptr;
};

void SetApplicationShellServices(const ApplicationShellServices& services);
const ApplicationShellServices& GetApplicationShellServices();
