#pragma once
// Socket: a thin wrapper over one IPv4 socket that records the last error and reports failures
// as "Socket: %s, error: %s(%d)". A would-block result (EAGAIN) is recorded like any error and
// left to the caller. Closed with the object.
#include <netinet/in.h>
#include <cstdint>

class Socket
{
public:
    // Takes over a handle (negative: none).
    explicit Socket(int socketHandle);
    // Creates a socket; on failure the handle stays negative and "unable to create socket" is reported.
    Socket(int family, int type, int protocol);
    virtual ~Socket();

    bool SetBlocking(bool blocking);
    bool SetReuseAddress(bool reuse);
    // sendto / recvfrom with the stored flags; a negative result records the error.
    int Send(const void* data, uint32_t size, const sockaddr_in* to = nullptr, int flags = 0);
    int Recv(void* buffer, uint32_t size, sockaddr_in* from = nullptr, int flags = 0);
    // True when the socket became ready within the time-out (-1 waits without one).
    bool WaitForWritable(int timeoutMs);
    bool WaitForReadable(int timeoutMs);
    // For a negative result: records errno, and unless it is ignoredError reports message
    // (when given) and returns true. False for a non-negative result.
    bool CheckError(int result, const char* message = nullptr, int ignoredError = 0);

    int GetSocketHandle() const { return m_SocketHandle; }
    int GetLastError() const { return m_LastError; }
    bool IsValid() const { return m_SocketHandle >= 0; }

    // Opens a TCP connection, non-blocking; with a time-out other than -1 waits until it is
    // established. Returns the handle (left non-blocking) or -1 after reporting "connect failed".
    static int Connect(const char* ip, uint16_t port, int timeoutMs);
    static int Connect(const sockaddr_in& address, int timeoutMs);
    static bool Close(int socketHandle);
    // Reports a failed call in the socket format.
    static void ReportError(const char* message, int error);
    // The IPv4 address of a dotted text and a port; false when the text is no address.
    static bool MakeAddress(const char* ip, uint16_t port, sockaddr_in& address);

    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

protected:
    bool WaitForEvents(short events, int timeoutMs);

    int m_SocketHandle;
    int m_SendRecvFlags;
    int m_LastError;
};
