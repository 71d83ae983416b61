#pragma once
// A component (reported as class 114) that records the physics messages its game object
// receives, in delivery order, across every recorder.
#include <functional>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Dynamics/PhysicsContactReport.h"

struct RecordedPhysicsMessage
{
    std::string receiver;  // the recorder's game object name
    std::string message;
    int parameterType;
    std::string other;     // trigger and particle-collision messages: the other game object's name
    int flipped;           // contact messages: the record's flipped byte at delivery
    Collision* collision;  // contact messages: the record
    float value;           // joint breaks: the impulse
};

class PhysicsMessageRecorder : public Vorna::Component
{
public:
    PhysicsMessageRecorder(MemLabelId label, ObjectCreationMode mode) : Vorna::Component(label, mode) {}
    int GetClassIDVirtualInternal() const override { return 114; }
    uint32_t CalculateSupportedMessages() override { return supportedMessages; }

    // Registers the handlers (between the message numbering and the handler matrix).
    static void RegisterHandlers();
    static std::vector<RecordedPhysicsMessage>& Log();
    // Adds a recorder to the game object (supported-message mask recalculated).
    static PhysicsMessageRecorder* AddTo(Vorna::GameObject& go, uint32_t supportedMessages = 0);

    uint32_t supportedMessages = 0;
    std::function<void(const RecordedPhysicsMessage&)> onMessage;
};
