#pragma once
// The main-thread guard of the generated internal calls.

// Logs the binding's complete text as an error with the binding file and line, then
// raises System.ArgumentException with the same text. Called from a binding's entry
// point only (no object with a destructor alive there).
[[noreturn]] void RaiseOffMainThread(const char* text, const char* file, int line);
