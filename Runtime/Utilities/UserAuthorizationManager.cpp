/*
 * Handles one permission request at a time through a single manager. A request stores its mode and
 * an operation that polls the manager; the reply clears the mode, which makes that operation done,
 * then invokes its completion and releases it. GetAuthorizationDialog follows the same mode:
 * called while one waits it finds or makes the dialog, called afterwards it destroys it.
 */
#include "Runtime/Utilities/UserAuthorizationManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Done from the start: a request that needs no answer.
class FinishedOperation : public AsyncOperation
{
public:
    bool IsDone() override { return true; }
};

// Done once the manager has no mode waiting any more.
class UserAuthorizationRequestOperation : public AsyncOperation
{
public:
    explicit UserAuthorizationRequestOperation(const UserAuthorizationManager& manager) : m_Manager(manager) {}
    bool IsDone() override { return m_Manager.GetRequestedMode() == 0; }

private:
    const UserAuthorizationManager& m_Manager;
};
}

AsyncOperation* UserAuthorizationManager::RequestUserAuthorization(uint32_t mode)
{
    if (m_PendingOperation != nullptr)
    {
        ErrorString("A RequestUserAuthorization is already pending.");
        return new FinishedOperation;
    }
    // Mode 0 also ends here, since no bit is missing, so a stored request has a nonzero mode, as
    // the operation's IsDone needs.
    if (HasUserAuthorization(mode))
        return new FinishedOperation;
    m_RequestedMode = mode;
    m_PendingOperation = new UserAuthorizationRequestOperation(*this);
    // This reference belongs to the manager and is given back in the reply, apart from the
    // caller's own.
    m_PendingOperation->Retain();
    return m_PendingOperation;
}

bool UserAuthorizationManager::ReplyToUserAuthorizationRequest(bool granted)
{
    if (m_PendingOperation == nullptr)
        return false;
    if (granted)
        m_AuthorizedMode |= m_RequestedMode;
    // Both fields are cleared before the callback runs, so the operation already reports done and
    // a new request made from the callback is not refused as pending.
    m_RequestedMode = 0;
    AsyncOperation* operation = m_PendingOperation;
    m_PendingOperation = nullptr;
    operation->InvokeCompletionCallback();
    operation->Release();
    return true;
}

void UserAuthorizationManager::ResetForTests()
{
    // The refusal has to come first: it clears the requested mode, and the dialog is destroyed
    // just when no mode waits.
    ReplyToUserAuthorizationRequest(false);
    GetAuthorizationDialog();
    m_AuthorizedMode = 0;
}

Vorna::Component* UserAuthorizationManager::GetAuthorizationDialog()
{
    // The dialog is looked up by ID on each call; if that finds no game object while a mode waits,
    // a new dialog is made below.
    Object* object = Object::IDToPointer(m_DialogInstanceID);
    Vorna::GameObject* dialog =
        object != nullptr && object->GetClassID() == CLASS_GameObject ? static_cast<Vorna::GameObject*>(object) : nullptr;
    if (m_RequestedMode == 0)
    {
        if (dialog != nullptr)
            DestroyObjectImmediate(dialog);
        m_DialogInstanceID = 0;
        return nullptr;
    }
    if (dialog == nullptr)
    {
        // The engine's own script, never a game's class of the same name.
        MonoScript* script = FindMonoScriptByFullName("UserAuthorizationDialog", "VornaEngine", "VornaEngine.dll");
        if (script == nullptr)
            return nullptr;
        dialog = &CreateGameObjectWithHideFlags("", true, 1, { "Transform" });
        m_DialogInstanceID = dialog->GetInstanceID();
        EngineString error;
        if (AddComponentWithChecks(*dialog, CLASS_MonoBehaviour, script, &error) == nullptr)
            ErrorString(error);
    }
    return dialog->QueryComponentImplementation(CLASS_MonoBehaviour);
}

UserAuthorizationManager& GetUserAuthorizationManager()
{
    static UserAuthorizationManager manager;
    return manager;
}
