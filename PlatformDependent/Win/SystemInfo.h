#pragma once
// What scripts and the engine ask about the machine: memory, language, the operating system,
// the computer and processor names, and the device unique identifier. Main thread only; the
// answers marked cached are computed on first use and kept until exit.
#include "Runtime/Utilities/EngineString.h"

// Total physical memory in MB, rounded up.
int GetPhysicalMemoryMB();
// The engine's language number of the user's language (English 10); 40 for any other language.
int GetSystemLanguage();
// The engine's language number of a primary language ID (the low 10 bits are used).
int SystemLanguageFromLangID(int langID);
// "Windows 7 Service Pack 1 (6.1.7601) 64bit" on Windows; "Linux <distribution> (6.1.0)" here;
// "unknown Windows version" when the version cannot be read.
EngineString GetOSVersionString();
// The host name in UTF-8; "." when it cannot be read or is empty. Cached.
EngineString GetComputerNameString();
// The processor's name with leading blanks dropped and blank runs cut to their last character;
// "Unknown" when no name is known.
EngineString GetProcessorName();
// "<processor name> (<memory> MB)". Cached.
EngineString GetProcessorTypeString();
// 40 lower-case hexadecimal digits: the SHA-1 of the hardware serials, or of the GUID kept in the
// registry when there are none. No serial is ever logged. Cached.
EngineString GetDeviceUniqueIdentifier();
// The "DeviceId" GUID under "Software\\Vorna Technologies" (current user), created and stored when
// missing; the all-zero GUID text when the store can be neither read nor written.
EngineString GetOrCreateDeviceIdGuid();
// Template with inserts "%1!s!", "%2!u!"...; empty when the template is bad.
EngineString FormatMessageString(const char* format, const uintptr_t* arguments, unsigned count);

// Forgets every cached answer (tests change the machine under them).
void ResetSystemInfoCachesForTesting();
