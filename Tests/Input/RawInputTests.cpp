// The input backend's parts that need no device: how a HID device's values become axis slots,
// axis values and hat directions, and the raw mouse through WM_INPUT packets on a headless
// window of the platform stand-in.
#include <cmath>
#include <cstring>
#include <vector>
#include <gtest/gtest.h>
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/RawInputDevices.h"
#include "Platform/Win32/Window.h"
#include "PlatformDependent/Win/Input.h"
#include "PlatformDependent/Win/RawInput/RawInput.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/InputManager.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Builds HID devices from hand-made capability records and compares their slots, axis values and
// button events with expected tables, then sends raw mouse packets through a message loop. The
// HidDeviceValues tests call HidDevice directly: capabilities go in first, buttons before values
// where a test has both, then the joystick state is created where reports are to be applied. The
// RawMouseTest tests post packets or send messages to a window whose procedure hands them to the
// input backend; Frame then polls the backend and reads the mouse delta from the fixture's
// InputManager. Failures inside the backend are checked through the text they log.
struct Value
{
    USAGE usage;
    LONG minimum, maximum;
};

// One single (not range) value capability per entry, data indices 10, 11, ...
std::vector<HIDP_VALUE_CAPS> ValueCaps(const std::vector<Value>& values)
{
    std::vector<HIDP_VALUE_CAPS> caps(values.size());
    for (size_t i = 0; i < values.size(); ++i)
    {
        // Zeroing leaves IsRange at 0, which makes NotRange the valid half of the union. The
        // position in the list gives the data index, so the third value of a case has index 12.
        memset(&caps[i], 0, sizeof(caps[i]));
        caps[i].UsagePage = 1;
        caps[i].NotRange.Usage = values[i].usage;
        caps[i].NotRange.DataIndex = USHORT(10 + i);
        caps[i].LogicalMin = values[i].minimum;
        caps[i].LogicalMax = values[i].maximum;
    }
    return caps;
}

// (data index, kind, slot) of every value handler.
struct Slot
{
    int dataIndex;
    HidDataHandler::Kind kind;
    int slot;
    bool operator==(const Slot& o) const { return dataIndex == o.dataIndex && kind == o.kind && slot == o.slot; }
};

// Follows the iteration order of the handler container. The expected lists are written in
// ascending data index and compared element by element, so a container with another order would
// fail them.
std::vector<Slot> ValueSlots(const HidDevice& device)
{
    std::vector<Slot> slots;
    for (const auto& entry : device.GetDataHandlers())
    {
        if (entry.second.kind != HidDataHandler::kButton)
            slots.push_back({entry.first, entry.second.kind, entry.second.slot});
    }
    return slots;
}

// Usage and logical range of each control. The two hats share a usage and differ in their range:
// eight positions for kHat, four for kHat4, which is what the ignored-hat case depends on.
const Value kX = {0x30, 0, 65535}, kY = {0x31, 0, 65535}, kZ = {0x32, 0, 255}, kRx = {0x33, 0, 65535},
            kRy = {0x34, 0, 65535}, kSlider = {0x36, 0, 1023}, kDial = {0x37, 0, 1023}, kWheel = {0x38, 0, 1023},
            kHat = {0x39, 0, 7}, kHat4 = {0x39, 0, 3}, kRudder = {0xBA, 0, 1023}, kThrottle = {0xBB, 0, 1023};
const HidDataHandler::Kind kAxis = HidDataHandler::kAxis, kHatKind = HidDataHandler::kHat;
}

TEST(HidDeviceValues, ValuesTakeSlotsInSortOrder)
{
    const struct
    {
        const char* name;
        // Given to SetValueCaps and decides which usages count. With 2, X and Y at indices 10 and
        // 11 get no handler while rudder and throttle take slots 0 and 1, although ValueCaps
        // writes page 1 into every record.
        USAGE topPage;
        std::vector<Value> values;
        // In the first case the list Hat, Ry, X, Rx, Y has indices 10 to 14. The axes sort to X 0,
        // Y 1, Rx 2, Ry 3 and the hat follows at 4. A hat fills two slots, x and y, so in the
        // second case the next hat starts at 6.
        std::vector<Slot> slots;
    } cases[] = {
        {"pad: X Y Rx Ry and one hat", 1, {kHat, kRy, kX, kRx, kY}, {{10, kHatKind, 4}, {11, kAxis, 3}, {12, kAxis, 0}, {13, kAxis, 2}, {14, kAxis, 1}}},
        {"two hats after four axes", 1, {kX, kY, kZ, kRx, kHat, kHat}, {{10, kAxis, 0}, {11, kAxis, 1}, {12, kAxis, 2}, {13, kAxis, 3}, {14, kHatKind, 4}, {15, kHatKind, 6}}},
        {"simulation controls: rudder and throttle only", 2, {kX, kY, kRudder, kThrottle}, {{12, kAxis, 0}, {13, kAxis, 1}}},
        {"a rudder sorts with Z", 2, {kThrottle, kRudder}, {{10, kAxis, 1}, {11, kAxis, 0}}},
        {"a four-position hat is ignored", 1, {kX, kHat4, kHat}, {{10, kAxis, 0}, {12, kHatKind, 1}}},
        {"a third slider is ignored", 1, {kSlider, kDial, kWheel, kX}, {{10, kAxis, 1}, {11, kAxis, 2}, {13, kAxis, 0}}},
        {"a fifth hat is ignored", 1, {kHat, kHat, kHat, kHat, kHat}, {{10, kHatKind, 0}, {11, kHatKind, 2}, {12, kHatKind, 4}, {13, kHatKind, 6}}},
    };
    for (const auto& c : cases)
    {
        HidDevice device(0);
        const std::vector<HIDP_VALUE_CAPS> caps = ValueCaps(c.values);
        device.SetValueCaps(c.topPage, caps.data(), USHORT(caps.size()));
        // Ignored values have no entry in the expected list, so a handler too many fails here just
        // as a wrong slot does.
        EXPECT_EQ(c.slots, ValueSlots(device)) << c.name;
    }
}

TEST(HidDeviceValues, RangeCapabilitiesAndButtons)
{
    // One range of X..Rz over data indices 20-25 (usages follow the indices), plus a single Y on
    // index 21. Indices 20-23 are buttons already, and keep that first handler; every value still
    // takes its slot: X 0, Y 1, the second Y 2, Z 3, Rx 4, Ry 5.
    HIDP_VALUE_CAPS caps[2];
    memset(caps, 0, sizeof(caps));
    caps[0].IsRange = 1;
    caps[0].Range.UsageMin = 0x30;
    caps[0].Range.UsageMax = 0x35;
    caps[0].Range.DataIndexMin = 20;
    caps[0].Range.DataIndexMax = 25;
    caps[0].LogicalMax = 1023;
    caps[1].NotRange.Usage = 0x31;
    caps[1].NotRange.DataIndex = 21;
    caps[1].LogicalMax = 1023;
    HIDP_BUTTON_CAPS buttons[2];
    memset(buttons, 0, sizeof(buttons));
    buttons[0].IsRange = 1;
    buttons[0].Range.DataIndexMin = 0;
    buttons[0].Range.DataIndexMax = 23; // 24 buttons; the indices 20-23 stay buttons
    buttons[1].NotRange.DataIndex = 30;
    HidDevice device(0);
    // Buttons must go in first: an index keeps the handler it got first, so with the calls swapped
    // index 21 would be an axis.
    device.SetButtonCaps(buttons, 2);
    device.SetValueCaps(1, caps, 2);
    EXPECT_EQ(25u, device.GetButtonBitCount());
    const auto& handlers = device.GetDataHandlers();
    EXPECT_EQ(HidDataHandler::kButton, handlers.at(21).kind);
    // Button slots run on across capabilities: indices 0-23 fill slots 0-23, so the single button
    // at index 30 gets slot 24, and the bit count above is 25.
    EXPECT_EQ(24, handlers.at(30).slot);
    EXPECT_EQ(HidDataHandler::kAxis, handlers.at(24).kind);
    // Index 24 is the fifth of the range, usage 0x34. It would be slot 4 by its place in the
    // range, but the second Y pushes everything after it up by one.
    EXPECT_EQ(5, handlers.at(24).slot); // Ry
    EXPECT_EQ(1023, handlers.at(25).maximum);
    HidDevice few(0);
    // Passes the single button at index 30 alone, so a count of one has to be raised to the
    // minimum.
    few.SetButtonCaps(buttons + 1, 1);
    EXPECT_EQ(20u, few.GetButtonBitCount()) << "at least 20 button bits";
}

// The expected values follow 2 * (raw - minimum) / (maximum - minimum) - 1. For 15 in 10..20 that
// is 2 * 5 / 10 - 1 = 0. For 32768 in 0..65535 it is 65536 / 65535 - 1 = 1 / 65535, a result so
// small that rounding the ratio to float before subtracting 1 would already miss it.
TEST(HidDeviceValues, AxisValuesWorkedByHand)
{
    const struct
    {
        ULONG raw;
        LONG minimum, maximum;
        float expected;
    } cases[] = {
        {0, 0, 65535, -1.0f},
        {32768, 0, 65535, 1.0f / 65535.0f},
        {65535, 0, 65535, 1.0f},
        {15, 10, 20, 0.0f},
        {20, 10, 20, 1.0f},
        {5, 5, 5, 0.0f},            // an empty range reads 0
        {70000, 0, 0, 0.0f},        // also for values outside it
        {0xFFFFFFFFu, -1, 1, -1.0f}, // raw −1 of −1..1: the difference is taken unsigned
    };
    for (const auto& c : cases)
    {
        const float value = HidDevice::AxisValue(c.raw, c.minimum, c.maximum);
        // An empty range would divide by zero if it were not handled apart, so finiteness is
        // checked on its own.
        EXPECT_TRUE(std::isfinite(value));
        EXPECT_FLOAT_EQ(c.expected, value) << c.raw << " of " << c.minimum << ".." << c.maximum;
    }
}

TEST(HidDeviceValues, ReportDataFeedsAxesHatsAndButtonEvents)
{
    // Ten buttons; X and Y; a hat in slots 2 and 3.
    const std::vector<HIDP_VALUE_CAPS> caps = ValueCaps({kX, kY, kHat});
    HIDP_BUTTON_CAPS buttons;
    memset(&buttons, 0, sizeof(buttons));
    buttons.IsRange = 1;
    // The minimum stays 0 from the memset, which gives buttons 0-9 and leaves index 10 free for X,
    // the first value from ValueCaps.
    buttons.Range.DataIndexMax = 9;
    HidDevice device(3);
    device.SetButtonCaps(&buttons, 1);
    device.SetValueCaps(1, caps.data(), USHORT(caps.size()));
    // Stops the test on failure, because the next line dereferences the state.
    ASSERT_TRUE(device.CreateJoystickState(u"\\\\?\\HID#VID_1234&PID_0001#x", 0));
    JoystickState& joystick = *device.GetJoystickState();
    EXPECT_EQ(350 + 60 + 7, joystick.m_ButtonCodes[7]);
    EXPECT_FALSE(joystick.m_XInputPaired);

    HIDP_DATA items[4] = {};
    items[0].DataIndex = 10, items[0].RawValue = 65535; // X
    // Positions go clockwise in steps of 45 degrees from 0, up. Position 6 is 270 degrees, so x is
    // -1 in slot 2 and y is 0 in slot 3.
    items[1].DataIndex = 12, items[1].RawValue = 6;     // hat: left
    items[2].DataIndex = 4, items[2].On = 1;            // button 4
    items[3].DataIndex = 500, items[3].RawValue = 7;    // no handler
    device.ApplyReportData(items, 4);
    EXPECT_FLOAT_EQ(1.0f, joystick.m_Axes[0]);
    EXPECT_FLOAT_EQ(-1.0f, joystick.m_Axes[2]);
    EXPECT_FLOAT_EQ(0.0f, joystick.m_Axes[3]);
    // One event for ten buttons: a button that was up and is not in the report queues nothing.
    ASSERT_EQ(1u, joystick.m_ButtonEvents.size());
    EXPECT_EQ(4, joystick.m_ButtonEvents[0].button);
    EXPECT_TRUE(joystick.m_ButtonEvents[0].down);

    // Hat values outside 0-7 are centred; the button, absent now, is released once.
    const struct
    {
        ULONG hat;
        float x, y;
    } hats[] = {{1, 0.70710677f, 0.70710677f}, {8, 0.0f, 0.0f}, {4, 0.0f, -1.0f}, {0xFFFFFFFFu, 0.0f, 0.0f}};
    for (const auto& h : hats)
    {
        // Drops the events of the report before, so that the size below counts this report alone.
        joystick.m_ButtonEvents.clear();
        items[1].RawValue = h.hat;
        // A count of 2 leaves out items[2], button 4. A button missing from a report counts as up,
        // which gives one release in the first round and no further event once it is up.
        device.ApplyReportData(items, 2);
        EXPECT_FLOAT_EQ(h.x, joystick.m_Axes[2]) << h.hat;
        EXPECT_FLOAT_EQ(h.y, joystick.m_Axes[3]) << h.hat;
        // The loop variable is a reference into the array, so this address comparison is true for
        // the first entry alone.
        EXPECT_EQ(&h == hats ? 1u : 0u, joystick.m_ButtonEvents.size()) << h.hat;
    }

    // Axis slots from 20 on feed nothing.
    const std::vector<HIDP_VALUE_CAPS> many = ValueCaps(std::vector<Value>(25, kX));
    HidDevice wide(0);
    wide.SetValueCaps(1, many.data(), USHORT(many.size()));
    ASSERT_TRUE(wide.CreateJoystickState(u"x", 0));
    std::vector<HIDP_DATA> values(25);
    for (size_t i = 0; i < values.size(); ++i)
        values[i].DataIndex = USHORT(10 + i), values[i].RawValue = 65535;
    wide.ApplyReportData(values.data(), ULONG(values.size()));
    for (int slot = 0; slot < kRawInputAxisCount; ++slot)
        EXPECT_FLOAT_EQ(1.0f, wide.GetJoystickState()->m_Axes[slot]) << slot;
}

namespace
{
// Ignores the handled result and passes every message on to the default procedure as well, so
// window handling goes on as usual next to the input backend.
LRESULT RawInputTestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    int handled = 0;
    ProcessInputMessage(window, message, wParam, lParam, &handled);
    return DefWindowProcW(window, message, wParam, lParam);
}

// Gives each test an initialized, active backend bound to a window of its own. The InputManager is
// put in the context before InputInit, and TearDown shuts the backend down before it destroys the
// window.
class RawMouseTest : public testing::Test
{
protected:
    InputManager input{MemLabelId(kMemManagerId), kCreateObjectDefault};
    HWND window = nullptr;

    void SetUp() override
    {
        SetManagerPtrInContext(ManagerContext::kInputManager, &input);
        WNDCLASSEXW c = {};
        c.cbSize = sizeof(c);
        c.lpfnWndProc = &RawInputTestWindowProc;
        c.lpszClassName = u"VornaRawMouseTestWindow";
        RegisterClassExW(&c);
        window = CreateWindowExW(0, u"VornaRawMouseTestWindow", u"", WS_VISIBLE, 0, 0, 64, 64, nullptr, nullptr, nullptr,
                                 nullptr);
        ASSERT_NE(nullptr, window);
        InputInit(window);
        ASSERT_TRUE(IsInputInitialized());
        ActivateInput();
    }
    void TearDown() override
    {
        InputShutdown();
        DestroyWindow(window);
        UnregisterClassW(u"VornaRawMouseTestWindow", nullptr);
        // The context holds a plain pointer to a member of this fixture, which would dangle once
        // the test object is gone.
        SetManagerPtrInContext(ManagerContext::kInputManager, nullptr);
    }
    static void Mouse(USHORT flags, LONG x, LONG y, USHORT buttonFlags = 0, int16_t buttonData = 0)
    {
        RAWMOUSE raw = {};
        raw.usFlags = flags;
        raw.lLastX = x;
        raw.lLastY = y;
        raw.usButtonFlags = buttonFlags;
        // The cast keeps the bits of a negative wheel step: -1 is stored as 65535 and has to be
        // read back as signed.
        raw.usButtonData = USHORT(buttonData);
        PostRawInput(RIM_TYPEMOUSE, &raw, sizeof(raw));
    }
    // Ends the old frame first, so that the returned delta holds this frame's movement alone.
    // Posted packets reach the backend while messages are dispatched, and the poll after that
    // transfers the sum to the manager; polling earlier would miss them.
    Vector3f Frame()
    {
        input.InputEndFrame();
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&m);
        PollInputBackend(false);
        return input.GetMouseDelta();
    }
};
}

TEST_F(RawMouseTest, MovementAndWheelReachTheMouseDelta)
{
    const struct
    {
        const char* name;
        std::vector<RAWMOUSE> packets;
        Vector3f delta;
    } cases[] = {
        {"half the counts, y up", {{MOUSE_MOVE_RELATIVE, 0, 0, 0, 6, 1, 0}, {MOUSE_MOVE_RELATIVE, 0, 0, 0, 4, 3, 0}}, Vector3f(5, -2, 0)},
        {"a notch each way", {{0, RI_MOUSE_WHEEL, 120, 0, 0, 0, 0}, {0, RI_MOUSE_WHEEL, USHORT(-240), 0, 0, 0, 0}}, Vector3f(0, 0, 0)},
        {"two notches", {{0, RI_MOUSE_WHEEL, 120, 0, 0, 0, 0}, {0, RI_MOUSE_WHEEL, 120, 0, 0, 0, 0}}, Vector3f(0, 0, 2)},
        {"a fine wheel step counts as itself", {{0, RI_MOUSE_WHEEL, USHORT(-1), 0, 0, 0, 0}}, Vector3f(0, 0, -1)},
        {"absolute positions move nothing", {{MOUSE_MOVE_ABSOLUTE, 0, 0, 0, 30000, 20000, 0}}, Vector3f(0, 0, 0)},
    };
    for (const auto& c : cases)
    {
        for (const RAWMOUSE& packet : c.packets)
            PostRawInput(RIM_TYPEMOUSE, &packet, sizeof(packet));
        // All packets of a case fall into one frame and are summed: in the first case x is (6 + 4)
        // / 2 = 5 and y is -(1 + 3) / 2 = -2. The cases share one fixture, so a delta left over
        // from one would show in the next.
        const Vector3f delta = Frame();
        EXPECT_FLOAT_EQ(c.delta.x, delta.x) << c.name;
        EXPECT_FLOAT_EQ(c.delta.y, delta.y) << c.name;
        EXPECT_FLOAT_EQ(c.delta.z, delta.z) << c.name;
    }
}

TEST_F(RawMouseTest, InactiveBackendTransfersNothing)
{
    Mouse(MOUSE_MOVE_RELATIVE, 8, 8);
    input.SetKeyState(323, true);
    input.SetKeyState('q', true);
    // Releases held keys at once: both states are read back below without a frame in between.
    DeactivateInput();
    EXPECT_FALSE(input.GetCurrentKeyState()[323]);
    EXPECT_FALSE(input.GetCurrentKeyState()['q']);
    // The packet was posted while the backend was active but is dispatched while it is not; the
    // state at dispatch decides.
    EXPECT_EQ(0.0f, Frame().x) << "queued before deactivation";
    Mouse(MOUSE_MOVE_RELATIVE, 8, 8);
    EXPECT_EQ(0.0f, Frame().x) << "while inactive";
    ActivateInput();
    Mouse(MOUSE_MOVE_RELATIVE, 8, 8);
    // 8 counts give 4. Had the two earlier packets been kept, 24 counts would give 12.
    EXPECT_FLOAT_EQ(4.0f, Frame().x);
}

TEST_F(RawMouseTest, PacketSizesAreBoundedBeforeTheHeapBuffer)
{
    LogCapture log;
    std::vector<BYTE> bytes(2000, 0x5A); // beyond the stack buffer: read into the heap
    PostRawInput(RIM_TYPEHID, bytes.data(), UINT(bytes.size()));
    // The mouse packet queued behind the large one must still arrive, 2 counts as 1, which shows
    // that the unknown HID packet was passed over without an error.
    Mouse(MOUSE_MOVE_RELATIVE, 2, 0);
    EXPECT_FLOAT_EQ(1.0f, Frame().x);
    EXPECT_EQ("", log.Text());

    bytes.assign(70000, 0);
    PostRawInput(RIM_TYPEHID, bytes.data(), UINT(bytes.size()));
    Frame();
    EXPECT_TRUE(log.Contains("<RI> Out of memory.")) << log.Text();

    log.Clear();
    // SendMessage calls the window procedure directly, so the log can be checked without a frame.
    SendMessage(window, WM_INPUT, 0, LPARAM(0x7FFFFFFF)); // no such packet
    EXPECT_TRUE(log.Contains("<RI> Failed to get input data:\r\n")) << log.Text();
}

TEST_F(RawMouseTest, DeviceBroadcastsWhosePathDoesNotEndInTheRecordAreIgnored)
{
    LogCapture log;
    DEV_BROADCAST_DEVICEINTERFACE_W record;
    memset(&record, 0, sizeof(record));
    record.dbcc_size = sizeof(record);
    record.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    record.dbcc_name[0] = u'X';
    // The name starts at byte 28 and has one unit; bytes 30 and 31 are padding up to the size of
    // 32. Filling them leaves two non-zero units, so a search for the terminator that stops at
    // dbcc_size finds none.
    memset(reinterpret_cast<char*>(&record) + 30, 'x', 2); // no terminator inside the record
    SendMessage(window, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&record));
    EXPECT_EQ("", log.Text());
    record.dbcc_name[0] = 0; // a terminated (empty) path goes to the backend, which finds no such device
    SendMessage(window, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&record));
    EXPECT_TRUE(log.Contains("<RI.Hid> Failed to create device file:\r\n 2 ")) << log.Text();
    log.Clear();
    record.dbcc_devicetype = 2; // not a device interface
    SendMessage(window, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&record));
    // A removal without a record: the null pointer must not be read.
    SendMessage(window, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, 0);
    EXPECT_EQ("", log.Text());
    EXPECT_EQ(0u, GetRawInputBackend()->GetHidDeviceCount());
}

TEST(HidDeviceValues, AnyDescriptionAndReportStaysInsideTheJoystickState)
{
    // Devices describe themselves: random capabilities (ranges, repeated and reversed indices,
    // empty and reversed logical ranges) and random data items never reach outside the state
    // and never give a non-finite axis. A fixed seed keeps the sweep the same on every run.
    uint32_t seed = 12345;
    // Returns 0 to bound - 1; bound must not be 0. The low bits of such a generator repeat after
    // short periods, so they are shifted out before the remainder is taken.
    auto next = [&seed](uint32_t bound) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % bound;
    };
    for (int round = 0; round < 200; ++round)
    {
        std::vector<HIDP_VALUE_CAPS> caps(next(12));
        for (HIDP_VALUE_CAPS& cap : caps)
        {
            memset(&cap, 0, sizeof(cap));
            cap.IsRange = BOOLEAN(next(2));
            cap.Range.UsageMin = USAGE(0x2E + next(16));
            cap.Range.UsageMax = USAGE(cap.Range.UsageMin + next(4));
            cap.Range.DataIndexMin = USHORT(next(40));
            // The offset runs from -2 to 5. With a minimum of 0 or 1 a negative sum wraps in
            // USHORT, for example 0 - 2 to 65534, which describes a range over almost every index.
            cap.Range.DataIndexMax = USHORT(cap.Range.DataIndexMin + next(8) - 2); // sometimes reversed
            // NotRange shares its memory with Range, so a single value has to be written after the
            // range fields.
            if (!cap.IsRange)
            {
                cap.NotRange.Usage = USAGE(0x2E + next(16));
                cap.NotRange.DataIndex = USHORT(next(40));
            }
            cap.LogicalMin = LONG(next(3)) - 1;
            // One time in four the range is empty. Otherwise the maximum starts at -2, which can
            // lie below a minimum of -1 to 1.
            cap.LogicalMax = next(4) == 0 ? cap.LogicalMin : LONG(next(70000)) - 2;
        }
        HIDP_BUTTON_CAPS buttons;
        memset(&buttons, 0, sizeof(buttons));
        buttons.IsRange = 1;
        buttons.Range.DataIndexMin = USHORT(next(30));
        buttons.Range.DataIndexMax = USHORT(buttons.Range.DataIndexMin + next(30));
        HidDevice device(int(next(14)));
        device.SetButtonCaps(&buttons, 1);
        device.SetValueCaps(USAGE(1 + next(2)), caps.data(), USHORT(caps.size()));
        ASSERT_TRUE(device.CreateJoystickState(u"x", 0));
        std::vector<HIDP_DATA> items(next(60));
        for (HIDP_DATA& item : items)
        {
            // Reaches up to 69, past the button indices, which end at 58 at most, so some items
            // can have no handler.
            item.DataIndex = USHORT(next(70));
            // The second form gives the top 16 unsigned values, which are small negative numbers
            // when read as signed.
            item.RawValue = next(2) ? next(70000) : 0xFFFFFFF0u + next(16);
        }
        for (int report = 0; report < 3; ++report)
            device.ApplyReportData(items.data(), ULONG(items.size()));
        for (float axis : device.GetJoystickState()->m_Axes)
            ASSERT_TRUE(std::isfinite(axis)) << round;
    }
}
