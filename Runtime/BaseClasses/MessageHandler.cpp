/*
 * Turns message names into dense numbers and records, with one bit per message and class, which
 * class handles what. Identifiers are numbered first, classes then register handlers under those
 * numbers in a temporary table, and the last step merges ancestors' handlers into descendants and
 * copies the table into the global handler. The order matters because registration refuses a
 * message without a number, and the bit matrix is sized from the message and class counts.
 */
#include "Runtime/BaseClasses/MessageHandler.h"
#include <cstdio>
#include <cstring>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
struct MessageNameLess
{
    // Compares the text, not the pointers, so equal names from different definitions meet in one
    // map entry.
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

MessageHandler* s_MessageHandler = nullptr;
MessageForwarders* s_RegisteredForwarders = nullptr;

MessageForwarders& RegisteredForwarders()
{
    if (s_RegisteredForwarders == nullptr)
        s_RegisteredForwarders = VORNA_NEW(MessageForwarders, kMemBaseObject)();
    return *s_RegisteredForwarders;
}

MessageForwarder& ForwarderOfClass(int classID)
{
    MessageForwarders& forwarders = RegisteredForwarders();
    // Growing may move the forwarders, so the returned reference holds only until the table next
    // grows.
    if (forwarders.size() <= size_t(classID))
        forwarders.resize(size_t(classID) + 1);
    return forwarders[size_t(classID)];
}

bool SameText(const char* a, const char* b)
{
    // Two nulls count as equal, a null and a text as different.
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::strcmp(a, b) == 0;
}
}

void MessageHandler::InitializeMessageIdentifiers(const MessageIdentifier::List& identifiers)
{
    // First definition of each numbered name, in name order.
    std::map<const char*, const MessageIdentifier*, MessageNameLess,
             stl_allocator<std::pair<const char* const, const MessageIdentifier*>, kMemTempOverflowId> > sorted;
    for (const MessageIdentifier* id : identifiers)
    {
        if (id->options & MessageIdentifier::kUseNotificationManager)
            continue;
        // insert keeps the entry already there, so a later definition of the same name is only
        // compared with the first. A conflict is logged, but numbering goes on with the first
        // definition's parameter and options.
        auto inserted = sorted.insert(std::make_pair(id->messageName, id));
        if (inserted.second)
            continue;
        const MessageIdentifier& first = *inserted.first->second;
        if (first.parameterClassId != id->parameterClassId || !SameText(first.scriptParamName, id->scriptParamName))
        {
            EngineString text("There are conflicting definitions of the message: ");
            text += id->messageName;
            text += ". The parameter of one message has to be the same across all definitions of that message.";
            ErrorString(text);
        }
        if (first.options != id->options)
        {
            EngineString text("There are conflicting options of the message: ");
            text += id->messageName;
            ErrorString(text);
        }
    }

    m_MessageIDToIdentifier.clear();
    m_MessageNameToIndex.clear();
    int next = 0;
    for (const auto& entry : sorted)
    {
        m_MessageNameToIndex[EngineString(entry.first)] = next;
        // The vector position equals the message number, which lets later lookups index directly.
        // The names "B", "A", "B" give A number 0 and B number 1, and both B identifiers get 1 in
        // the final loop.
        m_MessageIDToIdentifier.push_back(*entry.second);
        m_MessageIDToIdentifier.back().messageID = next;
        ++next;
    }
    m_MessageCount = next;

    // Notifications are not in the name map and keep -1.
    for (MessageIdentifier* id : identifiers)
        id->messageID = MessageNameToIndex(id->messageName);
}

void MessageHandler::Initialize(const MessageForwarders& forwarders)
{
    // A copy is taken because the caller empties its registration table afterwards.
    m_Forwarder = forwarders;
    m_ClassCount = int(m_Forwarder.size());
    const size_t bits = size_t(m_MessageCount) * size_t(m_ClassCount);
    // Rounds up to whole 32-bit words: 10 messages and 7 classes need 70 bits, so (70 + 31) / 32 =
    // 3 words.
    m_SupportedMessages.assign((bits + 31) / 32, 0u);
    for (int c = 0; c < m_ClassCount; ++c)
    {
        const MessageForwarder& forwarder = m_Forwarder[size_t(c)];
        for (int m = 0; m < m_MessageCount; ++m)
        {
            const MessageIdentifier& message = m_MessageIDToIdentifier[size_t(m)];
            bool handles;
            if (forwarder.GetMessageCallback(m) != nullptr)
            {
                const int expected = forwarder.GetExpectedParameter(m);
                // A registered code of 0 accepts any parameter. Any other code must equal the
                // message's own; on a mismatch the bit stays clear, so HasMessageCallback reports
                // false although the handler is still stored.
                handles = expected == 0 || expected == message.parameterClassId;
                if (!handles)
                {
                    char text[512];
                    std::snprintf(text, sizeof(text),
                                  "The message: %s in the class with classID: %d uses a parameter type that is "
                                  "different from the message's parameter type: %d != %d.",
                                  message.messageName, c, expected, message.parameterClassId);
                    ErrorString(text);
                }
            }
            else
            {
                // The catch-all handler counts only for messages sent to scripts. Its can-handle
                // test needs a receiver, so that is left to WillHandleMessage.
                handles = forwarder.GetGeneralMessage() != nullptr && (message.options & MessageIdentifier::kSendToScripts);
            }
            if (handles)
            {
                // One row of classes per message, the same layout HasMessageCallback reads: with 7
                // classes, message 5 and class 2 give index 37, which is word 1, bit 5.
                const size_t index = size_t(m) * size_t(m_ClassCount) + size_t(c);
                m_SupportedMessages[index >> 5] |= 1u << (index & 31);
            }
        }
    }
}

// Asks the forwarder and not the bit matrix, so switching a message off with SetMessageEnabled
// does not change this answer.
bool MessageHandler::WillHandleMessage(void* receiver, int classID, int messageID) const
{
    if (unsigned(classID) >= unsigned(m_ClassCount) || unsigned(messageID) >= unsigned(m_MessageCount))
        return false;
    const bool toScripts = (m_MessageIDToIdentifier[size_t(messageID)].options & MessageIdentifier::kSendToScripts) != 0;
    return m_Forwarder[size_t(classID)].WillHandleMessage(receiver, messageID, toScripts);
}

const char* MessageHandler::MessageIDToName(int messageID) const
{
    return unsigned(messageID) < unsigned(m_MessageCount) ? m_MessageIDToIdentifier[size_t(messageID)].messageName : "";
}

int MessageHandler::MessageIDToParameter(int messageID) const
{
    return unsigned(messageID) < unsigned(m_MessageCount) ? m_MessageIDToIdentifier[size_t(messageID)].parameterClassId : 0;
}

MessageIdentifier MessageHandler::MessageIDToMessageIdentifier(int messageID) const
{
    if (unsigned(messageID) < unsigned(m_MessageCount))
        return m_MessageIDToIdentifier[size_t(messageID)];
    return MessageIdentifier("", 0, 0, nullptr, false);
}

int MessageHandler::MessageNameToIndex(const char* name) const
{
    auto i = m_MessageNameToIndex.find(EngineString(name));
    return i != m_MessageNameToIndex.end() ? i->second : -1;
}

namespace Vorna
{
void InitializeMessageIdentifiers()
{
    VORNA_DELETE(s_MessageHandler, kMemNewDelete);
    s_MessageHandler = VORNA_NEW(MessageHandler, kMemNewDelete)();
    // Earlier registrations are stored by message number, so they must go when the numbers are
    // assigned anew.
    RegisteredForwarders().clear();
    s_MessageHandler->InitializeMessageIdentifiers(MessageIdentifier::GetRegisteredMessages());
}

void InitializeMessageHandlers()
{
    std::vector<int> classes;
    Object::GetAllRegisteredClassIDs(classes);
    MessageForwarders& forwarders = RegisteredForwarders();
    // The last class ID is taken as the highest, so the list must be in ascending order. Growing
    // here, before the loop, keeps references into the table valid while forwarders are merged.
    if (!classes.empty() && forwarders.size() < size_t(classes.back()) + 1)
        forwarders.resize(size_t(classes.back()) + 1);
    for (int classID : classes)
    {
        // Nearest ancestor first, up to but not including the root.
        for (int super = Object::GetSuperClassID(classID); super > 0; super = Object::GetSuperClassID(super))
            forwarders[size_t(classID)].AddBaseMessages(forwarders[size_t(super)]);
    }
    GetMessageHandler().Initialize(forwarders);
    forwarders.clear();
}

void RegisterMessageHandler(int classID, const MessageIdentifier& message, MessagePtr* handler, int parameterCode)
{
    // Notifications keep the number -1, so trying to register a handler for one ends here.
    if (classID < 0 || message.messageID < 0)
    {
        AssertString("RegisterMessageHandler: class not valid or message not numbered");
        return;
    }
    ForwarderOfClass(classID).RegisterMessageCallback(message.messageID, handler, parameterCode);
}

void RegisterAllMessagesHandler(int classID, MessagePtr* handler, CanHandleMessagePtr* canHandle)
{
    if (classID < 0)
        return;
    ForwarderOfClass(classID).RegisterAllMessagesCallback(handler, canHandle);
}

MessageHandler& GetMessageHandler()
{
    // A handler created here has zero classes and messages, so HasMessageCallback gives false
    // until start-up has filled it.
    if (s_MessageHandler == nullptr)
        s_MessageHandler = VORNA_NEW(MessageHandler, kMemNewDelete)();
    return *s_MessageHandler;
}

bool CheckMessageDataType(int messageID, const MessageData& data)
{
    // The codes must match exactly; a message without a parameter expects type 0.
    return data.type == GetMessageHandler().MessageIDToParameter(messageID);
}

void CleanupMessageHandler()
{
    VORNA_DELETE(s_MessageHandler, kMemNewDelete);
    // Resetting both pointers lets the accessors create fresh objects if they are called again
    // after shutdown.
    s_MessageHandler = nullptr;
    VORNA_DELETE(s_RegisteredForwarders, kMemBaseObject);
    s_RegisteredForwarders = nullptr;
    MessageIdentifier::Cleanup();
}
}
