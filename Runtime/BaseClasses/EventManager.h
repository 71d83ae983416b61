#pragma once
// The per-object event lists (renderer visibility, destruction). Main thread only.
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Utilities/MemoryPool.h"

struct EventEntry
{
    void* userData;
    EventEntry* next;
    ObjectEventCallback* callback;
};

class EventManager
{
public:
    // Entries come from the pool "EventManager": one entry per block, 4096-byte bubbles.
    EventManager();

    // Each returns the list's new head.
    EventEntry* AddEvent(EventEntry* head, ObjectEventCallback* callback, void* userData);
    EventEntry* RemoveEvent(EventEntry* head, ObjectEventCallback* callback, void* userData);
    static bool HasEvent(const EventEntry* head, ObjectEventCallback* callback, const void* userData);
    // Calls each entry front to back with (user data, sender, code).
    static void InvokeEvent(const EventEntry* head, void* sender, int eventCode);
    // Frees every entry of the list.
    void RemoveEventList(EventEntry* head);

private:
    EventEntry* AllocateEntry();
    void FreeEntry(EventEntry* entry);

    MemoryPool m_EntryPool;
};

// The one global instance, built on first use.
EventManager& GetEventManager();
