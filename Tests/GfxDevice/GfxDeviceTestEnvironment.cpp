#include "Tests/GfxDevice/GfxDeviceTestEnvironment.h"
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/null/NullGfxDevice.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
GfxTextureId s_First = 0, s_Second = 0;

// Runs before every test: takes the first two texture IDs of the process and builds the name lists.
class GfxDeviceEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        NullGfxDevice device;
        s_First = device.CreateTextureID();
        s_Second = device.CreateTextureID();
        FastPropertyName warmUp("_MainTex");
    }
};
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new GfxDeviceEnvironment);
}

GfxTextureId GetFirstTextureIDOfProcess() { return s_First; }
GfxTextureId GetSecondTextureIDOfProcess() { return s_Second; }
