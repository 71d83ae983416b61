/*
 * Probes critical sections, events and semaphores through the Win32 calls alone. A wait with a
 * zero timeout reports an object's state at once, and on an automatic event or a semaphore a
 * successful wait also uses that state up, so the order of the waits is part of each check.
 * Short-lived threads give the view of someone who does not own the critical section.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include "Platform/Win32/CriticalSection.h"
#include "Platform/Win32/WaitableObjects.h"

TEST(CriticalSection, RecursiveAndTryEnterSucceedsForTheOwner)
{
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    EXPECT_TRUE(TryEnterCriticalSection(&section)); // the owner enters again
    EnterCriticalSection(&section);
    std::atomic<int> otherGot{-1};
    // A critical section belongs to a thread, so it takes a second thread to see it as held. The
    // join finishes that thread before its answer is read.
    std::thread([&] { otherGot = TryEnterCriticalSection(&section); }).join();
    EXPECT_EQ(FALSE, otherGot.load());
    // Three entries are outstanding: the first enter, the successful try and the second enter. Two
    // leaves bring the count from 3 to 1, which must still shut other threads out.
    LeaveCriticalSection(&section);
    LeaveCriticalSection(&section);
    std::thread([&] { otherGot = TryEnterCriticalSection(&section); }).join();
    EXPECT_EQ(FALSE, otherGot.load()); // still held once
    LeaveCriticalSection(&section);
    std::thread([&] {
        otherGot = TryEnterCriticalSection(&section);
        // The thread that entered has to leave, or the section would still be held when it is
        // deleted below.
        if (otherGot)
            LeaveCriticalSection(&section);
    }).join();
    EXPECT_EQ(TRUE, otherGot.load());
    DeleteCriticalSection(&section);
}

TEST(WaitableObjects, EventsManualAndAutomatic)
{
    HANDLE manual = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // The second argument asks for manual reset and the third gives the initial state, so this
    // event starts set while the manual one starts unset.
    HANDLE automatic = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(manual, 0));
    SetEvent(manual);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(manual, 0));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(manual, 0)); // stays set
    ResetEvent(manual);
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(manual, 10));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(automatic, 0));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(automatic, 0)); // cleared by the wait
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        SetEvent(automatic);
    });
    // The wait before emptied the event, so this endless wait can end only through the setter's
    // SetEvent.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(automatic, INFINITE));
    setter.join();
    EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(nullptr, 0));
    CloseHandle(manual);
    CloseHandle(automatic);
}

TEST(WaitableObjects, SemaphoreCountsUpToItsMaximum)
{
    // An initial count of 3 above a maximum of 2 is refused.
    EXPECT_EQ(nullptr, CreateSemaphoreA(nullptr, 3, 2, nullptr));
    HANDLE semaphore = CreateSemaphoreA(nullptr, 1, 2, nullptr);
    LONG previous = -1;
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 1, &previous));
    // The previous count is the one before the release: 1, which the release raised to 2.
    EXPECT_EQ(1, previous);
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 1, nullptr)); // would pass 2
    // The refused release changed nothing, so the count is still 2: two waits succeed and the
    // third times out.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(semaphore, 0));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(semaphore, 0));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(semaphore, 0));
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    EXPECT_FALSE(ReleaseSemaphore(event, 1, nullptr)); // not a semaphore
    EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());
    CloseHandle(event);
    CloseHandle(semaphore);
}
