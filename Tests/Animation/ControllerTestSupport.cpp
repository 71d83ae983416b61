/*
 * Counts the messages that reach linked test users and supplies filled or freshly read
 * controllers. A handler is given only the receiving object, so each user enters itself in a
 * shared map from which the handler finds its counters. The handlers must be registered before a
 * message is sent, or nothing is counted.
 */
#include "Tests/Animation/ControllerTestSupport.h"
#include <map>
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Tools/DataFolderBuilder/AnimatorControllerFiller.h"

namespace ControllerTestSupport
{
std::map<Object*, ControllerTestUser*> s_Users;

void RecordControllerMessage(void* receiver, int, MessageData&)
{
    std::map<Object*, ControllerTestUser*>::iterator found = s_Users.find(static_cast<Object*>(receiver));
    // The handler serves the whole class, so objects that belong to no test user are ignored.
    if (found == s_Users.end())
        return;
    ++found->second->messages;
    found->second->messagesWhileLinked += found->second->links.GetSize() > 0;
}
}  // namespace ControllerTestSupport

ControllerTestUser::ControllerTestUser(RuntimeAnimatorController& controller) : ControllerTestUser(controller.GetUserList()) {}

// The member object is declared before links, so it already exists when links is built from it.
// The map entry is made before linking, so no message can arrive unmatched.
ControllerTestUser::ControllerTestUser(ObjectUserLinks& assetUsers) : object(Object::Produce(CLASS_TextAsset)), links(object)
{
    ControllerTestSupport::s_Users[object] = this;
    assetUsers.AddUser(links);
}

ControllerTestUser::~ControllerTestUser()
{
    // Unlinks first, so the asset no longer refers to the object when it is destroyed.
    links.Clear();
    ControllerTestSupport::s_Users.erase(object);
    DestroySingleObject(object);
}

void RegisterControllerTestUserHandlers()
{
    Vorna::RegisterMessageHandler(CLASS_TextAsset, kDidModifyAnimatorController, &ControllerTestSupport::RecordControllerMessage, 0);
    Vorna::RegisterMessageHandler(CLASS_TextAsset, kDidModifyAvatar, &ControllerTestSupport::RecordControllerMessage, 0);
}

AnimatorController* MakeFilledController()
{
    AnimatorController* controller = CreateObjectFromCode<AnimatorController>();
    std::string error;
    EXPECT_TRUE(FillLocomotionController(*controller, error)) << error;
    controller->SetName("Locomotion");
    return controller;
}

RuntimeAnimatorController* ReadController(int classID, const ByteArray& bytes, bool safe, const TypeTree* tree)
{
    RuntimeAnimatorController* controller = static_cast<RuntimeAnimatorController*>(Object::Produce(classID));
    if (safe)
        SafeReadObject(*controller, *tree, bytes);
    else
        ReadObject(*controller, bytes);
    controller->AwakeFromLoad(kDidLoadFromDisk);
    return controller;
}
