#pragma once
// The runtime of the MonoTests process: started once from the test data folder before the
// first test; each suite works in a child domain of its own.
#include <string>
#include <vector>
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
    Mutex lock;
    ScriptingTypeTable types{ this, lock };
    MonoMethodFactory factory;
    ScriptingMethodTable methods{ &factory, &types };
};

class MonoManager;
class MonoScript;
class MonoBehaviour;
namespace Vorna { class GameObject; }

// The object model of the process for the scripting tests, entered once: the scripting
// classes in place of their placeholders, the message handlers (with the script
// behaviour's), the update lists, the scripting seams and the player loop's object steps.
void EnsureScriptingWorldClasses();

// What the behaviour scripts logged through ScriptHooks.Log, in order.
std::vector<std::string>& ScriptLog();

// A data folder of its own (engine assembly and the test scripts), current while alive,
// with a child domain, a Mono manager that loaded both and a delayed-call manager.
class ScriptWorld
{
public:
    ScriptWorld();
    ~ScriptWorld();
    // A script asset naming VornaTests.<className> in "VornaTests.dll", awakened.
    MonoScript* MakeScript(const char* className, int executionOrder = 0, const char* nameSpace = "VornaTests");
    // A game object (with a Transform) made and activated unless asked otherwise.
    Vorna::GameObject* MakeGameObject(const char* name, bool activate = true);
    // A behaviour of the script added to the game object and awakened as code creates it;
    // null when its own script calls destroyed it meanwhile.
    MonoBehaviour* AddBehaviour(Vorna::GameObject& go, MonoScript* script, bool enabled = true);
    // Destroys what is still alive of the world's objects.
    void DestroyAll();
    // Destroys the objects loaded from the folder's files (named as the player names them,
    // relative to the folder) and closes the files.
    static void UnloadFiles(const std::vector<const char*>& names);

    MonoManager* manager = nullptr;
    std::string folder;
    std::vector<int> objects;

private:
    std::string m_PreviousDirectory;
    MonoDomain* m_Domain = nullptr;
};
