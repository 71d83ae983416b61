#include "Runtime/Scripting/InvokeDelayed.h"

#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Mono/MonoBehaviour.h"

namespace
{
enum { kInvokeMode = DelayedCallManager::kRunFixedFrameRate | DelayedCallManager::kRunDynamicFrameRate };

int InstanceIDOf(MonoBehaviour* behaviour) { return behaviour != nullptr ? behaviour->GetInstanceID() : 0; }

void FreeMethodName(void* name) { VORNA_FREE(kMemMono, name); }

bool IsMethodName(void* callUserData, void* name)
{
    return std::strcmp(static_cast<const char*>(callUserData), static_cast<const char*>(name)) == 0;
}
}

bool IsValidInvokeRepeatRate(float repeatRate) { return repeatRate == 0.0f || repeatRate > 0.00001f; }

bool InvokeDelayed(MonoBehaviour* behaviour, const char* methodName, float time, float repeatRate)
{
    DelayedCallManager* calls = GetDelayedCallManagerPtr();
    if (!IsValidInvokeRepeatRate(repeatRate) || calls == nullptr)
        return false;
    const size_t size = std::strlen(methodName) + 1;
    char* name = static_cast<char*>(VORNA_MALLOC(kMemMono, size));
    std::memcpy(name, methodName, size);
    calls->CallDelayed(&InvokeCallback, InstanceIDOf(behaviour), time, name, repeatRate, &FreeMethodName, kInvokeMode);
    return true;
}

void InvokeCallback(Object* behaviour, void* methodName)
{
    MonoBehaviour* self = dynamic_cast<MonoBehaviour*>(behaviour);
    if (self != nullptr && self->GetInstance() != nullptr)
        self->CallMethodByName(static_cast<const char*>(methodName));
}

void CancelInvoke(MonoBehaviour* behaviour, const char* methodName)
{
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->CancelCallDelayed(InstanceIDOf(behaviour), &InvokeCallback, &IsMethodName, const_cast<char*>(methodName));
}

void CancelInvoke(MonoBehaviour* behaviour)
{
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->CancelCallDelayed(InstanceIDOf(behaviour), &InvokeCallback, nullptr, nullptr);
}

bool IsInvoking(MonoBehaviour* behaviour, const char* methodName)
{
    DelayedCallManager* calls = GetDelayedCallManagerPtr();
    return calls != nullptr &&
           calls->HasDelayedCall(InstanceIDOf(behaviour), &InvokeCallback, &IsMethodName, const_cast<char*>(methodName));
}

bool IsInvoking(MonoBehaviour* behaviour)
{
    DelayedCallManager* calls = GetDelayedCallManagerPtr();
    return calls != nullptr && calls->HasDelayedCall(InstanceIDOf(behaviour), &InvokeCallback, nullptr, nullptr);
}
