// The "MonoDomain" allocation root: named in the memory profiler's root map, charged with
// what is allocated while its scope is open on any thread, and popped only when pushed.
#include <gtest/gtest.h>
#include <cstring>
#include <thread>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Mono/MonoDomainAllocationRoot.h"
#include "Runtime/Profiler/MemoryProfiler.h"
#include "Tests/Utilities/LogCapture.h"

#if !VORNA_PLAIN_MALLOC
namespace MonoDomainAllocationRootTestsLocal
{
// The named roots of that type name.
int CountRoots(const char* typeName, size_t* size)
{
    dynamic_array<RootAllocationInfo> roots(kMemProfiler);
    MemoryProfiler::Get()->GetRootAllocationInfos(roots);
    int count = 0;
    for (const RootAllocationInfo& root : roots)
        if (root.typeName != nullptr && std::strcmp(root.typeName, typeName) == 0)
        {
            ++count;
            *size = root.size;
        }
    return count;
}

class MonoDomainAllocationRootTest : public testing::Test
{
protected:
    void SetUp() override
    {
        MemoryManager::ThreadInitialize();
        MemoryProfiler::StaticInitialize();
    }
    void TearDown() override
    {
        DestroyMonoDomainAllocationRoot();
        MemoryProfiler::StaticDestroy();
    }
};
}
using namespace MonoDomainAllocationRootTestsLocal;

TEST_F(MonoDomainAllocationRootTest, OneNamedRootChargedFromEveryThreadAndThePreviousRootComesBack)
{
    LogCapture log;
    CreateMonoDomainAllocationRoot();
    CreateMonoDomainAllocationRoot();  // a second start-up call keeps the one root
    void* root = GetMonoDomainAllocationRoot();
    ASSERT_NE(nullptr, root);
    size_t size = 0;
    ASSERT_EQ(1, CountRoots("MonoDomain", &size));
    const size_t own = MemoryProfiler::Get()->GetRelatedMemorySize(root);  // the root block itself
    EXPECT_EQ(own, size);

    // An object being loaded is current when its script data is transferred.
    void* loading = VORNA_MALLOC(kMemDefault, 32);
    PopAndRegisterAllocationRoot(loading, kMemDefault, "Loading", nullptr);
    ASSERT_TRUE(PushAllocationRoot(loading, false));
    const size_t loadingOwn = MemoryProfiler::Get()->GetRelatedMemorySize(loading);
    void* onMain = nullptr;
    {
        MonoDomainAllocationRootScope scope;
        EXPECT_EQ(root, GetCurrentAllocationRoot());
        onMain = VORNA_MALLOC(kMemString, 100);
        {
            MonoDomainAllocationRootScope nested;  // already current: pushes nothing, pops nothing
            EXPECT_EQ(root, GetCurrentAllocationRoot());
        }
        EXPECT_EQ(root, GetCurrentAllocationRoot());
    }
    EXPECT_EQ(loading, GetCurrentAllocationRoot());

    void* onLoader = nullptr;
    void* loaderRootAfter = &onLoader;
    std::thread loader([&] {
        MemoryManager::ThreadInitialize();
        {
            MonoDomainAllocationRootScope scope;
            onLoader = VORNA_MALLOC(kMemString, 60);
        }
        loaderRootAfter = GetCurrentAllocationRoot();
        MemoryProfiler::Get()->ThreadCleanup();
    });
    loader.join();
    EXPECT_EQ(nullptr, loaderRootAfter);
    EXPECT_EQ(own + 160u, MemoryProfiler::Get()->GetRelatedMemorySize(root));
    EXPECT_EQ(loadingOwn, MemoryProfiler::Get()->GetRelatedMemorySize(loading)) << "nothing is charged to the loaded object";
    ASSERT_EQ(1, CountRoots("MonoDomain", &size));
    EXPECT_EQ(own + 160u, size) << "the root map, and so the memory snapshot, lists the root with its blocks";

    VORNA_FREE(kMemString, onMain);
    VORNA_FREE(kMemString, onLoader);
    EXPECT_EQ(own, MemoryProfiler::Get()->GetRelatedMemorySize(root));
    PopAllocationRoot();
    VORNA_FREE(kMemDefault, loading);
    DestroyMonoDomainAllocationRoot();
    EXPECT_EQ(nullptr, GetMonoDomainAllocationRoot());
    EXPECT_EQ(0, CountRoots("MonoDomain", &size));
    EXPECT_TRUE(log.Lines().empty()) << log.Text();
}

TEST_F(MonoDomainAllocationRootTest, WithoutRootOrProfilerNothingIsPushedOrPopped)
{
    void* other = VORNA_MALLOC(kMemDefault, 16);
    PopAndRegisterAllocationRoot(other, kMemDefault, "Other", nullptr);
    ASSERT_TRUE(PushAllocationRoot(other, false));
    {
        MonoDomainAllocationRootScope scope;  // before start-up there is no root to push
        EXPECT_EQ(other, GetCurrentAllocationRoot());
    }
    EXPECT_EQ(other, GetCurrentAllocationRoot());
    PopAllocationRoot();
    VORNA_FREE(kMemDefault, other);
    CreateMonoDomainAllocationRoot();

    // A transfer begun with the profiler off and ended with it on pops nothing it did not push.
    MemoryProfiler::StaticDestroy();
    DestroyMonoDomainAllocationRoot();
    CreateMonoDomainAllocationRoot();  // no profiler: no root map entry
    MonoDomainAllocationRootScope* transfer = new MonoDomainAllocationRootScope();
    EXPECT_EQ(nullptr, GetCurrentAllocationRoot());
    MemoryProfiler::StaticInitialize();
    void* outer = VORNA_MALLOC(kMemDefault, 16);
    PopAndRegisterAllocationRoot(outer, kMemDefault, "Outer", nullptr);
    ASSERT_TRUE(PushAllocationRoot(outer, false));
    delete transfer;
    EXPECT_EQ(outer, GetCurrentAllocationRoot());
    PopAllocationRoot();
    VORNA_FREE(kMemDefault, outer);
    size_t size = 0;
    EXPECT_EQ(0, CountRoots("MonoDomain", &size));
}
#endif
