// The user-authorization manager from a mask of 0 (nothing allowed): one outstanding request,
// what a grant and a refusal allow, and a coroutine that waits for the answer.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Mono/MonoBehaviour.h"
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
    LogCapture capture;
    AsyncOperation* second = manager.RequestUserAuthorization(kAuthorizeWebCam);
    EXPECT_TRUE(capture.Contains(kPending)) << capture.Text();
    EXPECT_TRUE(second->IsDone());
    EXPECT_FALSE(first->IsDone());
    EXPECT_EQ(manager.GetRequestedMode(), uint32_t(kAuthorizeWebCam));
    EXPECT_FALSE(manager.HasUserAuthorization(kAuthorizeWebCam));
    second->Release();
    EXPECT_TRUE(manager.ReplyToUserAuthorizationRequest(false));
    first->Release();
}

TEST(UserAuthorizationManagerTest, AGrantAllowsEveryRequestedDeviceAndARefusalNone)
{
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
        UserAuthorizationManager manager;
        manager.Authorize(c.allowedBefore);
        AsyncOperation* operation = manager.RequestUserAuthorization(c.requested);
        EXPECT_FALSE(operation->IsDone());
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
        manager.ReplyToUserAuthorizationRequest(false);
        again->Release();
    }
}

TEST(UserAuthorizationManagerTest, AllowedModesAndRepliesWithoutARequestChangeNothing)
{
    UserAuthorizationManager manager;
    EXPECT_TRUE(manager.HasUserAuthorization(0));
    EXPECT_FALSE(manager.ReplyToUserAuthorizationRequest(true));
    EXPECT_EQ(manager.GetAuthorizedMode(), 0u);
    manager.Authorize(kAuthorizeWebCam | kAuthorizeMicrophone);
    AsyncOperation* operation = manager.RequestUserAuthorization(kAuthorizeWebCam | kAuthorizeMicrophone);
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
    ScriptingObjectNativePtr(handle) = operation;
    ScriptLog().clear();
    waiter->CallMethodOrCoroutine(waiter->FindMethod("Wait"), handle);
    EXPECT_EQ(ScriptLog(), std::vector<std::string>{ "waiting False" });
    ScriptLog().clear();
    manager.ReplyToUserAuthorizationRequest(true);
    EXPECT_EQ(ScriptLog(), std::vector<std::string>{ "resumed True" });
    EXPECT_FALSE(waiter->HasActiveCoroutines());
    ScriptLog().clear();
    // The handle gives its reference back now, not in a finalizer after the manager is gone.
    ScriptingObjectNativePtr(handle) = nullptr;
    operation->Release();
    EXPECT_EQ(operation->GetRefCount(), 1);
    operation->Release();
    world.DestroyAll();
}
}
