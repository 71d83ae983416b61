#pragma once
// Motion (class 207, abstract): the base of animation assets that other objects use. It adds no
// stored field, only the list of its users, so that it can tell them when it changed. Main thread.
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectUserLinks.h"

class Motion : public NamedObject
{
    REGISTER_DERIVED_ABSTRACT_CLASS(Motion, NamedObject)
public:
    Motion(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode), m_UserList(this) {}
    // Unlinks every user (the list's own destruction).
    ~Motion() override = default;

    // Sends the parameterless message to every user, last link first.
    void NotifyObjectUsers(const MessageIdentifier& message) { m_UserList.SendMessage(message); }
    ObjectUserLinks& GetUserList() { return m_UserList; }

private:
    ObjectUserLinks m_UserList;
};

// Puts Motion in place of its class's placeholder (before RegisterAllClasses).
void RegisterMotionClass();
