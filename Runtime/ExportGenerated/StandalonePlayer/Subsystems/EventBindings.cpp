// The bodies of VornaEngine.Event's internal calls: the record behind a managed event, and what
// GUI code reads of the current one. A wrapper without a record reads as an ignored event.
#include "EventBindings.gen.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"

namespace
{
GUIEventRecord* EventRecordOf(MonoObject* self)
{
    return self != nullptr ? static_cast<GUIEventRecord*>(ScriptingObjectNativePtr(self)) : nullptr;
}
}

void Event_Init(MonoObject* self)
{
    void*& native = ScriptingObjectNativePtr(self);
    if (native == nullptr)
        native = VORNA_NEW(GUIEventRecord, kMemUtility)();
}

void Event_Cleanup(MonoObject* self)
{
    GUIEventRecord* record = EventRecordOf(self);
    if (record == nullptr)
        return;
    ScriptingObjectNativePtr(self) = nullptr;
    // The GUI must not keep pointing at a record that goes (the master event at domain unload).
    if (GUIFrameState* state = GetGUIStatePtr())
        if (&state->GetCurrentEvent() == record)
            state->SetCurrentEventObject(nullptr);
    VORNA_DELETE(record, kMemUtility);
}

int32_t Event_get_rawType(MonoObject* self)
{
    const GUIEventRecord* record = EventRecordOf(self);
    return record != nullptr ? record->type : int32_t(GUIEventRecord::kIgnore);
}

int32_t Event_get_type(MonoObject* self)
{
    GUIEventRecord* record = EventRecordOf(self);
    GUIFrameState* state = GetGUIStatePtr();
    if (record == nullptr)
        return GUIEventRecord::kIgnore;
    // The filtered type for the event being dispatched; any other event as it stands.
    if (state != nullptr && &state->GetCurrentEvent() == record)
        return state->GetEffectiveEventType();
    return record->type;
}

void Event_Internal_SetNativeEvent(void* ptr)
{
    if (GUIFrameState* state = GetGUIStatePtr())
        state->SetCurrentEventObject(static_cast<GUIEventRecord*>(ptr));
}

void Event_Use(MonoObject* self)
{
    if (GUIEventRecord* record = EventRecordOf(self))
        record->type = GUIEventRecord::kUsed;
}
