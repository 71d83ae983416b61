#include "Runtime/GfxDevice/threaded/RecordedCommandList.h"
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"

void PropertyPatchSet::Clear()
{
    floats.clear();
    vectors.clear();
    matrices.clear();
    textures.clear();
    texEnvs.clear();
}

RecordedCommandList::RecordedCommandList(const UInt8* commands, size_t size)
    : m_References(1), m_Commands(commands, commands + size)
{
}

void RecordedCommandList::Release()
{
    if (m_References.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        RecordedCommandList* self = this;
        VORNA_DELETE(self, kMemGfxThread);
    }
}

void RecordedCommandList::WriteAt(int offset, const void* data, size_t size)
{
    if (data == nullptr || offset < 0 || size_t(offset) + size > m_Commands.size())
        return;
    std::memcpy(m_Commands.data() + offset, data, size);
}
