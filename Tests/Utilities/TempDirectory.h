#pragma once
// Fresh folders below the temporary folder (TMPDIR, else /tmp) for the tests of one
// executable: every folder made here is deleted with all it holds when the
// executable's tests end, so no run leaves files behind.
#include <cstdlib>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include <unistd.h>
#include "PlatformDependent/Win/FileSystemServices.h"

namespace TempDirectoryDetail
{
inline std::vector<std::string>& Made()
{
    static std::vector<std::string> made;
    return made;
}

class Cleanup : public testing::Environment
{
public:
    void TearDown() override
    {
        for (const std::string& path : Made())
            DeleteFileOrDirectory(path.c_str());
        Made().clear();
    }
};

inline testing::Environment* const s_Cleanup = testing::AddGlobalTestEnvironment(new Cleanup);
}

// "<tmp>/vorna-<name>-XXXXXX", made now; empty when it cannot be made.
inline std::string MakeTempDirectory(const char* name)
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/vorna-" + name + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    const char* made = mkdtemp(buffer.data());
    if (made == nullptr)
        return std::string();
    TempDirectoryDetail::Made().push_back(made);
    return std::string(made);
}
