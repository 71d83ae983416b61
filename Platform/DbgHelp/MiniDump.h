#pragma once
// A minidump-format file of a crash: the header and stream directory, the exception (code,
// address, parameters, the faulting thread), the faulting thread with its x86-64 register context
// and its stack memory, the module list and the system information. Written inside the crash
// signal handler: static buffers, plain writes, memory read through the guarded reads.
#include "Platform/DbgHelp/ExceptionInfo.h"
#include <cstdint>

// The most stack memory the dump keeps, from the stack pointer up.
const uint32_t kMiniDumpMaxStackBytes = 64 * 1024;

// Writes the dump of the exception (raised on the calling thread) to fd, from its current offset
// 0. stackTop is the faulting thread's stack top (0: unknown, the readable part up to the
// maximum). False when a write failed (the file is then incomplete).
bool MiniDumpWriteDump(int fd, const ExceptionPointers& exception, uintptr_t stackTop);
