#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Allocator/IMemoryProfiler.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/EngineString.h"
#include "Tests/Serialize/ValueTransferTestSupport.h"

TEST(FastPropertyName, IdsTellTheKindOfName)
{
    EXPECT_STREQ("<noninit>", FastPropertyName().GetName());
    const FastPropertyName a("_IdsTellKindA"), again("_IdsTellKindA"), b("_IdsTellKindB"), lower("_idstellkinda");
    EXPECT_EQ(a.index, again.index);
    EXPECT_EQ(a.index + 1, b.index);
    EXPECT_NE(a.index, lower.index);
    EXPECT_EQ(0, a.index & 0xC0000000);
    EXPECT_STREQ("_IdsTellKindB", b.GetName());

    // Built-in names from the three tables keep their text and carry the table's tag.
    const struct { const char* name; unsigned tag; } builtins[] = {
        { "white_TexelSize", 0x40000000u }, { "white", 0xC0000000u }, { "vorna_RandomRotation16", 0xC0000000u },
    };
    for (const auto& c : builtins)
    {
        const FastPropertyName n(c.name);
        EXPECT_EQ(c.tag, unsigned(n.index) & 0xC0000000u) << c.name;
        EXPECT_STREQ(c.name, n.GetName());
    }
    FastPropertyName never;
    never.index = 0x3FFFFFF0;
    EXPECT_STREQ("<noninit>", never.GetName());
}

TEST(FastPropertyName, ThreadsInterningOverlappingNamesAgree)
{
    const int kThreads = 8, kNames = 200;
    std::vector<std::vector<int> > ids(kThreads, std::vector<int>(kNames));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &ids] {
            // Each thread walks the same names from another starting point; half are shared by all.
            for (int k = 0; k < kNames; ++k)
            {
                const int i = (k + t * 25) % kNames;
                const std::string name = "_Overlap" + std::to_string(i < kNames / 2 ? i : i + 1000 * (t % 2));
                ids[t][i] = FastPropertyName(name.c_str()).index;
            }
        });
    for (std::thread& t : threads)
        t.join();
    for (int t = 1; t < kThreads; ++t)
    {
        for (int i = 0; i < kNames; ++i)
        {
            if (i < kNames / 2 || t % 2 == 0)
            {
                ASSERT_EQ(ids[0][i], ids[t][i]) << "thread " << t << " name " << i;
            }
        }
    }
    for (int i = 0; i < kNames; ++i)
    {
        const std::string name = "_Overlap" + std::to_string(i);
        EXPECT_STREQ(name.c_str(), FastPropertyName(name.c_str()).GetName());
    }
}

namespace
{
struct PropertyHolder
{
    FastPropertyName property;
    static const char* GetTypeString() { return "PropertyHolder"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(property, "first"); }
};
}

TEST(FastPropertyName, FieldIsStoredAsItsText)
{
    PropertyHolder written;
    written.property.Init("_RoundTripColor");
    const ByteArray data = WriteValue<false>(written);
    // A string field: the byte count, the text, aligned to 4.
    const char expected[] = "\x0f\0\0\0_RoundTripColor";
    ASSERT_EQ(20u, data.size());
    EXPECT_EQ(0, std::memcmp(data.data(), expected, 19));

    TypeTree tree;
    BuildTree(written, tree);
    ASSERT_EQ(1u, tree.m_Children.size());
    const TypeTree& field = tree.m_Children.front();
    EXPECT_EQ("FastPropertyName", field.m_Type);
    EXPECT_EQ("first", field.m_Name);
    ASSERT_EQ(1u, field.m_Children.size());
    EXPECT_EQ("string", field.m_Children.front().m_Type);
    EXPECT_EQ("name", field.m_Children.front().m_Name);

    PropertyHolder read, streamed;
    SafeReadValue(read, tree, data);
    EXPECT_EQ(written.property.index, read.property.index);
    ReadValue<false>(streamed, data);
    EXPECT_EQ(written.property.index, streamed.property.index);

    // A name first met while reading is interned with a new id.
    PropertyHolder fresh;
    ByteArray renamed = data;
    std::memcpy(renamed.data() + 4, "_RoundTripColoX", 15);
    ReadValue<false>(fresh, renamed);
    EXPECT_NE(written.property.index, fresh.property.index);
    EXPECT_STREQ("_RoundTripColoX", fresh.property.GetName());
}

namespace
{
// Records the roots pushed on this thread. (Tests run without the counting memory manager, so
// the charge is shown by the root current while the key copy is made: the one pushed.)
class RootRecorder : public IMemoryProfiler
{
public:
    std::vector<void*> pushed;
    int depth = 0;

    void RegisterAllocation(void*, MemLabelId, const char*, int, size_t) override {}
    void UnregisterAllocation(void*, AllocatorBase*, size_t, void** outRoot) override
    {
        if (outRoot)
            *outRoot = nullptr;
    }
    void RegisterHeapBlock(ProfilerAllocationHeader*, size_t) override {}
    void UnregisterHeapBlock(ProfilerAllocationHeader*, size_t) override {}
    void RegisterRootAllocation(void*, AllocatorBase*, const char*, const char*) override {}
    void TransferOwnership(void*, AllocatorBase*, void*) override {}
    bool PushRoot(void* root, bool) override
    {
        if (std::this_thread::get_id() != m_Thread)
            return false;
        pushed.push_back(root);
        ++depth;
        return true;
    }
    void PopRoot() override
    {
        if (std::this_thread::get_id() == m_Thread)
            --depth;
    }
    void* GetCurrentRoot() override { return nullptr; }
    bool IsInsideProfiler() override { return false; }
    void ThreadCleanup() override {}
    void RegisterExternalAllocation(const void*, size_t) override {}
    void UnregisterExternalAllocation(const void*, size_t) override {}

private:
    std::thread::id m_Thread = std::this_thread::get_id();
};
}

TEST(FastPropertyName, KeyCopiesAreChargedToTheShaderLibraryRoot)
{
    // Names new to the registry on every run of the case.
    static int s_Run = 0;
    const std::string run = std::to_string(++s_Run);
    const std::string before = "_ChargedBeforeTheRoot" + run, after = "_ChargedToTheLibrary" + run;
    FastPropertyName("_ChargedKnownName");
    IMemoryProfiler* const saved = GetIMemoryProfiler();
    int libraryRoot = 0;
    RootRecorder recorder;
    SetIMemoryProfiler(&recorder);

    FastPropertyName(before.c_str());  // no root yet: charged to no object
    SetShaderLibraryAllocationRoot(&libraryRoot);
    FastPropertyName(after.c_str());
    FastPropertyName("_ChargedKnownName");       // already interned: nothing copied
    SetShaderLibraryAllocationRoot(nullptr);
    SetIMemoryProfiler(saved);

    // Per new name: the root around the key copy, then the registry map's own (null) root for its node.
    const std::vector<void*> expected = { nullptr, nullptr, &libraryRoot, nullptr };
    EXPECT_EQ(expected, recorder.pushed);
    EXPECT_EQ(0, recorder.depth);
}
