/*
 * Turns each physics message a game object receives into an entry of one log shared by all
 * recorders, so tests can check the order of delivery across objects. RegisterHandlers ties the
 * ten message kinds to a single function, which picks the fields to fill by the parameter's type
 * and then calls the recorder's optional callback. AddTo attaches a recorder to an object.
 */
#include "Tests/Dynamics/PhysicsMessageRecorder.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/Collider.h"
#include "Tests/BaseClasses/SceneTestSupport.h"

namespace
{
void Record(void* receiver, int messageID, MessageData& data)
{
    // The handler table passes the receiver as an untyped component pointer, so it is cast to the
    // base first and only then to the recorder.
    PhysicsMessageRecorder* recorder = static_cast<PhysicsMessageRecorder*>(static_cast<Vorna::Component*>(receiver));
    RecordedPhysicsMessage entry;
    entry.receiver = recorder->GetGameObjectPtr() ? recorder->GetGameObject().GetName() : "";
    entry.message = Vorna::GetMessageHandler().MessageIDToName(messageID);
    entry.parameterType = data.type;
    entry.flipped = -1;
    entry.collision = nullptr;
    entry.value = 0.0f;
    if (data.type == ClassID(Collider) && data.GetPointer() != nullptr)
        entry.other = static_cast<Collider*>(data.GetPointer())->GetGameObject().GetName();
    if (data.type == ClassID(GameObject) && data.GetPointer() != nullptr)
        entry.other = static_cast<Vorna::GameObject*>(data.GetPointer())->GetName();
    if (data.type == kCollisionMessageParameter)
    {
        entry.collision = static_cast<Collision*>(data.GetPointer());
        // Copied now, because the entry keeps only a pointer to the record and would show later
        // changes to it.
        entry.flipped = entry.collision->flipped;
    }
    if (data.type == kFloatMessageParameter)
        entry.value = data.GetFloat();
    if (data.type == kControllerColliderHitMessageParameter && data.GetPointer() != nullptr)
    {
        const ControllerHitRecord* hit = static_cast<const ControllerHitRecord*>(data.GetPointer());
        entry.other = hit->collider != nullptr ? hit->collider->GetGameObject().GetName() : "";
    }
    // Logged before the callback runs, so the callback already finds its own message in the log.
    PhysicsMessageRecorder::Log().push_back(entry);
    if (recorder->onMessage)
        recorder->onMessage(entry);
}
}

std::vector<RecordedPhysicsMessage>& PhysicsMessageRecorder::Log()
{
    // Nothing here empties the log; entries stay until a caller clears them.
    static std::vector<RecordedPhysicsMessage> s_Log;
    return s_Log;
}

void PhysicsMessageRecorder::RegisterHandlers()
{
    const MessageIdentifier* messages[] = {&kEnterTrigger, &kExitTrigger, &kStayTrigger, &kEnterContact,
                                           &kExitContact,  &kStayContact, &kJointBreak,  &kDidVelocityChange,
                                           &kControllerColliderHit, &kParticleCollisionEvent};
    for (const MessageIdentifier* message : messages)
        Vorna::GameObject::RegisterMessageHandler(114, *message, &Record, message->parameterClassId);
}

PhysicsMessageRecorder* PhysicsMessageRecorder::AddTo(Vorna::GameObject& go, uint32_t supportedMessages)
{
    PhysicsMessageRecorder* recorder = NewTestObject<PhysicsMessageRecorder>();
    // Must precede the recalculation below, which gets its mask from this field.
    recorder->supportedMessages = supportedMessages;
    go.AddComponentInternal(recorder);
    go.GetSupportedMessagesRecalculate();
    return recorder;
}
