#pragma once
// Lets a second copy of the player find the first copy's window, bring it forward and end.
// The "mutex" is a lock file in the per-user runtime folder, else in a folder of this user's in
// the temporary folder (held for the life of the process; without a folder private to this
// user nothing is checked);
// the first instance answers identity queries and activation requests on a local socket beside
// it, and hands each to its window's message loop, so a hung first instance answers nothing.
#include <atomic>
#include "Platform/Win32/Win32Types.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/EngineString.h"

class SingleInstance
{
public:
    // Stores the name and registers the identity message; nothing else.
    explicit SingleInstance(const EngineString& name);
    ~SingleInstance();

    // True when another instance holds the lock of this name on this desktop. Otherwise this
    // instance takes the lock and starts answering later instances. False with a warning when
    // no folder private to this user exists for the lock (checking is then skipped).
    bool IsAnotherInstanceRunning();
    // Asks the other instance for its window (200 ms); true when it answered with the identity message.
    bool FindOtherInstanceWindow();
    // Asks the other instance to restore its window, come to the foreground and take the text
    // (WM_COPYDATA, data kind 0, the text with its terminating zero).
    void ActivateOtherInstance(const char* text);
    // The identity message number for the identity message (after an activation request is
    // carried out), else 0. Called by the window procedure before anything else.
    LRESULT FilterMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // The window of this (first) instance that later instances' requests are delivered to.
    void SetInstanceWindow(HWND window);

    const EngineString& GetName() const { return m_Name; }
    const EngineString& GetMutexName() const { return m_MutexName; }
    UINT GetIdentityMessage() const { return m_IdentityMessage; }

    // Every character but 0-9, A-Z and a-z becomes '-'; a longer path keeps its last 30 characters.
    static EngineString MakeInstanceName(const EngineString& executablePath);

private:
    static void* ListenerThread(void* data);
    void Listen();
    bool Request(const char* request, size_t length, DWORD* answer);
    EngineString SocketPath() const;

    EngineString m_Name;
    EngineString m_MutexName;
    EngineString m_Folder;
    UINT m_IdentityMessage = 0;
    bool m_AnotherInstance = false;
    bool m_FoundWindow = false;
    int m_LockFile = -1;
    int m_ListenSocket = -1;
    int m_WakePipe[2] = {-1, -1};
    std::atomic<HWND> m_Window{nullptr}; // set by the main thread, read by the listener
    Thread m_Listener;
    bool m_Listening = false;
    EngineString m_PendingText; // activation text waiting for the window's thread (guarded by the listener's hand-over)
};
