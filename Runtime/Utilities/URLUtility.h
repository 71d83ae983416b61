#pragma once
// Helpers for URLs in messages.
#include "Runtime/Utilities/EngineString.h"

// The URL with its user information ("user:password@") replaced by "***@", so that
// logged URLs never show credentials. Null gives an empty string.
EngineString MaskURLCredentials(const char* url);
inline EngineString MaskURLCredentials(const EngineString& url) { return MaskURLCredentials(url.c_str()); }
