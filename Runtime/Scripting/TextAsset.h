#pragma once
// TextAsset (class 49): a named asset holding a text or raw bytes read from the game's
// files; the base of MonoScript and the shader classes. Main thread, or the loading
// thread while it reads the asset.
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Serialize/SerializationMetaFlags.h"

class TextAsset : public NamedObject
{
    REGISTER_DERIVED_CLASS(TextAsset, NamedObject)
public:
    TextAsset(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    // Virtual operations added by TextAsset, in slot order.
    // SetScript(text, false).
    virtual bool SetScript(const EngineString& text) { return SetScript(text, false); }
    // Stores the text; unless binary, text the managed runtime cannot turn into a string
    // (not UTF-8) keeps only its bytes below 127. Always true.
    virtual bool SetScript(const EngineString& text, bool binary);
    // The empty string here; a script's class name for MonoScript.
    virtual EngineString GetScriptClassName() const { return EngineString(); }

    // Assigns the text only (the shader classes).
    void SetScriptDontDirty(const EngineString& text) { m_Script = text; }
    const EngineString& GetScript() const { return m_Script; }
    const EngineString& GetPathName() const { return m_PathName; }
    void SetPathName(const EngineString& path) { m_PathName = path; }

    // "m_Name", then "m_Script" and "m_PathName" (hidden, each aligned to 4 after it).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    EngineString m_Script;
    EngineString m_PathName;
};

template<class TransferFunction>
void TextAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Script, "m_Script", kMetaHidden);
    transfer.Align();
    transfer.Transfer(m_PathName, "m_PathName", kMetaHidden);
    transfer.Align();
}

// Puts TextAsset in place of the placeholder of class 49; before RegisterAllClasses.
void RegisterTextAssetClass();
