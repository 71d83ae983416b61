// The bodies of VornaEngine.Gradient's internal calls: the native gradient's lifetime.
#include "VornaEngineGradientBindings.gen.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"

void Gradient_Init(MonoObject* self)
{
    void*& native = ScriptingObjectNativePtr(self);
    if (native == nullptr)
        native = VORNA_NEW(GradientNEW, kMemDefault)();
}

void Gradient_Cleanup(MonoObject* self)
{
    void*& native = ScriptingObjectNativePtr(self);
    GradientNEW* gradient = static_cast<GradientNEW*>(native);
    native = nullptr;
    VORNA_DELETE(gradient, kMemDefault);
}
