/*
 * Stores a class's handlers in two arrays indexed by message ID, one for functions and one for
 * parameter codes, with a single catch-all handler as fallback. Registration fills the arrays,
 * merging closes gaps from a base class, and delivery prefers the specific handler.
 */
#include "Runtime/BaseClasses/MessageForwarder.h"

void MessageForwarder::HandleMessage(void* receiver, int messageID, MessageData& data) const
{
    MessagePtr* handler = GetMessageCallback(messageID);
    if (handler == nullptr)
        handler = m_GeneralMessage;
    if (handler != nullptr)
        handler(receiver, messageID, data);
}

bool MessageForwarder::WillHandleMessage(void* receiver, int messageID, bool sendToScripts) const
{
    if (GetMessageCallback(messageID) != nullptr)
        return true;
    if (m_GeneralMessage != nullptr && sendToScripts && m_CanHandleGeneralMessage != nullptr)
    {
        // The test gets a default message (type 0, data 0), so it can decide only by receiver and
        // message ID.
        MessageData empty;
        return m_CanHandleGeneralMessage(receiver, messageID, empty);
    }
    return false;
}

void MessageForwarder::RegisterMessageCallback(int messageID, MessagePtr* handler, int parameterCode)
{
    if (messageID < 0)
        return;
    // Both arrays grow together so that one index fits both. Registering ID 5 first makes six
    // entries, the five unused ones null with code 0.
    if (m_SupportedMessages.size() <= size_t(messageID))
    {
        m_SupportedMessages.resize(size_t(messageID) + 1, nullptr);
        m_SupportedMessagesParameter.resize(size_t(messageID) + 1, 0);
    }
    m_SupportedMessages[messageID] = handler;
    m_SupportedMessagesParameter[messageID] = parameterCode;
}

void MessageForwarder::RegisterAllMessagesCallback(MessagePtr* handler, CanHandleMessagePtr* canHandle)
{
    m_GeneralMessage = handler;
    m_CanHandleGeneralMessage = canHandle;
}

void MessageForwarder::AddBaseMessages(const MessageForwarder& base)
{
    if (m_SupportedMessages.size() < base.m_SupportedMessages.size())
    {
        m_SupportedMessages.resize(base.m_SupportedMessages.size(), nullptr);
        m_SupportedMessagesParameter.resize(base.m_SupportedMessages.size(), 0);
    }
    for (size_t i = 0; i < base.m_SupportedMessages.size(); ++i)
    {
        // An existing handler wins, so merging the nearest ancestor first keeps the closest
        // override.
        if (m_SupportedMessages[i] == nullptr)
        {
            m_SupportedMessages[i] = base.m_SupportedMessages[i];
            m_SupportedMessagesParameter[i] = base.m_SupportedMessagesParameter[i];
        }
    }
    // Handler and test are taken as a pair, since the test belongs to that handler.
    if (m_GeneralMessage == nullptr)
    {
        m_GeneralMessage = base.m_GeneralMessage;
        m_CanHandleGeneralMessage = base.m_CanHandleGeneralMessage;
    }
}
