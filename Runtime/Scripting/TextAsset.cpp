#include "Runtime/Scripting/TextAsset.h"

#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

IMPLEMENT_CLASS(TextAsset)

namespace
{
// Whether the managed runtime accepts the text as a string (it refuses bytes that are not UTF-8).
bool RuntimeAcceptsText(const EngineString& text)
{
    if (mono_string_new_wrapper == nullptr || mono_domain_get == nullptr || mono_domain_get() == nullptr)
        return true;
    return mono_string_new_wrapper(text.c_str()) != nullptr;
}
}

bool TextAsset::SetScript(const EngineString& text, bool binary)
{
    m_Script = text;
    if (binary || RuntimeAcceptsText(text))
        return true;
    m_Script.clear();
    for (char c : text)
        if (static_cast<unsigned char>(c) < 127)
            m_Script.push_back(c);
    return true;
}

INSTANTIATE_TEMPLATE_TRANSFER(TextAsset)

void RegisterTextAssetClass()
{
    SetClassRegistrationWithTransferSlots<TextAsset>();
}
