/*
 * Turns the render messages a test object receives into text, so that tests can compare the order
 * in which they arrive. Registration ties one handler to each message for the listener's class; a
 * handler appends the message and object name to a shared log, then runs the hooks filed under
 * that same text. Log and hooks outlive a single test, so the fixture empties both.
 */
#include "Tests/Camera/RendererTestSupport.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"

std::vector<std::string>& RenderLog()
{
    static std::vector<std::string> s_Log;
    return s_Log;
}

std::vector<std::pair<std::string, std::function<void()> > >& RenderHooks()
{
    static std::vector<std::pair<std::string, std::function<void()> > > s_Hooks;
    return s_Hooks;
}

namespace
{
// The handler gets no message name, so each message has its own instance of this template.
template<const char* kName>
void LogMessage(void* receiver, int, MessageData&)
{
    Vorna::Component* component = static_cast<Vorna::Component*>(receiver);
    const std::string entry = std::string(kName) + ":" + component->GetName();
    // Logged before the hooks run, so whatever a hook logs comes after it.
    RenderLog().push_back(entry);
    // A hook may change the hook list: run a copy.
    std::vector<std::function<void()> > due;
    for (const auto& hook : RenderHooks())
        if (hook.first == entry)
            due.push_back(hook.second);
    for (const auto& hook : due)
        hook();
}

// Named arrays, because a string literal cannot be a template argument.
const char kPreCullName[] = "OnPreCull";
const char kWillRenderName[] = "OnWillRenderObject";
const char kVisibleName[] = "OnBecameVisible";
const char kInvisibleName[] = "OnBecameInvisible";
const char kPreRenderName[] = "OnPreRender";
const char kPostRenderName[] = "OnPostRender";
}  // namespace

void RegisterRenderMessageLogger()
{
    const int id = TestListener::kClassID;
    Vorna::GameObject::RegisterMessageHandler(id, kPreCull, &LogMessage<kPreCullName>, kNoMessageParameter);
    Vorna::GameObject::RegisterMessageHandler(id, kOnWillRenderObject, &LogMessage<kWillRenderName>, kNoMessageParameter);
    Vorna::GameObject::RegisterMessageHandler(id, kBecameVisible, &LogMessage<kVisibleName>, kNoMessageParameter);
    Vorna::GameObject::RegisterMessageHandler(id, kBecameInvisible, &LogMessage<kInvisibleName>, kNoMessageParameter);
    Vorna::GameObject::RegisterMessageHandler(id, kPreRender, &LogMessage<kPreRenderName>, kNoMessageParameter);
    Vorna::GameObject::RegisterMessageHandler(id, kPostRender, &LogMessage<kPostRenderName>, kNoMessageParameter);
}
