#pragma once
// The current user's proxy configuration of the HTTP client service. This platform keeps
// no such system setting: the configuration is what WinHttpSetCurrentUserProxy stored
// last (none at start). Safe to call from any thread.
#include "Platform/Win32/Win32Types.h"
#include "PlatformDependent/Win/PathUnicodeConversion.h"

struct WINHTTP_CURRENT_USER_IE_PROXY_CONFIG
{
    BOOL fAutoDetect;
    WideString lpszAutoConfigUrl; // empty: none
    WideString lpszProxy;         // empty: none; "http=host:port;https=host:port" or a bare address
    WideString lpszProxyBypass;
};

// Fills the configuration; FALSE (and the configuration cleared) when none is stored.
BOOL WinHttpGetIEProxyConfigForCurrentUser(WINHTTP_CURRENT_USER_IE_PROXY_CONFIG* config);
// Stores the proxy text (UTF-8); null removes the configuration.
void WinHttpSetCurrentUserProxy(const char* proxyText);
