#pragma once
// The runtime of the MonoTests process: started once from the test data folder before the
// first test; each suite works in a child domain of its own.
#include <string>
#include "PlatformDependent/Win/MonoLoader.h"

// Log text printed while the runtime started.
const std::string& MonoStartupLog();
std::string MonoTestDataFolder();

// A child domain with the engine assembly and the test scripts loaded, current while alive.
class ScopedChildDomain
{
public:
    ScopedChildDomain();
    ~ScopedChildDomain();
    MonoDomain* domain = nullptr;
    MonoImage* engineImage = nullptr;
    MonoImage* testImage = nullptr;
    // A method of the test scripts, VornaTests.<className>::<method>; null when absent.
    MonoMethod* TestMethod(const char* className, const char* method) const;
};
