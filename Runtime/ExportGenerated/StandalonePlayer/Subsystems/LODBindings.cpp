// The bodies of VornaEngine.LODGroup. SetLODS clamps the count to eight and every height to
// 0..1 and refuses heights that do not strictly decrease, before it resolves self; the renderers
// of a level are kept by instance ID, 0 for an element that is no Renderer.
#include "LODBindingsBindings.gen.h"

#include "Runtime/Filters/Renderer.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LODUtility.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
float ClampLODHeight(float value) { return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value); }

// The levels' count after the clamp to eight (with its warning), or -1 when the clamped heights
// do not strictly decrease (with its error).
int CheckedLODCount(MonoArray* lods)
{
    int count = int(GetScriptingArraySize(lods));
    if (count > LODGroup::kMaximumLODLevels)
    {
        WarningString(Format("SetLODs: Attempting to set more then the maximum number of LODS (%i) clamping",
                             int(LODGroup::kMaximumLODLevels)).c_str());
        count = LODGroup::kMaximumLODLevels;
    }
    const ScriptingLOD* elements = count != 0 ? GetScriptingArrayData<ScriptingLOD>(lods) : nullptr;
    for (int i = 1; i < count; ++i)
        if (ClampLODHeight(elements[i - 1].screenRelativeHeight) <= ClampLODHeight(elements[i].screenRelativeHeight))
        {
            ErrorString("SetLODs: Attempting to set LOD where the screen relative size is greater then or equal to a "
                        "higher detail LOD level.");
            return -1;
        }
    return count;
}

int RendererInstanceID(MonoObject* element)
{
    Renderer* renderer = element != nullptr ? ScriptingObjectToObject<Renderer>(element) : nullptr;
    return renderer != nullptr ? renderer->GetInstanceID() : 0;
}
}  // namespace

void LODGroup_INTERNAL_get_localReferencePoint(LODGroup& self, Vector3f& value) { value = self.GetLocalReferencePoint(); }
void LODGroup_INTERNAL_set_localReferencePoint(LODGroup& self, const Vector3f& value)
{
    self.SetLocalReferencePoint(value);
}
float LODGroup_get_size(LODGroup& self) { return self.GetSize(); }
void LODGroup_set_size(LODGroup& self, float value) { self.SetSize(value); }
int32_t LODGroup_get_lodCount(LODGroup& self) { return self.GetLODCount(); }
mono_byte LODGroup_get_enabled(LODGroup& self) { return self.GetEnabled(); }
void LODGroup_set_enabled(LODGroup& self, mono_byte value) { self.SetEnabled(value != 0); }
void LODGroup_RecalculateBounds(LODGroup& self) { RecalculateLODGroupBounds(self); }

void LODGroup_SetLODS(MonoObject* self, MonoArray* lods)
{
    const int count = CheckedLODCount(lods);
    if (count < 0)
        return;
    // Resolved before the list exists: a raise here leaves nothing behind.
    LODGroup& group = GetNativeObjectOrThrow<LODGroup>(self);
    LODGroup::LODArray list(static_cast<size_t>(count));
    const ScriptingLOD* elements = count != 0 ? GetScriptingArrayData<ScriptingLOD>(lods) : nullptr;
    for (int i = 0; i < count; ++i)
    {
        list[i].screenRelativeHeight = ClampLODHeight(elements[i].screenRelativeHeight);
        MonoArray* renderers = elements[i].renderers;
        const size_t rendererCount = GetScriptingArraySize(renderers);
        MonoObject* const* wrappers = rendererCount != 0 ? GetScriptingArrayData<MonoObject*>(renderers) : nullptr;
        list[i].renderers.resize_initialized(rendererCount);
        for (size_t k = 0; k < rendererCount; ++k)
            list[i].renderers[k].renderer.SetInstanceID(RendererInstanceID(wrappers[k]));
    }
    group.SetLODs(list);
    RecalculateLODGroupBounds(group);
}

void LODGroup_ForceLOD(LODGroup& self, int32_t index) { ForceLOD(self, index); }
