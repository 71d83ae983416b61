// Bodies of the profiler and reproduction calls of BaseClass.bindings.
#include "BaseClassBindings.gen.h"
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Misc/ReproductionLog.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingProfilerServices.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const ScriptingProfilerServices& P() { return GetScriptingProfilerServices(); }

// Heap sizes in the calls' 32 bits, saturated.
uint32_t ClampedSize(int64_t size)
{
    if (size < 0)
        return 0;
    return size > int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(size);
}
}

// Any engine object answers its own size; none answers 0.
int32_t Profiler_GetRuntimeMemorySize(MonoObject* o)
{
    const Object* object = ScriptingObjectToObject<Object>(o);
    return object != nullptr ? object->GetRuntimeMemorySize() : 0;
}

mono_byte Profiler_get_enabled() { return P().getEnabled != nullptr && P().getEnabled(); }
void Profiler_set_enabled(mono_byte value)
{
    if (P().setEnabled != nullptr)
        P().setEnabled(value != 0);
}
mono_byte Profiler_get_enableBinaryLog() { return P().getBinaryLog != nullptr && P().getBinaryLog(); }
void Profiler_set_enableBinaryLog(mono_byte value)
{
    if (P().setBinaryLog != nullptr)
        P().setBinaryLog(value != 0);
}
EngineString Profiler_get_logFile() { return P().getLogFile != nullptr ? P().getLogFile() : EngineString(); }
void Profiler_set_logFile(ICallString value)
{
    if (P().setLogFile != nullptr)
        P().setLogFile(value.AsUTF8());
}

// Recorded frames are not loaded by the player: any real name is accepted and ignored.
void Profiler_AddFramesFromFile(MonoString* file)
{
    if (file == nullptr || ScriptingStringToCpp(file).empty())
        ErrorString("AddFramesFromFile: Invalid empty path");
}

void Profiler_BeginSample(ICallString name, MonoObject* targetObject)
{
    if (P().beginSample != nullptr)
        P().beginSample(name.AsUTF8().c_str(), ScriptingObjectToObject<Object>(targetObject));
}
void Profiler_BeginSampleOnly(ICallString name)
{
    if (P().beginSample != nullptr)
        P().beginSample(name.AsUTF8().c_str(), nullptr);
}
void Profiler_EndSample()
{
    if (P().endSample != nullptr)
        P().endSample();
}

uint32_t Profiler_get_usedHeapSize() { return ClampedSize(int64_t(GetUsedHeapSize())); }
uint32_t Profiler_GetMonoHeapSize()
{
    return mono_gc_get_heap_size != nullptr ? ClampedSize(mono_gc_get_heap_size()) : 0u;
}
uint32_t Profiler_GetMonoUsedSize()
{
    return mono_gc_get_used_size != nullptr ? ClampedSize(mono_gc_get_used_size()) : 0u;
}

void Reproduction_CaptureScreenshot() { ReproductionScreenshotStep(true); }
