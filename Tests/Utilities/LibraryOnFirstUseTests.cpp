// Libraries opened on first use: every named function is filled from the library; a library
// that cannot be opened or lacks a function fails with the reason in one error naming both. A
// table is loaded once, by the first caller of any thread, and a failed load is not retried.
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Utilities/LibraryOnFirstUse.h"
#include "Tests/Utilities/LogCapture.h"

TEST(LibraryOnFirstUse, FillsEveryFunctionOrFailsNamingTheLibraryAndWhatIsMissing)
{
    struct Case
    {
        const char* library;
        const char* second; // the second function asked for, after "cos"
        bool opens;
        std::string error;
    } cases[] = {
        { "libm.so.6", "sqrt", true, "" },
        { "libm.so.6", "vorna_no_such_function", false, "Testing is unavailable: libm.so.6 has no function vorna_no_such_function." },
        { "libvorna-no-such-library.so.1", "sqrt", false,
          "Testing is unavailable: libvorna-no-such-library.so.1 could not be loaded (libvorna-no-such-library.so.1: " },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.library) + " " + c.second);
        double (*cosine)(double) = nullptr;
        double (*second)(double) = nullptr;
        LogCapture capture;
        EXPECT_EQ(c.opens, OpenLibraryOnFirstUse(c.library, "Testing is unavailable", { Slot("cos", cosine), Slot(c.second, second) }));
        if (c.opens)
        {
            ASSERT_NE(cosine, nullptr);
            ASSERT_NE(second, nullptr);
            EXPECT_EQ(1.0, cosine(0.0));
            EXPECT_EQ(3.0, second(9.0));
            EXPECT_TRUE(capture.Text().empty()) << capture.Text();
        }
        else
        {
            EXPECT_TRUE(capture.Contains(c.error.c_str())) << capture.Text();
            EXPECT_EQ(second, nullptr);
        }
    }
}

namespace
{
struct LoadingTable
{
    int value = 0;
};
struct FailingTable
{
};
std::atomic<int> s_LoadingCalls{ 0 }, s_FailingCalls{ 0 };
const LoadingTable* GetLoadingTable()
{
    return LoadLibraryTableOnce<LoadingTable>([](LoadingTable& table) {
        ++s_LoadingCalls;
        table.value = 7;
        return true;
    });
}
const FailingTable* GetFailingTable()
{
    return LoadLibraryTableOnce<FailingTable>([](FailingTable&) {
        ++s_FailingCalls;
        return false;
    });
}
}

TEST(LibraryOnFirstUse, ATableIsLoadedOnceWhateverTheThreadsAndAFailedLoadIsNotRetried)
{
    std::atomic<int> wrong{ 0 };
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&wrong] {
            for (int k = 0; k < 100; ++k)
            {
                const LoadingTable* table = GetLoadingTable();
                if (table == nullptr || table->value != 7 || GetFailingTable() != nullptr)
                    ++wrong;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(0, wrong.load());
    EXPECT_EQ(1, s_LoadingCalls.load());
    EXPECT_EQ(1, s_FailingCalls.load());
}
