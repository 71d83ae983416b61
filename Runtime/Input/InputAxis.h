#pragma once
// InputAxis: one named virtual axis of the input manager: a key pair (type 0), a mouse
// movement (type 1) or a joystick axis (type 2). Several axes may share a name.
#include <type_traits>
#include "Runtime/Input/KeyNames.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

class InputManager;
class SafeBinaryRead;
class RemapPPtrTransfer;

class InputAxis
{
public:
    enum Type { kKeyOrMouseButton = 0, kMouseMovement = 1, kJoystickAxis = 2 };
    enum { kSerializedVersion = 3, kSerializedFieldMetaFlags = 2048 };

    InputAxis();
    explicit InputAxis(const EngineString& name);

    // One frame: the value and raw value from the manager's key sets, mouse delta or
    // joystick table, with deltaTime in seconds (the time manager's delta).
    virtual void Update(const InputManager& input, float deltaTime);
    // Moves the value toward 0 by gravity x deltaTime, never past 0.
    void ApplyGravity(float deltaTime);
    // The raw value for key axes, the processed value for the other types.
    float GetRawValue() const { return type == kKeyOrMouseButton ? m_RawValue : m_Value; }
    float GetValue() const { return m_Value; }
    void SetValue(float value) { m_Value = value; }
    void SetRawValue(float value) { m_RawValue = value; }
    // The name shown for the positive or negative direction.
    EngineString GetDescriptiveName(bool negative) const;

    static const char* GetTypeString() { return "InputAxis"; }
    // Version 3; buttons as key names, negative before positive.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    EngineString m_Name;
    EngineString descriptiveName;
    EngineString descriptiveNegativeName;
    int positiveButton = 0;
    int negativeButton = 0;
    int altPositiveButton = 0;
    int altNegativeButton = 0;
    int joyNum = 0;
    int type = 0;
    float m_Value = 0.0f;
    float m_RawValue = 0.0f;
    int axis = 0;
    float gravity = 0.0f;
    float dead = 0.001f;
    float sensitivity = 0.1f;
    bool snap = false;
    bool invert = false;
};

template<class TransferFunction>
void InputAxis::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(int(kSerializedVersion));
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(descriptiveName, "descriptiveName");
    transfer.Transfer(descriptiveNegativeName, "descriptiveNegativeName");

    // Buttons travel as key names. The type-tree-checked reader starts from the current
    // codes so that a name missing from old data keeps the binding.
    EngineString negative, positive, altNegative, altPositive;
    if (!transfer.IsReading() || std::is_same<TransferFunction, SafeBinaryRead>::value)
    {
        negative = KeyToString(negativeButton);
        positive = KeyToString(positiveButton);
        altNegative = KeyToString(altNegativeButton);
        altPositive = KeyToString(altPositiveButton);
    }
    transfer.Transfer(negative, "negativeButton", int(kSerializedFieldMetaFlags));
    transfer.Transfer(positive, "positiveButton", int(kSerializedFieldMetaFlags));
    transfer.Transfer(altNegative, "altNegativeButton");
    transfer.Transfer(altPositive, "altPositiveButton");
    if (transfer.IsReading())
    {
        negativeButton = StringToKey(negative);
        positiveButton = StringToKey(positive);
        altNegativeButton = StringToKey(altNegative);
        altPositiveButton = StringToKey(altPositive);
    }

    transfer.Transfer(gravity, "gravity");
    transfer.Transfer(dead, "dead");
    transfer.Transfer(sensitivity, "sensitivity", int(kSerializedFieldMetaFlags));
    transfer.Transfer(snap, "snap");
    transfer.Transfer(invert, "invert");
    transfer.Align();
    transfer.Transfer(type, "type", int(kSerializedFieldMetaFlags));
    transfer.Transfer(axis, "axis");
    transfer.Transfer(joyNum, "joyNum");
}
