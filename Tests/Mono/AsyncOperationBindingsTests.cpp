// VornaEngine.AsyncOperation handles from scripts: reading and steering the native operation,
// the handle's one reference against the queue's, and null handles.
#include <gtest/gtest.h>
#include <string>
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Tests/Mono/MonoTestEnvironment.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// The tests create a native operation, give its first reference to a managed handle and let
// scripts read, steer and release it through that handle. The test body plays the queue: it takes
// a second reference with Retain and drops it with Release, before or after the handle goes. This
// flag outlives the operation, so the deletion can still be checked once the object is gone.
bool s_Deleted = false;

// An operation the test finishes by hand; notes its deletion.
class TestOperation : public AsyncOperation
{
public:
    void Finish()
    {
        SetProgress(1.0f);
        SetDone();
    }

protected:
    // Runs when the last reference is dropped. Being protected, it stops a test from deleting the
    // operation directly, so the deletion has to come from the counting.
    ~TestOperation() override { s_Deleted = true; }
};

class AsyncOperationBindingsTest : public testing::Test
{
protected:
    ScriptWorld world;

    void SetUp() override { s_Deleted = false; }

    // A handle owning the operation's first reference, as the calls that start work make it.
    MonoObject* Handle(AsyncOperation* operation)
    {
        // mono_object_new runs no constructor, so the native pointer is filled in by hand. No
        // Retain goes with it: the count of 1 from new passes to the handle, and a test that also
        // plays the queue must add its own.
        MonoObject* handle = mono_object_new(mono_domain_get(), GetCommonScriptingClasses().asyncOperation);
        ScriptingObjectNativePtr(handle) = operation;
        return handle;
    }
    std::string Call(const char* name, void** arguments)
    {
        MonoImage* tests = world.manager->GetAssemblyImage(MonoManager::kFirstGameAssembly);
        // The -1 matches by name whatever the parameter count, so the caller's array has to fit
        // the script method's signature.
        MonoMethod* method =
            mono_class_get_method_from_name(mono_class_from_name(tests, "VornaTests", "AsyncOperationCalls"), name, -1);
        EXPECT_NE(method, nullptr) << name;
        if (method == nullptr)
            return "";
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &exception);
        EXPECT_EQ(exception, nullptr) << name;
        // A null result reads as an empty string. The temporary behind c_str() lives until the
        // returned std::string has copied its text.
        return result != nullptr ? ScriptingStringToCpp(reinterpret_cast<MonoString*>(result)).c_str() : "";
    }
    std::string Read(MonoObject* handle)
    {
        void* arguments[] = { handle };
        return Call("Read", arguments);
    }
    std::string Destroy(MonoObject* handle)
    {
        void* arguments[] = { handle };
        return Call("Destroy", arguments);
    }
};

TEST_F(AsyncOperationBindingsTest, ANegativePriorityIsReportedOnceAndBecomesZero)
{
    TestOperation* operation = new TestOperation;
    MonoObject* handle = Handle(operation);
    int priority = 3;
    // mono_runtime_invoke takes an object as its pointer but a value type by address, hence
    // &priority.
    void* three[] = { handle, &priority };
    EXPECT_EQ(Call("Priority", three), "3");
    LogCapture capture;
    priority = -5;
    void* negative[] = { handle, &priority };
    EXPECT_EQ(Call("Priority", negative), "0");
    int reports = 0;
    for (const CapturedLine& line : capture.Lines())
        reports += line.text.find("Priority can't be set to negative value") != std::string::npos ? 1 : 0;
    EXPECT_EQ(reports, 1) << capture.Text();
    EXPECT_EQ(operation->GetPriority(), 0);
    EXPECT_EQ(Destroy(handle), "released");
    EXPECT_TRUE(s_Deleted);
}

TEST_F(AsyncOperationBindingsTest, TheHandleAndTheQueueEachKeepTheOperationAlive)
{
    // The queue finishes and drops its reference first: the handle still reads it.
    TestOperation* operation = new TestOperation;
    MonoObject* handle = Handle(operation);
    operation->Retain();
    EXPECT_EQ(Read(handle), "False True 0");
    operation->Finish();
    // The count goes from 2 to 1 here, and the handle's Destroy below takes it to 0.
    operation->Release();
    EXPECT_FALSE(s_Deleted);
    EXPECT_EQ(Read(handle), "True True 0");
    EXPECT_EQ(Destroy(handle), "released");
    EXPECT_TRUE(s_Deleted);

    // The handle goes first while the operation is queued: the queue's reference keeps it.
    s_Deleted = false;
    operation = new TestOperation;
    handle = Handle(operation);
    operation->Retain();
    EXPECT_EQ(Destroy(handle), "released");
    EXPECT_FALSE(s_Deleted);
    EXPECT_EQ(operation->GetRefCount(), 1);
    operation->Finish();
    EXPECT_TRUE(operation->IsDone());
    operation->Release();
    EXPECT_TRUE(s_Deleted);
}

TEST_F(AsyncOperationBindingsTest, AHandleWithoutItsOperationRaisesAnEmptyNullReference)
{
    // Released once, the handle holds nothing: every later call, the release included, raises.
    TestOperation* operation = new TestOperation;
    operation->Retain();
    MonoObject* handle = Handle(operation);
    EXPECT_EQ(Destroy(handle), "released");
    EXPECT_EQ(operation->GetRefCount(), 1);
    // The script catches the exception and returns it as text, with nothing after the colon
    // because the message is empty. The count staying at 1 shows that a second Destroy does not
    // take the queue's reference.
    EXPECT_EQ(Destroy(handle), "NullReferenceException:");
    EXPECT_EQ(operation->GetRefCount(), 1);
    EXPECT_EQ(Read(handle), "NullReferenceException:");
    operation->Release();
    EXPECT_TRUE(s_Deleted);
}

TEST_F(AsyncOperationBindingsTest, TheFinalizerOfAnAbandonedHandleDropsItsReference)
{
    TestOperation* operation = new TestOperation;
    operation->Retain();
    void* native = operation;
    // The script receives the raw pointer and makes the handle itself, so no reference to the
    // handle lies on this native stack, where the collector could find it and keep it alive.
    void* arguments[] = { &native };
    Call("Abandon", arguments);
    // Read straight after the call, so the finalizer must have run by the time Abandon returns: 2
    // references became 1.
    EXPECT_EQ(operation->GetRefCount(), 1);
    EXPECT_FALSE(s_Deleted);
    operation->Release();
    EXPECT_TRUE(s_Deleted);
}
}
