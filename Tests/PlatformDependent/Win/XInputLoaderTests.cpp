// The game-pad loader over the layer's module, with SDL virtual joysticks as controllers.
#include <gtest/gtest.h>
#include <SDL.h>
#include <vector>
#include "Platform/Win32/Modules.h"
#include "PlatformDependent/Win/XInputLoader.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
int OtherExport() { return 0; }
const ModuleExport kWrongExports[] = {{"XInputGetCapabilities", reinterpret_cast<FARPROC>(&OtherExport)}};
const ModuleMapEntry kWithoutEntryPoint[] = {{"xinput1_3.dll", nullptr, kWrongExports, 1, nullptr, nullptr}};
const ModuleMapEntry kWithoutModule[] = {{"dxgi.dll", nullptr, nullptr, 0, nullptr, nullptr}};

void ExpectNothingConnected()
{
    XINPUT_STATE state;
    for (DWORD user = 0; user < 4; ++user)
        EXPECT_EQ(XInputGetStateSafe(user, &state), DWORD(ERROR_DEVICE_NOT_CONNECTED)) << user;
    DWORD index = 9;
    EXPECT_FALSE(FindFreeXInputUserIndex(0, index));
}

// A virtual game controller with every button and axis; detached when it goes away.
struct VirtualPad
{
    VirtualPad()
    {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "Test Pad";
        const int device = SDL_JoystickAttachVirtualEx(&desc);
        id = SDL_JoystickGetDeviceInstanceID(device);
        joystick = SDL_JoystickOpen(device);
    }
    ~VirtualPad()
    {
        SDL_JoystickClose(joystick);
        for (int device = 0; device < SDL_NumJoysticks(); ++device)
        {
            if (SDL_JoystickGetDeviceInstanceID(device) == id)
                SDL_JoystickDetachVirtual(device);
        }
    }
    SDL_JoystickID id;
    SDL_Joystick* joystick;
};
}

TEST(XInputLoader, WithoutTheModuleNothingIsConnected)
{
    SetModuleNameMap(kWithoutModule, 1);
    LogCapture log;
    EXPECT_FALSE(LoadXInput());
    EXPECT_EQ(log.Text(), "XInput1_3.dll not found.\n");
    ExpectNothingConnected();

    log.Clear();
    SetModuleNameMap(kWithoutEntryPoint, 1);
    EXPECT_FALSE(LoadXInput());
    EXPECT_EQ(log.Text(), "XInput not found.\n");
    ExpectNothingConnected();
    UnloadXInput(); // nothing left to release
    SetModuleNameMap(nullptr, 0);
}

TEST(XInputLoader, ControllersTakeIndicesInConnectionOrderAndFreeThemOnDisconnection)
{
    ASSERT_TRUE(LoadXInput());
    {
        VirtualPad first;
        std::vector<VirtualPad*> pads{new VirtualPad, new VirtualPad};
        XINPUT_STATE state;
        for (DWORD user = 0; user < 3; ++user)
            EXPECT_EQ(XInputGetStateSafe(user, &state), DWORD(ERROR_SUCCESS)) << user;
        EXPECT_EQ(XInputGetStateSafe(3, &state), DWORD(ERROR_DEVICE_NOT_CONNECTED));
        delete pads[0]; // index 1 becomes free
        EXPECT_EQ(XInputGetStateSafe(1, &state), DWORD(ERROR_DEVICE_NOT_CONNECTED));
        DWORD index = 9;
        ASSERT_TRUE(FindFreeXInputUserIndex(1, index));
        EXPECT_EQ(index, 2u);
        EXPECT_FALSE(FindFreeXInputUserIndex(5, index));

        // A pressed button changes the packet number and sets its bit.
        ASSERT_EQ(XInputGetStateSafe(0, &state), DWORD(ERROR_SUCCESS));
        const DWORD packet = state.dwPacketNumber;
        EXPECT_EQ(state.Gamepad.wButtons, 0);
        XINPUT_STATE same;
        ASSERT_EQ(XInputGetStateSafe(0, &same), DWORD(ERROR_SUCCESS));
        EXPECT_EQ(same.dwPacketNumber, packet);
        ASSERT_EQ(SDL_JoystickSetVirtualButton(first.joystick, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED), 0);
        ASSERT_EQ(XInputGetStateSafe(0, &state), DWORD(ERROR_SUCCESS));
        EXPECT_NE(state.dwPacketNumber, packet);
        EXPECT_EQ(state.Gamepad.wButtons, XINPUT_GAMEPAD_A);
        delete pads[1];
    }
    UnloadXInput();
    ExpectNothingConnected();
}

TEST(XInputLoader, DevicePathsWithTheGamePadMarker)
{
    EXPECT_TRUE(IsXInputDevicePath(u"\\\\?\\HID#VID_045E&PID_028E&IG_00#3&1a2b&0&0000#{guid}"));
    EXPECT_TRUE(IsXInputDevicePath(u"\\\\?\\hid#vid_045e&pid_028e&ig_01#3&1a2b"));
    EXPECT_FALSE(IsXInputDevicePath(u"\\\\?\\HID#VID_046D&PID_C21D#Ig-00"));
    EXPECT_FALSE(IsXInputDevicePath(u""));
}
