// The navigation bindings reached from C#: the scene queries without a navigation mesh, the path
// handle's life, the order of a null path's test before the agent's, and the main-thread guard
// (which DestroyNavMeshPath alone does without).
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include "Runtime/Scripting/ScriptingThreads.h"
#include "Tests/Mono/BindingCallTest.h"
#include "Tests/Utilities/LogCapture.h"

namespace NavMeshBindingsTestsLocal
{
const char kRaycastGuard[] =
    "INTERNAL_CALL_Raycast  can only be called from the main thread.\nConstructors and field initializers will be "
    "executed from the loading thread when loading a scene.\nDon't use this function in the constructor or field "
    "initializers, instead move initialization code to the Awake or Start function.";

class NavMeshBindingsTest : public BindingCallTest
{
protected:
    NavMeshBindingsTest() : BindingCallTest("NavMeshCalls") {}

    std::string CallOnOtherThread(const char* name, MonoObject* argument)
    {
        std::string result;
        MonoDomain* domain = mono_domain_get();
        std::thread([&] {
            if (ScriptingThreadEnter(domain) == 0)
                return;
            mono_domain_set(domain, 0);
            result = Call1(name, argument);
            ScriptingThreadLeave();
        }).join();
        return result;
    }
};

TEST_F(NavMeshBindingsTest, QueriesWithoutAMeshAnswerNotFound)
{
    // |(4, 0, 5) - (1, 0, 1)| = 5, the hit at the target.
    EXPECT_EQ(Call("RaycastWithoutMesh", nullptr), "False 5.00 4.00");
    EXPECT_EQ(Call("SampleWithoutMesh", nullptr), "False True True");
    // A game object's instance ID names no off-mesh link.
    Vorna::GameObject* go = world.MakeGameObject("NotALink");
    int id = go->GetInstanceID();
    void* arguments[] = {&id};
    EXPECT_EQ(Call("LinkOfID", arguments), "null");
}

TEST_F(NavMeshBindingsTest, PathHandlesStartInvalidAndADestroyedPathRaises)
{
    EXPECT_EQ(Call("NewPath", nullptr), "2 0 0");
    EXPECT_EQ(Call("DestroyedPath", nullptr), "NullReferenceException");
    // The path is tested before the agent, so a wrapper naming no agent still gives the path's message.
    EXPECT_EQ(Call1("NullPathOnAgent", WrapperOfID("NavMeshAgent", 987654)), "NullReferenceException (null)");
}

TEST_F(NavMeshBindingsTest, OtherThreadsAreRefusedExceptForDestroyingAPath)
{
    LogCapture capture;
    EXPECT_EQ(CallOnOtherThread("RaycastOnThisThread", nullptr), std::string("ArgumentException:") + kRaycastGuard);
    EXPECT_TRUE(capture.Contains(kRaycastGuard)) << capture.Text();

    MonoImage* engine = world.manager->GetAssemblyImage(MonoManager::kEngineAssembly);
    MonoClass* pathClass = mono_class_from_name(engine, "VornaEngine", "NavMeshPath");
    ASSERT_NE(pathClass, nullptr);
    MonoObject* path = mono_object_new(mono_domain_get(), pathClass);
    mono_runtime_object_init(path);
    ASSERT_NE(ScriptingObjectNativePtr(path), nullptr);
    EXPECT_EQ(CallOnOtherThread("DestroyOnThisThread", path), "destroyed");
    EXPECT_EQ(ScriptingObjectNativePtr(path), nullptr);
}
}  // namespace NavMeshBindingsTestsLocal
