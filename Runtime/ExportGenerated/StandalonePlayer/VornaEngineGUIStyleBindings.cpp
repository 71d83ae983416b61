// The bodies of VornaEngine.GUIStyle's internal calls: the native style's lifetime.
#include "VornaEngineGUIStyleBindings.gen.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"

void GUIStyle_Init(MonoObject* self)
{
    void*& native = ScriptingObjectNativePtr(self);
    if (native == nullptr)
        native = VORNA_NEW(GUIStyle, kMemDefault)();
}

void GUIStyle_Cleanup(MonoObject* self)
{
    void*& native = ScriptingObjectNativePtr(self);
    GUIStyle* style = static_cast<GUIStyle*>(native);
    native = nullptr;
    VORNA_DELETE(style, kMemDefault);
}
