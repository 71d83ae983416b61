// The bodies of VornaEngine.AnimationCurve's internal calls: the native curve's lifetime.
#include "VornaEngineAnimationsBindings.gen.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"

void AnimationCurve_Init(MonoObject* self)
{
    void*& native = ScriptingObjectNativePtr(self);
    if (native == nullptr)
        native = VORNA_NEW(AnimationCurve, kMemAnimation)();
}

void AnimationCurve_Cleanup(MonoObject* self)
{
    void*& native = ScriptingObjectNativePtr(self);
    AnimationCurve* curve = static_cast<AnimationCurve*>(native);
    native = nullptr;
    VORNA_DELETE(curve, kMemAnimation);
}
