#pragma once
// FMODDSP: a processing unit of a group's chain. Custom DSPs run their read callback over the
// block; a bypassed DSP passes the block on untouched. Parameters are stored per index for the
// callback's own use. Owned by the system; released explicitly or by the system's close.
#include "Platform/FMOD/FMODTypes.h"

class FMODChannelGroup;

class FMODDSP
{
public:
    enum { kMaxParameters = 16 };

    int SetParameter(int index, float value);
    int GetParameter(int index, float* value) const;
    int SetBypass(bool bypass);
    int GetBypass(bool* bypass) const;
    // Leaves the chain it sits in.
    int Remove();
    int GetUserData(void** userData) const;
    int SetUserData(void* userData);
    int Release();

    // The system's side.
    explicit FMODDSP(FMODSystem* system) : m_System(system) {}
    ~FMODDSP()
    {
        if (m_FreeState != nullptr)
            m_FreeState(m_State);
    }
    FMODDSP(const FMODDSP&) = delete;
    FMODDSP& operator=(const FMODDSP&) = delete;
    FMODSystem* m_System;
    FMODDSPReadCallback m_Read = nullptr;
    void* m_UserData = nullptr;
    bool m_Bypass = false;
    float m_Parameters[kMaxParameters] = {};
    FMODChannelGroup* m_Group = nullptr;
    // A built-in unit's own state and how it is freed.
    void* m_State = nullptr;
    void (*m_FreeState)(void*) = nullptr;
};
