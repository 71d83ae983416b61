#pragma once
// MonoManager (class 116): the global manager that owns the game's managed code. Its
// serialized data names the script assemblies; awakened after loading, it loads them from
// the data folder's "Managed" folder into the current domain, rebuilds every table that
// maps engine classes to managed classes and installs the log hook that adds managed
// stack traces to log entries. Manager-context slot 5. Main thread only.
#include <algorithm>
#include <set>
#include <vector>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Scripting/ScriptingManager.h"

class MonoScript;

class MonoManager : public ScriptingManager, public IScriptingTypeProvider
{
    REGISTER_DERIVED_CLASS(MonoManager, ScriptingManager)
public:
    enum
    {
        kEngineAssembly = 0,       // "VornaEngine.dll"
        kReservedAssembly = 1,     // never loaded
        kFirstGameAssembly = 2
    };
    // Results of ReloadAssembly.
    enum
    {
        kAssembliesLoaded = 0,
        kSomeAssemblyFailed = 1,
        kEngineAssemblyFailed = 2
    };

    typedef std::vector<bool, stl_allocator<bool, kMemScriptManagerId> > AssemblyMask;
    typedef std::vector<EngineString, stl_allocator<EngineString, kMemScriptManagerId> > AssemblyNames;
    typedef std::set<PPtr<MonoScript>, std::less<PPtr<MonoScript> >, stl_allocator<PPtr<MonoScript>, kMemScriptManagerId> >
        ScriptSet;

    MonoManager(MemLabelId label, ObjectCreationMode mode);
    // Removes the log hook, then frees the tables.
    ~MonoManager() override;

    // The serialized form (version 2): "m_Scripts", "m_AssemblyNames". Version-1 data is
    // converted: with at least two names entry 0 becomes "VornaEngine.dll" and entry 1
    // empty, then every name of its "m_CustomDlls" not yet listed is appended.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Loads the available assemblies and installs the log hook.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // One bit per assembly name: bit 0 always, bit 1 never, bit i >= 2 when
    // "Managed/<name>" (relative to the current directory, the data folder) is a file.
    AssemblyMask GetAvailableAssemblyMask() const;
    // Loads the masked assemblies and rebuilds the class tables: kAssembliesLoaded,
    // kSomeAssemblyFailed, or kEngineAssemblyFailed (the class tables stay empty).
    int ReloadAssembly(const AssemblyMask& mask);

    // Corlib first, then every loaded image in index order; null when none has it.
    MonoClass* FindClass(const char* name, const char* nameSpace) override;
    // A class of namespace "VornaEngine" in the engine image; unless quiet, logs when missing.
    MonoClass* GetEngineClass(const char* name, bool quiet = false);
    // A method (any parameter count) of a "VornaEngine" class; logs when either is missing.
    MonoMethod* GetEngineMethod(const char* className, const char* methodName);
    // The class in the named assembly: the image of the listed assembly of that exact name,
    // else of the loaded assembly the name parses to; null when neither exists.
    MonoClass* GetScriptClass(const char* className, const char* nameSpace, const char* assemblyName);
    void RebuildClassIDToScriptingClass() override;
    void RebuildCommonScriptingClasses() override;
    // Empties the class-ID and vtable tables and zeroes CommonScriptingClasses.
    void ClearScriptingClassTables();

    void RegisterScript(const PPtr<MonoScript>& script) { m_Scripts.insert(script); }
    const ScriptSet& GetScripts() const { return m_Scripts; }
    // The first script, in set order, that `matches` accepts; unresolvable entries are
    // erased. Defined (and used) by the manager's source only.
    template<class Predicate>
    MonoScript* FindScript(Predicate matches);
    AssemblyNames& GetAssemblyNames() { return m_AssemblyNames; }
    // The image of assembly `index`; null when it is not loaded.
    MonoImage* GetAssemblyImage(int index) const;
    int GetAssemblyImageCount() const { return int(m_AssemblyImages.size()); }

private:
    typedef std::vector<MonoImage*, stl_allocator<MonoImage*, kMemScriptManagerId> > ImageList;
    typedef std::vector<MonoVTable*, stl_allocator<MonoVTable*, kMemScriptManagerId> > VTableList;

    void DetachScriptingObjects();
    void LoadAssemblies(const AssemblyMask& mask);

    ScriptSet m_Scripts;
    AssemblyNames m_AssemblyNames;
    ImageList m_AssemblyImages;
    VTableList m_ScriptingClassVTables;
};

template<class TransferFunction>
void MonoManager::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_Scripts, "m_Scripts", 0);
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames", 0);
    if (transfer.IsOldVersion(1))
    {
        if (m_AssemblyNames.size() >= 2)
        {
            m_AssemblyNames[kEngineAssembly] = "VornaEngine.dll";
            m_AssemblyNames[kReservedAssembly] = EngineString();
        }
        std::set<EngineString, std::less<EngineString>, stl_allocator<EngineString, kMemScriptManagerId> > customDlls;
        transfer.Transfer(customDlls, "m_CustomDlls", 0);
        for (const EngineString& name : customDlls)
            if (std::find(m_AssemblyNames.begin(), m_AssemblyNames.end(), name) == m_AssemblyNames.end())
                m_AssemblyNames.push_back(name);
    }
}

// The manager of context slot 5 (the same object as GetScriptingManagerPtr); null while
// none is loaded. GetMonoManager asserts that one is.
MonoManager* GetMonoManagerPtr();
MonoManager& GetMonoManager();

// A new managed wrapper of the class ID's managed class in the current domain, constructor
// not run; null when the class ID has no managed class or no assemblies are loaded.
MonoObject* CreateScriptingObjectFromClassID(int classID);

// The method (any parameter count) of a class of namespace "VornaEngine", else
// "VornaEditor", else "VornaEditorInternal"; null, without a message, when none.
MonoMethod* FindEngineOrEditorMethod(const char* className, const char* methodName);

// The log pre-processing hook: on the main thread, with managed code on the stack and mode
// bit 0x40000 clear, fills the log entry's stack traces, file and line from managed code.
void StackTraceLogHook(const EngineString& message, EngineString& strippedStackTrace, EngineString& stackTrace,
                       int errorNumber, EngineString& file, int& line, int mode, int objectInstanceID);

// The first registered script, in set order, whose managed class / class name (exact) /
// class name, namespace and assembly name equal the request; null when none. Entries
// that no longer resolve are erased during the walk.
MonoScript* FindMonoScriptForClass(MonoClass* klass);
MonoScript* FindMonoScriptByClassName(const char* name);
MonoScript* FindMonoScriptByFullName(const char* className, const char* nameSpace, const char* assemblyName);

// Answers whether an assembly path lies in one of the runtime's assembly folders.
mono_bool PlatformAssemblyCallback(const char* imagePath);

// Replaces the placeholder of class 116 with this class; before RegisterAllClasses.
void RegisterMonoManagerClass();
