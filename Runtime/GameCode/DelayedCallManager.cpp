#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"

IMPLEMENT_CLASS(DelayedCallManager)

namespace
{
DelayedCallTimeServices s_Time;

double CurrentTime() { return s_Time.getCurTime != nullptr ? s_Time.getCurTime() : 0.0; }
int CurrentFrame() { return s_Time.getFrameCount != nullptr ? s_Time.getFrameCount() : 0; }
}

void SetDelayedCallTimeServices(const DelayedCallTimeServices& services) { s_Time = services; }
const DelayedCallTimeServices& GetDelayedCallTimeServices() { return s_Time; }

DelayedCallManager::DelayedCallManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_NextIterator(m_CallObjects.end()), m_TimeStamp(0)
{
}

DelayedCallManager::~DelayedCallManager() { ClearAll(); }

DelayedCallManager::Container::iterator DelayedCallManager::CallDelayed(DelayedCall* call, int objectInstanceID,
                                                                        float delay, void* userData, float repeatRate,
                                                                        CleanupUserData* cleanup, int mode)
{
    Callback callback;
    callback.time = float(CurrentTime() + double(delay == 0.0f ? -1.0f : delay));
    callback.frame = (mode & kWaitForNextFrame) ? CurrentFrame() + 1 : -1;
    callback.repeatRate = repeatRate;
    callback.repeat = repeatRate != 0.0f;
    callback.userData = userData;
    callback.call = call;
    callback.cleanup = cleanup;
    callback.objectInstanceID = objectInstanceID;
    callback.mode = mode;
    callback.timeStamp = m_TimeStamp;
    return m_CallObjects.insert(callback);
}

void DelayedCallManager::Remove(Container::iterator i)
{
    if (i == m_NextIterator)
        ++m_NextIterator;
    m_CallObjects.erase(i);
}

void DelayedCallManager::CancelCallDelayed(int objectInstanceID, DelayedCall* call, ShouldCancelCall* shouldCancel,
                                           void* cancelUserData)
{
    for (Container::iterator i = m_CallObjects.begin(); i != m_CallObjects.end();)
    {
        Container::iterator current = i++;
        if (current->objectInstanceID != objectInstanceID || current->call != call)
            continue;
        if (shouldCancel != nullptr && !shouldCancel(current->userData, cancelUserData))
            continue;
        const Callback removed = *current;
        Remove(current);
        CallCleanup(removed);
        // A clean-up may have changed the set: start over from the next live entry.
        i = m_CallObjects.lower_bound(removed);
    }
}

void DelayedCallManager::CancelCallDelayed2(int objectInstanceID, DelayedCall* call, DelayedCall* otherCall)
{
    for (Container::iterator i = m_CallObjects.begin(); i != m_CallObjects.end();)
    {
        Container::iterator current = i++;
        if (current->objectInstanceID != objectInstanceID || (current->call != call && current->call != otherCall))
            continue;
        const Callback removed = *current;
        Remove(current);
        CallCleanup(removed);
        i = m_CallObjects.lower_bound(removed);
    }
}

bool DelayedCallManager::HasDelayedCall(int objectInstanceID, DelayedCall* call, ShouldCancelCall* shouldCancel,
                                        void* cancelUserData)
{
    for (const Callback& c : m_CallObjects)
        if (c.objectInstanceID == objectInstanceID && c.call == call &&
            (shouldCancel == nullptr || shouldCancel(c.userData, cancelUserData)))
            return true;
    return false;
}

void DelayedCallManager::ClearAll()
{
    Container calls;
    calls.swap(m_CallObjects);
    m_NextIterator = m_CallObjects.end();
    for (const Callback& c : calls)
        CallCleanup(c);
}

void DelayedCallManager::Update(int modeMask)
{
    const double time = CurrentTime();
    const int frame = CurrentFrame();
    ++m_TimeStamp;

    Container::iterator i = m_CallObjects.begin();
    while (i != m_CallObjects.end() && double(i->time) <= time)
    {
        m_NextIterator = i;
        ++m_NextIterator;
        const Callback callback = *i;
        if ((callback.mode & modeMask) != 0 && callback.timeStamp != m_TimeStamp && frame >= callback.frame)
        {
            Object* object = Object::IDToPointer(callback.objectInstanceID);
            if (object == nullptr)
            {
                m_CallObjects.erase(i);
                CallCleanup(callback);
            }
            else if (callback.repeat)
            {
                Callback next = callback;
                next.time = float(double(callback.time) + double(callback.repeatRate));
                if (callback.mode & kWaitForNextFrame)
                    next.frame = frame + 1;
                // A rate below the clock's resolution (or not positive) leaves the time
                // where it was: such a copy waits for the next Update instead of running
                // again in this walk, which would never end.
                if (!(next.time > callback.time))
                    next.timeStamp = m_TimeStamp;
                m_CallObjects.insert(next);
                m_CallObjects.erase(i);
                callback.call(object, callback.userData);
            }
            else
            {
                m_CallObjects.erase(i);
                callback.call(object, callback.userData);
                CallCleanup(callback);
            }
        }
        i = m_NextIterator;
    }
    m_NextIterator = m_CallObjects.end();
}

DelayedCallManager* GetDelayedCallManagerPtr()
{
    return dynamic_cast<DelayedCallManager*>(GetManagerFromContext(ManagerContext::kDelayedCallManager));
}

DelayedCallManager& GetDelayedCallManager() { return *GetDelayedCallManagerPtr(); }
