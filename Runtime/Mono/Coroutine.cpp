// Coroutine. Sections: the record and its references; one step; what was yielded; the
// behaviour's start and stop services.
#include "Runtime/Mono/Coroutine.h"

#include <cstring>
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Export/WWW.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocationNoArgs.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Continuation modes: after Update (not before the next frame), each fixed step, after rendering.
enum
{
    kContinueMode = DelayedCallManager::kRunDynamicFrameRate | DelayedCallManager::kWaitForNextFrame,
    kFixedUpdateMode = DelayedCallManager::kRunFixedFrameRate,
    kEndOfFrameMode = DelayedCallManager::kEndOfFrame,
};

// The finalizer thread and the main thread agree under this lock on who frees a record.
Mutex& HandOverLock()
{
    // Made on first use, so it does not depend on the order in which static objects are
    // constructed.
    static Mutex lock;
    return lock;
}

// The first field of a managed handle (Coroutine, AsyncOperation, WaitForSeconds).
template<class T>
T FirstField(MonoObject* object)
{
    // Reads the raw bytes behind the object header, so T must match the type of the managed field;
    // nothing here checks that.
    T value;
    std::memcpy(&value, reinterpret_cast<const char*>(object) + kScriptingObjectHeaderSize, sizeof(T));
    return value;
}

bool IsOfClass(MonoClass* klass, MonoClass* expected)
{
    // A class missing from the common classes is null and matches nothing, which lets HandleYield
    // go on to its next test.
    return expected != nullptr && (klass == expected || mono_class_is_subclass_of(klass, expected, 0));
}
}

Coroutine* GetCoroutineOfHandle(MonoObject* handle)
{
    // The result can be null for a handle without a record, so callers must test it.
    return handle != nullptr ? FirstField<Coroutine*>(handle) : nullptr;
}

// ---- the record and its references

Coroutine::Coroutine(MonoObject* enumerator, ScriptingMethod* method, MonoMethod* moveNext, MonoMethod* current,
                     MonoBehaviour* behaviour)
    : m_Handle(mono_gchandle_new(enumerator, 1)), m_CoroutineEnumerator(enumerator), m_CoroutineMethod(method),
      m_MoveNext(MakeScriptingMethod(moveNext)), m_Current(MakeScriptingMethod(current)), m_Behaviour(behaviour)
{
}

// Gives back the reference that was taken when a callback was registered with this record as its
// user data.
void Coroutine::CleanupCoroutine(void* userData) { static_cast<Coroutine*>(userData)->Release(); }

void Coroutine::Release()
{
    AssertMsg(m_RefCount > 0, "Coroutine released more often than retained");
    // Returns for a surplus release too, so a count already at 0 cannot run the teardown twice.
    if (m_RefCount <= 0 || --m_RefCount > 0)
        return;
    m_DoneFlag = true;
    // Reached when the record ends with a waiter still linked, as after an exception or a stop.
    // The waiter loses its waiting reference but is not run; after a normal finish Run has already
    // taken it off.
    if (Coroutine* waiter = m_ContinueWhenFinished)
    {
        m_ContinueWhenFinished = nullptr;
        waiter->m_WaitingFor = nullptr;
        waiter->Release();
    }
    // The other coroutine holds a plain pointer back to this record, which would dangle after the
    // free.
    if (m_WaitingFor != nullptr)
    {
        m_WaitingFor->m_ContinueWhenFinished = nullptr;
        m_WaitingFor = nullptr;
    }
    // Unlinking comes before the hand-over, because a record kept alive by its managed handle may
    // later be deleted on the finalizer thread, which must not touch the behaviour's list.
    RemoveFromList();
    m_Behaviour = nullptr;
    if (AsyncOperation* operation = m_AsyncOperation)
    {
        m_AsyncOperation = nullptr;
        // A callback still set is ours and holds no reference any more: drop it uncalled.
        operation->ClearCompletionCallback();
        operation->Release();
    }
    // The handle keeps the enumerator alive and pinned, which is why the raw m_CoroutineEnumerator
    // could be used; both end together.
    if (m_Handle != 0)
        mono_gchandle_free(m_Handle);
    m_Handle = 0;
    m_CoroutineEnumerator = nullptr;
    FreeOrHandOver();
}

// Whichever side comes second frees the record. If the managed handle is still there, this call
// sets its flag and leaves the delete to CleanupCoroutineGC; if the handle went first or never
// existed, it deletes here.
void Coroutine::FreeOrHandOver()
{
    bool free;
    {
        // Setting one flag and reading the other must be a single step; otherwise both threads
        // could see the other side as finished and delete twice, or neither would.
        Mutex::AutoLock lock(HandOverLock());
        m_IsReleasedByNative = true;
        free = !m_IsReferencedByMono;
    }
    if (free)
        VORNA_DELETE(this, kMemMono);
}

void Coroutine::SetReferencedByManaged()
{
    Mutex::AutoLock lock(HandOverLock());
    m_IsReferencedByMono = true;
}

void Coroutine::CleanupCoroutineGC(Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return;
    bool free;
    {
        Mutex::AutoLock lock(HandOverLock());
        // The flag is cleared below, so a second call for a record that still exists does nothing.
        if (!coroutine->m_IsReferencedByMono)
            return;
        // Still running natively: the last Release frees it.
        coroutine->m_IsReferencedByMono = false;
        free = coroutine->m_IsReleasedByNative;
    }
    // A natively released record is already off every list and holds no managed reference,
    // so freeing it here touches nothing the main thread uses.
    if (free)
        VORNA_DELETE(coroutine, kMemMono);
}

bool Coroutine::IsCreatedByMethod(const char* name) const
{
    // A coroutine started from an enumerator has no method and so matches no name.
    return m_CoroutineMethod != nullptr && name != nullptr &&
           std::strcmp(mono_method_get_name(m_CoroutineMethod->monoMethod), name) == 0;
}

void Coroutine::DetachFromBehaviour()
{
    // The record may live on, held by a caller or its handle. The null behaviour is what Run and
    // ContinueCoroutine test to avoid going on with it.
    RemoveFromList();
    m_Behaviour = nullptr;
}

// ---- one step

void Coroutine::ContinueCoroutine(Object* object, void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    // Pointers are compared, so a callback arriving after a detach, when m_Behaviour is null, is
    // refused as well.
    if (object == nullptr || object != static_cast<Object*>(coroutine->m_Behaviour))
    {
        ErrorString("Coroutine continue failure");
        return;
    }
    coroutine->Run();
}

void Coroutine::Run()
{
    Assert(m_RefCount > 0);
    // The script may stop this very coroutine during the step, which drops the other references.
    // This one keeps the record valid until the result has been read.
    ++m_RefCount;
    ScriptingInvocationNoArgs moveNext(&m_MoveNext);
    moveNext.object = m_CoroutineEnumerator;
    moveNext.contextInstanceID = m_Behaviour != nullptr ? m_Behaviour->GetInstanceID() : 0;
    // The step's sample is named after the behaviour that started the coroutine.
    moveNext.classContextForProfiler = m_Behaviour != nullptr ? m_Behaviour->GetClass() : nullptr;
    MonoObject* exception = nullptr;
    MonoObject* result = moveNext.Invoke(&exception);
    // MoveNext returns a boxed bool; a null result is taken as the end, like false.
    const bool keepLooping = exception == nullptr && result != nullptr && *static_cast<mono_byte*>(mono_object_unbox(result)) != 0;

    // Read before the release, since the record may be freed by it. A count of 1 means the step's
    // own reference was the last, and after that no member may be touched.
    const int count = m_RefCount;
    Release();
    // Nothing else held the coroutine (it is gone now), or the step failed.
    if (count == 1 || exception != nullptr)
        return;

    if (keepLooping)
    {
        // A stop during the step detaches the behaviour while the record may still be held
        // elsewhere; the step then schedules nothing more.
        if (m_Behaviour != nullptr)
            ProcessCurrent();
        return;
    }
    // Both links are cleared before the waiter runs, because its next step may yield on another
    // coroutine and set them anew. The final Release gives back the reference taken when it began
    // to wait, even if its behaviour is gone and it is not run.
    if (Coroutine* waiter = m_ContinueWhenFinished)
    {
        m_ContinueWhenFinished = nullptr;
        waiter->m_WaitingFor = nullptr;
        if (waiter->m_Behaviour != nullptr)
            waiter->Run();
        waiter->Release();
    }
}

void Coroutine::ScheduleContinue(float delay, int mode)
{
    // Returning before the count is raised matters: with no call registered, no clean-up would
    // give that reference back.
    DelayedCallManager* calls = GetDelayedCallManagerPtr();
    if (calls == nullptr)
        return;
    // This reference belongs to the pending call. It keeps the coroutine alive between steps, and
    // CleanupCoroutine drops it.
    ++m_RefCount;
    calls->CallDelayed(&Coroutine::ContinueCoroutine, m_Behaviour != nullptr ? m_Behaviour->GetInstanceID() : 0, delay,
                       this, 0.0f, &Coroutine::CleanupCoroutine, mode);
}

void Coroutine::ProcessCurrent()
{
    ScriptingInvocationNoArgs current(&m_Current);
    current.object = m_CoroutineEnumerator;
    current.contextInstanceID = m_Behaviour != nullptr ? m_Behaviour->GetInstanceID() : 0;
    MonoObject* exception = nullptr;
    MonoObject* yielded = current.Invoke(&exception);
    // Nothing is scheduled after an exception, so no new reference is taken and the coroutine
    // ends.
    if (exception != nullptr)
        return;
    if (yielded == nullptr)
        ScheduleContinue(0.0f, kContinueMode);
    else
        HandleYield(yielded);
}

// ---- what was yielded

void Coroutine::HandleYield(MonoObject* current)
{
    const int behaviourID = m_Behaviour != nullptr ? m_Behaviour->GetInstanceID() : 0;
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    MonoClass* klass = mono_object_get_class(current);
    if (IsOfClass(klass, common.waitForSeconds))
    {
        // The managed field holds the delay in seconds, so a WaitForSeconds of 2.5 passes 2.5 on.
        ScheduleContinue(FirstField<float>(current), kContinueMode);
        return;
    }
    if (IsOfClass(klass, common.waitForFixedUpdate))
    {
        ScheduleContinue(0.0f, kFixedUpdateMode);
        return;
    }
    if (IsOfClass(klass, common.waitForEndOfFrame))
    {
        ScheduleContinue(0.0f, kEndOfFrameMode);
        return;
    }
    if (IsOfClass(klass, common.coroutine))
    {
        Coroutine* other = GetCoroutineOfHandle(current);
        // A handle made by script code carries no coroutine: waited for like any object.
        if (other == nullptr || other == this)
        {
            ScheduleContinue(0.0f, kContinueMode);
            return;
        }
        // The record outlives its native end while a handle refers to it, so the flag can still be
        // read. As nothing is left to wait for, the next step runs at once inside this call, not
        // in the next frame.
        if (other->m_DoneFlag)
        {
            if (m_Behaviour != nullptr)
                Run();
            return;
        }
        // There is room for one waiter. A second one is neither linked nor scheduled, so it does
        // not continue after this message.
        if (other->m_ContinueWhenFinished != nullptr)
        {
            DebugStringToFile("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can "
                              "wait for another coroutine!",
                              0, __FILE__, __LINE__, kLog, behaviourID);
            return;
        }
        // The links are plain pointers in both directions; the reference is for the one in other,
        // and is dropped by Run, by the last Release of other, or by StopAllCoroutines.
        ++m_RefCount;
        other->m_ContinueWhenFinished = this;
        m_WaitingFor = other;
        return;
    }
    if (common.www != nullptr && IsOfClass(klass, common.www))
    {
        // A handle without a download behind it ends the coroutine: nothing will continue it.
        WWW* request = FirstField<WWW*>(current);
        if (request == nullptr)
            return;
        // Held by the registered wait and given back through CleanupCoroutine.
        ++m_RefCount;
        ScheduleWaitForWWW(*request, &Coroutine::ContinueCoroutine, m_Behaviour, this, &Coroutine::CleanupCoroutine);
        return;
    }
    AsyncOperation* operation = IsOfClass(klass, common.asyncOperation) ? FirstField<AsyncOperation*>(current) : nullptr;
    if (operation != nullptr)
    {
        // A finished operation is not given a callback; the coroutine goes on through the ordinary
        // next-frame path.
        if (operation->IsDone())
        {
            ScheduleContinue(0.0f, kContinueMode);
            return;
        }
        // Setting a callback here would displace the one of the coroutine already waiting. Unlike
        // a second waiter on a coroutine, this one goes on in the next frame.
        if (operation->HasCoroutineCallback())
        {
            ErrorString("This asynchronous operation is already being yielded from another coroutine. An asynchronous "
                        "operation can only be yielded once.");
            ScheduleContinue(0.0f, kContinueMode);
            return;
        }
        ++m_RefCount;
        operation->SetCompletionCallback(m_Behaviour, &Coroutine::ContinueCoroutine, this, &Coroutine::CleanupCoroutine);
        m_AsyncOperation = operation;
        operation->Retain();
        return;
    }
    // Reached by other yielded objects, such as a boxed number, and by an AsyncOperation handle
    // whose native pointer is null: they count as a wait for the next frame.
    ScheduleContinue(0.0f, kContinueMode);
}

// ---- the behaviour's start and stop services

Coroutine* MonoBehaviour::CreateCoroutine(MonoObject* enumerator, ScriptingMethod* method)
{
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    // Finds the enumerator's own implementation of the interface method, so that later steps can
    // invoke it directly.
    MonoMethod* moveNext = common.iEnumeratorMoveNext != nullptr
                               ? mono_object_get_virtual_method(enumerator, common.iEnumeratorMoveNext->monoMethod)
                               : nullptr;
    MonoMethod* current = common.iEnumeratorCurrent != nullptr
                              ? mono_object_get_virtual_method(enumerator, common.iEnumeratorCurrent->monoMethod)
                              : nullptr;
    if (moveNext == nullptr || current == nullptr)
    {
        const EngineString text = method != nullptr
                                      ? Format("Coroutine '%s' couldn't be started!", mono_method_get_name(method->monoMethod))
                                      : EngineString("Coroutine couldn't be started!");
        DebugStringToFile(text, 0, __FILE__, __LINE__, kLog, GetInstanceID());
        return nullptr;
    }
    Coroutine* coroutine = VORNA_NEW(Coroutine, kMemMono)(enumerator, method, moveNext, current, this);
    // Linked before the first step, so that a StopAllCoroutines called from within that step finds
    // it.
    m_ActiveCoroutines.push_back(*coroutine);
    coroutine->Run();
    // The first step has run by now, up to the first yield. A count above 1 means something has
    // been registered to continue it; otherwise the creator's reference is the last, the release
    // below ends the record, and the caller gets null.
    if (coroutine->GetRefCount() > 1)
    {
        coroutine->Release();
        return coroutine;
    }
    coroutine->Release();
    return nullptr;
}

MonoObject* MonoBehaviour::CreateManagedCoroutine(Coroutine* coroutine)
{
    MonoClass* handleClass = GetCommonScriptingClasses().coroutine;
    // A coroutine that ended in its first step arrives here as null, so script code gets a null
    // handle for it.
    if (coroutine == nullptr || handleClass == nullptr)
        return nullptr;
    MonoObject* handle = mono_object_new(mono_domain_get(), handleClass);
    if (handle == nullptr)
        return nullptr;
    // Marked before the pointer is stored: a native release in between would otherwise free the
    // record the handle is about to name.
    coroutine->SetReferencedByManaged();
    std::memcpy(reinterpret_cast<char*>(handle) + kScriptingObjectHeaderSize, &coroutine, sizeof(coroutine));
    return handle;
}

MonoObject* MonoBehaviour::StartCoroutineManaged(MonoObject* enumerator)
{
    Vorna::GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
    {
        ErrorStringObject(Format("Coroutine couldn't be started because the the game object '%s' is inactive!", GetName()),
                          GetInstanceID());
        return nullptr;
    }
    return CreateManagedCoroutine(CreateCoroutine(enumerator, nullptr));
}

Coroutine* MonoBehaviour::StartCoroutineByName(const char* name, MonoObject* argument)
{
    Vorna::GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
    {
        ErrorStringObject(Format("Coroutine '%s' couldn't be started because the the game object '%s' is inactive!", name,
                                 GetName()),
                          GetInstanceID());
        return nullptr;
    }
    // Without a managed instance no method is looked up, and the start fails with the message
    // below.
    ScriptingMethod* method = GetInstance() != nullptr ? FindMethod(name) : nullptr;
    if (method == nullptr)
    {
        ErrorStringObject(Format("Coroutine '%s' couldn't be started!", name), GetInstanceID());
        return nullptr;
    }
    return CallMethodOrCoroutine(method, argument);
}

MonoObject* MonoBehaviour::StartCoroutineManagedByName(const char* name, MonoObject* argument)
{
    return CreateManagedCoroutine(StartCoroutineByName(name, argument));
}

namespace
{
bool IsCoroutineOfMethod(void* callUserData, void* name)
{
    return static_cast<Coroutine*>(callUserData)->IsCreatedByMethod(static_cast<const char*>(name));
}
}

void MonoBehaviour::StopCoroutine(const char* name)
{
    // Works through the delayed calls of this behaviour; the predicate receives a call's user
    // data, which is the record, and compares its method name.
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->CancelCallDelayed(GetInstanceID(), &Coroutine::ContinueCoroutine, &IsCoroutineOfMethod,
                                 const_cast<char*>(name));
}

void MonoBehaviour::StopAllCoroutines()
{
    if (m_ActiveCoroutines.empty())
        return;
    // Pending calls and downloads go first. Their clean-up drops the references they hold, which
    // takes finished records off the list before the loop below sees them.
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->CancelCallDelayed(GetInstanceID(), &Coroutine::ContinueCoroutine, nullptr, nullptr);
    CancelWWWCoroutineCallbacks(GetInstanceID());
    // Every release may finish and unlink other records of the list: take the front each time.
    while (!m_ActiveCoroutines.empty())
    {
        Coroutine* coroutine = static_cast<Coroutine*>(m_ActiveCoroutines.front());
        // Takes the record off the list, so the loop advances even when nothing is released for
        // it, as with a coroutine that is stopping itself in the middle of a step.
        coroutine->DetachFromBehaviour();
        if (Coroutine* other = coroutine->m_WaitingFor)
        {
            // Unlinked on both sides before the release, so the other coroutine cannot later
            // resume a freed record. The pointer must not be used after the release, which may be
            // the last.
            other->m_ContinueWhenFinished = nullptr;
            coroutine->m_WaitingFor = nullptr;
            coroutine->Release();
        }
        else if (AsyncOperation* operation = coroutine->m_AsyncOperation)
        {
            // Dropping the callback runs its clean-up, which releases the waiting reference.
            operation->ClearCompletionCallback();
        }
    }
}

void MonoBehaviour::ForEachCoroutineEnumerator(void (*visit)(MonoObject* enumerator, void* userData), void* userData) const
{
    // The next node is read after visit returns, so the callback must not start or stop coroutines
    // of this behaviour.
    for (const ListNode* node = m_ActiveCoroutines.front(); node != m_ActiveCoroutines.end(); node = node->GetNext())
        if (MonoObject* enumerator = static_cast<const Coroutine*>(node)->GetEnumerator())
            visit(enumerator, userData);
}
