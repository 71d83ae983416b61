#include "Runtime/GfxDevice/threaded/RecordedCommandList.h"
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/threaded/GfxClientDevice.h"
#include <pthread.h>

namespace
{
// Emptied lists for the next recordings; in static storage so that a list released after its
// device is gone still finds them (never freed: they stay reachable to the end).
pthread_mutex_t s_SpareListsMutex = PTHREAD_MUTEX_INITIALIZER;
RecordedCommandList* s_SpareLists[RecordedCommandList::kMaxSpareLists];
size_t s_SpareListCount = 0;

struct SpareListsLock
{
    SpareListsLock() { pthread_mutex_lock(&s_SpareListsMutex); }
    ~SpareListsLock() { pthread_mutex_unlock(&s_SpareListsMutex); }
};
}

void PropertyPatchSet::Clear()
{
    floats.clear();
    vectors.clear();
    matrices.clear();
    textures.clear();
    texEnvs.clear();
}

RecordedCommandList::RecordedCommandList(const UInt8* commands, size_t size, GfxClientDevice* client)
    : m_Commands(commands, commands + size), m_Client(client)
{
}

RecordedCommandList::~RecordedCommandList()
{
    for (RecordedCommandList* called : calledLists)
        called->Release();
}

RecordedCommandList* RecordedCommandList::Create(const UInt8* commands, size_t size, GfxClientDevice* client)
{
    RecordedCommandList* list = nullptr;
    {
        // The last kept list whose bytes' storage holds the commands, else the last one.
        SpareListsLock lock;
        if (s_SpareListCount > 0)
        {
            size_t pick = s_SpareListCount - 1;
            for (size_t i = s_SpareListCount; i-- > 0;)
                if (s_SpareLists[i]->m_Commands.capacity() >= size)
                {
                    pick = i;
                    break;
                }
            list = s_SpareLists[pick];
            s_SpareLists[pick] = s_SpareLists[--s_SpareListCount];
        }
    }
    if (list == nullptr)
        return VORNA_NEW(RecordedCommandList, kMemGfxThread)(commands, size, client);
    list->ResetReferences();
    list->m_Commands.assign(commands, commands + size);
    list->m_Client = client;
    return list;
}

size_t RecordedCommandList::GetSpareListCount()
{
    SpareListsLock lock;
    return s_SpareListCount;
}

void RecordedCommandList::Destroy()
{
    // Emptied as a new list is, with the storage kept.
    for (RecordedCommandList* called : calledLists)
        called->Release();
    calledLists.clear();
    fogState = kFogNotRecorded;
    fogBlock.clear();
    fogPatches.Clear();
    shadersSet = false;
    for (bool& active : stageActive)
        active = false;
    m_Commands.clear();
    m_Patches.Clear();
    m_Client = nullptr;
    // A list that held a large recording (dynamic geometry, say) gives its memory back.
    if (m_Commands.capacity() <= size_t(kMaxSpareListBytes))
    {
        SpareListsLock lock;
        if (s_SpareListCount < size_t(kMaxSpareLists))
        {
            s_SpareLists[s_SpareListCount++] = this;
            return;
        }
    }
    RecordedCommandList* self = this;
    VORNA_DELETE(self, kMemGfxThread);
}

void RecordedCommandList::Call()
{
    if (m_Client != nullptr)
        m_Client->CallRecordedList(*this);
}

void RecordedCommandList::WriteAt(int offset, const void* data, size_t size)
{
    if (data == nullptr || offset < 0 || size_t(offset) + size > m_Commands.size())
        return;
    std::memcpy(m_Commands.data() + offset, data, size);
}

void RecordingContext::Reset()
{
    patches.Clear();
    failed = false;
    shadersSet = false;
    for (bool& active : stageActive)
        active = false;
    fogPosition = RecordedCommandList::kFogNotRecorded;
    calledLists.clear();
}
