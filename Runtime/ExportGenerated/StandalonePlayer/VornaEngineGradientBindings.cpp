// The bodies of VornaEngine.Gradient's internal calls: the native gradient's lifetime, its
// evaluation and its keys, read straight from the managed key arrays.
#include "VornaEngineGradientBindings.gen.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
GradientNEW& GradientOrThrow(MonoObject* self)
{
    GradientNEW* gradient = static_cast<GradientNEW*>(ScriptingObjectNativePtr(self));
    if (gradient == nullptr)
        RaiseNullException("%s", "");
    return *gradient;
}

// Copies at most kMaxNumKeys records of the managed array into keys; a null or too long array
// logs its error and answers -1.
template<class Key>
int KeysToNative(MonoArray* array, Key* keys, const char* invalidMessage, const char* kind)
{
    if (array == nullptr)
    {
        ErrorString(invalidMessage);
        return -1;
    }
    const size_t count = GetScriptingArrayLength(array);
    if (count > size_t(GradientNEW::kMaxNumKeys))
    {
        ErrorString(Format("Max number of %s keys is %d (given %d)", kind, int(GradientNEW::kMaxNumKeys), int(count)).c_str());
        return -1;
    }
    const Key* source = GetScriptingArrayData<Key>(array);
    for (size_t i = 0; i < count; ++i)
        keys[i] = source[i];
    return int(count);
}
}  // namespace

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

ColorRGBAf Gradient_Evaluate(MonoObject* self, float time)
{
    time = time < 0.0f ? 0.0f : (time > 1.0f ? 1.0f : time);
    const PackedColor32 c = GradientOrThrow(self).Evaluate(time);
    return ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

void Gradient_SetKeys(MonoObject* self, MonoArray* colorKeys, MonoArray* alphaKeys)
{
    GradientColorKey colors[GradientNEW::kMaxNumKeys];
    GradientAlphaKey alphas[GradientNEW::kMaxNumKeys];
    const int colorCount = KeysToNative(colorKeys, colors, "SetKeys: Invalid input ColorKey array", "color");
    if (colorCount < 0)
        return;
    const int alphaCount = KeysToNative(alphaKeys, alphas, "SetKeys: Invalid input AlphaKey array", "alpha");
    if (alphaCount < 0)
        return;
    GradientOrThrow(self).SetKeys(colors, colorCount, alphas, alphaCount);
}
