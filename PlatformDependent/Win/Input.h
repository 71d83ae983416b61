#pragma once
// The input layer's face toward the window shell: start, stop, activate and poll input,
// turn the player window's messages into key states, the mouse position and typed text
// (ProcessInputMessage) and into GUI events (SendGUIEventForMessage), and map virtual
// keys to key codes. Main thread only.
#include "Platform/Win32/WindowMessages.h"

struct GUIEventRecord;
class RawInput;

// Creates and initialises the backend for the window (once); prints "<RI> Initializing input.\r\n".
void InputInit(HWND window);
// Stops and deletes the backend; the virtual-key table stays.
void InputShutdown();
bool IsInputInitialized();
// The backend between InputInit and InputShutdown; null otherwise.
RawInput* GetRawInputBackend();
// The backend follows the window and drops what is queued; then the input frame ends.
void InputReattachWindow(HWND window);
// The backend follows the window; in full screen the system's mouse trails are switched
// off (and restored when leaving it).
void InputSetFullscreen(HWND window, bool fullscreen);
void ActivateInput();
void DeactivateInput();
// Once per message-loop turn, before the frame; paused is the player's paused state.
void PollInputBackend(bool paused);
// Drops what the backend queued and resets the input manager's axes and keys.
void ResetInput();

// Always 0; sets *handled to 1 for messages the input layer takes whole (the wheel).
LRESULT ProcessInputMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int* handled);
// The GUI event of a message (type 11 when it is none).
void MakeGUIEventFromMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, GUIEventRecord& event);
// MakeGUIEventFromMessage, handed to the GUI manager's queue (InputServices::queueGUIEvent).
void SendGUIEventForMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The key code of a virtual key below 256 (0: no key); 0 for larger values.
int VirtualKeyToKeyCode(int virtualKey);

// Counted capture: each pressed button takes it, the last release gives it back.
void CaptureMouse(HWND window);
void ReleaseMouse();
// Screen point to input position (pixels, origin at the bottom-left pixel of the client
// area, with the screen manager's height). False when the window is hidden or the
// conversion fails (logged).
bool ScreenToInputPosition(HWND window, POINT screenPoint, float position[2]);
// Refreshes the input manager's mouse position from the cursor (the backend, each frame).
void UpdateCursorPosition(HWND window);
