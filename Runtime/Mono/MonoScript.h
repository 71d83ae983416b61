#pragma once
// MonoScript (class 115): the asset naming one script class (class name, namespace,
// assembly). Awakened, it looks its managed class up in the loaded assemblies and builds
// the shared MonoScriptCache that every behaviour of the script uses. Main thread, or the
// loading thread (attached to the runtime) for the threaded awakening.
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/TextAsset.h"

class MonoScript : public TextAsset
{
    REGISTER_DERIVED_CLASS(MonoScript, TextAsset)
public:
    MonoScript(MemLabelId label, ObjectCreationMode mode) : TextAsset(label, mode) {}
    // Releases the cache.
    ~MonoScript() override;

    // Rebuilds unless the mode has flag 2 (already awakened on the loading thread).
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;
    // Looks the class up and replaces the cache.
    void Rebuild();
    // Names this script after a class that has no asset.
    void Init(MonoClass* klass);

    // Null without a cache.
    MonoClass* GetClass() const { return m_ScriptCache != nullptr ? m_ScriptCache->klass : nullptr; }
    // kScriptTypeNotInitialized without a cache.
    int GetScriptType() const { return m_ScriptCache != nullptr ? m_ScriptCache->scriptType : kScriptTypeNotInitialized; }
    // The current cache (not retained); null until awakened.
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }

    EngineString GetScriptClassName() const override { return m_ClassName; }
    // "Namespace.Class", or the class name without a namespace.
    EngineString GetScriptFullClassName() const;
    const EngineString& GetNameSpace() const { return m_Namespace; }
    const EngineString& GetAssemblyName() const { return m_AssemblyName; }
    int GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int order) { m_ExecutionOrder = order; }
    uint32_t GetPropertiesHash() const { return m_PropertiesHash; }
    void SetPropertiesHash(uint32_t hash) { m_PropertiesHash = hash; }
    bool IsEditorScript() const { return m_IsEditorScript; }
    void SetNames(const EngineString& className, const EngineString& nameSpace, const EngineString& assemblyName)
    {
        m_ClassName = className;
        m_Namespace = nameSpace;
        m_AssemblyName = assemblyName;
    }

    // Version 4: "m_Name", "m_ExecutionOrder", "m_PropertiesHash", "m_ClassName",
    // "m_Namespace", "m_AssemblyName" (each string aligned after), "m_IsEditorScript".
    // Version 1 data's "m_AssemblyIdentifier" is converted to an assembly and namespace.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);


private:
    // The assembly and namespace of a version-1 assembly identifier.
    void ConvertAssemblyIdentifier(const EngineString& identifier);

    int m_ExecutionOrder = 0;
    uint32_t m_PropertiesHash = 0;
    EngineString m_ClassName;
    EngineString m_Namespace;
    EngineString m_AssemblyName;
    bool m_IsEditorScript = false;
    MonoScriptCache* m_ScriptCache = nullptr;
};

template<class TransferFunction>
void MonoScript::Transfer(TransferFunction& transfer)
{
    enum { kScriptFieldMetaFlags = 16 };
    transfer.SetVersion(4);
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder", int(kScriptFieldMetaFlags));
    transfer.Transfer(m_PropertiesHash, "m_PropertiesHash", int(kScriptFieldMetaFlags));
    transfer.Transfer(m_ClassName, "m_ClassName", int(kScriptFieldMetaFlags));
    transfer.Align();
    transfer.Transfer(m_Namespace, "m_Namespace", int(kScriptFieldMetaFlags));
    transfer.Align();
    transfer.Transfer(m_AssemblyName, "m_AssemblyName", int(kScriptFieldMetaFlags));
    transfer.Align();
    transfer.Transfer(m_IsEditorScript, "m_IsEditorScript", 0);
    if (transfer.IsVersionSmallerOrEqual(1))
    {
        EngineString identifier;
        transfer.Transfer(identifier, "m_AssemblyIdentifier", 0);
        ConvertAssemblyIdentifier(identifier);
    }
}

// A registered runtime script for a class without an asset, awakened (mode 4).
MonoScript* CreateMonoScriptForClass(MonoClass* klass);

// Puts MonoScript in place of the placeholder of class 115; before RegisterAllClasses.
void RegisterMonoScriptClass();
