#pragma once
// Which vertex channel feeds each vertex input of a program. A new record binds
// nothing and counts as directly wired. (Least form for the graphics device layer.)
#include <cstring>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class ShaderChannelBindings
{
public:
    enum { kSlotCount = 29 };
    ShaderChannelBindings() : m_TargetMask(0), m_SourceMask(0), m_DirectlyWired(true) { std::memset(m_Slots, -1, sizeof(m_Slots)); }

    // slot := channel; the record stays directly wired only for natural pairs.
    void Bind(int channel, int slot)
    {
        if (channel < 0 || channel > 5 || slot < 0 || slot >= kSlotCount)
            return;
        static const int kNaturalSlot[6] = { 1, 3, 2, 5, 6, 7 };
        m_Slots[slot] = static_cast<signed char>(channel);
        m_TargetMask |= 1u << slot;
        m_SourceMask |= 1u << channel;
        m_DirectlyWired = m_DirectlyWired && kNaturalSlot[channel] == slot;
    }
    UInt32 GetTargetMask() const { return m_TargetMask; }
    UInt32 GetSourceMask() const { return m_SourceMask; }
    int GetSourceChannel(int slot) const { return slot >= 0 && slot < kSlotCount ? m_Slots[slot] : -1; }
    bool IsDirectlyWired() const { return m_DirectlyWired; }

private:
    UInt32 m_TargetMask;
    UInt32 m_SourceMask;
    signed char m_Slots[kSlotCount];
    bool m_DirectlyWired;
};
