/*
 * Holds one process-wide proxy text behind a mutex, written by the setter and copied out by the
 * getter.
 */
#include "Platform/Win32/WinHttp.h"
#include <cstring>
#include <mutex>

namespace
{
std::mutex s_ProxyLock;
bool s_HasProxy = false;
WideString* s_Proxy = nullptr; // made on first use: the allocators may not run at static construction
}

BOOL WinHttpGetIEProxyConfigForCurrentUser(WINHTTP_CURRENT_USER_IE_PROXY_CONFIG* config)
{
    if (config == nullptr)
        return FALSE;
    std::lock_guard<std::mutex> lock(s_ProxyLock);
    // The fields are reset before the test below, so a FALSE result leaves no old values in them.
    config->fAutoDetect = FALSE;
    config->lpszAutoConfigUrl.clear();
    config->lpszProxyBypass.clear();
    config->lpszProxy.clear();
    if (!s_HasProxy || s_Proxy == nullptr)
        return FALSE;
    config->lpszProxy = *s_Proxy;
    return TRUE;
}

void WinHttpSetCurrentUserProxy(const char* proxyText)
{
    std::lock_guard<std::mutex> lock(s_ProxyLock);
    if (proxyText == nullptr)
    {
        // Only the flag is dropped; the string stays allocated for the next call.
        s_HasProxy = false;
        return;
    }
    static WideString stored;
    s_Proxy = &stored;
    ConvertUTF8ToWideString(proxyText, int(std::strlen(proxyText)), stored);
    s_HasProxy = true;
}
