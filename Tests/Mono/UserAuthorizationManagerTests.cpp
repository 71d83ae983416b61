// The user-authorization manager from a mask of 0 (nothing allowed): one outstanding request,
// what a grant and a refusal allow, and a coroutine that waits for the answer.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Utilities/UserAuthorizationManager.h"
#include "Tests/Mono/MonoTestEnvironment.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
const char kPending[] = "A RequestUserAuthorization is already pending.";

TEST(UserAuthorizationManagerTest, ASecondRequestIsRefusedDoneWhileTheFirstStaysOutstanding)
{
    UserAuthorizationManager manager;
    AsyncOperation* first = manager.RequestUserAuthorization(kAuthorizeWebCam);
    EXPECT_FALSE(first->IsDone());
    // Capturing starts after the first request, so the message found can only come from the
    // second.
    LogCapture capture;
    AsyncOperation* second = manager.RequestUserAuthorization(kAuthorizeWebCam);
    EXPECT_TRUE(capture.Contains(kPending)) << capture.Text();
    // The refused operation comes back already done and not null, so code that waits for it goes
    // on at once.
    EXPECT_TRUE(second->IsDone());
    EXPECT_FALSE(first->IsDone());
    EXPECT_EQ(manager.GetRequestedMode(), uint32_t(kAuthorizeWebCam));
    EXPECT_FALSE(manager.HasUserAuthorization(kAuthorizeWebCam));
    // Each returned operation carries a reference for the caller, which the caller has to release,
    // even for a request that was turned down.
    second->Release();
    // True means that a request was outstanding. Answering it also ends the request before the
    // manager goes out of scope.
    EXPECT_TRUE(manager.ReplyToUserAuthorizationRequest(false));
    first->Release();
}

TEST(UserAuthorizationManagerTest, AGrantAllowsEveryRequestedDeviceAndARefusalNone)
{
    // A grant adds the requested bits to those allowed before, and a refusal leaves the earlier
    // mask as it was: web cam stays allowed when web cam plus microphone is refused.
    struct Case
    {
        uint32_t allowedBefore;
        uint32_t requested;
        bool granted;
        uint32_t allowedAfter;
    } cases[] = {
        { kAuthorizeWebCam, kAuthorizeWebCam | kAuthorizeMicrophone, true, kAuthorizeWebCam | kAuthorizeMicrophone },
        { kAuthorizeWebCam, kAuthorizeWebCam | kAuthorizeMicrophone, false, kAuthorizeWebCam },
        { 0, kAuthorizeMicrophone, true, kAuthorizeMicrophone },
        { 0, kAuthorizeMicrophone, false, 0 },
    };
    for (const Case& c : cases)
    {
        // A manager of its own for each case, so no allowed bit carries over into the next one.
        UserAuthorizationManager manager;
        manager.Authorize(c.allowedBefore);
        AsyncOperation* operation = manager.RequestUserAuthorization(c.requested);
        // Having a part of the mask is not enough: with the web cam allowed, asking for web cam
        // and microphone still waits for an answer.
        EXPECT_FALSE(operation->IsDone());
        // The requested mask is kept whole, including a bit that is already allowed.
        EXPECT_EQ(manager.GetRequestedMode(), c.requested);
        EXPECT_TRUE(manager.ReplyToUserAuthorizationRequest(c.granted));
        // Either answer completes the request.
        EXPECT_TRUE(operation->IsDone());
        EXPECT_EQ(manager.GetRequestedMode(), 0u);
        EXPECT_EQ(manager.GetAuthorizedMode(), c.allowedAfter);
        EXPECT_EQ(operation->GetRefCount(), 1);  // the manager let go of its reference
        operation->Release();
        // After a refusal the next request is asked again; after a grant it is done at once.
        AsyncOperation* again = manager.RequestUserAuthorization(c.requested);
        EXPECT_EQ(again->IsDone(), c.granted);
        EXPECT_EQ(manager.HasPendingRequest(), !c.granted);
        // After a refusal this ends the second request; after a grant nothing is outstanding and
        // the reply changes nothing.
        manager.ReplyToUserAuthorizationRequest(false);
        again->Release();
    }
}

TEST(UserAuthorizationManagerTest, AllowedModesAndRepliesWithoutARequestChangeNothing)
{
    UserAuthorizationManager manager;
    // An empty mask asks for no device, so it counts as authorized even when nothing is allowed.
    EXPECT_TRUE(manager.HasUserAuthorization(0));
    // A positive reply with no request outstanding returns false and must not allow anything.
    EXPECT_FALSE(manager.ReplyToUserAuthorizationRequest(true));
    EXPECT_EQ(manager.GetAuthorizedMode(), 0u);
    manager.Authorize(kAuthorizeWebCam | kAuthorizeMicrophone);
    AsyncOperation* operation = manager.RequestUserAuthorization(kAuthorizeWebCam | kAuthorizeMicrophone);
    // Every requested bit is already allowed, so the operation is done when it is returned and no
    // request is recorded.
    EXPECT_TRUE(operation->IsDone());
    EXPECT_FALSE(manager.HasPendingRequest());
    EXPECT_EQ(manager.GetRequestedMode(), 0u);
    operation->Release();
}

TEST(UserAuthorizationManagerTest, ACoroutineWaitingForTheRequestResumesWithTheReply)
{
    ScriptWorld world;
    MonoBehaviour* waiter = world.AddBehaviour(*world.MakeGameObject("Waiter"), world.MakeScript("AuthorizationWaiter"));
    ASSERT_NE(waiter, nullptr);
    UserAuthorizationManager manager;
    AsyncOperation* operation = manager.RequestUserAuthorization(kAuthorizeMicrophone);
    operation->Retain();  // the handle's reference; the test keeps its own
    MonoObject* handle = mono_object_new(mono_domain_get(), GetCommonScriptingClasses().asyncOperation);
    // Storing the pointer counts no reference, which is why the Retain above has to come first.
    ScriptingObjectNativePtr(handle) = operation;
    // Emptied before each step, so the comparison sees only the lines that step wrote.
    ScriptLog().clear();
    // The coroutine runs up to its wait inside this call, so its first line can be checked
    // straight away.
    waiter->CallMethodOrCoroutine(waiter->FindMethod("Wait"), handle);
    EXPECT_EQ(ScriptLog(), std::vector<std::string>{ "waiting False" });
    ScriptLog().clear();
    // No frame is run between the reply and the check: the waiting coroutine resumes inside the
    // reply itself and already sees the new authorization.
    manager.ReplyToUserAuthorizationRequest(true);
    EXPECT_EQ(ScriptLog(), std::vector<std::string>{ "resumed True" });
    EXPECT_FALSE(waiter->HasActiveCoroutines());
    ScriptLog().clear();
    // The handle gives its reference back now, not in a finalizer after the manager is gone.
    ScriptingObjectNativePtr(handle) = nullptr;
    // This is the handle's reference. The count of 1 after it shows that neither the manager nor
    // the finished coroutine still holds the operation; the last one is the test's own.
    operation->Release();
    EXPECT_EQ(operation->GetRefCount(), 1);
    operation->Release();
    world.DestroyAll();
}

// The engine's dialog script as the built-in resources give it to the player.
MonoScript* MakeDialogScript(ScriptWorld& world)
{
    MonoScript* script = static_cast<MonoScript*>(Object::Produce(CLASS_MonoScript));
    script->Reset();
    script->SetName("UserAuthorizationDialog");
    script->SetNames("UserAuthorizationDialog", "VornaEngine", "VornaEngine.dll");
    world.manager->RegisterScript(PPtr<MonoScript>(script));
    script->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    // Entered in the world's object list like the other objects that tests create by hand.
    world.objects.push_back(script->GetInstanceID());
    return script;
}

// The dialog's answer, as its buttons give it.
void Answer(Vorna::Component& dialog, bool allowed)
{
    MonoObject* instance = static_cast<MonoBehaviour&>(dialog).GetInstance();
    // A failed ASSERT leaves only this helper, not the test that called it, so the caller's own
    // checks still run.
    ASSERT_NE(instance, nullptr);
    MonoMethod* answer = mono_class_get_method_from_name(mono_object_get_class(instance), "Answer", 1);
    ASSERT_NE(answer, nullptr);
    // A managed bool argument is passed as the address of a single byte, hence the copy into a
    // mono_byte.
    mono_byte flag = allowed;
    void* arguments[] = { &flag };
    // The invoke hands a managed exception back through this pointer, so it must still be null
    // afterwards.
    MonoObject* exception = nullptr;
    mono_runtime_invoke(answer, instance, arguments, &exception);
    EXPECT_EQ(exception, nullptr);
}

// A script's own reply, through the public call.
void ScriptReply(ScriptWorld& world, bool allowed)
{
    MonoImage* tests = world.manager->GetAssemblyImage(MonoManager::kFirstGameAssembly);
    MonoMethod* reply =
        mono_class_get_method_from_name(mono_class_from_name(tests, "VornaTests", "ApplicationCalls"), "Reply", 1);
    ASSERT_NE(reply, nullptr);
    mono_byte flag = allowed;
    void* arguments[] = { &flag };
    MonoObject* exception = nullptr;
    // No instance is passed, as the method is static.
    mono_runtime_invoke(reply, nullptr, arguments, &exception);
    EXPECT_EQ(exception, nullptr);
}

// Mode 4 names no device, so no other test allows it: the process's manager asks for it each time.
TEST(UserAuthorizationDialogTest, OnlyTheDialogAnswersAndItGoesOnceAnswered)
{
    ScriptWorld world;
    MakeDialogScript(world);
    // This manager is shared by the whole process, so the test has to leave it with no request
    // outstanding and with this mode still refused.
    UserAuthorizationManager& manager = GetUserAuthorizationManager();
    const uint32_t kNoDevice = 4;
    // Asking for the dialog creates one only while a request waits; here there is none yet.
    EXPECT_EQ(manager.GetAuthorizationDialog(), nullptr);
    AsyncOperation* operation = manager.RequestUserAuthorization(kNoDevice);
    ASSERT_FALSE(operation->IsDone());
    {
        LogCapture capture;
        // The script answers with a grant, so a reply that got through would show as an allowed
        // mode and an ended request.
        ScriptReply(world, true);
        EXPECT_TRUE(capture.Contains("ReplyToUserAuthorizationRequest ignored: only the user authorization dialog "
                                     "answers a request."))
            << capture.Text();
    }
    EXPECT_EQ(manager.GetRequestedMode(), kNoDevice);

    Vorna::Component* dialog = manager.GetAuthorizationDialog();
    ASSERT_NE(dialog, nullptr);
    Vorna::GameObject& go = dialog->GetGameObject();
    // The ID is kept because the pointer may not be used once the object is gone, while an ID can
    // still be looked up.
    const int dialogID = go.GetInstanceID();
    EXPECT_EQ(std::string(go.GetName()), "");
    EXPECT_EQ(go.GetHideFlags(), 1);
    EXPECT_NE(go.QueryComponentImplementation(CLASS_Transform), nullptr);
    // Asking again during the same request returns the same dialog and does not stack up a second
    // one.
    EXPECT_EQ(manager.GetAuthorizationDialog(), dialog);

    Answer(*dialog, false);
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(manager.GetRequestedMode(), 0u);
    EXPECT_FALSE(manager.HasUserAuthorization(kNoDevice));
    // The answer is given from a method of the dialog's own instance, and the object is still
    // alive when that call returns.
    EXPECT_NE(Object::IDToPointer(dialogID), nullptr);
    // The next ask after the answer takes the dialog away.
    EXPECT_EQ(manager.GetAuthorizationDialog(), nullptr);
    EXPECT_EQ(Object::IDToPointer(dialogID), nullptr);
    operation->Release();
    world.DestroyAll();
}

// Tests reset the process's manager between cases: a waiting request ends as refused, its
// dialog goes, and nothing stays allowed.
TEST(UserAuthorizationDialogTest, AResetRefusesTheWaitingRequestAndTakesItsDialogAway)
{
    ScriptWorld world;
    MakeDialogScript(world);
    UserAuthorizationManager manager;
    manager.Authorize(kAuthorizeWebCam);
    AsyncOperation* operation = manager.RequestUserAuthorization(kAuthorizeMicrophone);
    Vorna::Component* dialog = manager.GetAuthorizationDialog();
    ASSERT_NE(dialog, nullptr);
    const int dialogID = dialog->GetGameObject().GetInstanceID();

    manager.ResetForTests();
    EXPECT_TRUE(operation->IsDone());
    // Only the test's reference is left, so the reset released the manager's along with ending the
    // request.
    EXPECT_EQ(operation->GetRefCount(), 1);
    EXPECT_FALSE(manager.HasPendingRequest());
    EXPECT_EQ(manager.GetAuthorizedMode(), 0u);
    EXPECT_EQ(Object::IDToPointer(dialogID), nullptr);
    operation->Release();
    // With the web cam still allowed this request would be done at once; that it waits proves the
    // mask was emptied.
    AsyncOperation* again = manager.RequestUserAuthorization(kAuthorizeWebCam);
    EXPECT_FALSE(again->IsDone()) << "the web cam allowed before the reset is asked for again";
    // Ends the request just made, so the manager holds no operation when the test releases its own
    // reference.
    manager.ResetForTests();
    again->Release();
    world.DestroyAll();
}
}
