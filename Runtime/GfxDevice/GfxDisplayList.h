#pragma once
// GfxDisplayList: device commands recorded between GfxDevice::BeginRecording and EndRecording,
// replayed as a whole. Shared by an atomic reference count: the last Release calls Destroy, which
// frees the list with the memory label its device made it with.
#include <atomic>

class GfxDisplayList
{
public:
    GfxDisplayList() : m_RefCount(1) {}
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release()
    {
        if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            Destroy();
    }
    int GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }
    // Replays the recorded commands on the device that recorded them.
    virtual void Call() = 0;

protected:
    virtual ~GfxDisplayList() {}
    // A list kept after its last Release and handed out again starts over with one reference.
    void ResetReferences() { m_RefCount.store(1, std::memory_order_relaxed); }
    virtual void Destroy() = 0;

private:
    std::atomic<int> m_RefCount;
};
