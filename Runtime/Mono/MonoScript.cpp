/*
 * Turns the class, namespace and assembly names stored in a script asset into a managed class and
 * a reference-counted method cache. Loading reads the names, and awakening calls Rebuild, which
 * looks the class up and swaps the cache. A class without an asset joins the same path: Init
 * derives the names from it, then the new script is awakened.
 */
#include "Runtime/Mono/MonoScript.h"

#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

IMPLEMENT_CLASS(MonoScript)

MonoScript::~MonoScript()
{
    if (m_ScriptCache != nullptr)
        m_ScriptCache->Release();
}

void MonoScript::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if ((int(mode) & 2) == 0)
        Rebuild();
}

void MonoScript::AwakeFromLoadThreaded()
{
    Super::AwakeFromLoadThreaded();
    Rebuild();
}

void MonoScript::Rebuild()
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* klass = manager != nullptr ? manager->GetScriptClass(m_ClassName.c_str(), m_Namespace.c_str(),
                                                                      m_AssemblyName.c_str())
                                          : nullptr;
    // Gives up the script's own reference only: whoever retained the old cache keeps it alive
    // until its own Release.
    if (m_ScriptCache != nullptr)
        m_ScriptCache->Release();
    // A failed lookup still yields a cache, with a null class and kScriptTypeClassNotFound, so
    // GetScriptType can tell it from a script never awakened.
    m_ScriptCache = MonoScriptCache::Create(klass, m_IsEditorScript, this);
}

void MonoScript::Init(MonoClass* klass)
{
    m_ClassName = mono_class_get_name(klass);
    m_Namespace = mono_class_get_namespace(klass);
    m_AssemblyName.clear();
    MonoAssemblyName name = {};
    MonoImage* image = mono_class_get_image(klass);
    if (image != nullptr && mono_assembly_fill_assembly_name(image, &name))
    {
        if (char* text = mono_stringify_assembly_name(&name))
        {
            m_AssemblyName = text;
            g_free(text);
        }
        // The filled name points into the image's metadata: nothing of it is freed.
    }
    m_IsEditorScript = false;
}

EngineString MonoScript::GetScriptFullClassName() const
{
    return m_Namespace.empty() ? m_ClassName : m_Namespace + "." + m_ClassName;
}

void MonoScript::ConvertAssemblyIdentifier(const EngineString& identifier)
{
    // Only the two special identifiers set the namespace. Another one, such as "CSharp", becomes
    // "Assembly - CSharp.dll" and leaves m_Namespace as it was read.
    if (identifier.size() == 20 && identifier.compare(0, 20, "Vorna Engine Special") == 0)
    {
        m_AssemblyName = "VornaEngine.dll";
        m_Namespace = "VornaEngine";
    }
    else if (identifier.size() == 20 && identifier.compare(0, 20, "Vorna Editor Special") == 0)
    {
        m_AssemblyName = "VornaEditor.dll";
        m_Namespace = "VornaEditor";
    }
    else
        m_AssemblyName = "Assembly - " + identifier + ".dll";
}

MonoScript* CreateMonoScriptForClass(MonoClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    MonoScript* script = static_cast<MonoScript*>(Object::Produce(CLASS_MonoScript, 0, kMemBaseObject));
    if (script == nullptr)
        return nullptr;
    script->Reset();
    script->Init(klass);
    if (MonoManager* manager = GetMonoManagerPtr())
        manager->RegisterScript(PPtr<MonoScript>(script->GetInstanceID()));
    // The lookup uses the names Init wrote, so Init must come first; mode 4 lacks flag 2, so this
    // call runs Rebuild.
    script->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return script;
}

INSTANTIATE_TEMPLATE_TRANSFER(MonoScript)

void RegisterMonoScriptClass()
{
    SetClassRegistrationWithTransferSlots<MonoScript>();
}
