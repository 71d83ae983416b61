#pragma once
// A fresh folder below the temporary folder, deleted with everything in it at the end of the test.
#include <string>
#include <cstdlib>
#include <unistd.h>
#include "PlatformDependent/Win/FileSystemServices.h"

class TempFolder
{
public:
    TempFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && base[0] != 0 ? base : "/tmp") + "/vorna_test_XXXXXX";
        m_Path = mkdtemp(&pattern[0]) != nullptr ? pattern : std::string();
    }
    ~TempFolder()
    {
        if (!m_Path.empty())
            DeleteFileOrDirectory(m_Path.c_str());
    }
    EngineString Path() const { return m_Path.c_str(); }
    EngineString Sub(const char* name) const { return (m_Path + "/" + name).c_str(); }

private:
    std::string m_Path;
};
