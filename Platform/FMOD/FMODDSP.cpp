/*
 * Holds a DSP unit's settings and takes the unit out of the mix. Parameter and bypass writes take
 * the system lock, which the mixer holds while it runs the chain. Remove only detaches the unit,
 * which can be added to a group again, whereas Release hands it to the system for good.
 */
#include "Platform/FMOD/FMODDSP.h"
#include <mutex>
#include "Platform/FMOD/FMODSystem.h"

int FMODDSP::SetParameter(int index, float value)
{
    if (index < 0 || index >= kMaxParameters)
        return kFMODErrInvalidParam;
    std::lock_guard<std::recursive_mutex> lock(m_System->GetLock());
    // Stored as given, even NaN; the built-in units bound values when they read them.
    m_Parameters[index] = value;
    return kFMODOk;
}

int FMODDSP::GetParameter(int index, float* value) const
{
    if (index < 0 || index >= kMaxParameters || value == nullptr)
        return kFMODErrInvalidParam;
    *value = m_Parameters[index];
    return kFMODOk;
}

int FMODDSP::SetBypass(bool bypass)
{
    std::lock_guard<std::recursive_mutex> lock(m_System->GetLock());
    m_Bypass = bypass;
    return kFMODOk;
}

int FMODDSP::GetBypass(bool* bypass) const
{
    if (bypass == nullptr)
        return kFMODErrInvalidParam;
    *bypass = m_Bypass;
    return kFMODOk;
}

int FMODDSP::Remove()
{
    std::lock_guard<std::recursive_mutex> lock(m_System->GetLock());
    if (m_Group != nullptr)
        m_Group->RemoveDSP(this);
    return kFMODOk;
}

int FMODDSP::GetUserData(void** userData) const
{
    if (userData == nullptr)
        return kFMODErrInvalidParam;
    *userData = m_UserData;
    return kFMODOk;
}

int FMODDSP::SetUserData(void* userData)
{
    m_UserData = userData;
    return kFMODOk;
}

int FMODDSP::Release()
{
    // Kept in a local so that nothing needs this object once ReleaseDSP has run.
    FMODSystem* system = m_System;
    std::lock_guard<std::recursive_mutex> lock(system->GetLock());
    system->ReleaseDSP(this);
    return kFMODOk;
}
