#pragma once
// The trace-collector task interface that profiler samples report to. No trace
// library ships here: every entry point is a null pointer until a collector (or a
// test) installs its functions, and callers skip a null entry.
#include <cstddef>

// A trace domain; a collector enables it by setting flags to non-zero.
struct __itt_domain
{
    volatile int flags;
    const char* nameA;
    const void* nameW;
    int extra1;
    void* extra2;
    __itt_domain* next;
};

// An interned name.
struct __itt_string_handle
{
    const char* strA;
    const void* strW;
    int extra1;
    void* extra2;
    __itt_string_handle* next;
};

struct __itt_id
{
    unsigned long long d1, d2, d3;
};

// The null task identifier.
constexpr __itt_id __itt_null = { 0, 0, 0 };

typedef __itt_domain* (*TraceDomainCreateAFunction)(const char* name);
typedef __itt_string_handle* (*TraceStringHandleCreateAFunction)(const char* name);
typedef void (*TraceTaskBeginFunction)(const __itt_domain* domain, __itt_id taskId, __itt_id parentId, __itt_string_handle* name);
typedef void (*TraceTaskEndFunction)(const __itt_domain* domain);

// Installed by a collector; null by default.
extern TraceDomainCreateAFunction __itt_domain_createA;
extern TraceStringHandleCreateAFunction __itt_string_handle_createA;
extern TraceTaskBeginFunction __itt_task_begin;
extern TraceTaskEndFunction __itt_task_end;
