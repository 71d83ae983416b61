#include <gtest/gtest.h>
#include "Runtime/Utilities/LogAssert.h"

TEST(LogAssert, ErrorLineCarriesFileAndLine)
{
    testing::internal::CaptureStdout();
    DebugStringToFile("M", 0, "F", 12, kError);
    EXPECT_EQ("M\n \n(Filename: F Line: 12)\n\n", testing::internal::GetCapturedStdout());
    testing::internal::CaptureStdout();
    DebugStringToFile("M", 5, "F", 12, kError);
    EXPECT_EQ("M\n \n(Error: 5 Filename: F Line: 12)\n\n", testing::internal::GetCapturedStdout());
}
