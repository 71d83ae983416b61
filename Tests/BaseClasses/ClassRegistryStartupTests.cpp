// The class registry's start-up paths that only a fresh process shows, each run by the
// ClassRegistryStartup program: a maximum class ID set too low keeps its value with the error,
// an unset one becomes the highest class ID + 1, and the navigation module registers itself only
// when no other module did before the class registration.
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// The program's standard output and error for one case, and its exit status.
std::string RunStartup(const char* caseName, int& status)
{
    const std::string command = std::string(VORNA_CLASS_REGISTRY_STARTUP) + " " + caseName + " 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
    {
        status = -1;
        return output;
    }
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, got);
    status = pclose(pipe);
    return output;
}

bool Has(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }
}

TEST(ClassRegistryStartup, EachPathInAProcessOfItsOwn)
{
    const char kTooLow[] = "Predefined maximum classID is too low. Please change RegisterMaximumClassID in "
                           "RegisterAllClasses.cpp to the highest possible classID used in a player + 1.";
    const struct
    {
        const char* name;
        std::vector<std::string> lines;
        bool tooLow;
    } cases[] = {
        // The predefined value stays; classes below it are still tested.
        {"too-low", {"maximum 100\n", "Texture2D from Texture 1\n", "NavMeshAgent registered 1\n"}, true},
        {"unset", {"maximum 221\n", "Texture2D from Texture 1\n"}, false},
        {"default", {"maximum 221\n", "NavMeshAgent registered 1\n", "module internal calls 2\n"}, false},
        // The table was not empty: the navigation module did not register itself, neither for
        // its classes nor for its internal calls; the other module was asked for both.
        {"module-first",
         {"other module classes\n", "NavMeshAgent registered 0\n", "other module calls\n", "module internal calls 0\n"},
         false},
    };
    for (const auto& c : cases)
    {
        int status = -1;
        const std::string output = RunStartup(c.name, status);
        EXPECT_EQ(0, status) << c.name << "\n" << output;
        for (const std::string& line : c.lines)
            EXPECT_TRUE(Has(output, line)) << c.name << ": " << line << "\n" << output;
        EXPECT_EQ(c.tooLow, Has(output, kTooLow)) << c.name << "\n" << output;
    }
}
