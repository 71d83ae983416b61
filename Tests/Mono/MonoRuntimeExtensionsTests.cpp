// The entry points the player's runtime library adds over the system runtime.
#include <gtest/gtest.h>
#include <vector>
#include "Tests/Mono/MonoTestEnvironment.h"

namespace MonoRuntimeExtensionsTests
{

namespace
{
// One child domain serves the whole suite: it is created before the first test and unloaded after
// the last. Objects and loaded assemblies therefore carry over from one test to the next, and
// class pointers taken from its images stay valid until the suite ends.
class MonoRuntimeExtensionsTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { child = new ScopedChildDomain(); }
    static void TearDownTestSuite()
    {
        delete child;
        child = nullptr;
    }
    MonoClass* Test(const char* name) { return mono_class_from_name(child->testImage, "VornaTests", name); }
    // The managed method has to be static and take no arguments, since both the instance and the
    // argument array are null. An exception thrown by it lands in the local variable and fails the
    // test without ending it.
    MonoObject* CallStatic(const char* cls, const char* method)
    {
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(child->TestMethod(cls, method), nullptr, nullptr, &exception);
        EXPECT_EQ(exception, nullptr);
        return result;
    }
    static ScopedChildDomain* child;
};
ScopedChildDomain* MonoRuntimeExtensionsTest::child = nullptr;

// The walk's callback is a plain function and the test passes null as its user data, so the
// results gather in these two globals. They outlive a test, which is why the test empties them
// before it begins a walk.
std::vector<int> gBatchSizes;
std::vector<MonoObject*> gReported;
void CollectReachable(MonoObject** objects, int count, void*)
{
    gBatchSizes.push_back(count);
    gReported.insert(gReported.end(), objects, objects + count);
}
}

TEST_F(MonoRuntimeExtensionsTest, ClassQueries)
{
    MonoClass* list = mono_class_from_name(mono_get_corlib(), "System.Collections.Generic", "List`1");
    ASSERT_NE(list, nullptr);
    // The closed type List<int> has no name of its own to look up in corlib, so it is taken from
    // the declared type of a field that uses it.
    MonoClass* listOfInt =
        mono_class_from_mono_type(mono_field_get_type(mono_class_get_field_from_name(Test("GenericHolder"), "items")));
    MonoClass* disposable = mono_class_from_name(mono_get_corlib(), "System", "IDisposable");
    struct Case
    {
        MonoClass* klass;
        bool generic, inflated, isInterface, isAbstract;
    };
    // The open List`1 counts as generic but not inflated, and its int instance the other way
    // round. An interface counts as abstract too, which is why the IDisposable row has both of its
    // last flags set.
    const Case cases[] = {
        { list, true, false, false, false },
        { listOfInt, false, true, false, false },
        { disposable, false, false, true, true },
        { Test("AbstractThing"), false, false, false, true },
        { Test("LookupBase"), false, false, false, false },
    };
    for (const Case& c : cases)
    {
        ASSERT_NE(c.klass, nullptr);
        const char* name = mono_class_get_name(c.klass);
        // The runtime answers with an integer; comparing it with 0 makes any nonzero answer equal
        // to true.
        EXPECT_EQ(mono_class_is_generic(c.klass) != 0, c.generic) << name;
        EXPECT_EQ(mono_class_is_inflated(c.klass) != 0, c.inflated) << name;
        EXPECT_EQ(mono_vorna_class_is_interface(c.klass) != 0, c.isInterface) << name;
        EXPECT_EQ(mono_vorna_class_is_abstract(c.klass) != 0, c.isAbstract) << name;
    }
}

TEST_F(MonoRuntimeExtensionsTest, GCHandleDomainAndAssemblyNames)
{
    // The object is created in the child domain, so its handle has to be reported there and not in
    // the root domain.
    MonoObject* o = mono_object_new(child->domain, Test("LookupBase"));
    uint32_t handle = mono_gchandle_new(o, 0);
    EXPECT_TRUE(mono_gchandle_is_in_domain(handle, child->domain));
    EXPECT_FALSE(mono_gchandle_is_in_domain(handle, mono_get_root_domain()));
    mono_gchandle_free(handle);

    MonoAssemblyName name = {};
    ASSERT_TRUE(mono_assembly_name_parse("VornaTests, Culture=neutral", &name));
    MonoAssembly* loaded = mono_assembly_loaded(&name);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(mono_assembly_get_image(loaded), child->testImage);
    MonoAssemblyName missing = {};
    ASSERT_TRUE(mono_assembly_name_parse("NoSuchAssembly", &missing));
    EXPECT_EQ(mono_assembly_loaded(&missing), nullptr);
}

TEST_F(MonoRuntimeExtensionsTest, LivenessWalkReportsReachableObjectsOfTheFilterClass)
{
    // The handles keep both objects alive across the walks. They are not pinned (second argument
    // 0), so the object is fetched from its handle at each use instead of being kept as a raw
    // pointer.
    uint32_t root = mono_gchandle_new(CallStatic("LivenessFixture", "Build"), 0);
    uint32_t orphan = mono_gchandle_new(CallStatic("LivenessFixture", "Orphan"), 0);
    gBatchSizes.clear();
    gReported.clear();
    void* walk = mono_vorna_liveness_calculation_begin(Test("LivenessLeaf"), 1, CollectReachable, nullptr);
    ASSERT_NE(walk, nullptr);
    // From the root: the two leaves in the array; the cycle ends the walk.
    mono_vorna_liveness_calculation_from_root(mono_gchandle_get_target(root), walk);
    EXPECT_EQ(gReported.size(), 2u);
    EXPECT_EQ(gBatchSizes, std::vector<int>({ 1, 1 })) << "capacity 1 gives one object per batch";
    // A second walk from the same root reports nothing new.
    mono_vorna_liveness_calculation_from_root(mono_gchandle_get_target(root), walk);
    EXPECT_EQ(gReported.size(), 2u);
    // The statics add the leaf held by LivenessFixture.s_Static, not the orphan.
    mono_vorna_liveness_calculation_from_statics(walk);
    ASSERT_EQ(gReported.size(), 3u);
    // The orphan is alive only through its handle. Its absence from the reports shows that the
    // walk does not take a GC handle for a root.
    MonoObject* orphanObject = mono_gchandle_get_target(orphan);
    for (MonoObject* o : gReported)
    {
        EXPECT_EQ(mono_object_get_class(o), Test("LivenessLeaf"));
        EXPECT_NE(o, orphanObject);
    }
    mono_vorna_liveness_calculation_end(walk);
    mono_gchandle_free(root);
    mono_gchandle_free(orphan);
}
}  // namespace MonoRuntimeExtensionsTests
