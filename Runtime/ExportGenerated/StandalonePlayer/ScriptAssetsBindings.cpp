// The bodies of VornaEngine.TextAsset's internal calls.
#include "ScriptAssetsBindings.gen.h"
#include <cstring>
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"

// The managed string ends at the first zero byte (the text's terminator at the latest).
EngineString TextAsset_get_text(TextAsset& self) { return self.GetScript(); }

// Every byte of the text, zero bytes included.
MonoArray* TextAsset_get_bytes(TextAsset& self)
{
    const EngineString& text = self.GetScript();
    MonoArray* bytes = mono_array_new(mono_domain_get(), mono_get_byte_class(), text.size());
    if (!text.empty())
        std::memcpy(GetScriptingArrayData<uint8_t>(bytes), text.data(), text.size());
    return bytes;
}
