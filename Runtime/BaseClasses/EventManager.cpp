/*
 * Manages singly linked lists of callbacks whose entries come from one shared pool. The manager
 * does not keep the lists: each caller holds a head pointer, null for an empty list, passes it in
 * and must store the head that adding or removing returns.
 */
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/Allocator/MemoryMacros.h"

// The block size follows the entry (three pointers: 12 bytes with 4-byte pointers, 24 here).
EventManager::EventManager()
    : m_EntryPool(false, "EventManager", int(sizeof(EventEntry)), 4096, kMemPoolAlloc)
{
}

EventEntry* EventManager::AllocateEntry()
{
    return static_cast<EventEntry*>(m_EntryPool.Allocate());
}

void EventManager::FreeEntry(EventEntry* entry)
{
    m_EntryPool.Deallocate(entry);
}

EventEntry* EventManager::AddEvent(EventEntry* head, ObjectEventCallback* callback, void* userData)
{
    EventEntry* entry = AllocateEntry();
    if (entry == nullptr)
        return head; // out of memory, already reported: the list stays as it was
    entry->userData = userData;
    entry->callback = callback;
    // New entries go in front, so callbacks run newest first, and one added during InvokeEvent
    // waits for the next invocation.
    entry->next = head;
    return entry;
}

EventEntry* EventManager::RemoveEvent(EventEntry* head, ObjectEventCallback* callback, void* userData)
{
    // Walks the address of each link, so removing the head needs no special case. Only the first
    // match goes; a pair added twice stays once.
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
        // Read before the entry that holds it returns to the pool. The caller's head is stale
        // afterwards.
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
