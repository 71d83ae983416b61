#pragma once
// Shared pieces of the controller and avatar tests: a user of a controller or avatar (an object
// of the suite's curve-holding stand-in class, linked to the asset's user list) whose
// kDidModifyAnimatorController and kDidModifyAvatar messages are counted, with whether the user
// was still linked when each arrived; controllers filled from the builders;
// stored controller round trips.
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/BaseClasses/ObjectUserLinks.h"
#include "Tests/Misc/ObjectTransferTestSupport.h"

class ControllerTestUser
{
public:
    explicit ControllerTestUser(RuntimeAnimatorController& controller);
    // A user of any asset's user list (kDidModifyAvatar is counted the same way).
    explicit ControllerTestUser(ObjectUserLinks& assetUsers);
    ~ControllerTestUser();
    // Messages received since construction; of them, those that arrived while linked.
    int messages = 0;
    int messagesWhileLinked = 0;
    Object* object;
    ObjectUserLinks links;
};

// The message handler of the users' class (run when the environment builds the handler tables).
void RegisterControllerTestUserHandlers();

// An AnimatorController produced from code and filled by the "locomotionController" filler.
AnimatorController* MakeFilledController();
// A fresh controller of the class read from the bytes (streamed, or safe with the tree) and
// awoken from disk.
RuntimeAnimatorController* ReadController(int classID, const ByteArray& bytes, bool safe = false, const TypeTree* tree = nullptr);
