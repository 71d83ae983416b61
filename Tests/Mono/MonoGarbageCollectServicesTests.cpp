// The scripting host's services for unloading unused assets, over the real runtime:
// the managed class of Object, the walk from the statics reporting engine wrappers,
// and the instance ID each wrapper holds.
#include <gtest/gtest.h>
#include <algorithm>
#include <vector>
#include "Runtime/Misc/GarbageCollectScriptingServices.h"
#include "Runtime/Mono/MonoGarbageCollectServices.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Tests/Mono/MonoTestEnvironment.h"

namespace
{
std::vector<MonoObject*> gReachable;
void CollectReachable(MonoObject** objects, int count, void*)
{
    gReachable.insert(gReachable.end(), objects, objects + count);
}

// Runs the installed walk from the managed statics; the instance IDs of what it reported.
std::vector<int> InstanceIDsReachableFromStatics()
{
    const GarbageCollectScriptingServices& s = GetGarbageCollectScriptingServices();
    gReachable.clear();
    void* walk = s.livenessBegin(s.getObjectClass(), 8, &CollectReachable, nullptr);
    EXPECT_NE(walk, nullptr);
    std::vector<int> ids;
    if (walk == nullptr)
        return ids;
    s.livenessFromStatics(walk);
    s.livenessEnd(walk);
    for (MonoObject* o : gReachable)
        ids.push_back(s.getInstanceID(o));
    return ids;
}
}

TEST(MonoGarbageCollectServices, WalkFromStaticsReportsHeldWrappersWithTheirInstanceIDs)
{
    ScopedChildDomain child;
    ScopedScriptingTables tables(child);
    InstallMonoGarbageCollectServices();
    const GarbageCollectScriptingServices& s = GetGarbageCollectScriptingServices();
    MonoClass* objectClass = mono_class_from_name(child.engineImage, "VornaEngine", "Object");
    ASSERT_NE(objectClass, nullptr);
    EXPECT_EQ(s.getObjectClass(), objectClass);
    EXPECT_EQ(s.getInstanceID(nullptr), 0);
    EXPECT_EQ(s.getManagedWrapper(nullptr), nullptr);

    // A component wrapper of instance ID 4242, held by WrapperHolder.s_Held.
    MonoObject* wrapper = mono_object_new(child.domain, mono_class_from_name(child.testImage, "VornaTests", "SampleComponent"));
    ASSERT_NE(wrapper, nullptr);
    int instanceID = 4242;
    mono_field_set_value(wrapper, mono_class_get_field_from_name(objectClass, "m_InstanceID"), &instanceID);
    uint32_t handle = mono_gchandle_new(wrapper, 0);
    MonoObject* exception = nullptr;
    void* args[] = {wrapper};
    mono_runtime_invoke(child.TestMethod("WrapperHolder", "Hold"), nullptr, args, &exception);
    ASSERT_EQ(exception, nullptr);
    mono_gchandle_free(handle);

    std::vector<int> held = InstanceIDsReachableFromStatics();
    EXPECT_NE(std::find(held.begin(), held.end(), 4242), held.end());

    void* none[] = {nullptr};
    mono_runtime_invoke(child.TestMethod("WrapperHolder", "Hold"), nullptr, none, &exception);
    ASSERT_EQ(exception, nullptr);
    std::vector<int> released = InstanceIDsReachableFromStatics();
    EXPECT_EQ(std::find(released.begin(), released.end(), 4242), released.end());
    SetGarbageCollectScriptingServices(GarbageCollectScriptingServices());
}
