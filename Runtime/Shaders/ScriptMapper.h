#pragma once
// ScriptMapper (class 94, global manager slot 4): the serialized registry that finds a shader
// asset by the name written inside its text, with a fixed table of old built-in shader names.
// The name index is not serialized: it is rebuilt after every read. Main thread only.
#include <map>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/EngineString.h"

class NameToObjectMap
{
public:
    typedef std::map<PPtr<Shader>, EngineString, std::less<PPtr<Shader> >,
                     stl_allocator<std::pair<const PPtr<Shader>, EngineString>, kMemShaderId> > ObjectToName;
    typedef std::multimap<EngineString, PPtr<Shader>, std::less<EngineString>,
                          stl_allocator<std::pair<const EngineString, PPtr<Shader> >, kMemShaderId> > NameToObject;

    static const char* GetTypeString() { return "NameToObjectMap"; }
    // "m_ObjectToName"; a read rebuilds the name index.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Enters (or renames) a shader under a name.
    void Add(Shader* shader, const char* name);
    void Clear();
    const ObjectToName& GetObjectToName() const { return m_ObjectToName; }
    const NameToObject& GetNameToObject() const { return m_NameToObject; }
    void RebuildNameIndex();

private:
    ObjectToName m_ObjectToName;
    NameToObject m_NameToObject;
};

template<class TransferFunction>
void NameToObjectMap::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ObjectToName, "m_ObjectToName");
    if (transfer.IsReading())
        RebuildNameIndex();
}

class ScriptMapper : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(ScriptMapper, GlobalGameManager)
public:
    ScriptMapper(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    // The GlobalGameManager part, then "m_Shaders".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The shader registered under the name (letter case counts), else under the current name of
    // an old built-in name; of several, the last that is not hidden-and-unsaved (flags 13), or the
    // first when all are. Null when none.
    Shader* FindShader(const char* name) const;
    void AddShader(Shader* shader, const char* name) { m_Shaders.Add(shader, name); }
    NameToObjectMap& GetShaders() { return m_Shaders; }

private:
    Shader* FindShaderExact(const char* name) const;

    NameToObjectMap m_Shaders;
};

template<class TransferFunction>
void ScriptMapper::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Shaders, "m_Shaders");
}

ScriptMapper& GetScriptMapper();
// Null when the manager is not loaded.
ScriptMapper* GetScriptMapperPtr();

// The current name of one of the 37 old built-in shader names (exact comparison); null otherwise.
const char* CurrentShaderNameFor(const char* name);

// The look-up of shaders a text names: with isBaked only among dependencies (parsed on demand,
// the first whose parsed name equals the name or its current name); otherwise through the
// registry, recording the found shader in dependencies once. Keeps the parser's current shader
// name. Null when none.
Shader* FindReferencedShader(const char* name, Shader::Dependencies& dependencies, bool isBaked);

// While alive, the Prismel parser's shader look-up resolves against these dependencies (the
// shader being parsed); scopes nest.
class ReferencedShaderScope
{
public:
    ReferencedShaderScope(Shader::Dependencies& dependencies, bool isBaked);
    ~ReferencedShaderScope();
    ReferencedShaderScope(const ReferencedShaderScope&) = delete;
    ReferencedShaderScope& operator=(const ReferencedShaderScope&) = delete;

private:
    Shader::Dependencies* m_SavedDependencies;
    bool m_SavedIsBaked;
};

// Installs the parser's look-up (FindReferencedShader against the current scope).
void InstallReferencedShaderLookup();
