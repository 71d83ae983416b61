#include <gtest/gtest.h>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Containers/ConstantString.h"
#include "Runtime/Containers/ConstantStringManager.h"
#include <cstring>

TEST(ConstantString, SharedTextsCostNoAllocation)
{
    MemoryManager::ThreadInitialize(); // live-byte counters run from the default set-up on
    ASSERT_NE(nullptr, GetConstantStringManager());
    EXPECT_EQ(2u, GetConstantStringManager()->GetStringCount());
    const size_t before = GetMemoryManager().GetAllocatedMemory(kMemBaseObject);
    ConstantString s("TextMesh", kMemBaseObject);
    EXPECT_FALSE(s.owns_string());
    EXPECT_EQ(GetConstantStringManager()->FindString("TextMesh"), s.get_word());
    EXPECT_EQ(before, GetMemoryManager().GetAllocatedMemory(kMemBaseObject));
    s.clear();
    EXPECT_EQ(GetConstantStringManager()->GetEmptyString(), s.get_word());
    EXPECT_STREQ("", s.c_str());
}

TEST(ConstantString, PrivateCopyHasHeaderAndLabel)
{
    MemoryManager::ThreadInitialize(); // live-byte counters run from the default set-up on
    MemoryManager& mm = GetMemoryManager();
    const size_t before = mm.GetAllocatedMemory(kMemBaseObject);
    {
        ConstantString s("Cube", kMemBaseObject);
        EXPECT_TRUE(s.owns_string());
        EXPECT_EQ(before + 9, mm.GetAllocatedMemory(kMemBaseObject)); // 4-byte header + "Cube" + NUL
        const char* text = reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(s.get_word()) & ~uintptr_t(1));
        EXPECT_EQ(text, s.c_str());
        EXPECT_STREQ("Cube", s.c_str());
        uint32_t header;
        std::memcpy(&header, text - 4, 4);
        EXPECT_EQ((uint32_t(kMemBaseObjectId) << 16) | 1u, header);
        // A second text releases the first copy.
        s.assign("Sphere", kMemBaseObject);
        EXPECT_EQ(before + 11, mm.GetAllocatedMemory(kMemBaseObject));
        EXPECT_STREQ("Sphere", s.c_str());
    }
    // Destroying the handle frees the copy under the label kept in its header.
    EXPECT_EQ(before, mm.GetAllocatedMemory(kMemBaseObject));
}
