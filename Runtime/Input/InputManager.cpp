// InputManager: construction and defaults; key states and queries; axes by name;
// the frame steps; the reproduction record; registration and player-loop services.
#include "Runtime/Input/InputManager.h"
#include <cmath>
#include <cstring>
#include <istream>
#include <ostream>
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/InputServices.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Misc/ReproductionLogStream.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(InputManager)

namespace
{
// While either of these two keys is newly down, GetAnyKey and GetAnyKeyDown answer false, so the
// keys do not count as "any key".
const int kReproductionKeyF5 = 286;
const int kReproductionKeyF6 = 287;
const char* const kReproductionReadError = "Error reading reproduce log";

// One row of the default axis table. Buttons are given as key names, which MakeDefault turns into
// codes; joyNum has no column, so default axes keep 0 and read the merged joystick row.
struct DefaultAxis
{
    const char* name;
    int type;
    const char* positive;
    const char* negative;
    const char* altPositive;
    const char* altNegative;
    float gravity;
    float dead;
    float sensitivity;
    bool snap;
    bool invert;
    int axis;
};

// Names repeat on purpose of lookup: the queries by name go through every axis of that name, so
// keys and joystick both drive "Horizontal". Rates are per second: a sensitivity of 3 takes a
// third of a second from 0 to 1, while 1000 gets there within any frame of a millisecond or more.
const DefaultAxis kDefaultAxes[] = {
    {"Horizontal", 0, "right", "left", "d", "a", 3, 0.001f, 3, true, false, 0},
    {"Vertical", 0, "up", "down", "w", "s", 3, 0.001f, 3, true, false, 0},
    {"Fire1", 0, "left ctrl", "", "mouse 0", "", 1000, 0.001f, 1000, false, false, 0},
    {"Fire2", 0, "left alt", "", "mouse 1", "", 1000, 0.001f, 1000, false, false, 0},
    {"Fire3", 0, "left cmd", "", "mouse 2", "", 1000, 0.001f, 1000, false, false, 0},
    {"Jump", 0, "space", "", "", "", 1000, 0.001f, 1000, false, false, 0},
    {"Mouse X", 1, "", "", "", "", 0, 0, 0.1f, false, false, 0},
    {"Mouse Y", 1, "", "", "", "", 0, 0, 0.1f, false, false, 1},
    {"Mouse ScrollWheel", 1, "", "", "", "", 0, 0, 0.1f, false, false, 2},
    {"Horizontal", 2, "", "", "", "", 0, 0.19f, 1, false, false, 0},
    {"Vertical", 2, "", "", "", "", 0, 0.19f, 1, false, true, 1},
    {"Fire1", 0, "joystick button 0", "", "", "", 1000, 0.001f, 1000, false, false, 0},
    {"Fire2", 0, "joystick button 1", "", "", "", 1000, 0.001f, 1000, false, false, 0},
    {"Fire3", 0, "joystick button 2", "", "", "", 1000, 0.001f, 1000, false, false, 0},
    {"Jump", 0, "joystick button 3", "", "", "", 1000, 0.001f, 1000, false, false, 0},
};

bool SameName(const InputAxis& axis, const EngineString& name)
{
    // The sizes are compared first, so memcmp stays inside both strings. The match is exact,
    // including case.
    return axis.m_Name.size() == name.size() && std::memcmp(axis.m_Name.data(), name.data(), name.size()) == 0;
}
}

InputManager::InputManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode),
      m_MousePosition{0.0f, 0.0f},
      m_JoystickPos{},
      m_CompositionCursorPos{0.0f, 0.0f},
      m_TextFieldInput(false),
      m_EatKeyPressOnTextFieldFocus(true),
      m_IMECompositionMode(0),
      m_IMEIsSelected(false),
      m_ShouldQuit(false)
{
    MakeDefault();
}

// Appends to m_Axes without clearing it, so the list has to be empty beforehand, as it is in the
// constructor and in Reset.
void InputManager::MakeDefault()
{
    for (const DefaultAxis& d : kDefaultAxes)
    {
        InputAxis axis(d.name);
        axis.type = d.type;
        axis.positiveButton = StringToKey(d.positive);
        axis.negativeButton = StringToKey(d.negative);
        axis.altPositiveButton = StringToKey(d.altPositive);
        axis.altNegativeButton = StringToKey(d.altNegative);
        axis.gravity = d.gravity;
        axis.dead = d.dead;
        axis.sensitivity = d.sensitivity;
        axis.snap = d.snap;
        axis.invert = d.invert;
        axis.axis = d.axis;
        m_Axes.push_back(axis);
    }
}

void InputManager::Reset()
{
    Super::Reset();
    // Without this the 15 default axes would be added behind the existing ones, and each axis
    // would then exist twice.
    m_Axes.clear();
    m_CompositionString.clear();
    MakeDefault();
}

void InputManager::CheckConsistency()
{
    Super::CheckConsistency();
    // Held keys, this frame's key changes and axis values are all dropped here, so the axes start
    // again from rest.
    ResetInputAxes();
}

void InputManager::SetKeyState(int code, bool down)
{
    if (!IsValidKey(code))
        return;
    // Down and up flags are set only on a change, so a repeated down for a held key is not a new
    // press. A key pressed and released within one frame sets both flags and ends up not held.
    const bool held = m_CurrentKeyState[code];
    if (down && !held)
        m_ThisFrameKeyDown[code] = true;
    if (!down && held)
        m_ThisFrameKeyUp[code] = true;
    m_CurrentKeyState[code] = down;
}

bool InputManager::GetAnyKey() const
{
    if (m_ThisFrameKeyDown[kReproductionKeyF5] || m_ThisFrameKeyDown[kReproductionKeyF6])
        return false;
    // The second set catches a key that went down and up again within this frame and is no longer
    // held.
    return m_CurrentKeyState.any() || m_ThisFrameKeyDown.any();
}

bool InputManager::GetAnyKeyDown() const
{
    if (m_ThisFrameKeyDown[kReproductionKeyF5] || m_ThisFrameKeyDown[kReproductionKeyF6])
        return false;
    return m_ThisFrameKeyDown.any();
}

// The lowest code wins when several keys went down together. Without any, code is left untouched.
bool InputManager::FindKeyDownThisFrame(int& code) const
{
    // The any-joystick codes 330-349 are skipped: a capture names the joystick.
    for (int i = 0; i < kKeyCodeCount; ++i)
    {
        // The index jumps instead of skipping a pass, so the first code of the individual
        // joysticks is itself tested below.
        if (i == kAnyJoystickButtonKeyCode)
            i = kJoystickButtonKeyCode;
        if (m_ThisFrameKeyDown[i])
        {
            code = i;
            return true;
        }
    }
    return false;
}

float InputManager::GetAxis(const EngineString& name) const
{
    float value = 0.0f;
    // Axes sharing a name do not add up; the one furthest from 0 wins with its sign. Keys at 0.4
    // and a stick at -0.7 give -0.7. On equal magnitudes the earlier axis stays, and an unknown
    // name gives 0.
    for (const InputAxis& axis : m_Axes)
        if (SameName(axis, name) && std::fabs(axis.GetValue()) > std::fabs(value))
            value = axis.GetValue();
    return value;
}

float InputManager::GetAxisRaw(const EngineString& name) const
{
    float value = 0.0f;
    // The same rule applied to GetRawValue, which is unsmoothed for key axes only; mouse and
    // joystick axes compare their processed value.
    for (const InputAxis& axis : m_Axes)
        if (SameName(axis, name) && std::fabs(axis.GetRawValue()) > std::fabs(value))
            value = axis.GetRawValue();
    return value;
}

bool InputManager::GetButton(const EngineString& name) const
{
    // Any of the four buttons counts, the negative ones too. The axis type is not looked at here,
    // while GetButtonDown and GetButtonUp accept key axes only.
    for (const InputAxis& axis : m_Axes)
        if (SameName(axis, name) && (GetKey(axis.positiveButton) || GetKey(axis.negativeButton) ||
                                     GetKey(axis.altPositiveButton) || GetKey(axis.altNegativeButton)))
            return true;
    return false;
}

bool InputManager::GetButtonDown(const EngineString& name) const
{
    for (const InputAxis& axis : m_Axes)
        if (axis.type == InputAxis::kKeyOrMouseButton && SameName(axis, name) &&
            (GetKeyDown(axis.positiveButton) || GetKeyDown(axis.negativeButton) ||
             GetKeyDown(axis.altPositiveButton) || GetKeyDown(axis.altNegativeButton)))
            return true;
    return false;
}

bool InputManager::GetButtonUp(const EngineString& name) const
{
    // One released button is enough, even if another button of the same axis is still held;
    // GetButton can then be true in the same frame.
    for (const InputAxis& axis : m_Axes)
        if (axis.type == InputAxis::kKeyOrMouseButton && SameName(axis, name) &&
            (GetKeyUp(axis.positiveButton) || GetKeyUp(axis.negativeButton) || GetKeyUp(axis.altPositiveButton) ||
             GetKeyUp(axis.altNegativeButton)))
            return true;
    return false;
}

float InputManager::GetJoystickAxis(unsigned row, unsigned axis) const
{
    // As the indices are unsigned, the upper bound alone also rejects negative values cast by the
    // caller.
    if (row >= unsigned(kJoystickRowCount) || axis >= unsigned(kJoystickAxisCount))
        return 0.0f;
    return m_JoystickPos[row][axis];
}

void InputManager::SetJoystickAxis(unsigned row, unsigned axis, float value)
{
    // Readings out of range are dropped. A value written to row 0 lasts only until ProcessInput
    // rebuilds that row from the others.
    if (row < unsigned(kJoystickRowCount) && axis < unsigned(kJoystickAxisCount))
        m_JoystickPos[row][axis] = value;
}

void InputManager::ProcessInput()
{
    const TimeManager* time = GetTimeManagerPtr();
    // Without a time manager the step is 0: key axes do not ramp, but raw values, mouse axes and
    // joystick axes are still updated.
    ProcessInput(time != nullptr ? time->GetDeltaTime() : 0.0f);
}

// The merged row has to be finished before the axes update, because axes with a joyNum of 0 read
// it. It is zeroed first, or a reading from an earlier frame could outlast the stick's return to
// rest.
void InputManager::ProcessInput(float deltaTime)
{
    // Row 0: per axis the reading of largest magnitude; the lower joystick wins a tie.
    for (int i = 0; i < kJoystickAxisCount; ++i)
        m_JoystickPos[0][i] = 0.0f;
    // Magnitudes are compared but the signed reading is stored: 0.3 on one joystick and -0.8 on
    // another give -0.8.
    for (int row = 1; row < kJoystickRowCount; ++row)
        for (int i = 0; i < kJoystickAxisCount; ++i)
            if (std::fabs(m_JoystickPos[row][i]) > std::fabs(m_JoystickPos[0][i]))
                m_JoystickPos[0][i] = m_JoystickPos[row][i];
    for (InputAxis& axis : m_Axes)
        axis.Update(*this, deltaTime);
}

// Clears what belongs to a single frame; held keys, the mouse position and joystick readings carry
// over. It has to come after everything that reads this frame's input. If it were left out, the
// same movement and key presses would count again in the next frame.
void InputManager::InputEndFrame()
{
    m_ThisFrameKeyDown.reset();
    m_ThisFrameKeyUp.reset();
    m_MouseDelta = Vector3f();
    m_InputString.clear();
}

void InputManager::ResetInputAxes()
{
    for (InputAxis& axis : m_Axes)
    {
        axis.SetValue(0.0f);
        axis.SetRawValue(0.0f);
    }
    // A key that is physically still held now counts as up. Its next down report is therefore a
    // new press, while a release arriving first sets no up flag.
    m_CurrentKeyState.reset();
    m_ThisFrameKeyDown.reset();
    m_ThisFrameKeyUp.reset();
    for (auto& row : m_JoystickPos)
        for (float& value : row)
            value = 0.0f;
    m_MouseDelta = Vector3f();
}

bool InputManager::GetEatKeyPressOnTextFieldFocus() const
{
    const InputServices& services = GetInputServices();
    // An open modal window forces the answer to true whatever the setting says. With no query
    // installed, no modal window is assumed.
    return m_EatKeyPressOnTextFieldFocus || (services.hasModalWindow != nullptr && services.hasModalWindow());
}

bool InputManager::ShouldEnableIME() const
{
    // Mode 0 follows the text field focus, 1 is on regardless of it, and any other value is off.
    if (m_IMECompositionMode == 0)
        return m_TextFieldInput;
    return m_IMECompositionMode == 1;
}

namespace
{
// Writes the number of set codes and then the codes in ascending order, as ReadKeySet expects
// them: codes 32 and 97 become "2 32 97 ".
void WriteKeySet(std::ostream& out, const InputManager::KeySet& keys)
{
    out << keys.count() << ' ';
    for (int code = 0; code < kKeyCodeCount; ++code)
        if (keys[code])
            out << code << ' ';
    out << '\n';
}

// A count and that many codes; both checked against the set's 570 codes.
bool ReadKeySet(std::istream& in, InputManager::KeySet& keys)
{
    // Cleared first, so codes from before the replay cannot remain. On a failure the set keeps the
    // codes read up to that point.
    keys.reset();
    int count = 0;
    if (!(in >> count) || count < 0 || count > kKeyCodeCount)
        return false;
    for (int i = 0; i < count; ++i)
    {
        int code = 0;
        if (!(in >> code) || code < 0 || code >= kKeyCodeCount)
            return false;
        keys[code] = true;
    }
    return true;
}
}

// The order and number of fields form the log format and must match ReadReproductionInput. Axes
// are written without a count or names, in list order.
void InputManager::WriteReproductionInput(std::ostream& out)
{
    out << "Input" << '\n';
    for (InputAxis& axis : m_Axes)
    {
        float value = axis.GetValue();
        // Read from the field, because GetRawValue would return the processed value for mouse and
        // joystick axes.
        float raw = axis.m_RawValue;
        WriteReproductionFloat(out, value);
        out << ' ';
        WriteReproductionFloat(out, raw);
        out << ' ';
        // Both locals are stored back, so the running axis continues with whatever the write calls
        // left in them.
        axis.SetValue(value);
        axis.SetRawValue(raw);
    }
    out << '\n';
    WriteKeySet(out, m_CurrentKeyState);
    WriteKeySet(out, m_ThisFrameKeyDown);
    WriteKeySet(out, m_ThisFrameKeyUp);
    WriteReproductionFloat(out, m_MouseDelta.x);
    out << ' ';
    WriteReproductionFloat(out, m_MouseDelta.y);
    out << ' ';
    WriteReproductionFloat(out, m_MousePosition[0]);
    out << ' ';
    WriteReproductionFloat(out, m_MousePosition[1]);
    // Two fixed zeros fill fields that the reader takes in and ignores; dropping them would shift
    // everything after them.
    out << ' ' << "0" << ' ' << "0" << '\n';
    WriteReproductionString(out, m_InputString);
    const InputServices& services = GetInputServices();
    // Without a getter the lock counts as allowed.
    const bool allowCursorLock = services.getAllowCursorLock == nullptr || services.getAllowCursorLock();
    out << (allowCursorLock ? 1 : 0) << ' ';
}

bool InputManager::ReadReproductionInput(std::istream& in, int version)
{
    if (!ReadReproductionTagOrAbort("Input", in))
        return false;
    bool ok = true;
    // The log holds no axis count, so it must be replayed with as many axes, in the same order, as
    // when it was recorded. Otherwise axis values would be taken for key sets, or the reverse.
    for (InputAxis& axis : m_Axes)
    {
        float value = 0.0f, raw = 0.0f;
        ok = ok && ReadReproductionFloat(in, value) && ReadReproductionFloat(in, raw);
        if (!ok)
            break;
        axis.SetValue(value);
        axis.SetRawValue(raw);
    }
    // Each step runs only if the ones before it succeeded, so nothing is parsed beyond the first
    // bad field. What was already read stays applied.
    ok = ok && ReadKeySet(in, m_CurrentKeyState) && ReadKeySet(in, m_ThisFrameKeyDown) && ReadKeySet(in, m_ThisFrameKeyUp);
    int ignored = 0;
    ok = ok && ReadReproductionFloat(in, m_MouseDelta.x) && ReadReproductionFloat(in, m_MouseDelta.y) &&
         ReadReproductionFloat(in, m_MousePosition[0]) && ReadReproductionFloat(in, m_MousePosition[1]) &&
         bool(in >> ignored) && bool(in >> ignored);
    if (ok && version <= 2)
    {
        // Old logs keep the typed text as the rest of a line.
        in.get();
        // The get above takes the one character after the last number. If that is a line break,
        // getline would otherwise stop at it and return an empty text.
        EngineString line;
        ok = bool(std::getline(in, line));
        m_InputString = line;
        // One more character is consumed unless the next one is an 'E', which is left in the
        // stream for whoever reads on.
        if (ok && in.peek() != 'E')
            in.get();
    }
    else if (ok)
        ok = ReadReproductionString(in, m_InputString);
    // Logs of earlier versions carry no such field and leave the cursor lock setting alone. The
    // number is read even without a setter, which keeps the stream in step.
    if (ok && version >= 5)
    {
        int allow = 0;
        ok = bool(in >> allow);
        const InputServices& services = GetInputServices();
        if (ok && services.setAllowCursorLock != nullptr)
            services.setAllowCursorLock(allow != 0);
    }
    // Every failure after the tag ends up here, so the abort is issued once.
    if (!ok)
        AbortReproduction(kReproductionReadError);
    return ok;
}

InputManager* GetInputManagerPtr()
{
    // The cast gives null both for an empty slot and for a manager of another type, so callers
    // have one case to test.
    return dynamic_cast<InputManager*>(GetManagerFromContext(ManagerContext::kInputManager));
}

// For callers that cannot do without the manager; those that may run without one use
// GetInputManagerPtr and test for null.
InputManager& GetInputManager()
{
    InputManager* manager = GetInputManagerPtr();
    Assert(manager != nullptr);
    return *manager;
}

INSTANTIATE_TEMPLATE_TRANSFER(InputManager)

void RegisterInputManagerClass()
{
    // The functions that build and clean up the key name tables travel with the class
    // registration; default axes and serialized axes both translate key names.
    SetClassRegistrationWithTransferSlots<InputManager>(&BuildKeyNameTables, &CleanupKeyNameTables);
}

namespace
{
// This function and those below adapt the manager to plain function pointers. They look it up on
// each call, so it may be replaced or absent; without it they do nothing or return false.
void PlayerLoopProcessInput()
{
    if (InputManager* input = GetInputManagerPtr())
        input->ProcessInput();
}
void PlayerLoopInputEndFrame()
{
    if (InputManager* input = GetInputManagerPtr())
        input->InputEndFrame();
}
void PlayerLoopResetInputAxes()
{
    if (InputManager* input = GetInputManagerPtr())
        input->ResetInputAxes();
}
bool PlayerLoopTextFieldInput()
{
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->GetTextFieldInput();
}
bool PlayerLoopKeyOrKeyDown(int code)
{
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->GetKey(code);
}
void ReproductionWriteInput(std::ostream& out)
{
    if (InputManager* input = GetInputManagerPtr())
        input->WriteReproductionInput(out);
}
void ReproductionReadInput(std::istream& in, int version)
{
    // The result is not passed on, as ReadReproductionInput aborts the replay itself when a field
    // fails.
    if (InputManager* input = GetInputManagerPtr())
        input->ReadReproductionInput(in, version);
}
void ReproductionSetKeyState(int code, bool down)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetKeyState(code, down);
}
bool ReproductionKeyDown(int code)
{
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->GetKeyDown(code);
}
int ReproductionFrameCount()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFrameCount() : 0;
}
}

void InstallInputManagerPlayerLoopServices()
{
    // Works on a copy of the installed table, so entries not assigned here keep their present
    // functions when it is set again.
    PlayerLoopInputServices services = GetPlayerLoopServices().input;
    services.processInput = &PlayerLoopProcessInput;
    services.inputEndFrame = &PlayerLoopInputEndFrame;
    services.resetInputAxes = &PlayerLoopResetInputAxes;
    services.getTextFieldInput = &PlayerLoopTextFieldInput;
    services.getKeyOrKeyDown = &PlayerLoopKeyOrKeyDown;
    SetPlayerLoopServices(services);

    // The same copy, change and set for the reproduction log; its key query shares the function
    // used by the player loop.
    ReproductionLogServices reproduction = GetReproductionLogServices();
    reproduction.getFrameCount = &ReproductionFrameCount;
    reproduction.writeInput = &ReproductionWriteInput;
    reproduction.readInput = &ReproductionReadInput;
    reproduction.setKeyState = &ReproductionSetKeyState;
    reproduction.getKey = &PlayerLoopKeyOrKeyDown;
    reproduction.getKeyDown = &ReproductionKeyDown;
    SetReproductionLogServices(reproduction);
}
