#pragma once
// The message handler: which class handles which message (one bit per pair),
// the forwarders that deliver them, and the numbered message identifiers.
//
// Start-up order: Vorna::InitializeMessageIdentifiers (numbering), the classes'
// handler registration (RegisterMessageHandler / RegisterAllMessagesHandler),
// then Vorna::InitializeMessageHandlers (propagation and the bit matrix).
#include <cstdint>
#include <map>
#include "Runtime/BaseClasses/MessageForwarder.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Utilities/EngineString.h"

class MessageHandler
{
public:
    // Numbers every identifier of the list that is not a notification, in name
    // order (0, 1, ...), and writes the numbers back into the list's identifiers.
    void InitializeMessageIdentifiers(const MessageIdentifier::List& identifiers);
    // Takes the (propagated) forwarders and builds the bit matrix.
    void Initialize(const MessageForwarders& forwarders);

    // Out-of-range class or message IDs give false.
    bool HasMessageCallback(int classID, int messageID) const
    {
        if (unsigned(classID) >= unsigned(m_ClassCount) || unsigned(messageID) >= unsigned(m_MessageCount))
            return false;
        const unsigned index = unsigned(messageID) * unsigned(m_ClassCount) + unsigned(classID);
        return (m_SupportedMessages[index >> 5] >> (index & 31)) & 1u;
    }
    // The caller has tested HasMessageCallback.
    void HandleMessage(void* receiver, int classID, int messageID, MessageData& data) const
    {
        m_Forwarder[size_t(classID)].HandleMessage(receiver, messageID, data);
    }
    bool WillHandleMessage(void* receiver, int classID, int messageID) const;
    // Switches delivery of one message to one class off or on (the class's handler stays
    // registered; on takes effect only where the class has a handler). Out-of-range IDs do nothing.
    void SetMessageEnabled(int classID, int messageID, bool enabled)
    {
        if (unsigned(classID) >= unsigned(m_ClassCount) || unsigned(messageID) >= unsigned(m_MessageCount))
            return;
        const unsigned index = unsigned(messageID) * unsigned(m_ClassCount) + unsigned(classID);
        const MessageForwarder& forwarder = m_Forwarder[size_t(classID)];
        const bool handles = forwarder.GetMessageCallback(messageID) != nullptr ||
                             (forwarder.GetGeneralMessage() != nullptr &&
                              (m_MessageIDToIdentifier[size_t(messageID)].options & MessageIdentifier::kSendToScripts));
        if (enabled && handles)
            m_SupportedMessages[index >> 5] |= 1u << (index & 31);
        else
            m_SupportedMessages[index >> 5] &= ~(1u << (index & 31));
    }

    const char* MessageIDToName(int messageID) const;
    int MessageIDToParameter(int messageID) const;
    MessageIdentifier MessageIDToMessageIdentifier(int messageID) const;
    // -1 when no numbered message has the name.
    int MessageNameToIndex(const char* name) const;
    int GetMessageCount() const { return m_MessageCount; }
    int GetClassCount() const { return m_ClassCount; }

private:
    std::vector<uint32_t, stl_allocator<uint32_t, kMemBaseObjectId> > m_SupportedMessages;
    MessageForwarders m_Forwarder;
    std::vector<MessageIdentifier, stl_allocator<MessageIdentifier, kMemBaseObjectId> > m_MessageIDToIdentifier;
    std::map<EngineString, int, std::less<EngineString>,
             stl_allocator<std::pair<const EngineString, int>, kMemBaseObjectId> > m_MessageNameToIndex;
    int m_ClassCount = 0;
    int m_MessageCount = 0;
};

namespace Vorna
{
// Creates the global handler and an empty registration table, and numbers the
// global list of identifiers.
void InitializeMessageIdentifiers();
// Propagates the registered handlers down the class hierarchy, builds the bit
// matrix, then empties the registration table.
void InitializeMessageHandlers();
// Registration (after the numbering): the handler of one class for one message.
void RegisterMessageHandler(int classID, const MessageIdentifier& message, MessagePtr* handler, int parameterCode);
// One handler for every message (script behaviours) with its can-handle test.
void RegisterAllMessagesHandler(int classID, MessagePtr* handler, CanHandleMessagePtr* canHandle);
MessageHandler& GetMessageHandler();
// True when the data's parameter code is the message's.
bool CheckMessageDataType(int messageID, const MessageData& data);
// Frees the global handler and the identifier list (engine shutdown).
void CleanupMessageHandler();
}
