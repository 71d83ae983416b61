// The bodies of VornaEngine.Event's internal calls: the record behind a managed event, its
// fields, and what GUI code reads of the current one.
#include "EventBindings.gen.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"

namespace
{
// Gives null for a null wrapper and also for a wrapper without a record, so callers need a single
// test for both.
GUIEventRecord* EventRecordOf(MonoObject* self)
{
    return self != nullptr ? static_cast<GUIEventRecord*>(ScriptingObjectNativePtr(self)) : nullptr;
}
}

void Event_Init(MonoObject* self)
{
    // A reference to the slot inside the managed object, so the assignment below stores the new
    // record there. An event that already has a record keeps it, which makes a repeated call
    // harmless.
    void*& native = ScriptingObjectNativePtr(self);
    if (native == nullptr)
        native = VORNA_NEW(GUIEventRecord, kMemUtility)();
}

void Event_Cleanup(MonoObject* self)
{
    GUIEventRecord* record = EventRecordOf(self);
    if (record == nullptr)
        return;
    // The slot is emptied before the record is deleted, so a second cleanup finds null and returns
    // early instead of deleting twice.
    ScriptingObjectNativePtr(self) = nullptr;
    // The GUI must not keep pointing at a record that goes (the master event at domain unload).
    if (GUIFrameState* state = GetGUIStatePtr())
        if (&state->GetCurrentEvent() == record)
            state->SetCurrentEventObject(nullptr);
    // The label must match the one used by Event_Init and Event_InitCopy when they allocate.
    VORNA_DELETE(record, kMemUtility);
}

void Event_InitCopy(MonoObject* self, MonoObject* other)
{
    // A missing source raises before the target is touched.
    const GUIEventRecord* source = EventRecordOf(other);
    if (source == nullptr)
        RaiseNullExceptionObject(other);
    // The copy is made only for an event without a record; one that has a record keeps it, and the
    // source is then not copied.
    void*& native = ScriptingObjectNativePtr(self);
    if (native == nullptr)
        native = VORNA_NEW(GUIEventRecord, kMemUtility)(*source);
}

// Stores the pointer itself, not a copy, so the managed event and the pointer's other holders see
// the same record. Event_Cleanup deletes whatever the slot holds, including a record attached
// here.
void Event_InitPtr(MonoObject* self, void* ptr) { ScriptingObjectNativePtr(self) = ptr; }

// The stored type, without the filtering that Event_get_type applies to the current event.
int32_t Event_get_rawType(GUIEventRecord& self) { return self.type; }

int32_t Event_get_type(GUIEventRecord& self)
{
    GUIFrameState* state = GetGUIStatePtr();
    // The filtered type for the event being dispatched; any other event as it stands.
    if (state != nullptr && &state->GetCurrentEvent() == &self)
        return state->GetEffectiveEventType();
    return self.type;
}

void Event_set_type(GUIEventRecord& self, int32_t value) { self.type = value; }

int32_t Event_GetTypeForControl(GUIEventRecord& self, int32_t controlID)
{
    GUIFrameState* state = GetGUIStatePtr();
    // The type as this control should see it; without a GUI state there is nothing to filter by,
    // and the stored type is returned.
    return state != nullptr ? state->GetEventTypeForControl(self, controlID) : self.type;
}

void Event_INTERNAL_CALL_Internal_SetMousePosition(GUIEventRecord& self, const Vector2f& value)
{
    self.mousePosition[0] = value.x;
    self.mousePosition[1] = value.y;
}

void Event_Internal_GetMousePosition(GUIEventRecord& self, Vector2f& value)
{
    value = Vector2f(self.mousePosition[0], self.mousePosition[1]);
}

void Event_INTERNAL_CALL_Internal_SetMouseDelta(GUIEventRecord& self, const Vector2f& value)
{
    self.delta[0] = value.x;
    self.delta[1] = value.y;
}

void Event_Internal_GetMouseDelta(GUIEventRecord& self, Vector2f& value) { value = Vector2f(self.delta[0], self.delta[1]); }
int32_t Event_get_button(GUIEventRecord& self) { return self.button; }
void Event_set_button(GUIEventRecord& self, int32_t value) { self.button = value; }
int32_t Event_get_modifiers(GUIEventRecord& self) { return self.modifiers; }
void Event_set_modifiers(GUIEventRecord& self, int32_t value) { self.modifiers = value; }
float Event_get_pressure(GUIEventRecord& self) { return self.pressure; }
void Event_set_pressure(GUIEventRecord& self, float value) { self.pressure = value; }
int32_t Event_get_clickCount(GUIEventRecord& self) { return self.clickCount; }
void Event_set_clickCount(GUIEventRecord& self, int32_t value) { self.clickCount = value; }
mono_unichar2 Event_get_character(GUIEventRecord& self) { return self.character; }
void Event_set_character(GUIEventRecord& self, mono_unichar2 value) { self.character = value; }

EngineString Event_get_commandName(GUIEventRecord& self)
{
    // The record may have no command name; scripts then get an empty string, not null.
    const char* name = self.GetCommandName();
    return EngineString(name != nullptr ? name : "");
}

void Event_set_commandName(GUIEventRecord& self, ICallString value) { self.SetCommandName(value.AsUTF8().c_str()); }
int32_t Event_get_keyCode(GUIEventRecord& self) { return self.keyCode; }
// Only the low 16 bits are kept: 65537 would be stored as 1.
void Event_set_keyCode(GUIEventRecord& self, int32_t value) { self.keyCode = uint16_t(value); }

void Event_Internal_SetNativeEvent(void* ptr)
{
    // The master event always passes its record; 0 would make the GUI read address 0.
    if (ptr == nullptr)
        RaiseNullExceptionObject(nullptr);
    // Without a GUI state the call does nothing. The state keeps the pointer, so the record must
    // stay alive while it is current; Event_Cleanup detaches it before deletion.
    if (GUIFrameState* state = GetGUIStatePtr())
        state->SetCurrentEventObject(static_cast<GUIEventRecord*>(ptr));
}

// Overwrites the type in place, so the original type is lost and Event_get_rawType reports kUsed
// as well.
void Event_Use(GUIEventRecord& self) { self.type = GUIEventRecord::kUsed; }
