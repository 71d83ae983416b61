#include "PlatformDependent/Win/SingleInstance.h"
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Window.h"
#include "PlatformDependent/Win/FileSystemServices.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const int kAnswerTimeoutMs = 200;
// wParam of the identity message when it carries an activation request.
const WPARAM kActivateRequest = 1;

// Registered window messages lie in 0xC000-0xFFFF; the same text gives the same number in every process.
UINT RegisterWindowMessageForName(const EngineString& text)
{
    uint32_t hash = 2166136261u;
    for (unsigned char c : text)
        hash = (hash ^ c) * 16777619u;
    return 0xC000u + hash % 0x4000u;
}

// The desktop the process runs on: instances on different displays do not see each other.
EngineString DesktopName()
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == 0)
        display = std::getenv("WAYLAND_DISPLAY");
    EngineString name = display != nullptr && *display != 0 ? display : "Default";
    for (char& c : name)
        if (c == '/')
            c = '-';
    return name;
}

// True for a real folder (not a link) that belongs to this user and that nobody else may enter.
bool IsPrivateFolder(const char* path) { return IsFolderOfUser(path, true); }

// The folder of the lock and the socket: the per-user runtime folder, else a folder of our own
// in the temporary folder ("TMPDIR", else /tmp). Empty when neither is private to this user:
// a folder someone else made or can write could hold planted links or a planted listener.
EngineString RuntimeFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime == '/' && IsPrivateFolder(runtime))
        return runtime;
    const char* temporary = std::getenv("TMPDIR");
    if (temporary == nullptr || *temporary != '/')
        temporary = "/tmp";
    const EngineString folder = Format("%s/vorna-runtime-%u", temporary, unsigned(getuid()));
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return EngineString();
    return IsPrivateFolder(folder.c_str()) ? folder : EngineString();
}

// Only a socket of this user's is asked: nothing else can answer in its place.
bool IsOwnSocket(const EngineString& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == getuid();
}

bool WaitReadable(int fd, int timeoutMs)
{
    pollfd p = {fd, POLLIN, 0};
    return poll(&p, 1, timeoutMs) == 1 && (p.revents & POLLIN) != 0;
}

bool FillSocketAddress(const EngineString& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    return true;
}
}

EngineString SingleInstance::MakeInstanceName(const EngineString& executablePath)
{
    EngineString name = executablePath.size() > 30 ? executablePath.substr(executablePath.size() - 30) : executablePath;
    for (char& c : name)
    {
        const bool keep = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!keep)
            c = '-';
    }
    return name;
}

SingleInstance::SingleInstance(const EngineString& name)
    : m_Name(name)
{
    m_IdentityMessage = RegisterWindowMessageForName(name + "IdentityMessage");
}

SingleInstance::~SingleInstance()
{
    if (m_Listening)
    {
        const char wake = 1;
        (void)!write(m_WakePipe[1], &wake, 1);
        m_Listener.WaitForExit(true);
        unlink(SocketPath().c_str());
    }
    for (int fd : {m_ListenSocket, m_WakePipe[0], m_WakePipe[1], m_LockFile})
        if (fd >= 0)
            close(fd);
}

EngineString SingleInstance::SocketPath() const
{
    return m_Folder + "/" + m_MutexName + ".sock";
}

bool SingleInstance::IsAnotherInstanceRunning()
{
    m_MutexName = m_Name + "-SingleInstanceMutex-" + DesktopName();
    m_Folder = RuntimeFolder();
    if (m_Folder.empty())
    {
        WarningString("No private runtime folder for the single-instance lock (the temporary folder's "
                      "vorna-runtime folder belongs to someone else or is open to others); single-instance "
                      "checking is skipped");
        return false;
    }
    const EngineString lockPath = m_Folder + "/" + m_MutexName + ".lock";
    m_LockFile = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    struct stat info;
    if (m_LockFile >= 0 && (fstat(m_LockFile, &info) != 0 || !S_ISREG(info.st_mode)))
    {
        close(m_LockFile);
        m_LockFile = -1;
        errno = EINVAL;
    }
    if (m_LockFile < 0)
    {
        // Like a mutex another user owns: someone else holds this name.
        m_AnotherInstance = errno == EACCES;
        return m_AnotherInstance;
    }
    if (flock(m_LockFile, LOCK_EX | LOCK_NB) != 0)
    {
        close(m_LockFile);
        m_LockFile = -1;
        m_AnotherInstance = true;
        return true;
    }

    // First instance: answer later ones. Without the socket they start normally beside it.
    sockaddr_un address;
    const EngineString socketPath = SocketPath();
    if (!FillSocketAddress(socketPath, address) || pipe2(m_WakePipe, O_CLOEXEC) != 0)
        return false;
    m_ListenSocket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    unlink(socketPath.c_str()); // left behind by a copy that ended without clean-up; the lock says it is gone
    if (m_ListenSocket < 0 || bind(m_ListenSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(m_ListenSocket, 4) != 0)
        return false;
    m_Listener.SetName("VornaSingleInstance");
    m_Listener.Run(&SingleInstance::ListenerThread, this);
    m_Listening = true;
    return false;
}

void* SingleInstance::ListenerThread(void* data)
{
    static_cast<SingleInstance*>(data)->Listen();
    return nullptr;
}

void SingleInstance::Listen()
{
    for (;;)
    {
        pollfd p[2] = {{m_ListenSocket, POLLIN, 0}, {m_WakePipe[0], POLLIN, 0}};
        if (poll(p, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        if (p[1].revents != 0)
            return;
        if ((p[0].revents & POLLIN) == 0)
            continue;
        const int connection = accept4(m_ListenSocket, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        char request[1024];
        ssize_t length = 0;
        if (WaitReadable(connection, kAnswerTimeoutMs))
            length = read(connection, request, sizeof(request) - 1);
        DWORD answer = 0;
        const HWND window = m_Window.load();
        if (length >= 1 && window != nullptr)
        {
            request[length] = 0;
            WPARAM kind = 0;
            if (request[0] == 'A')
            {
                m_PendingText = EngineString(request + 1); // read by the window's thread inside SendMessage
                kind = kActivateRequest;
            }
            // Delivered through the window's thread: a first instance whose loop hangs never answers.
            answer = DWORD(SendMessage(window, m_IdentityMessage, kind, 0));
        }
        // The asker may have given up already: no signal for a closed connection.
        (void)!send(connection, &answer, sizeof(answer), MSG_NOSIGNAL);
        close(connection);
    }
}

bool SingleInstance::Request(const char* request, size_t length, DWORD* answer)
{
    sockaddr_un address;
    if (!FillSocketAddress(SocketPath(), address) || !IsOwnSocket(SocketPath()))
        return false;
    const int connection = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connection < 0)
        return false;
    bool ok = connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
              send(connection, request, length, MSG_NOSIGNAL) == ssize_t(length) && WaitReadable(connection, kAnswerTimeoutMs) &&
              read(connection, answer, sizeof(*answer)) == ssize_t(sizeof(*answer));
    close(connection);
    return ok;
}

bool SingleInstance::FindOtherInstanceWindow()
{
    if (!m_AnotherInstance || m_IdentityMessage == 0)
        return false;
    DWORD answer = 0;
    m_FoundWindow = Request("Q", 1, &answer) && answer == m_IdentityMessage;
    return m_FoundWindow;
}

void SingleInstance::ActivateOtherInstance(const char* text)
{
    if (!m_FoundWindow)
        return;
    EngineString request = "A";
    request += text;
    DWORD answer = 0;
    Request(request.c_str(), request.size() + 1, &answer);
}

void SingleInstance::SetInstanceWindow(HWND window)
{
    m_Window.store(window);
}

LRESULT SingleInstance::FilterMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != m_IdentityMessage || m_IdentityMessage == 0)
        return 0;
    if (wParam == kActivateRequest)
    {
        // The stand-in's windows have no minimised state to restore from.
        SetForegroundWindow(window);
        const EngineString text = m_PendingText;
        COPYDATASTRUCT data = {0, DWORD(text.size() + 1), text.c_str()};
        SendMessage(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    }
    return LRESULT(m_IdentityMessage);
}
