#pragma once
// Test users of a mesh: objects (mesh renderers) whose handlers record each mesh
// message they receive, and may unlink their own node while handling it.
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Filters/Mesh/Mesh.h"

struct ReceivedMessage
{
    Object* receiver;
    std::string message;
};

// One user object with its node; destroys the object with it.
class MeshTestUser
{
public:
    MeshTestUser();
    ~MeshTestUser();
    Object* object;
    MeshUserNode node;
    bool unlinkOnMessage = false;
};

// Messages received since the last ClearReceivedMessages, in order.
std::vector<ReceivedMessage>& ReceivedMeshMessages();
void ClearReceivedMessages();
// How many of the received messages carry the name ("OnDidModifyMesh", "OnDidModifyMeshBounds", ...).
int CountReceived(const char* message);
// Called once by the test environment, before the message handlers are initialised.
void RegisterMeshTestUserHandlers();

// A mesh made from code with a user attached; destroyed with it.
struct MeshWithUser
{
    MeshWithUser();
    ~MeshWithUser();
    Mesh* mesh;
    MeshTestUser user;
};
