#pragma once
// AnimationEvent: a script method to call by name when a playing clip passes the event's time,
// with its parameters. A new event has empty strings and zero numbers; its creator sets the time.
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/EngineString.h"

class AnimationState;

struct AnimationEvent
{
    float time = 0.0f;
    EngineString functionName;
    EngineString data;
    PPtr<Object> objectReferenceParameter;
    float floatParameter = 0.0f;
    int intParameter = 0;
    int messageOptions = 0;
    // The state firing the event, set only while the event's function runs.
    AnimationState* stateSender = nullptr;

    static const char* GetTypeString() { return "AnimationEvent"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(functionName, "functionName");
        transfer.Transfer(data, "data");
        transfer.Transfer(objectReferenceParameter, "objectReferenceParameter");
        transfer.Transfer(floatParameter, "floatParameter");
        transfer.TransferWithTypeString(intParameter, "intParameter", "int");
        transfer.TransferWithTypeString(messageOptions, "messageOptions", "int");
    }
};

// The fewest stored bytes of an event: time, two empty strings, a reference and three numbers.
template<> struct StoredRecordLayout<AnimationEvent> { static constexpr int kMinimumSize = 32; static constexpr bool kBlock = false; static constexpr bool kKeepByteOrder = false; };
