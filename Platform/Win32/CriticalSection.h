#pragma once
// Critical sections as the platform has them: recursive, so the owner may enter again (and
// TryEnter succeeds for it); each Enter needs its Leave.
#include <pthread.h>
#include "Platform/Win32/Win32Types.h"

struct CRITICAL_SECTION
{
    pthread_mutex_t mutex;
};

void InitializeCriticalSection(CRITICAL_SECTION* section);
// The spin count has no meaning here; always TRUE.
BOOL InitializeCriticalSectionAndSpinCount(CRITICAL_SECTION* section, DWORD spinCount);
void DeleteCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
// TRUE when entered (immediately, or again by its owner).
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);
