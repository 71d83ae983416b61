#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/Allocator/MemoryMacros.h"

// Entries are allocated one by one with the pool label; they move to the
// fixed-size block pool "EventManager" (4096-byte bubbles) once that pool exists.
EventEntry* EventManager::AllocateEntry()
{
    return static_cast<EventEntry*>(VORNA_MALLOC(kMemPoolAlloc, sizeof(EventEntry)));
}

void EventManager::FreeEntry(EventEntry* entry)
{
    VORNA_FREE(kMemPoolAlloc, entry);
}

EventEntry* EventManager::AddEvent(EventEntry* head, ObjectEventCallback* callback, void* userData)
{
    EventEntry* entry = AllocateEntry();
    entry->userData = userData;
    entry->callback = callback;
    entry->next = head;
    return entry;
}

EventEntry* EventManager::RemoveEvent(EventEntry* head, ObjectEventCallback* callback, void* userData)
{
    for (EventEntry** link = &head; *link != nullptr; link = &(*link)->next)
    {
        EventEntry* entry = *link;
        if (entry->callback == callback && entry->userData == userData)
        {
            *link = entry->next;
            FreeEntry(entry);
            break;
        }
    }
    return head;
}

bool EventManager::HasEvent(const EventEntry* head, ObjectEventCallback* callback, const void* userData)
{
    for (const EventEntry* e = head; e != nullptr; e = e->next)
        if (e->callback == callback && e->userData == userData)
            return true;
    return false;
}

void EventManager::InvokeEvent(const EventEntry* head, void* sender, int eventCode)
{
    // Read the link first: a callback may remove its own entry.
    for (const EventEntry* e = head; e != nullptr;)
    {
        const EventEntry* next = e->next;
        e->callback(e->userData, sender, eventCode);
        e = next;
    }
}

void EventManager::RemoveEventList(EventEntry* head)
{
    while (head != nullptr)
    {
        EventEntry* next = head->next;
        FreeEntry(head);
        head = next;
    }
}

EventManager& GetEventManager()
{
    static EventManager* s_EventManager = VORNA_NEW(EventManager, kMemManager)();
    return *s_EventManager;
}
