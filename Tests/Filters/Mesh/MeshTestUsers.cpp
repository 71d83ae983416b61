/*
 * Links renderer objects to a mesh and writes down every mesh message they receive, so that tests
 * can check who heard what and in which order. One handler template, registered once per message,
 * appends to a shared list and finds the receiver's test user through a map that the user's
 * constructor and destructor maintain. The list is global, and creating or destroying a
 * MeshWithUser empties it for everyone.
 */
#include "Tests/Filters/Mesh/MeshTestUsers.h"
#include <map>
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"

namespace
{
std::vector<ReceivedMessage> s_Received;
std::map<Object*, MeshTestUser*> s_Users;

template<MessageIdentifier* kMessage>
void Record(void* receiver, int, MessageData&)
{
    Object* object = static_cast<Object*>(receiver);
    s_Received.push_back({ object, kMessage->messageName });
    auto it = s_Users.find(object);
    if (it != s_Users.end() && it->second->unlinkOnMessage)
        it->second->node.RemoveFromList();
}
}

MeshTestUser::MeshTestUser() : object(Object::Produce(CLASS_MeshRenderer)), node(object) { s_Users[object] = this; }

MeshTestUser::~MeshTestUser()
{
    node.RemoveFromList();
    s_Users.erase(object);
    DestroySingleObject(object);
}

std::vector<ReceivedMessage>& ReceivedMeshMessages() { return s_Received; }
void ClearReceivedMessages() { s_Received.clear(); }

int CountReceived(const char* message)
{
    int n = 0;
    for (const ReceivedMessage& m : s_Received)
        n += m.message == message;
    return n;
}

void RegisterMeshTestUserHandlers()
{
    Vorna::RegisterMessageHandler(CLASS_MeshRenderer, kDidModifyMesh, &Record<&kDidModifyMesh>, 0);
    Vorna::RegisterMessageHandler(CLASS_MeshRenderer, kDidModifyBounds, &Record<&kDidModifyBounds>, 0);
    Vorna::RegisterMessageHandler(CLASS_MeshRenderer, kDidDeleteMesh, &Record<&kDidDeleteMesh>, 0);
}

MeshWithUser::MeshWithUser() : mesh(CreateObjectFromCode<Mesh>())
{
    mesh->AddObjectUser(user.node);
    ClearReceivedMessages();
}

MeshWithUser::~MeshWithUser()
{
    // The mesh goes first, while the user member is still alive and linked. Its deletion message
    // is then wiped from the list.
    DestroySingleObject(mesh);
    ClearReceivedMessages();
}
