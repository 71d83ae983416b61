#pragma once
// DelayedCallManager: runs callbacks later (after a delay in seconds, not before
// the next frame, once or repeatedly) at chosen points of the frame. Each call
// belongs to an object by instance ID and is dropped, with its clean-up run,
// when that object no longer exists. Global manager of context slot 9, class
// 98. Main thread only; callbacks may schedule and cancel calls.
#include <set>
#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/Utilities/memory_pool.h"

// The clock the delayed calls read (the time manager installs it; until then
// the time reads 0 and the frame count 0).
struct DelayedCallTimeServices
{
    double (*getCurTime)() = nullptr;   // seconds; the fixed time inside fixed steps
    int (*getFrameCount)() = nullptr;   // advanced once per frame
};
void SetDelayedCallTimeServices(const DelayedCallTimeServices& services);
const DelayedCallTimeServices& GetDelayedCallTimeServices();

class DelayedCallManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(DelayedCallManager, GlobalGameManager)
public:
    typedef void DelayedCall(Object* object, void* userData);
    typedef void CleanupUserData(void* userData);
    typedef bool ShouldCancelCall(void* callUserData, void* cancelUserData);

    // Kinds of pass (exactly one per Update) and the next-frame flag.
    enum
    {
        kRunFixedFrameRate = 1,
        kRunDynamicFrameRate = 2,
        kRunStartupFrame = 4,
        kWaitForNextFrame = 8,
        kAfterLoadingCompleted = 16,
        kEndOfFrame = 32
    };

    struct Callback
    {
        float time;              // due time, seconds
        int frame;               // earliest frame count; -1 for any
        float repeatRate;
        bool repeat;
        void* userData;
        DelayedCall* call;
        CleanupUserData* cleanup;
        int objectInstanceID;
        int mode;
        int timeStamp;           // the update counter when the record was made

        bool operator<(const Callback& other) const { return time < other.time; }
    };
    typedef std::multiset<Callback, std::less<Callback>, memory_pool<Callback> > Container;

    DelayedCallManager(MemLabelId label, ObjectCreationMode mode);
    // Runs ClearAll.
    ~DelayedCallManager() override;

    // time = now + delay (a delay of exactly 0 counts as -1: due at once).
    Container::iterator CallDelayed(DelayedCall* call, int objectInstanceID, float delay, void* userData,
                                    float repeatRate, CleanupUserData* cleanup, int mode);
    // Removes every record of the object with the callback that the predicate (when
    // given) accepts, running its clean-up.
    void CancelCallDelayed(int objectInstanceID, DelayedCall* call, ShouldCancelCall* shouldCancel, void* cancelUserData);
    void CancelCallDelayed2(int objectInstanceID, DelayedCall* call, DelayedCall* otherCall);
    bool HasDelayedCall(int objectInstanceID, DelayedCall* call, ShouldCancelCall* shouldCancel, void* cancelUserData);
    // Every clean-up, then the set is empty.
    void ClearAll();
    // Runs the due calls of one kind of pass.
    void Update(int modeMask);

    size_t GetCallCount() const { return m_CallObjects.size(); }

private:
    void Remove(Container::iterator i);
    static void CallCleanup(const Callback& callback)
    {
        if (callback.cleanup != nullptr && callback.userData != nullptr)
            callback.cleanup(callback.userData);
    }

    Container m_CallObjects;
    Container::iterator m_NextIterator;
    int m_TimeStamp;
};

// The manager of context slot 9; the pointer form is null while there is none.
DelayedCallManager& GetDelayedCallManager();
DelayedCallManager* GetDelayedCallManagerPtr();

// Free form used by the scripting host and the web requests.
inline DelayedCallManager::Container::iterator CallDelayed(DelayedCallManager::DelayedCall* call, int objectInstanceID,
                                                           float delay = 0.0f, void* userData = nullptr,
                                                           float repeatRate = 0.0f,
                                                           DelayedCallManager::CleanupUserData* cleanup = nullptr,
                                                           int mode = DelayedCallManager::kRunDynamicFrameRate |
                                                                      DelayedCallManager::kRunFixedFrameRate)
{
    return GetDelayedCallManager().CallDelayed(call, objectInstanceID, delay, userData, repeatRate, cleanup, mode);
}
