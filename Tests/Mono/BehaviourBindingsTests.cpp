// VornaEngine.Behaviour's and VornaEngine.MonoBehaviour's internal calls reached from C#:
// behaviours made with new, the null routine and method name, a dead behaviour's enabled
// state and the two tables.
#include <gtest/gtest.h>
#include <string>
#include "Runtime/BaseClasses/InternalCallRegistry.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Tests/Mono/BindingCallTest.h"

namespace
{
// Most tests call a static script method by name and compare the text it answers, with a raised
// exception arriving as text too. An exception that escapes the script fails inside Invoke. The
// last test reads the native call tables directly and runs no script.
class BehaviourBindingsTest : public BindingCallTest
{
protected:
    BehaviourBindingsTest() : BindingCallTest("BehaviourCalls") {}

    MonoBehaviour* Plain(const char* name)
    {
        // A failed add is only recorded here, because gtest's fatal assertions need a void
        // function. Callers therefore assert the pointer again before using it.
        MonoBehaviour* behaviour = world.AddBehaviour(*world.MakeGameObject(name), world.MakeScript("PlainBehaviour"));
        EXPECT_NE(behaviour, nullptr);
        return behaviour;
    }
    static void ExpectTable(int slot, const char* className, const std::vector<std::string>& expected)
    {
        const InternalCallTable& table = GetInternalCallTable(slot);
        std::vector<std::string> names;
        // The list ends at a null name. A table without names leaves the list empty, so the
        // comparison fails instead of reading through null.
        for (size_t i = 0; table.names != nullptr && table.names[i] != nullptr; ++i)
            names.push_back(table.names[i]);
        std::vector<std::string> full;
        for (const std::string& name : expected)
            full.push_back(std::string("VornaEngine.") + className + "::" + name);
        // Whole vectors are compared, so a missing, extra or moved entry fails. An expected
        // "get_enabled" becomes "VornaEngine.Behaviour::get_enabled".
        EXPECT_EQ(names, full);
    }
};

TEST_F(BehaviourBindingsTest, ABehaviourMadeWithNewHasNoNativeObject)
{
    // Instance ID 0 and a live reference that compares equal to null.
    EXPECT_EQ(Call("MadeWithNew", nullptr), "0 True True");
}

TEST_F(BehaviourBindingsTest, ANullRoutineRaisesBeforeTheBehaviourIsLookedAt)
{
    MonoBehaviour* behaviour = Plain("Runner");
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(Call1("StartNull", behaviour->GetInstance()), "NullReferenceException:(null)");
    // The same text without a native object behind the behaviour shows that the routine is tested
    // first.
    EXPECT_EQ(Call("StartNullOnNew", nullptr), "NullReferenceException:(null)");
    // A null method name stops nothing and raises nothing.
    EXPECT_EQ(Call1("StopNull", behaviour->GetInstance()), "ok");
}

TEST_F(BehaviourBindingsTest, EnablingADeadBehaviourRaisesTheNullObjectException)
{
    MonoBehaviour* behaviour = Plain("Switch");
    ASSERT_NE(behaviour, nullptr);
    MonoObject* instance = behaviour->GetInstance();
    // The wrapper is passed again after its behaviour is destroyed, so a handle keeps it from
    // being collected.
    const uint32_t handle = mono_gchandle_new(instance, 0);
    mono_byte off = 0;
    // Mono takes a reference argument as the object itself and a value argument by address.
    void* arguments[] = { instance, &off };
    EXPECT_EQ(Call("SetEnabled", arguments), "ok False");
    EXPECT_FALSE(behaviour->GetEnabled());
    DestroyObjectImmediate(behaviour);
    EXPECT_EQ(Call("SetEnabled", arguments), "NullReferenceException:");
    mono_gchandle_free(handle);
}

TEST_F(BehaviourBindingsTest, TheTablesHoldTheCallsInRegistrationOrder)
{
    ExpectTable(26, "Behaviour", { "get_enabled", "set_enabled" });
    ExpectTable(22, "MonoBehaviour",
                { ".ctor", "Internal_CancelInvokeAll", "Internal_IsInvokingAll", "Invoke", "InvokeRepeating", "CancelInvoke",
                  "IsInvoking", "StartCoroutine_Auto", "StartCoroutine", "StopCoroutine", "StopAllCoroutines",
                  "get_useGUILayout", "set_useGUILayout" });
}
}
