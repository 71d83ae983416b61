#pragma once
// GUI windows: the records scripts declare every frame from OnGUI, kept per window id across
// frames, ordered by depth (index 0 frontmost), given input before the GUI behind them and drawn
// over it, draggable, at most one of them modal; a window not declared between two Layout events
// is removed. A window's contents come from its script delegate, run inside the window's clip
// and control-id list. Main thread only.
#include <cstdint>
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/IMGUI/ControlIDList.h"
#include "Runtime/IMGUI/UTF16String.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rectf.h"

class GUIFrameState;
class GUIStyle;
class Texture;
struct GUIContent;

struct GUIWindow
{
    int id = 0;
    ControlIDList controlIDs;
    Rectf rect;
    int depth = -1;
    UTF16String title;
    UTF16String tooltip;
    int imageID = 0;  // the title image's instance ID
    bool used = false;
    bool moved = false;
    bool forceRect = false;
    // Script handles (0: none), taken by DoWindow and released after every non-layout event.
    uint32_t delegate = 0;
    uint32_t skin = 0;
    uint32_t style = 0;
    ColorRGBAf color, backgroundColor, contentColor;
    bool enabled = true;
    Matrix4x4f matrix;

    // Draws the frame and runs the delegate for the current event.
    void OnGUI(GUIFrameState& state);
    void ReleaseScriptReferences();
};

class GUIWindowState
{
public:
    GUIWindowState() = default;
    ~GUIWindowState();
    GUIWindowState(const GUIWindowState&) = delete;
    GUIWindowState& operator=(const GUIWindowState&) = delete;

    GUIWindow* FindWindow(int id);  // list first, then the modal window
    // Sets the GUI matrix of each window it tries (the caller restores it).
    GUIWindow* GetWindowAtMouse(GUIFrameState& state);
    GUIWindow* GetFocusedWindow();
    void SortWindows();
    void ReleaseScriptReferences();

    typedef std::vector<GUIWindow*, stl_allocator<GUIWindow*, kMemUtilityId> > Windows;
    Windows windows;  // by depth ascending
    int focusedWindowID = -1;
    bool needsSort = false;
    GUIWindow* currentWindow = nullptr;
    GUIWindow* modalWindow = nullptr;  // not in the list
    // The storage of EndWindows' copy of the list, kept between events.
    Windows spareSnapshot;
};

// What windows ask of the scripting side; the defaults use the scripting host (GC handles and
// the managed GUI.CallWindowDelegate). Native hosts of windows (and tests) may install others.
struct GUIWindowScriptCalls
{
    uint32_t (*newHandle)(void* managedObject) = nullptr;
    void (*releaseHandle)(uint32_t handle) = nullptr;
    // The native style behind a managed GUIStyle's handle (null: none).
    const GUIStyle* (*getStyle)(uint32_t handle) = nullptr;
    // Calls the window's delegate with (id, skin, forceRect, width, height, style).
    void (*callDelegate)(const GUIWindow& window) = nullptr;
};
// A table with null entries restores the scripting host's calls.
void SetGUIWindowScriptCalls(const GUIWindowScriptCalls& calls);

// The windows state of the frame state, made by the first DoWindow.
Rectf DoWindow(GUIFrameState& state, int id, const Rectf& clientRect, void* delegate, const GUIContent& title,
               void* style, void* skin, bool forceRect, bool isModal);
// Only inside a window function.
void DragWindow(GUIFrameState& state, const Rectf& handleRect);
void FocusWindow(GUIFrameState& state, int id);
void BringWindowToFront(GUIFrameState& state, int id);
void BringWindowToBack(GUIFrameState& state, int id);
void MoveWindow(GUIFrameState& state, int id, const Rectf& rect);
Rectf GetWindowRect(GUIFrameState& state, int id);
Rectf GetWindowsBounds(GUIFrameState& state);
void BeginWindows(GUIFrameState& state, bool setupClip, bool ignoreModal);
void EndWindows(GUIFrameState& state, bool ignoreModal);
void DrawModalWindow(GUIFrameState& state);

// Fills the GUI core's window calls and the input layer's modal-window query (start-up).
void InstallGUIWindowServices();
