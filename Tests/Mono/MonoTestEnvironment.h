#pragma once
// The runtime of the MonoTests process: started once from the test data folder before the
// first test; each suite works in a child domain of its own.
#include <string>
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/Scripting/ScriptingMethodTable.h"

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

// The scripting tables over a child domain's images (corlib, then the engine assembly,
// then the test scripts), with CommonScriptingClasses filled while alive.
class ScopedScriptingTables : public IScriptingTypeProvider
{
public:
    explicit ScopedScriptingTables(const ScopedChildDomain& child);
    ~ScopedScriptingTables() override;
    MonoClass* FindClass(const char* name, const char* nameSpace) override;

    const ScopedChildDomain& child;
    ScriptingTypeTable types{ this };
    MonoMethodFactory factory;
    ScriptingMethodTable methods{ &factory, &types };
};
