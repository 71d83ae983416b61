/*
 * Defines the four shared trace hooks, null before any dynamic initializer can run.
 */
#include "Platform/ITT/TraceApi.h"

TraceDomainCreateAFunction __itt_domain_createA = nullptr;
TraceStringHandleCreateAFunction __itt_string_handle_createA = nullptr;
TraceTaskBeginFunction __itt_task_begin = nullptr;
TraceTaskEndFunction __itt_task_end = nullptr;
