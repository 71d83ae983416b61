#pragma once
// Which devices the user allowed scripts to use (1 webcam, 2 microphone), the one request
// that may wait for the user's answer and the hidden dialog object that asks it. Main thread only.
#include <cstdint>

class AsyncOperation;
namespace Vorna { class Component; }

enum UserAuthorizationMode
{
    kAuthorizeWebCam = 1,
    kAuthorizeMicrophone = 2,
};

class UserAuthorizationManager
{
public:
    // Process-wide with static lifetime: a request still waiting at exit is never released.
    UserAuthorizationManager() = default;
    UserAuthorizationManager(const UserAuthorizationManager&) = delete;
    UserAuthorizationManager& operator=(const UserAuthorizationManager&) = delete;

    // A new operation carrying one reference for the caller: done at once when a request is
    // already waiting ("A RequestUserAuthorization is already pending." logged, the waiting
    // one unchanged) or every bit of the mode is allowed; otherwise the mode waits and the
    // operation is done when the answer came.
    AsyncOperation* RequestUserAuthorization(uint32_t mode);
    // The user's answer: a grant allows the waiting mode. The waiting operation completes
    // (its waiter resumes) and is released. False, with nothing changed, while no request waits.
    bool ReplyToUserAuthorizationRequest(bool granted);
    // The dialog's "UserAuthorizationDialog" script component while a request waits, made on
    // the first call (a game object with an empty name and hide flags 1); once no request
    // waits, the dialog is destroyed and null returned. Null when the engine's dialog script
    // is not loaded.
    Vorna::Component* GetAuthorizationDialog();
    // Allows modes without asking (the player's start-up).
    void Authorize(uint32_t mode) { m_AuthorizedMode |= mode; }

    bool HasUserAuthorization(uint32_t mode) const { return (m_AuthorizedMode & mode) == mode; }
    uint32_t GetAuthorizedMode() const { return m_AuthorizedMode; }
    // The mode that waits for an answer, 0 when none.
    uint32_t GetRequestedMode() const { return m_RequestedMode; }
    bool HasPendingRequest() const { return m_PendingOperation != nullptr; }
    // Tests: back to the state before start-up (nothing allowed); a waiting request is refused
    // and released as a refusal by the user would, its dialog destroyed.
    void ResetForTests();

private:
    uint32_t m_AuthorizedMode = 0;
    uint32_t m_RequestedMode = 0;
    AsyncOperation* m_PendingOperation = nullptr;   // one reference held while a request waits
    int m_DialogInstanceID = 0;
};

UserAuthorizationManager& GetUserAuthorizationManager();
