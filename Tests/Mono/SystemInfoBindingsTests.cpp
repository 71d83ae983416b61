// VornaEngine.SystemInfo from C#: the graphics facts of an injected device (render textures
// switched off, truncated video memory, the fill-rate table, out-of-range formats), the
// defaults of a device that reported nothing, the fixed desktop answers and the machine's.
#include <gtest/gtest.h>
#include <string>
#include "PlatformDependent/Win/SystemInfo.h"
#include "PlatformDependent/Win/SystemServices.h"
#include "Runtime/GfxDevice/GraphicsPixelFillrate.h"
#include "Runtime/Scripting/ScriptingSystemInfoServices.h"
#include "Tests/Mono/BindingCallTest.h"

namespace
{
// At file scope because the service below is a lambda without captures. It copies these facts when
// a script asks, so a test can change them after SetUp and before its call.
SystemInfoGraphicsFacts s_Facts;

class SystemInfoBindingsTest : public BindingCallTest
{
protected:
    SystemInfoBindingsTest() : BindingCallTest("SystemInfoCalls") {}

    void SetUp() override
    {
        BindingCallTest::SetUp();
        // Starts from the defaults again, so that nothing a former test changed carries over.
        s_Facts = SystemInfoGraphicsFacts();
        s_Facts.deviceName = "Test Renderer";
        s_Facts.deviceVendor = "Test Vendor";
        s_Facts.deviceVersion = "OpenGL 4.5 [test]";
        // The script prints the device first and in decimal: 0x1234 as 4660, then 0x7777 as 30583.
        // The fill-rate table does not list this pair, which gives -1.
        s_Facts.vendorID = 0x7777;
        s_Facts.deviceID = 0x1234;
        s_Facts.shaderLevel = 30;
        // The fraction is cut off, not rounded: scripts read 255.
        s_Facts.videoMemoryMB = 255.9f;
        s_Facts.maxTextureSize = 8192;
        s_Facts.maxRenderTargets = 4;
        s_Facts.npotSupport = 2;
        s_Facts.npotRenderTextureSupport = 1;
        s_Facts.renderToTexture = true;
        s_Facts.vertexPrograms = true;
        s_Facts.fragmentPrograms = true;
        s_Facts.textures3D = true;
        s_Facts.renderTextureFormats[0] = true;
        s_Facts.renderTextureFormats[1] = true;
        ScriptingSystemInfoServices services;
        services.getGraphicsFacts = [](SystemInfoGraphicsFacts& facts) { facts = s_Facts; };
        services.lookupPixelFillrate = [](int vendorID, int deviceID) {
            return int(LookupGraphicsPixelFillrate(UInt32(vendorID), UInt32(deviceID)));
        };
        SetScriptingSystemInfoServices(services);
    }
    void TearDown() override
    {
        // Empty services replace the lambdas before the base fixture is torn down, so later tests
        // do not read these facts.
        SetScriptingSystemInfoServices(ScriptingSystemInfoServices());
        BindingCallTest::TearDown();
    }
    bool Format(int format)
    {
        void* arguments[] = { &format };
        // The C# bool comes back boxed; unboxing gives the address of its single byte.
        return *static_cast<mono_byte*>(mono_object_unbox(Invoke("Format", arguments))) != 0;
    }
};

TEST_F(SystemInfoBindingsTest, TheDevicesFactsWithTruncatedMemoryAndAnUnlistedAdapter)
{
    EXPECT_EQ(Call("Graphics", nullptr), "Test Renderer|Test Vendor|OpenGL 4.5 [test]|4660 30583 30 255 8192 2 -1");
    EXPECT_EQ(Call("Support", nullptr), "True True True True False False 4 True");
}

TEST_F(SystemInfoBindingsTest, AListedAdapterGivesTheTablesFigure)
{
    int count = 0;
    const GraphicsVendorEntry* vendors = GetGraphicsVendorTable(count);
    const GraphicsVendorEntry* vendor = nullptr;
    const GraphicsDeviceEntry* device = nullptr;
    // A vendor's device list ends at device ID 0. Both loops stop at the first entry with a
    // positive figure, which cannot be mistaken for the -1 of an unlisted adapter.
    for (int i = 0; i < count && device == nullptr; ++i)
        for (const GraphicsDeviceEntry* d = vendors[i].devices; d->deviceID != 0 && device == nullptr; ++d)
            if (d->fillrate > 0)
            {
                vendor = &vendors[i];
                device = d;
            }
    // Vendor and device are set together, so this one check covers both pointers.
    ASSERT_NE(device, nullptr);
    s_Facts.vendorID = int(vendor->vendorID);
    s_Facts.deviceID = int(device->deviceID);
    const std::string graphics = Call("Graphics", nullptr);
    // The figure is the last field. The search runs from the end because the names before it
    // contain spaces too.
    EXPECT_EQ(graphics.substr(graphics.rfind(' ') + 1), std::to_string(device->fillrate)) << graphics;
}

TEST_F(SystemInfoBindingsTest, SwitchedOffRenderTexturesHideEveryRenderTargetFeature)
{
    for (int variant = 0; variant < 2; ++variant)
    {
        // Off engine-wide, or not supported by the device: the device's other answers do not matter.
        s_Facts.renderTexturesEnabled = variant != 0;
        // Exactly one of the two switches is off in each pass: the engine's in pass 0, the
        // device's in pass 1. Either alone turns the 4 render targets into 0 and hides format 0,
        // which the facts still list.
        s_Facts.renderToTexture = variant == 0;
        EXPECT_EQ(Call("Support", nullptr), "False False False True False False 0 True") << variant;
        EXPECT_FALSE(Format(0)) << variant;
    }
}

TEST_F(SystemInfoBindingsTest, FormatsOutsideTheEnginesAnswerFalse)
{
    // Turning on the last format tests the upper edge: count - 1 answers true and count itself
    // false. Format 2 is in range but not supported.
    s_Facts.renderTextureFormats[kSystemInfoRenderTextureFormatCount - 1] = true;
    EXPECT_TRUE(Format(0));
    EXPECT_TRUE(Format(1));
    EXPECT_FALSE(Format(2));
    EXPECT_TRUE(Format(kSystemInfoRenderTextureFormatCount - 1));
    // The smallest int is written as a subtraction because 2147483648 does not fit in an int.
    for (int outside : { -1, int(kSystemInfoRenderTextureFormatCount), 1000000, -2147483647 - 1 })
        EXPECT_FALSE(Format(outside)) << outside;
}

TEST_F(SystemInfoBindingsTest, ADeviceThatReportedNothingReadsItsDefaults)
{
    // Replaces the services SetUp installed, so neither the facts nor the fill-rate lookup is
    // there to answer.
    SetScriptingSystemInfoServices(ScriptingSystemInfoServices());
    EXPECT_EQ(Call("Graphics", nullptr), "|||0 0 0 0 0 0 -1");
    EXPECT_EQ(Call("Support", nullptr), "False False False False False False 0 False");
    EXPECT_FALSE(Format(0));
}

TEST_F(SystemInfoBindingsTest, ADesktopHasNoSensorsAndTheMachinesOwnAnswers)
{
    EXPECT_EQ(Call("Device", nullptr), "3 False False False False");
    // The expected text is built from the native functions, since the answers differ between
    // machines. The processor name is used twice: a processor "X" with 16384 MB ends the line as
    // "X (16384 MB)".
    const std::string expected = std::string(GetOSVersionString().c_str()) + "|" + GetProcessorName().c_str() + "|" +
                                 std::to_string(GetProcessorCount()) + "|" + std::to_string(GetPhysicalMemoryMB()) +
                                 "|" + GetDeviceUniqueIdentifier().c_str() + "|" + GetComputerNameString().c_str() +
                                 "|" + GetProcessorName().c_str() + " (" + std::to_string(GetPhysicalMemoryMB()) +
                                 " MB)";
    EXPECT_EQ(Call("Machine", nullptr), expected);
}
}
