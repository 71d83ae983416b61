#pragma once
// InputManager: the per-frame input state that scripts read: named virtual axes, the
// held / went-down / went-up key sets (KeyCode 0-569), mouse position and delta, the
// joystick table and the text typed this frame. Global manager of context slot 1,
// class 13. Main thread only: the window procedure, the message loop, the player loop
// and the script bindings all run there.
#include <bitset>
#include <iosfwd>
#include <vector>
#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/Input/InputAxis.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

class InputManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(InputManager, GlobalGameManager)
public:
    typedef std::vector<InputAxis, stl_allocator<InputAxis, kMemManagerId> > Axes;
    typedef std::bitset<kKeyCodeCount> KeySet;
    enum { kJoystickRowCount = 12, kJoystickAxisCount = 20 };
    enum { kAxesMetaFlags = 2048 };

    InputManager(MemLabelId label, ObjectCreationMode mode);

    // "m_Axes", a vector of InputAxis (meta flag 2048). The remap-pointers pass visits
    // none of its fields.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Resets all input state as ResetInputAxes does.
    void CheckConsistency() override;
    // Removes every axis, empties the composition string, appends the default axes.
    void Reset() override;
    // Appends the fifteen default axes.
    void MakeDefault();

    // Marks the down or up transition (once per transition), then sets or clears the code.
    // Codes outside 0-569 are ignored.
    void SetKeyState(int code, bool down);
    // Held now or went down since the last InputEndFrame.
    bool GetKey(int code) const { return IsValidKey(code) && (m_CurrentKeyState[code] || m_ThisFrameKeyDown[code]); }
    bool GetKeyDown(int code) const { return IsValidKey(code) && m_ThisFrameKeyDown[code]; }
    bool GetKeyUp(int code) const { return IsValidKey(code) && m_ThisFrameKeyUp[code]; }
    // False in a frame in which "f5" or "f6" went down (the reproduction log's control keys).
    bool GetAnyKey() const;
    bool GetAnyKeyDown() const;
    // The first code that went down this frame (0-329, then 350-569); false when none.
    bool FindKeyDownThisFrame(int& code) const;

    // By axis name, compared byte for byte; 0 / false when no axis has the name.
    float GetAxis(const EngineString& name) const;
    float GetAxisRaw(const EngineString& name) const;
    bool GetButton(const EngineString& name) const;
    bool GetButtonDown(const EngineString& name) const;
    bool GetButtonUp(const EngineString& name) const;

    // Row 0 combines all joysticks; row n + 1 is joystick n. Out of range: 0 / ignored.
    float GetJoystickAxis(unsigned row, unsigned axis) const;
    void SetJoystickAxis(unsigned row, unsigned axis, float value);

    // One frame: the combined joystick row, then every axis with the time manager's delta.
    void ProcessInput();
    // The same with the given delta time in seconds.
    void ProcessInput(float deltaTime);
    // Clears the frame's transitions, the mouse delta and the typed text.
    void InputEndFrame();
    // Values, key sets, joystick rows and the mouse delta back to 0; the mouse position,
    // typed text and composition string are kept.
    void ResetInputAxes();

    const Vector3f& GetMouseDelta() const { return m_MouseDelta; }
    void SetMouseDelta(const Vector3f& delta) { m_MouseDelta = delta; }
    // Pixels, origin at the bottom left of the client area.
    float GetMousePositionX() const { return m_MousePosition[0]; }
    float GetMousePositionY() const { return m_MousePosition[1]; }
    void SetMousePosition(float x, float y) { m_MousePosition[0] = x; m_MousePosition[1] = y; }

    // UTF-8 text typed since the last InputEndFrame.
    const EngineString& GetInputString() const { return m_InputString; }
    void AppendInputString(const EngineString& text) { m_InputString += text; }
    void SetInputString(const EngineString& text) { m_InputString = text; }
    const EngineString& GetCompositionString() const { return m_CompositionString; }
    void SetCompositionString(const EngineString& text) { m_CompositionString = text; }

    bool GetTextFieldInput() const { return m_TextFieldInput; }
    void SetTextFieldInput(bool value) { m_TextFieldInput = value; }
    // The scripts' flag, or true while the GUI has a modal window.
    bool GetEatKeyPressOnTextFieldFocus() const;
    void SetEatKeyPressOnTextFieldFocus(bool value) { m_EatKeyPressOnTextFieldFocus = value; }
    int GetIMECompositionMode() const { return m_IMECompositionMode; }
    void SetIMECompositionMode(int mode) { m_IMECompositionMode = mode; }
    bool ShouldEnableIME() const;
    bool GetIMEIsSelected() const { return m_IMEIsSelected; }
    // The input method's cursor within the composition string, as scripts set it.
    Vector2f GetCompositionCursorPos() const { return Vector2f(m_CompositionCursorPos[0], m_CompositionCursorPos[1]); }
    void SetCompositionCursorPos(const Vector2f& position)
    {
        m_CompositionCursorPos[0] = position.x;
        m_CompositionCursorPos[1] = position.y;
    }
    void SetIMEIsSelected(bool value) { m_IMEIsSelected = value; }

    // Set by Application.Quit and by the shell's quit notification, cleared by CancelQuit.
    bool GetShouldQuit() const { return m_ShouldQuit; }
    void SetShouldQuit(bool value) { m_ShouldQuit = value; }

    Axes& GetAxes() { return m_Axes; }
    const Axes& GetAxes() const { return m_Axes; }
    const KeySet& GetCurrentKeyState() const { return m_CurrentKeyState; }
    const KeySet& GetKeyDownSet() const { return m_ThisFrameKeyDown; }
    const KeySet& GetKeyUpSet() const { return m_ThisFrameKeyUp; }

    // The "Input" record of the reproduction log's text stream. Writing replaces every
    // recorded float by its 1/1000 form. Reading takes the log version; on malformed data
    // it ends playback through AbortReproduction and returns false without touching
    // anything beyond the key sets' 570 codes.
    void WriteReproductionInput(std::ostream& out);
    bool ReadReproductionInput(std::istream& in, int version);

private:
    static bool IsValidKey(int code) { return code >= 0 && code < kKeyCodeCount; }
    bool IsHeldOrDown(int code) const { return m_CurrentKeyState[code] || m_ThisFrameKeyDown[code]; }
    template<class TransferFunction>
    void TransferAxes(TransferFunction& transfer);

    Axes m_Axes;
    KeySet m_CurrentKeyState;
    KeySet m_ThisFrameKeyDown;
    KeySet m_ThisFrameKeyUp;
    Vector3f m_MouseDelta;
    float m_MousePosition[2];
    float m_JoystickPos[kJoystickRowCount][kJoystickAxisCount];
    EngineString m_InputString;
    EngineString m_CompositionString;
    float m_CompositionCursorPos[2];
    bool m_TextFieldInput;
    bool m_EatKeyPressOnTextFieldFocus;
    int m_IMECompositionMode;
    bool m_IMEIsSelected;
    bool m_ShouldQuit;
};

template<class TransferFunction>
void InputManager::Transfer(TransferFunction& transfer)
{
    if constexpr (std::is_same<TransferFunction, RemapPPtrTransfer>::value)
    {
        // The axes hold no object references.
        transfer.PushMetaFlag(int(kAxesMetaFlags));
        transfer.PopMetaFlag();
        return;
    }
    // The axes read are accounted to this manager in the memory profiler.
    const bool pushed = transfer.IsReading() && PushAllocationRoot(this, false);
    transfer.Transfer(m_Axes, "m_Axes", int(kAxesMetaFlags));
    if (pushed)
        PopAllocationRoot();
}

// The manager of context slot 1; GetInputManagerPtr is null while none (or a placeholder) is loaded.
InputManager& GetInputManager();
InputManager* GetInputManagerPtr();

// Replaces the placeholder of class 13 with this class, with its key-name tables as the
// class initialisation; before RegisterAllClasses.
void RegisterInputManagerClass();
// Installs the input manager's player-loop services (start-up, main thread).
void InstallInputManagerPlayerLoopServices();
