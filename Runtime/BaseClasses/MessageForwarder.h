#pragma once
// One class's message handlers: a handler per message ID (with the parameter
// code it was registered with) and an optional handler for all messages.
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/MessageData.h"

typedef void MessagePtr(void* receiver, int messageID, MessageData& data);
typedef bool CanHandleMessagePtr(void* receiver, int messageID, MessageData& data);

class MessageForwarder
{
public:
    // Calls the class's own handler for the message, else its all-messages handler.
    void HandleMessage(void* receiver, int messageID, MessageData& data) const;
    // Own handler: true. All-messages handler: the can-handle test, only for
    // messages delivered to scripts (sendToScripts); otherwise false.
    bool WillHandleMessage(void* receiver, int messageID, bool sendToScripts) const;

    void RegisterMessageCallback(int messageID, MessagePtr* handler, int parameterCode);
    void RegisterAllMessagesCallback(MessagePtr* handler, CanHandleMessagePtr* canHandle);
    // Takes the base's handlers for every message that has none here, and its
    // all-messages handler when there is none here.
    void AddBaseMessages(const MessageForwarder& base);

    MessagePtr* GetMessageCallback(int messageID) const
    {
        return unsigned(messageID) < m_SupportedMessages.size() ? m_SupportedMessages[messageID] : nullptr;
    }
    int GetExpectedParameter(int messageID) const
    {
        return unsigned(messageID) < m_SupportedMessagesParameter.size() ? m_SupportedMessagesParameter[messageID] : 0;
    }
    MessagePtr* GetGeneralMessage() const { return m_GeneralMessage; }

private:
    std::vector<MessagePtr*, stl_allocator<MessagePtr*, kMemBaseObjectId> > m_SupportedMessages;
    std::vector<int, stl_allocator<int, kMemBaseObjectId> > m_SupportedMessagesParameter;
    MessagePtr* m_GeneralMessage = nullptr;
    CanHandleMessagePtr* m_CanHandleGeneralMessage = nullptr;
};

typedef std::vector<MessageForwarder, stl_allocator<MessageForwarder, kMemBaseObjectId> > MessageForwarders;
