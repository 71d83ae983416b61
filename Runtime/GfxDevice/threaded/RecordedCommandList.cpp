#include "Runtime/GfxDevice/threaded/RecordedCommandList.h"
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/threaded/GfxClientDevice.h"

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

void RecordedCommandList::Destroy()
{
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
