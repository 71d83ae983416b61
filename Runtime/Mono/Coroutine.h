#pragma once
// Coroutine: one running enumerator of one MonoBehaviour. Each step calls MoveNext and
// reads Current; what was yielded decides when the next step runs: a delayed call of the
// delayed-call manager (null, WaitForSeconds, WaitForFixedUpdate, WaitForEndOfFrame and
// anything else), the end of another coroutine, or the completion of an asynchronous
// operation.
//
// Reference counted: creation holds one, every pending continuation one, a running step
// one. At zero the record is finished (unlinked, its enumerator released) and freed,
// unless a managed VornaEngine.Coroutine handle points at it: then the handle's finalizer
// frees it (CleanupCoroutineGC). Main thread only, except CleanupCoroutineGC, which the
// collector's finalizer thread calls; the hand-over between the two is locked.
#include <cstdint>
#include "PlatformDependent/Win/MonoFunctions.h"
#include "Runtime/Scripting/ScriptingMethod.h"
#include "Runtime/Utilities/LinkedList.h"

class MonoBehaviour;
class AsyncOperation;
class Object;

class Coroutine : public ListNode
{
public:
    // The delayed-call callback (and the asynchronous-operation completion callback):
    // runs the next step when `object` is the coroutine's behaviour, else logs
    // "Coroutine continue failure".
    static void ContinueCoroutine(Object* object, void* userData);
    // The clean-up of every continuation: drops the reference it held.
    static void CleanupCoroutine(void* userData);
    // The managed handle's finalizer (any thread): frees the record once the native side
    // is done with it, else leaves the freeing to the last Release.
    static void CleanupCoroutineGC(Coroutine* coroutine);

    // Created only by MonoBehaviour::CreateCoroutine.
    Coroutine(MonoObject* enumerator, ScriptingMethod* method, MonoMethod* moveNext, MonoMethod* current,
              MonoBehaviour* behaviour);

    // One step: MoveNext, then the yielded value schedules the next one.
    void Run();
    // Drops one reference; at zero finishes the coroutine (and frees it unless a handle
    // refers to it).
    void Release();
    void Retain() { ++m_RefCount; }
    int GetRefCount() const { return m_RefCount; }

    // Whether the coroutine was started from the script method of exactly that name.
    bool IsCreatedByMethod(const char* name) const;
    bool IsDone() const { return m_DoneFlag; }
    MonoBehaviour* GetBehaviour() const { return m_Behaviour; }
    // A managed handle now owns the record's memory.
    void SetReferencedByManaged();
    MonoObject* GetEnumerator() const { return m_CoroutineEnumerator; }

    // Taken off the behaviour's list by MonoBehaviour::StopAllCoroutines.
    void DetachFromBehaviour();

    // Freed only by Release and CleanupCoroutineGC.
    ~Coroutine() = default;

private:
    void ProcessCurrent();
    void HandleYield(MonoObject* current);
    // Schedules ContinueCoroutine for the behaviour, holding one reference.
    void ScheduleContinue(float delay, int mode);
    // Frees the record, or hands that to the handle's finalizer.
    void FreeOrHandOver();

    uint32_t m_Handle = 0;                          // pinned GC handle on the enumerator
    MonoObject* m_CoroutineEnumerator = nullptr;
    ScriptingMethod* m_CoroutineMethod = nullptr;   // null when started from an enumerator
    ScriptingMethod m_MoveNext;
    ScriptingMethod m_Current;
    MonoBehaviour* m_Behaviour = nullptr;           // null once detached
    int m_RefCount = 1;
    bool m_IsReferencedByMono = false;              // guarded by the hand-over lock
    bool m_IsReleasedByNative = false;              // guarded by the hand-over lock
    bool m_DoneFlag = false;
    Coroutine* m_ContinueWhenFinished = nullptr;    // the coroutine waiting for this one
    Coroutine* m_WaitingFor = nullptr;              // the coroutine this one waits for
    AsyncOperation* m_AsyncOperation = nullptr;     // retained while waited for

    friend class MonoBehaviour;
};

// The native record behind a managed VornaEngine.Coroutine handle (its first field).
Coroutine* GetCoroutineOfHandle(MonoObject* handle);
