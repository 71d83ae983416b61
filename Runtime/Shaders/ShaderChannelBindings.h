#pragma once
// Which vertex channel feeds each vertex input of a draw: 29 input slots, each holding a
// source channel (VertexChannelId 0-5) or -1. Slot 4 stands for every texture coordinate at
// once until the pass expands it; slot 5 + i is the texture coordinate of texture stage i.
// A new record binds nothing and counts as directly wired.
#include <cstring>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class ShaderChannelBindings
{
public:
    enum { kSlotCount = 29, kChannelCount = 6, kSlotAllTexCoords = 4, kSlotFirstStageTexCoord = 5 };
    ShaderChannelBindings() : m_TargetMask(0), m_SourceMask(0), m_DirectlyWired(true) { std::memset(m_Slots, -1, sizeof(m_Slots)); }

    // slot := channel; the record stays directly wired only for natural pairs. A channel or slot
    // out of range binds nothing (slots past 28 do not exist, so no mask bit beyond them is set).
    void Bind(int channel, int slot)
    {
        if (channel < 0 || channel >= kChannelCount || slot < 0 || slot >= kSlotCount)
            return;
        m_Slots[slot] = static_cast<signed char>(channel);
        m_TargetMask |= 1u << slot;
        m_SourceMask |= 1u << channel;
        m_DirectlyWired = m_DirectlyWired && IsNaturalPair(channel, slot);
    }
    // Clears the slot and its target bit and recomputes the directly-wired flag over all slots.
    // The source mask keeps its bits (another slot may still read the channel).
    void Unbind(int slot)
    {
        if (slot < 0 || slot >= kSlotCount)
            return;
        m_Slots[slot] = -1;
        m_TargetMask &= ~(1u << slot);
        m_DirectlyWired = true;
        for (int s = 0; s < kSlotCount; ++s)
            if (m_Slots[s] >= 0 && !IsNaturalPair(m_Slots[s], s))
                m_DirectlyWired = false;
    }
    UInt32 GetTargetMask() const { return m_TargetMask; }
    UInt32 GetSourceMask() const { return m_SourceMask; }
    int GetSourceChannel(int slot) const { return slot >= 0 && slot < kSlotCount ? m_Slots[slot] : -1; }
    bool IsDirectlyWired() const { return m_DirectlyWired; }

    // Position 1, normal 3, colour 2, texture coordinates 0 and 1 in 5 and 6, tangent 7.
    static bool IsNaturalPair(int channel, int slot)
    {
        static const int kNaturalSlot[kChannelCount] = { 1, 3, 2, 5, 6, 7 };
        return channel >= 0 && channel < kChannelCount && kNaturalSlot[channel] == slot;
    }

private:
    UInt32 m_TargetMask;
    UInt32 m_SourceMask;
    signed char m_Slots[kSlotCount];
    bool m_DirectlyWired;
};

// "VERTEX" 0, "NORMAL" 1, "COLOR" 2, "TEXCOORD" 3, "TEXCOORD1" 4, "TANGENT" 5, compared after
// upper-casing ASCII letters; anything else (null included) is -1.
int ShaderChannelFromName(const char* name);
