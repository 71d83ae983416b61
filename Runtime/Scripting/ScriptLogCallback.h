#pragma once
// The script log callback: every log entry goes to the managed Application.CallLogCallback
// with its message, stack trace and log type (0 error, 1 assert, 2 warning, 3 log,
// 4 exception) while scripts registered a handler.

// Installs (defined) or removes the callback; threaded lets entries logged on other
// threads reach it too. Main thread: the current domain is the one other threads enter.
void SetScriptLogCallbackDefined(bool defined, bool threaded);
// The log's entry handler behind it (any thread). Nothing is called without a Mono
// manager; a thread the runtime does not know is attached for the call, and the entry
// is skipped when it cannot be.
void CallScriptLogCallback(const char* message, const char* stackTrace, int logType);
// The scripts' classes are going (reload, unload): a callback they installed goes with them.
void RemoveScriptLogCallback();
