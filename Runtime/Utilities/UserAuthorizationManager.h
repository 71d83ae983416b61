#pragma once
// Which devices the user allowed scripts to use (1 webcam, 2 microphone) and the one request
// that may wait for the user's answer. Main thread only.
#include <cstdint>

class AsyncOperation;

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
    // Allows modes without asking (the player's start-up).
    void Authorize(uint32_t mode) { m_AuthorizedMode |= mode; }

    bool HasUserAuthorization(uint32_t mode) const { return (m_AuthorizedMode & mode) == mode; }
    uint32_t GetAuthorizedMode() const { return m_AuthorizedMode; }
    // The mode that waits for an answer, 0 when none.
    uint32_t GetRequestedMode() const { return m_RequestedMode; }
    bool HasPendingRequest() const { return m_PendingOperation != nullptr; }

private:
    uint32_t m_AuthorizedMode = 0;
    uint32_t m_RequestedMode = 0;
    AsyncOperation* m_PendingOperation = nullptr;   // one reference held while a request waits
};

UserAuthorizationManager& GetUserAuthorizationManager();
