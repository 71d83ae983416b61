// The bodies of the internal calls of VornaEngine.Input, Touch, Gyroscope, LocationService
// and Compass: the input manager's state as it is now, and fixed answers for the sensors a
// desktop player does not have. Without an input manager every key and button is up.
#include "VornaEngineInputBindings.gen.h"

#include <cstring>
#include <vector>
#include "PlatformDependent/Win/Input.h"
#include "PlatformDependent/Win/RawInput/RawInput.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Input/KeyNames.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
enum KeySetKind
{
    kHeldOrDown,
    kWentDown,
    kWentUp,
};

bool ReadKey(int code, KeySetKind kind)
{
    const InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return false;
    switch (kind)
    {
        case kHeldOrDown: return input->GetKey(code);
        case kWentDown: return input->GetKeyDown(code);
        case kWentUp: return input->GetKeyUp(code);
    }
    return false;
}

// Codes 1-569; 0 is no key. Any other value raises (nothing with a destructor is alive here).
bool ReadKeyCode(int32_t code, KeySetKind kind)
{
    if (code < 0 || code >= kKeyCodeCount)
        RaiseEngineException("Invalid KeyCode enum.");
    return code != 0 && ReadKey(code, kind);
}

// The key of that name; an unknown name raises once its texts are gone.
bool ReadNamedKey(ICallString name, KeySetKind kind)
{
    char unknown[256];
    int code;
    {
        const EngineString text = name.AsUTF8();
        code = StringToKey(text);
        if (code == 0)
        {
            std::strncpy(unknown, text.c_str(), sizeof(unknown) - 1);
            unknown[sizeof(unknown) - 1] = 0;
        }
    }
    if (code == 0)
        RaiseEngineException("Input Key named: %s is unknown", unknown);
    return ReadKey(code, kind);
}

// Mouse buttons 0-6 are the codes 323-329; any other button is never pressed.
bool ReadMouseButton(int32_t button, KeySetKind kind)
{
    return button >= 0 && button <= 6 && ReadKey(kMouseButtonKeyCode + button, kind);
}

// What a compass would report: nothing ever measured.
struct CompassRecord
{
    float magneticHeading = 0.0f;
    float trueHeading = 0.0f;
    Vector3f rawVector{ 0.0f, 0.0f, 0.0f };
    double timestamp = 0.0;
};

const CompassRecord& GetCompassRecord()
{
    static const CompassRecord record;
    return record;
}

// True when the pointer is one of the live engine objects.
bool IsLiveObject(const void* pointer)
{
    std::vector<int> objects;
    Object::FindAllDerivedObjects(CLASS_Object, &objects);
    for (int instanceID : objects)
        if (Object::IDToPointer(instanceID) == pointer)
            return true;
    return false;
}
}

// A script's pointer is only a wrapper's when it names a live object.
Object* Touch_Internal_GetPtr(void* ptr)
{
    return ptr != nullptr && IsLiveObject(ptr) ? static_cast<Object*>(ptr) : nullptr;
}

void Gyroscope_rotationRate_Internal(int32_t, Vector3f& value) { value = Vector3f(0.0f, 0.0f, 0.0f); }
void Gyroscope_rotationRateUnbiased_Internal(int32_t, Vector3f& value) { value = Vector3f(0.0f, 0.0f, 0.0f); }
void Gyroscope_gravity_Internal(int32_t, Vector3f& value) { value = Vector3f(0.0f, 0.0f, 0.0f); }
void Gyroscope_userAcceleration_Internal(int32_t, Vector3f& value) { value = Vector3f(0.0f, 0.0f, 0.0f); }
void Gyroscope_attitude_Internal(int32_t, Quaternionf& value) { value = Quaternionf::identity(); }
mono_byte Gyroscope_getEnabled_Internal(int32_t) { return false; }
void Gyroscope_setEnabled_Internal(int32_t, mono_byte) {}
float Gyroscope_getUpdateInterval_Internal(int32_t) { return 0.0f; }
void Gyroscope_setUpdateInterval_Internal(int32_t, float) {}

mono_byte LocationService_get_isEnabledByUser(MonoObject*) { return true; }
int32_t LocationService_get_status(MonoObject*) { return 0; }

// The service never runs (status 0), so every read says so and gives zeros.
void LocationService_get_lastData(MonoObject*, LocationInfoRecord& value)
{
    LogPrintf("Location service updates are not enabled. Check Handheld.locationServiceStatus before querying last "
              "location.\n");
    value = LocationInfoRecord();
}

void LocationService_Start(MonoObject*, float, float) {}
void LocationService_Stop(MonoObject*) {}

float Compass_get_magneticHeading(MonoObject*) { return GetCompassRecord().magneticHeading; }
float Compass_get_trueHeading(MonoObject*) { return GetCompassRecord().trueHeading; }
void Compass_get_rawVector(MonoObject*, Vector3f& value) { value = GetCompassRecord().rawVector; }
double Compass_get_timestamp(MonoObject*) { return GetCompassRecord().timestamp; }
mono_byte Compass_get_enabled(MonoObject*) { return false; }
void Compass_set_enabled(MonoObject*, mono_byte) {}

int32_t Input_mainGyroIndex_Internal() { return 0; }
mono_byte Input_GetKeyInt(int32_t key) { return ReadKeyCode(key, kHeldOrDown); }
mono_byte Input_GetKeyString(ICallString name) { return ReadNamedKey(name, kHeldOrDown); }
mono_byte Input_GetKeyUpInt(int32_t key) { return ReadKeyCode(key, kWentUp); }
mono_byte Input_GetKeyUpString(ICallString name) { return ReadNamedKey(name, kWentUp); }
mono_byte Input_GetKeyDownInt(int32_t key) { return ReadKeyCode(key, kWentDown); }
mono_byte Input_GetKeyDownString(ICallString name) { return ReadNamedKey(name, kWentDown); }

float Input_GetAxis(ICallString axisName)
{
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr ? input->GetAxis(axisName.AsUTF8()) : 0.0f;
}

float Input_GetAxisRaw(ICallString axisName)
{
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr ? input->GetAxisRaw(axisName.AsUTF8()) : 0.0f;
}

mono_byte Input_GetButton(ICallString buttonName)
{
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->GetButton(buttonName.AsUTF8());
}

mono_byte Input_get_compensateSensors() { return false; }
void Input_set_compensateSensors(mono_byte) {}
mono_byte Input_get_isGyroAvailable() { return false; }

mono_byte Input_GetButtonDown(ICallString buttonName)
{
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->GetButtonDown(buttonName.AsUTF8());
}

mono_byte Input_GetButtonUp(ICallString buttonName)
{
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->GetButtonUp(buttonName.AsUTF8());
}

// The open joysticks' product names by number; none without the input backend.
MonoArray* Input_GetJoystickNames()
{
    JoystickNameList names;
    if (RawInput* backend = GetRawInputBackend())
        backend->GetJoystickNames(names);
    return StringVectorToScriptingArray(names.data(), names.size());
}

mono_byte Input_GetMouseButton(int32_t button) { return ReadMouseButton(button, kHeldOrDown); }
mono_byte Input_GetMouseButtonDown(int32_t button) { return ReadMouseButton(button, kWentDown); }
mono_byte Input_GetMouseButtonUp(int32_t button) { return ReadMouseButton(button, kWentUp); }

// The backend drops what it queued, then the axes and keys go back to rest.
void Input_ResetInputAxes() { ResetInput(); }

void Input_get_mousePosition(Vector3f& value)
{
    const InputManager* input = GetInputManagerPtr();
    value = input != nullptr ? Vector3f(input->GetMousePositionX(), input->GetMousePositionY(), 0.0f)
                             : Vector3f(0.0f, 0.0f, 0.0f);
}

mono_byte Input_get_anyKey()
{
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->GetAnyKey();
}

mono_byte Input_get_anyKeyDown()
{
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->GetAnyKeyDown();
}

EngineString Input_get_inputString()
{
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr ? input->GetInputString() : EngineString();
}

void Input_get_acceleration(Vector3f& value) { value = Vector3f(0.0f, 0.0f, 0.0f); }

// There are no acceleration events and no touches: every index is out of bounds.
void Input_GetAccelerationEvent(int32_t, AccelerationEventRecord& value)
{
    value.acceleration = Vector3f(0.0f, 0.0f, 0.0f);
    RaiseEngineException("Index out of bounds.");
}

int32_t Input_get_accelerationEventCount() { return 0; }

void Input_GetTouch(int32_t, TouchRecord& value)
{
    value.position = Vector2f(0.0f, 0.0f);
    value.positionDelta = Vector2f(0.0f, 0.0f);
    RaiseEngineException("Index out of bounds.");
}

int32_t Input_get_touchCount() { return 0; }

mono_byte Input_get_eatKeyPressOnTextFieldFocus()
{
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->GetEatKeyPressOnTextFieldFocus();
}

void Input_set_eatKeyPressOnTextFieldFocus(mono_byte value)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetEatKeyPressOnTextFieldFocus(value != 0);
}

mono_byte Input_get_multiTouchEnabled() { return false; }
void Input_set_multiTouchEnabled(mono_byte) {}
int32_t Input_get_deviceOrientation() { return 0; }

int32_t Input_get_imeCompositionMode()
{
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr ? input->GetIMECompositionMode() : 0;
}

// Stored as given: the input method reads only the modes it knows.
void Input_set_imeCompositionMode(int32_t value)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetIMECompositionMode(value);
}

EngineString Input_get_compositionString()
{
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr ? input->GetCompositionString() : EngineString();
}

mono_byte Input_get_imeIsSelected()
{
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->GetIMEIsSelected();
}

void Input_INTERNAL_get_compositionCursorPos(Vector2f& value)
{
    const InputManager* input = GetInputManagerPtr();
    value = input != nullptr ? input->GetCompositionCursorPos() : Vector2f(0.0f, 0.0f);
}

void Input_INTERNAL_set_compositionCursorPos(const Vector2f& value)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetCompositionCursorPos(value);
}
