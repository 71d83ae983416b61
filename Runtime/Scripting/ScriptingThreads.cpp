#include "Runtime/Scripting/ScriptingThreads.h"

#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
struct ScriptingThreadEntry
{
    ThreadID threadID;
    bool used;
    MonoThread* thread;
    int nesting;
};

// The lock is held only while the table is read or changed, never during a managed call.
Mutex gScriptingThreadLock;
ScriptingThreadEntry gScriptingThreads[kMaxScriptingThreads];
bool gScriptingThreadsFullLogged = false;

uintptr_t KeyOf(ThreadID id)
{
    return uintptr_t(id) != 0 ? uintptr_t(id) : 1;
}
}

uintptr_t ScriptingThreadEnter(MonoDomain* domain)
{
    ThreadID self = Thread::GetCurrentThreadID();
    ScriptingThreadEntry* free = nullptr;
    {
        Mutex::AutoLock lock(gScriptingThreadLock);
        for (ScriptingThreadEntry& e : gScriptingThreads)
        {
            if (e.used && Thread::EqualsThreadID(e.threadID, self))
            {
                ++e.nesting;
                return KeyOf(self);
            }
            if (!e.used && free == nullptr)
                free = &e;
        }
        if (free != nullptr)
        {
            free->used = true;
            free->threadID = self;
            free->nesting = 1;
            free->thread = nullptr;
        }
        else if (!gScriptingThreadsFullLogged)
        {
            gScriptingThreadsFullLogged = true;
            ErrorString("Too many threads attached to the scripting runtime; managed calls from this thread are skipped");
        }
    }
    if (free == nullptr)
        return 0;
    // Attaching may run managed code (thread start-up): outside the lock.
    MonoThread* thread = mono_thread_attach(domain);
    Mutex::AutoLock lock(gScriptingThreadLock);
    free->thread = thread;
    return KeyOf(self);
}

bool ScriptingThreadLeave()
{
    ThreadID self = Thread::GetCurrentThreadID();
    MonoThread* detach = nullptr;
    {
        Mutex::AutoLock lock(gScriptingThreadLock);
        ScriptingThreadEntry* entry = nullptr;
        for (ScriptingThreadEntry& e : gScriptingThreads)
            if (e.used && Thread::EqualsThreadID(e.threadID, self))
                entry = &e;
        if (entry == nullptr)
            return false;
        if (--entry->nesting > 0)
            return true;
        detach = entry->thread;
        *entry = ScriptingThreadEntry();
    }
    if (detach != nullptr)
        mono_thread_detach(detach);
    return true;
}
