// Libraries opened on first use: every named function is filled from the library; a library
// that cannot be opened or lacks a function fails with the reason in one error naming both.
#include <gtest/gtest.h>
#include <string>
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
