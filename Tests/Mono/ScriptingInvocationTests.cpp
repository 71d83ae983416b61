// Calls into managed code and managed exceptions, in a child domain of the test runtime.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Mono/MonoStackTraceText.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/LogMonoException.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Scripting/ScriptingThreads.h"
#include "Tests/Mono/MonoTestEnvironment.h"
#include "Tests/Utilities/LogCapture.h"
#include "InternalCallProbeBindings.gen.h"

// The native side of the generated probe table.
int32_t InternalCallProbe_AddNumbers(int32_t a, int32_t b) { return a + b; }
EngineString InternalCallProbe_Describe(ICallString text, float value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%s:%g", text.AsUTF8().c_str(), double(value));
    return buffer;
}
int32_t InternalCallProbe_InstanceCount(MonoObject* self)
{
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(self), "count");
    int32_t value = -1;
    mono_field_get_value(self, field, &value);
    return value;
}

namespace
{
class ScriptingInvocationTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        child = new ScopedChildDomain();
        ASSERT_NE(child->engineImage, nullptr);
        ASSERT_NE(child->testImage, nullptr);
        tables = new ScopedScriptingTables(*child);
    }
    static void TearDownTestSuite()
    {
        delete tables;
        tables = nullptr;
        delete child;
        child = nullptr;
    }
    ScriptingMethod Method(const char* cls, const char* name) { return MakeScriptingMethod(child->TestMethod(cls, name)); }
    MonoObject* NewProbe(const char* cls)
    {
        MonoObject* o = mono_object_new(child->domain, mono_class_from_name(child->testImage, "VornaTests", cls));
        mono_runtime_object_init(o);
        return o;
    }
    static ScopedChildDomain* child;
    static ScopedScriptingTables* tables;
};
ScopedChildDomain* ScriptingInvocationTest::child = nullptr;
ScopedScriptingTables* ScriptingInvocationTest::tables = nullptr;

int UnboxInt(MonoObject* o) { return *static_cast<int*>(mono_object_unbox(o)); }
}

TEST_F(ScriptingInvocationTest, StartupLogsPathsAndConfiguration)
{
    const std::string& log = MonoStartupLog();
    std::string data = MonoTestDataFolder();
    EXPECT_NE(log.find("Mono path[0] = '" + data + "/Managed'\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Mono path[1] = '" + data + "/Mono/lib'\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Mono config path = '" + data + "/Mono/etc'\n"), std::string::npos) << log;
    const char* suspend = getenv("MONO_THREADS_SUSPEND");
    ASSERT_NE(suspend, nullptr);
}

TEST_F(ScriptingInvocationTest, GeneratedInternalCallsWorkFromManagedCode)
{
    ScriptingInvocation add(&(const ScriptingMethod&)Method("InternalCallProbe", "CallAdd"));
    ScriptingMethod addMethod = Method("InternalCallProbe", "CallAdd");
    add.method = &addMethod;
    add.AddInt(40);
    add.AddInt(2);
    ASSERT_TRUE(add.Check());
    MonoObject* sum = add.Invoke();
    ASSERT_NE(sum, nullptr);
    EXPECT_EQ(UnboxInt(sum), 42);

    ScriptingMethod describeMethod = Method("InternalCallProbe", "CallDescribe");
    ScriptingInvocation describe(&describeMethod);
    describe.AddString("x\xc3\xa9");
    EXPECT_EQ(ScriptingStringToCpp(reinterpret_cast<MonoString*>(describe.Invoke())), "x\xc3\xa9:1.5");

    ScriptingMethod countMethod = Method("InternalCallProbe", "CallInstanceCount");
    ScriptingInvocationNoArgs count(&countMethod);
    count.object = NewProbe("InternalCallProbe");
    ASSERT_TRUE(count.Check());
    EXPECT_EQ(UnboxInt(count.Invoke()), 7);
}

TEST_F(ScriptingInvocationTest, ArgumentsOfEveryKindReachTheMethod)
{
    ScriptingMethod join = Method("Probe", "Join");
    ScriptingInvocation call(&join);
    call.AddString("a");
    call.AddInt(-3);
    call.AddFloat(0.25f);
    call.AddBoolean(true);
    ASSERT_TRUE(call.Check());
    EXPECT_EQ(ScriptingStringToCpp(reinterpret_cast<MonoString*>(call.Invoke())), "a|-3|0.25|True");

    ScriptingMethod isTrue = Method("Probe", "IsTrue");
    for (bool value : { true, false })
    {
        ScriptingInvocation b(&isTrue);
        b.AddBoolean(value);
        EXPECT_EQ(b.InvokeReturningBool(), value);
    }
}

TEST_F(ScriptingInvocationTest, ChecksRefuseBadCallsWithoutReachingTheRuntime)
{
    LogCapture capture;
    ScriptingInvocationNoArgs none;
    EXPECT_FALSE(none.Check());
    EXPECT_TRUE(capture.Contains("Failed to call function because it was null"));
    MonoObject* exception = reinterpret_cast<MonoObject*>(1);
    EXPECT_EQ(none.Invoke(&exception), nullptr);
    EXPECT_EQ(exception, nullptr);

    capture.Clear();
    ScriptingMethod instance = Method("Probe", "Instance");
    ScriptingInvocationNoArgs noTarget(&instance);
    EXPECT_FALSE(noTarget.Check());
    EXPECT_TRUE(capture.Contains("Failed to call instance function Instance because the no object was provided"));

    capture.Clear();
    ScriptingMethod empty = Method("Probe", "Empty");
    ScriptingInvocationNoArgs withTarget(&empty);
    withTarget.object = NewProbe("Probe");
    EXPECT_FALSE(withTarget.Check());
    EXPECT_TRUE(capture.Contains("Failed to call static function Empty because an object was provided"));

    // Argument checks: count and object classes; nothing logged.
    capture.Clear();
    ScriptingMethod twice = Method("Probe", "Twice");
    ScriptingInvocation tooMany(&twice);
    tooMany.AddInt(1);
    tooMany.AddInt(2);
    EXPECT_FALSE(tooMany.Check());
    tooMany.AdjustArgumentCount();
    EXPECT_EQ(tooMany.arguments.count, 1);
    EXPECT_TRUE(tooMany.Check());
    EXPECT_EQ(UnboxInt(tooMany.Invoke()), 2);

    ScriptingMethod nameOf = Method("Probe", "NameOf");
    ScriptingInvocation wrongClass(&nameOf);
    wrongClass.AddObject(NewProbe("Probe"));
    EXPECT_FALSE(wrongClass.Check());
    ScriptingInvocation derived(&nameOf);
    derived.AddObject(NewProbe("SampleBehaviour"));
    ASSERT_TRUE(derived.Check());
    EXPECT_EQ(ScriptingStringToCpp(reinterpret_cast<MonoString*>(derived.Invoke())), "SampleBehaviour");
    EXPECT_EQ(capture.Text(), "");
}

TEST_F(ScriptingInvocationTest, ManagedExceptionIsLoggedWithItsManagedStackTrace)
{
    LogCapture capture;
    ScriptingMethod thrower = Method("Probe", "Throw");
    ScriptingInvocationNoArgs call(&thrower);
    call.contextInstanceID = 1234;
    MonoObject* exception = nullptr;
    EXPECT_EQ(call.Invoke(&exception), nullptr);
    ASSERT_NE(exception, nullptr);
    std::string text = capture.Text();
    EXPECT_NE(text.find("InvalidOperationException: probe failure"), std::string::npos) << text;
    EXPECT_NE(text.find("VornaTests.Probe:Nested()"), std::string::npos) << text;
    EXPECT_NE(text.find("VornaTests.Probe:Throw()"), std::string::npos) << text;
    EXPECT_LT(text.find("Probe:Nested"), text.find("Probe:Throw"));

    // Logging off: the exception is only returned.
    capture.Clear();
    call.logExceptions = false;
    EXPECT_EQ(call.Invoke(&exception), nullptr);
    EXPECT_NE(exception, nullptr);
    EXPECT_EQ(capture.Text(), "");
}

TEST_F(ScriptingInvocationTest, ExceptionWhoseTextCannotBeExtractedLogsTheExtractionFailure)
{
    LogCapture capture;
    ScriptingMethod thrower = Method("Probe", "ThrowUnprintable");
    ScriptingInvocationNoArgs call(&thrower);
    EXPECT_EQ(call.Invoke(), nullptr);
    EXPECT_TRUE(capture.Contains("Couldn't extract exception string from exception (another exception of class "
                                 "'NotSupportedException' was thrown while processing the stack trace)"))
        << capture.Text();
}

TEST_F(ScriptingInvocationTest, ManagedStackTraceOfTheCallingFrames)
{
    ScriptingMethod trace = Method("Probe", "ManagedTrace");
    ScriptingInvocationNoArgs call(&trace);
    std::string text = ScriptingStringToCpp(reinterpret_cast<MonoString*>(call.Invoke())).c_str();
    EXPECT_EQ(text.rfind("VornaTests.Probe:ManagedTrace()", 0), 0u) << text;
}

TEST_F(ScriptingInvocationTest, ObjectLayoutsMatchTheOffsetsTheEngineReads)
{
    MonoClass* object = mono_class_from_name(child->engineImage, "VornaEngine", "Object");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(mono_field_get_offset(mono_class_get_field_from_name(object, "m_InstanceID")),
              uint32_t(kScriptingObjectInstanceIDOffset));
    EXPECT_EQ(mono_field_get_offset(mono_class_get_field_from_name(object, "m_CachedPtr")),
              uint32_t(kScriptingObjectCachedPtrOffset));

    MonoString* s = mono_string_new_wrapper("abc");
    EXPECT_EQ(GetScriptingStringLength(s), 3);
    EXPECT_EQ(GetScriptingStringChars(s)[0], 'a');
    EXPECT_EQ(GetScriptingStringChars(s)[2], 'c');

    MonoArray* a = mono_array_new(child->domain, mono_get_int32_class(), 5);
    EXPECT_EQ(GetScriptingArrayLength(a), 5u);
    GetScriptingArrayData<int32_t>(a)[4] = 99;
    MonoClass* arrayClass = mono_object_get_class(reinterpret_cast<MonoObject*>(a));
    EXPECT_EQ(mono_class_array_element_size(mono_class_get_element_class(arrayClass)), 4);
}

TEST_F(ScriptingInvocationTest, StringConversionsMatchTheRuntimes)
{
    std::string ascii(300, 'q');
    std::string wide = "caf\xc3\xa9 \xe2\x82\xac";
    for (const std::string& text : { std::string(), ascii, wide, std::string("short") })
    {
        MonoString* s = CreateScriptingString(text.c_str());
        char* runtime = mono_string_to_utf8(s);
        EXPECT_EQ(ScriptingStringToCpp(s), runtime);
        EXPECT_EQ(std::string(runtime), text);
        g_free(runtime);
    }
    EXPECT_EQ(ScriptingStringToCpp(nullptr), "");
    // Invalid UTF-8 gives the empty managed string, never null.
    MonoString* invalid = CreateScriptingString("\xff\xfe");
    ASSERT_NE(invalid, nullptr);
}

TEST_F(ScriptingInvocationTest, AFifthAttachedThreadIsRefused)
{
    std::vector<std::thread> threads;
    std::atomic<int> entered(0);
    std::atomic<bool> release(false);
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            if (ScriptingThreadEnter(child->domain) != 0)
            {
                ScriptingThreadEnter(child->domain); // nested entry of the same thread
                ++entered;
                while (!release)
                    std::this_thread::yield();
                EXPECT_TRUE(ScriptingThreadLeave());
                EXPECT_TRUE(ScriptingThreadLeave());
            }
        });
    while (entered < 4)
        std::this_thread::yield();
    uintptr_t fifth = 1;
    bool leftFifth = true;
    std::thread([&] {
        fifth = ScriptingThreadEnter(child->domain);
        leftFifth = ScriptingThreadLeave();
    }).join();
    EXPECT_EQ(fifth, 0u);
    EXPECT_FALSE(leftFifth);
    release = true;
    for (std::thread& t : threads)
        t.join();
    // Entries are free again.
    uintptr_t again = 0;
    std::thread([&] {
        again = ScriptingThreadEnter(child->domain);
        ScriptingThreadLeave();
    }).join();
    EXPECT_NE(again, 0u);
}

TEST(MonoStackTraceText, FileAndLineComeFromTheFirstProjectLocation)
{
    struct Case
    {
        const char* trace;
        const char* file;
        int line;
    };
    const Case cases[] = {
        { "A:B () (at Assets/Player.cs:12)\n", "Assets/Player.cs", 12 },
        { "A:B ()\n", "unchanged", 77 },
        { "Sys:X () (at /usr/src/corlib/X.cs:5)\nA:B () (at Assets/Enemy.cs:30)\n", "Assets/Enemy.cs", 30 },
        { "Sys:X () (at C:\\lib\\X.cs:5)\nA:B () (at Assets/E.cs:31)\n", "Assets/E.cs", 31 },
        { "Sys:X () (at /abs/only.cs:8)\n", "/abs/only.cs", 8 },
        { "A:B () (at broken\nC:D () (at Assets/Ok.cs:3)\n", "Assets/Ok.cs", 3 },
    };
    for (const Case& c : cases)
    {
        EngineString file = "unchanged";
        int line = 77;
        ExtractFileAndLineFromStackTrace(c.trace, file, line);
        EXPECT_EQ(file, c.file) << c.trace;
        EXPECT_EQ(line, c.line) << c.trace;
    }
}
