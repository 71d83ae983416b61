#pragma once
// Shell execution of the platform stand-in: "open" hands a document or a URL to the desktop's
// default handler, the program "xdg-open" found on PATH, started directly (never through a
// shell) with the target as its only argument. The call does not wait for the handler.
#include "Platform/Win32/Win32Types.h"

enum : int { SE_ERR_ACCESSDENIED = 5, SE_ERR_NOASSOC = 31 };

// verb "open" or "edit" (or null) with file the document to open (both hand it to the same
// handler), or with file "rundll32.exe" and
// parameters "url.dll,FileProtocolHandler " + URL to open that URL. Returns a value above 32
// when the handler was started; otherwise ERROR_FILE_NOT_FOUND (no handler program, or an
// empty target), SE_ERR_ACCESSDENIED (it could not be started) or SE_ERR_NOASSOC (any other
// verb or program).
HINSTANCE ShellExecuteW(HWND window, const WCHAR* verb, const WCHAR* file, const WCHAR* parameters,
                        const WCHAR* directory, int showCommand);
