// The scripting type and method tables against the test scripts' classes.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocationUtility.h"
#include "Runtime/Scripting/ScriptingMethodTable.h"
#include "Tests/Mono/MonoTestEnvironment.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Counts what reaches the runtime's reflection.
class CountingFactory : public MonoMethodFactory
{
public:
    MonoMethod* FindMethod(MonoClass* klass, const char* name, int flags) override
    {
        ++finds;
        return MonoMethodFactory::FindMethod(klass, name, flags);
    }
    void DeleteMethod(ScriptingMethod* method) override
    {
        ++deletes;
        MonoMethodFactory::DeleteMethod(method);
    }
    int finds = 0;
    int deletes = 0;
};

class CountingProvider : public IScriptingTypeProvider
{
public:
    MonoClass* FindClass(const char* name, const char* nameSpace) override
    {
        ++asks;
        return image ? mono_class_from_name(image, nameSpace, name) : nullptr;
    }
    MonoImage* image = nullptr;
    int asks = 0;
};

class ScriptingMethodTableTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { child = new ScopedChildDomain(); }
    static void TearDownTestSuite()
    {
        delete child;
        child = nullptr;
    }
    void SetUp() override { provider.image = child->testImage; }
    MonoClass* Class(const char* name) { return types.GetType("VornaTests", name); }

    static ScopedChildDomain* child;
    CountingProvider provider;
    CountingFactory factory;
    Mutex lock;
    ScriptingTypeTable types{ &provider, lock };
    ScriptingMethodTable methods{ &factory, &types };
};
ScopedChildDomain* ScriptingMethodTableTest::child = nullptr;

const char* ClassOf(const ScriptingMethod* m) { return mono_class_get_name(mono_method_get_class(m->monoMethod)); }
}

TEST_F(ScriptingMethodTableTest, TypesAndMissesAreAskedForOnceUntilCleared)
{
    EXPECT_NE(Class("LookupDerived"), nullptr);
    EXPECT_NE(Class("LookupDerived"), nullptr);
    EXPECT_EQ(Class("NoSuchClass"), nullptr);
    EXPECT_EQ(Class("NoSuchClass"), nullptr);
    EXPECT_EQ(provider.asks, 2);
    types.Clear();
    EXPECT_NE(Class("LookupDerived"), nullptr);
    EXPECT_EQ(provider.asks, 3);
}

TEST_F(ScriptingMethodTableTest, BaseClassMethodIsCachedUnderTheDerivedClass)
{
    MonoClass* derived = Class("LookupDerived");
    ScriptingMethod* inherited = methods.FindMethod(derived, "Inherited", 0);
    ASSERT_NE(inherited, nullptr);
    EXPECT_STREQ(ClassOf(inherited), "LookupBase");
    EXPECT_TRUE(inherited->isInstance);
    int finds = factory.finds;
    EXPECT_EQ(finds, 2); // the derived class, then its base
    EXPECT_EQ(methods.FindMethod(derived, "Inherited", 0), inherited);
    EXPECT_EQ(factory.finds, finds) << "a second look-up must not reach the runtime";
    EXPECT_EQ(methods.GetMethodRecord(inherited->monoMethod), inherited);
}

TEST_F(ScriptingMethodTableTest, FlagsSelectAmongMethodsOfOneName)
{
    MonoClass* derived = Class("LookupDerived");
    struct Case
    {
        const char* name;
        int flags;
        const char* expectedClass; // null: no method
        int expectedParameters;
    };
    const Case cases[] = {
        { "Shared", 0, "LookupDerived", 1 },
        { "Shared", kScriptingMethodNoArguments, "LookupBase", 0 },
        { "Shared", kScriptingMethodInstanceOnly, nullptr, 0 },
        { "Overloaded", kScriptingMethodNoArguments, "LookupDerived", 0 },
        { "Overloaded", kScriptingMethodNoArguments | kScriptingMethodDontSearchBaseClasses, "LookupDerived", 0 },
        { "Inherited", kScriptingMethodDontSearchBaseClasses, nullptr, 0 },
        { "Own", kScriptingMethodStaticOnly, nullptr, 0 },
        { "Own", kScriptingMethodInstanceOnly, "LookupDerived", 1 },
        { "Missing", 0, nullptr, 0 },
    };
    for (int pass = 0; pass < 2; ++pass) // the second pass answers from the cache
        for (const Case& c : cases)
        {
            ScriptingMethod* m = methods.FindMethod(derived, c.name, c.flags);
            if (c.expectedClass == nullptr)
            {
                EXPECT_EQ(m, nullptr) << c.name << " " << c.flags;
                continue;
            }
            ASSERT_NE(m, nullptr) << c.name << " " << c.flags;
            EXPECT_STREQ(ClassOf(m), c.expectedClass) << c.name << " " << c.flags;
            EXPECT_EQ(int(mono_signature_get_param_count(mono_method_signature(m->monoMethod))), c.expectedParameters);
        }
}

TEST_F(ScriptingMethodTableTest, MissIsCachedUntilTheTableIsCleared)
{
    MonoClass* derived = Class("LookupDerived");
    EXPECT_EQ(methods.FindMethod(derived, "Missing", 0), nullptr);
    int finds = factory.finds;
    EXPECT_EQ(methods.FindMethod(derived, "Missing", 0), nullptr);
    EXPECT_EQ(factory.finds, finds);
    ASSERT_NE(methods.FindMethod(derived, "Own", 0), nullptr);
    methods.Clear();
    EXPECT_GE(factory.deletes, 1);
    EXPECT_EQ(methods.FindMethod(derived, "Missing", 0), nullptr);
    EXPECT_GT(factory.finds, finds) << "after clearing, the miss is looked up again";
}

TEST_F(ScriptingMethodTableTest, AllMethodsListTheClassBeforeItsBases)
{
    ScriptingMethodTable::MethodList list;
    methods.AllMethodsInClass(Class("LookupDerived"), list, kScriptingMethodNoArguments | kScriptingMethodInstanceOnly);
    std::vector<std::string> names;
    for (ScriptingMethod* m : list)
        names.push_back(std::string(ClassOf(m)) + "." + mono_method_get_name(m->monoMethod));
    // Parameterless instance methods: Derived's, then Base's, then System.Object's; within
    // a class in declaration order, which the compiler chooses.
    ASSERT_GE(names.size(), 4u);
    std::sort(names.begin(), names.begin() + 2);
    std::sort(names.begin() + 2, names.begin() + 4);
    EXPECT_EQ(names[0], "LookupDerived..ctor");
    EXPECT_EQ(names[1], "LookupDerived.Overloaded");
    EXPECT_EQ(names[2], "LookupBase..ctor");
    EXPECT_EQ(names[3], "LookupBase.Inherited");
    for (size_t i = 4; i < names.size(); ++i)
        EXPECT_EQ(names[i].rfind("Object.", 0), 0u) << names[i];
}

TEST_F(ScriptingMethodTableTest, SystemTypeObjectsGiveTheirClass)
{
    MonoClass* derived = Class("LookupDerived");
    MonoReflectionType* type = mono_type_get_object(child->domain, mono_class_get_type(derived));
    EXPECT_EQ(types.ClassFromSystemType(type), derived);
    EXPECT_EQ(types.ClassFromSystemType(nullptr), nullptr);
}

TEST_F(ScriptingMethodTableTest, DefaultConstructorRunsOnlyTheParameterlessOne)
{
    MonoClass* constructed = Class("Constructed");
    MonoObject* o = mono_object_new(child->domain, constructed);
    MonoObject* exception = reinterpret_cast<MonoObject*>(1);
    CallDefaultConstructor(o, &exception);
    EXPECT_EQ(exception, nullptr);
    int value = 0;
    mono_field_get_value(o, mono_class_get_field_from_name(constructed, "value"), &value);
    EXPECT_EQ(value, 5);

    ScopedScriptingTables tables(*child);
    LogCapture capture;
    RunDefaultConstructorLogged(mono_object_new(child->domain, Class("ThrowingConstructor")));
    EXPECT_TRUE(capture.Contains("ArgumentException: no construction")) << capture.Text();
    EXPECT_TRUE(capture.Contains("VornaTests.ThrowingConstructor:.ctor()")) << capture.Text();
    RunDefaultConstructorLogged(nullptr);
}

TEST_F(ScriptingMethodTableTest, CommonScriptingClassesAreFilledAndCleared)
{
    LogCapture capture;
    {
        ScopedScriptingTables tables(*child);
        const CommonScriptingClasses& c = GetCommonScriptingClasses();
        ASSERT_NE(c.vector3, nullptr);
        EXPECT_STREQ(mono_class_get_name(c.vector3), "Vector3");
        EXPECT_EQ(c.event, c.guiEvent);
        EXPECT_EQ(c.enumClass, mono_get_enum_class());
        ASSERT_NE(c.floatSingleArray, nullptr);
        EXPECT_EQ(mono_class_get_rank(c.floatSingleArray), 1);
        EXPECT_EQ(mono_class_get_element_class(c.floatSingleArray), mono_get_single_class());
        EXPECT_EQ(c.int32, mono_get_int32_class());
        ASSERT_NE(c.hideInInspector, nullptr);
        ASSERT_NE(c.extractStackTrace, nullptr);
        EXPECT_FALSE(c.extractStackTrace->isInstance);
        ASSERT_NE(c.iEnumeratorMoveNext, nullptr);
        EXPECT_TRUE(c.iEnumeratorMoveNext->isInstance);
        ASSERT_NE(c.fontInvokeFontTextureRebuildCallback, nullptr);
        EXPECT_NE(c.invokeMember, nullptr);
        EXPECT_NE(c.invokeStatic, nullptr);
        EXPECT_NE(c.getRequiredComponents, nullptr);
        EXPECT_NE(c.checkIsEditorScript, nullptr);
        EXPECT_NE(c.raycastHit, nullptr);
        EXPECT_NE(c.collision, nullptr);
        EXPECT_NE(c.contactPoint, nullptr);
        // The terrain component's statics that the culling and shadow passes call.
        ASSERT_NE(c.cullAllTerrains, nullptr);
        EXPECT_FALSE(c.cullAllTerrains->isInstance);
        ASSERT_NE(c.cullAllTerrainsShadowCaster, nullptr);
        EXPECT_FALSE(c.cullAllTerrainsShadowCaster->isInstance);
        // Parts of the engine assembly that are not there: quiet entries stay null silently.
        EXPECT_EQ(c.unused0, nullptr);
        // The networking classes and the RPC attribute are there.
        EXPECT_NE(c.hostData, nullptr);
        EXPECT_NE(c.networkPlayer, nullptr);
        EXPECT_NE(c.networkViewID, nullptr);
        EXPECT_NE(c.networkMessageInfo, nullptr);
        EXPECT_NE(c.rpc, nullptr);
    }
    std::string text = capture.Text();
    EXPECT_EQ(text.find("Unable to find type"), std::string::npos) << text;
    EXPECT_EQ(text.find("RaycastHit"), std::string::npos);
    // The GUI pass bracket, the master event and the window delegate's caller are there.
    EXPECT_EQ(text.find("BeginGUI"), std::string::npos) << text;
    EXPECT_EQ(text.find("Internal_MakeMasterEventCurrent"), std::string::npos) << text;
    EXPECT_EQ(text.find("CallWindowDelegate"), std::string::npos) << text;
    EXPECT_EQ(text.find("SetupCoroutine"), std::string::npos) << text;
    EXPECT_EQ(text.find("AttributeHelperEngine"), std::string::npos) << text;
    EXPECT_EQ(GetCommonScriptingClasses().vector3, nullptr) << "cleared with the tables";
    EXPECT_EQ(GetCommonScriptingClasses().extractStackTrace, nullptr);
}
