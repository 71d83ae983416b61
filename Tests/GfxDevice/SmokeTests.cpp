/*
 * Checks that the null device builds and reports its kind.
 */
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/null/NullGfxDevice.h"
TEST(Smoke, Builds) { NullGfxDevice d; EXPECT_EQ(kGfxDeviceKindNull, d.GetRenderer()); }
