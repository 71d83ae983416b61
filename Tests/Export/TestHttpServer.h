#pragma once
// The tests' HTTP/1.1 server (TestHttpServer.py) in a child process on 127.0.0.1, on a
// port the OS picks. Started by the constructor, waited for with a bounded loop, ended
// by the destructor. Also the tests' own self-signed certificate for 127.0.0.1.
#include <string>
#include <sys/types.h>

struct TestHttpServerOptions
{
    std::string filesFolder; // served under /files/
    std::string certificate; // with key: TLS
    std::string key;
};

class TestHttpServer
{
public:
    explicit TestHttpServer(const TestHttpServerOptions& options = TestHttpServerOptions());
    ~TestHttpServer();
    bool IsRunning() const { return m_Port != 0; }
    int GetPort() const { return m_Port; }
    // "http://127.0.0.1:<port><path>" (https with TLS).
    std::string URL(const std::string& path) const;

    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

private:
    pid_t m_Pid = -1;
    int m_Input = -1;
    int m_Port = 0;
    bool m_TLS = false;
};

// Runs a program (no shell) with the arguments; true when it exits with status 0.
bool RunProgram(const char* const* argv);
// Writes a self-signed certificate and key for 127.0.0.1 into the folder with the
// openssl command; false when it fails.
bool MakeSelfSignedCertificate(const std::string& folder, std::string& certificate, std::string& key);
// Removes the proxy variables of the environment so that transfers go straight to the server.
void ClearProxyEnvironment();
