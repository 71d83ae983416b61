#include <gtest/gtest.h>
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
// The test main thread starts like the player's: the default set-up runs first.
struct MainThreadStart : testing::Environment
{
    void SetUp() override { MemoryManager::ThreadInitialize(); }
};
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new MainThreadStart);
}
