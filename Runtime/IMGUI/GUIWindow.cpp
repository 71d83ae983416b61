// GUI windows. Sections: script calls; colour snapshot; the windows state; one window's pass;
// DoWindow and the window operations; begin, end and the modal window; the seams.
#include "Runtime/IMGUI/GUIWindow.h"
#include <algorithm>
#include <cfloat>
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Input/InputServices.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// ---- script calls

uint32_t NewScriptHandle(void* object)
{
    // The 0 asks Mono for a strong handle that does not pin: the object stays alive while the
    // handle exists, but the collector may move it. Handle 0 stands for no object throughout these
    // calls.
    return object != nullptr ? mono_gchandle_new(static_cast<MonoObject*>(object), 0) : 0;
}

void ReleaseScriptHandle(uint32_t handle)
{
    if (handle != 0)
        mono_gchandle_free(handle);
}

// Fetches the object afresh from the handle at each use, because an unpinned object can change
// address between collections.
MonoObject* HandleTarget(uint32_t handle) { return handle != 0 ? mono_gchandle_get_target(handle) : nullptr; }

// Goes from handle to managed style to its native counterpart. A zero handle or a collected target
// gives null, so callers test the result before drawing with it.
const GUIStyle* NativeStyleOfHandle(uint32_t handle)
{
    MonoObject* style = HandleTarget(handle);
    return style != nullptr ? static_cast<const GUIStyle*>(ScriptingObjectNativePtr(style)) : nullptr;
}

// Hands the window to the managed side. The order and types of the arguments have to match the
// parameters of the managed method, since they are added by position.
void CallManagedWindowDelegate(const GUIWindow& window)
{
    // Without the managed method the window's contents are skipped silently; its frame has already
    // been drawn by OnGUI.
    const ScriptingMethod* method = GetCommonScriptingClasses().callGUIWindowDelegate;
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.AddObject(HandleTarget(window.delegate));
    invocation.AddInt(window.id);
    invocation.AddObject(HandleTarget(window.skin));
    invocation.AddInt(window.forceRect ? 1 : 0);
    invocation.AddFloat(window.rect.width);
    invocation.AddFloat(window.rect.height);
    invocation.AddObject(HandleTarget(window.style));
    invocation.Invoke();
}

GUIWindowScriptCalls ScriptingHostWindowCalls()
{
    GUIWindowScriptCalls calls;
    calls.newHandle = &NewScriptHandle;
    calls.releaseHandle = &ReleaseScriptHandle;
    calls.getStyle = &NativeStyleOfHandle;
    calls.callDelegate = &CallManagedWindowDelegate;
    return calls;
}

GUIWindowScriptCalls gScriptCalls = ScriptingHostWindowCalls();

// One record for the one window dragged at a time.
struct GUIWindowDrag
{
    // Distance from the window's transformed origin to the mouse at the moment of the grab, in
    // absolute coordinates. DragWindow writes it on mouse down and reads it on later drags.
    Vector2f grabOffset;
    Vector2f size;
} gDrag;

// ---- colour snapshot

struct GUIColorState
{
    Matrix4x4f matrix;
    ColorRGBAf color, contentColor, backgroundColor;
    int enabled;
};

// Captures the matrix and colours that a window pass overwrites. BeginWindows and EndWindows take
// this before running windows and hand it back afterwards, so the surrounding GUI keeps its own
// settings.
GUIColorState SaveGUIColorState(GUIFrameState& state)
{
    GUIColorState saved;
    saved.matrix = state.m_ClipStack.GetMatrix();
    saved.color = state.m_OnGUIState.color;
    saved.contentColor = state.m_OnGUIState.contentColor;
    saved.backgroundColor = state.m_OnGUIState.backgroundColor;
    saved.enabled = state.m_OnGUIState.enabled;
    return saved;
}

void RestoreGUIColorState(GUIFrameState& state, const GUIColorState& saved)
{
    // The matrix goes through SetMatrix with the current event rather than a plain assignment,
    // because the clip stack and the event's mouse position have to agree.
    state.m_ClipStack.SetMatrix(state.GetCurrentEvent(), saved.matrix);
    state.m_OnGUIState.color = saved.color;
    state.m_OnGUIState.contentColor = saved.contentColor;
    state.m_OnGUIState.backgroundColor = saved.backgroundColor;
    state.m_OnGUIState.enabled = saved.enabled;
}

// Frees the script handles before the memory goes. They are strong handles, so one lost with its
// window would keep its managed object alive for good.
void DeleteWindow(GUIWindow* window)
{
    window->ReleaseScriptReferences();
    VORNA_DELETE(window, kMemUtility);
}

GUIWindowState* WindowsOf(GUIFrameState& state) { return state.m_Windows; }

// With ignoreModal set, callers treat the modal window as absent for event routing even though it
// still exists.
bool HasModal(const GUIWindowState& windows, bool ignoreModal) { return !ignoreModal && windows.modalWindow != nullptr; }
}  // namespace

void SetGUIWindowScriptCalls(const GUIWindowScriptCalls& calls)
{
    // newHandle serves as the marker for a filled table: a table without it puts the Mono-backed
    // calls back, which lets a caller undo its replacement by passing an empty one.
    gScriptCalls = calls.newHandle != nullptr ? calls : ScriptingHostWindowCalls();
}

// ---- windows state

GUIWindowState::~GUIWindowState()
{
    // The state owns its windows. The modal window is held outside the list, so it needs its own
    // delete and cannot be deleted twice.
    for (GUIWindow* window : windows)
        DeleteWindow(window);
    if (modalWindow != nullptr)
        DeleteWindow(modalWindow);
}

GUIWindow* GUIWindowState::FindWindow(int id)
{
    for (GUIWindow* window : windows)
        if (window->id == id)
            return window;
    // The modal window is not in the list, so it is checked separately. DoWindow relies on this to
    // find an existing modal window instead of creating a second one with the same id.
    return modalWindow != nullptr && modalWindow->id == id ? modalWindow : nullptr;
}

// Returns the frontmost window under the mouse, given a sorted list, since index 0 is the front.
// It leaves the clip stack on the matrix of the last window tested, so a caller has to save and
// restore the matrix around it.
GUIWindow* GUIWindowState::GetWindowAtMouse(GUIFrameState& state)
{
    if (modalWindow != nullptr && GUIRectContains(modalWindow->rect, state.GetEventMousePosition()))
        return modalWindow;
    for (GUIWindow* window : windows)
    {
        // Each window was declared under its own matrix, so the mouse position must be re-read in
        // that space before it can be compared with the rect.
        state.m_ClipStack.SetMatrix(state.GetCurrentEvent(), window->matrix);
        if (GUIRectContains(window->rect, state.GetEventMousePosition()))
            return window;
    }
    return nullptr;
}

GUIWindow* GUIWindowState::GetFocusedWindow()
{
    // -1 means no focus. Any other id may belong to a window that has since gone, in which case
    // FindWindow gives null.
    if (focusedWindowID == -1)
        return nullptr;
    return FindWindow(focusedWindowID);
}

// Orders front to back and renumbers depths from 0. For example, depths 0, 1, -1 sort to -1, 0, 1
// and become 0, 1, 2. Callers can therefore bring a window forward by giving it -1 and sorting
// again. The stable sort keeps windows of equal depth in their existing order.
void GUIWindowState::SortWindows()
{
    std::stable_sort(windows.begin(), windows.end(), [](const GUIWindow* a, const GUIWindow* b) { return a->depth < b->depth; });
    for (size_t i = 0; i < windows.size(); ++i)
        windows[i]->depth = int(i);
    needsSort = false;
}

void GUIWindowState::ReleaseScriptReferences()
{
    for (GUIWindow* window : windows)
        window->ReleaseScriptReferences();
    if (modalWindow != nullptr)
        modalWindow->ReleaseScriptReferences();
}

// ---- one window

void GUIWindow::ReleaseScriptReferences()
{
    // Zeroing after the release makes a second call harmless, which matters because windows are
    // released at the end of events, again in DoWindow and again on deletion.
    for (uint32_t* handle : {&delegate, &skin, &style})
    {
        if (*handle != 0)
            gScriptCalls.releaseHandle(*handle);
        *handle = 0;
    }
}

// Runs one window for the current event: restores the settings captured by DoWindow, draws the
// frame on repaint, then calls the delegate inside the window's clip with the window's own control
// ids. It overwrites the GUI colours and matrix without putting them back.
void GUIWindow::OnGUI(GUIFrameState& state)
{
    GUIOnGUIState& on = state.m_OnGUIState;
    on.color = color;
    on.backgroundColor = backgroundColor;
    on.contentColor = contentColor;
    on.enabled = enabled ? 1 : 0;
    GUIEventRecord& event = state.GetCurrentEvent();
    state.m_ClipStack.SetMatrix(event, matrix);
    GUIWindowState& windows = *state.m_Windows;
    // Set for the length of the pass so that DragWindow and CurrentWindowID can tell which
    // window's delegate is running. It is cleared at the end.
    windows.currentWindow = this;
    const bool isRepaint = event.type == GUIEventRecord::kRepaint;
    // Must follow SetMatrix, because rect is expressed in the window's own matrix space.
    const bool mouseInside = GUIRectContains(rect, state.GetEventMousePosition());
    if (isRepaint && mouseInside)
        state.m_MouseUsed = 1;

    const bool focused = windows.focusedWindowID == id;
    const int savedShowFocus = on.showKeyboardFocus;
    // The frame shows as focused for the keyboard only if focus display was already on and this
    // window has the focus. The contents get a different value further down.
    on.showKeyboardFocus = savedShowFocus != 0 && focused ? 1 : 0;
    if (isRepaint)
        if (const GUIStyle* frame = style != 0 ? gScriptCalls.getStyle(style) : nullptr)
        {
            GUIContent content;
            // Borrowed views of the window's own copies.
            content.text.text = title.text;
            content.text.length = title.length;
            content.tooltip.text = tooltip.text;
            content.tooltip.length = tooltip.length;
            // The image is kept as an instance id, not a pointer, so a texture destroyed since
            // DoWindow resolves to null here instead of dangling. The type check guards the cast.
            Object* image = Object::IDToPointer(imageID);
            content.image = image != nullptr && image->IsDerivedFrom(CLASS_Texture) ? static_cast<Texture*>(image) : nullptr;
            frame->Draw(state, rect, content, mouseInside, false, focused, false);
        }

    // Pushed after the frame is drawn: the frame uses rect in the outer space, while the delegate
    // works in coordinates relative to the window.
    state.m_ClipStack.Push(event, rect, Vector2f(0, 0), Vector2f(0, 0), false);
    // BeginOnGUI switches to this window's id list. The enclosing list is kept so that controls
    // after the window continue with their own ids.
    ControlIDList* savedList = state.m_CurrentList;
    state.BeginOnGUI(controlIDs);
    // Within the delegate only the window's focus decides. The earlier value is restored after the
    // pass.
    on.showKeyboardFocus = focused ? 1 : 0;
    if (delegate != 0)
        gScriptCalls.callDelegate(*this);
    state.EndOnGUI();
    state.m_CurrentList = savedList;
    // A delegate that popped more than it pushed has already taken the window's clip.
    if (state.m_ClipStack.GetCount() > 1)
        state.m_ClipStack.Pop(state.GetCurrentEvent());
    windows.currentWindow = nullptr;
    on.showKeyboardFocus = savedShowFocus;
}

// ---- DoWindow and the operations

Rectf DoWindow(GUIFrameState& state, int id, const Rectf& clientRect, void* delegate, const GUIContent& title,
               void* style, void* skin, bool forceRect, bool isModal)
{
    // The state is created on the first window, which is why the other operations accept a null
    // m_Windows and do nothing or return a default.
    if (state.m_Windows == nullptr)
        state.m_Windows = VORNA_NEW(GUIWindowState, kMemUtility)();
    GUIWindowState& windows = *state.m_Windows;
    // Declares or refreshes a window and returns the rect in effect. The delegate does not run
    // here; the handles and GUI settings stored below are used later by BeginWindows, EndWindows
    // or DrawModalWindow.
    GUIWindow* window = windows.FindWindow(id);
    if (window == nullptr)
    {
        if (isModal && windows.modalWindow != nullptr)
        {
            ErrorString("You cannot show two modal windows at once");
            return clientRect;
        }
        window = VORNA_NEW(GUIWindow, kMemUtility)();
        window->id = id;
        if (isModal)
            windows.modalWindow = window;
        else
        {
            windows.windows.push_back(window);
            windows.needsSort = true;
        }
    }
    else if (isModal && window != windows.modalWindow)
    {
        if (windows.modalWindow == nullptr)
        {
            // The window came from FindWindow and is not the modal one, so it is in the list and
            // the find cannot return end. Removing it keeps a window from being both listed and
            // modal, which would delete it twice.
            windows.windows.erase(std::find(windows.windows.begin(), windows.windows.end(), window));
            windows.modalWindow = window;
            windows.needsSort = true;
        }
        else
            ErrorString("Attempting to show modal windows at once; the newer windows will not be modal");
    }

    // A rect changed by DragWindow or MoveWindow wins once over the caller's. Say the script
    // passes x = 100 and a drag set x = 130: this call returns 130, and a script that stores the
    // result passes 130 next time. One that keeps passing 100 snaps the window back on the
    // following call.
    if (window->moved)
        window->moved = false;
    else
        window->rect = clientRect;
    window->title.CopyString(title.text);
    window->tooltip.CopyString(title.tooltip);
    window->imageID = title.image != nullptr ? title.image->GetInstanceID() : 0;
    // The handles from the previous declaration must go before new ones are stored, or they would
    // leak.
    window->ReleaseScriptReferences();
    window->delegate = gScriptCalls.newHandle(delegate);
    window->skin = gScriptCalls.newHandle(skin);
    window->style = gScriptCalls.newHandle(style);
    // BeginWindows clears this flag on layout and EndWindows deletes windows where it is still
    // false, so a window lives only as long as its script keeps declaring it.
    window->used = true;
    window->enabled = state.m_OnGUIState.enabled != 0;
    window->color = state.m_OnGUIState.color;
    window->backgroundColor = state.m_OnGUIState.backgroundColor;
    window->contentColor = state.m_OnGUIState.contentColor;
    // Colours, enabled flag and matrix are captured now because the delegate runs later, when the
    // caller's settings may have changed.
    window->matrix = state.m_ClipStack.GetMatrix();
    window->forceRect = forceRect;
    return window->rect;
}

void DragWindow(GUIFrameState& state, const Rectf& handle)
{
    GUIWindow* window = state.m_Windows != nullptr ? state.m_Windows->currentWindow : nullptr;
    if (window == nullptr)
    {
        ErrorString("Dragwindow can only be called within a window callback");
        return;
    }
    // The id is requested before the event is examined, so the control takes the same place in the
    // window's id sequence on every event type.
    const int id = state.GetControlID(0, 2);
    GUIEventRecord& event = state.GetCurrentEvent();
    int& hot = state.m_Shared->hotControl;
    // Dragging is measured in absolute coordinates, because window-relative ones shift as the
    // window itself moves.
    const Vector2f absolute = state.m_ClipStack.GetAbsoluteMousePosition();
    switch (state.GetEventTypeForControl(event, id))
    {
    case GUIEventRecord::kMouseDown:
        if (GUIRectContains(handle, state.GetEventMousePosition()))
        {
            hot = id;
            event.type = GUIEventRecord::kUsed;
            // Grabbing at absolute (120, 60) a window whose origin transforms to (100, 50) stores
            // the offset (20, 10). With an identity matrix, a drag to (150, 90) then puts the
            // window at (130, 80).
            const Vector3f origin = window->matrix.MultiplyPoint3(Vector3f(window->rect.x, window->rect.y, 0.0f));
            gDrag.grabOffset = Vector2f(absolute.x - origin.x, absolute.y - origin.y);
            gDrag.size = Vector2f(window->rect.width, window->rect.height);
        }
        break;
    case GUIEventRecord::kMouseUp:
        if (hot == id)
        {
            hot = 0;
            event.type = GUIEventRecord::kUsed;
        }
        break;
    case GUIEventRecord::kMouseDrag:
        if (hot == id)
        {
            Matrix4x4f inverse;
            // The new origin is found in absolute space and has to go back to the window's space.
            // A matrix that cannot be inverted, such as one with zero scale, falls back to
            // identity.
            if (!InvertMatrix4x4Full(window->matrix.GetPtr(), inverse.GetPtr()))
                inverse.SetIdentity();
            const Vector3f p =
                inverse.MultiplyPoint3(Vector3f(absolute.x - gDrag.grabOffset.x, absolute.y - gDrag.grabOffset.y, 0.0f));
            window->rect = Rectf(p.x, p.y, gDrag.size.x, gDrag.size.y);
            // Makes the next DoWindow keep this rect instead of the one the script passes.
            window->moved = true;
            event.type = GUIEventRecord::kUsed;
        }
        break;
    default:
        break;
    }
}

void FocusWindow(GUIFrameState& state, int id)
{
    GUIWindowState* windows = WindowsOf(state);
    // While a modal window exists, focus requests for other windows are ignored. The id itself is
    // not checked for existence.
    if (windows != nullptr && (windows->modalWindow == nullptr || windows->modalWindow->id == id))
        windows->focusedWindowID = id;
}

namespace
{
// depth = min(0, every depth) - 1 (front) or max(0, every depth) + 1 (back).
void MoveWindowInOrder(GUIFrameState& state, int id, bool toFront)
{
    GUIWindowState* windows = WindowsOf(state);
    if (windows == nullptr)
        return;
    GUIWindow* target = nullptr;
    int extreme = 0;
    for (GUIWindow* window : windows->windows)
    {
        if (window->id == id)
            target = window;
        // The target's own depth counts too, and the start value is 0. With depths 0, 1, 2, front
        // gives -1 and back gives 3; the next sort renumbers them from 0.
        extreme = toFront ? std::min(extreme, window->depth) : std::max(extreme, window->depth);
    }
    if (target == nullptr)
        return;
    target->depth = toFront ? extreme - 1 : extreme + 1;
    windows->needsSort = true;
}
}  // namespace

void BringWindowToFront(GUIFrameState& state, int id) { MoveWindowInOrder(state, id, true); }
void BringWindowToBack(GUIFrameState& state, int id) { MoveWindowInOrder(state, id, false); }

void MoveWindow(GUIFrameState& state, int id, const Rectf& rect)
{
    GUIWindow* window = WindowsOf(state) != nullptr ? WindowsOf(state)->FindWindow(id) : nullptr;
    // An unchanged rect must not set moved, or the next DoWindow would disregard a new rect from
    // the script.
    if (window == nullptr || window->rect == rect)
        return;
    window->rect = rect;
    window->moved = true;
}

Rectf GetWindowRect(GUIFrameState& state, int id)
{
    GUIWindow* window = WindowsOf(state) != nullptr ? WindowsOf(state)->FindWindow(id) : nullptr;
    return window != nullptr ? window->rect : Rectf();
}

Rectf GetWindowsBounds(GUIFrameState& state)
{
    GUIWindowState* windows = WindowsOf(state);
    if (windows == nullptr)
        return Rectf();
    float x0 = FLT_MAX, y0 = FLT_MAX, x1 = -FLT_MAX, y1 = -FLT_MAX;
    auto merge = [&](const Rectf& r) {
        x0 = std::min(x0, r.x);
        y0 = std::min(y0, r.y);
        x1 = std::max(x1, r.x + r.width);
        y1 = std::max(y1, r.y + r.height);
    };
    for (const GUIWindow* window : windows->windows)
        merge(window->rect);
    if (windows->modalWindow != nullptr)
        merge(windows->modalWindow->rect);
    return Rectf(x0, y0, x1 - x0, y1 - y0);
}

// ---- begin, end, modal

void BeginWindows(GUIFrameState& state, bool setupClip, bool ignoreModal)
{
    // Runs before the GUI behind the windows, so an input event reaches the window it belongs to
    // first. Repaint and layout only prepare state here; EndWindows runs the windows for those.
    GUIWindowState* windows = WindowsOf(state);
    if (windows == nullptr)
        return;
    const GUIColorState saved = SaveGUIColorState(state);
    if (setupClip)
        state.m_ClipStack.BeginOnGUI(state.GetCurrentEvent());
    // Hit testing takes the first match, so the list has to be in front-to-back order before the
    // event is routed.
    if (windows->needsSort)
        windows->SortWindows();

    GUIEventRecord& event = state.GetCurrentEvent();
    // Kept as a copy because the delegate can change the event's type, for instance to kUsed,
    // while the code after OnGUI needs the original one.
    const int type = event.type;
    GUIWindow* modal = HasModal(*windows, ignoreModal) ? windows->modalWindow : nullptr;
    GUIWindow* target = nullptr;
    switch (type)
    {
    case GUIEventRecord::kMouseDown:
        // A press outside the windows thus drops the focus; one that hits a window sets it again
        // below.
        windows->focusedWindowID = -1;
        target = modal != nullptr ? modal : windows->GetWindowAtMouse(state);
        if (target != nullptr)
        {
            // After the sort above, listed depths start at 0, so -1 puts this window in front, and
            // sorting at once makes the order valid for this same event.
            target->depth = -1;
            windows->focusedWindowID = target->id;
            windows->SortWindows();
        }
        break;
    case GUIEventRecord::kMouseUp:
    case GUIEventRecord::kMouseMove:
    case GUIEventRecord::kMouseDrag:
        if (modal != nullptr)
            target = modal;
        else if (state.m_Shared->hotControl != 0)
            target = windows->GetFocusedWindow();
        else
            target = windows->GetWindowAtMouse(state);
        break;
    case GUIEventRecord::kScrollWheel:
    case GUIEventRecord::kDragUpdated:
    case GUIEventRecord::kDragPerform:
    case GUIEventRecord::kDragExited:
        target = modal != nullptr ? modal : windows->GetWindowAtMouse(state);
        break;
    case GUIEventRecord::kRepaint:
        // The GUI behind may not show hover effects when a modal window exists or a window covers
        // the mouse.
        state.m_Shared->hoverAllowed = modal != nullptr || windows->GetWindowAtMouse(state) != nullptr ? 0 : 1;
        break;
    case GUIEventRecord::kLayout:
        for (GUIWindow* window : windows->windows)
            window->used = false;
        if (modal != nullptr)
            modal->used = false;
        break;
    default:
        // Remaining events, such as key presses, have no position to test and follow the focus.
        target = modal != nullptr ? modal : windows->GetFocusedWindow();
        break;
    }

    // The delegate handle present here comes from the layout pass, whose handles EndWindows keeps;
    // scripts have not redeclared their windows yet for this event.
    if (target != nullptr && target->delegate != 0)
    {
        target->OnGUI(state);
        if (type == GUIEventRecord::kMouseDown || type == GUIEventRecord::kScrollWheel)
        {
            const GUIStyle* style = target->style != 0 ? gScriptCalls.getStyle(target->style) : nullptr;
            // Keeps presses and scrolls from going through to the GUI behind. A modal window
            // consumes them outright; another window blocks them only if its normal style has a
            // background texture that still exists, so a window without one lets them pass.
            if (modal != nullptr)
                state.GetCurrentEvent().type = GUIEventRecord::kUsed;
            else if (style != nullptr && Object::IDToPointer(style->m_States[GUIStyle::kNormal].background.GetInstanceID()) != nullptr)
                state.GetCurrentEvent().type = GUIEventRecord::kIgnore;
        }
    }
    RestoreGUIColorState(state, saved);
    if (setupClip)
        state.m_ClipStack.EndOnGUI(state.GetCurrentEvent());
}

void EndWindows(GUIFrameState& state, bool ignoreModal)
{
    GUIWindowState* windows = WindowsOf(state);
    if (windows == nullptr)
        return;
    const GUIColorState saved = SaveGUIColorState(state);
    const int type = state.GetCurrentEvent().type;
    GUIWindow* modal = HasModal(*windows, ignoreModal) ? windows->modalWindow : nullptr;
    // A delegate may declare windows (and so grow the list): walk a copy, in storage kept from
    // the last event (a nested call finds none and makes its own).
    GUIWindowState::Windows snapshot;
    // Taking the storage by swap leaves the member empty for a nested call and avoids an
    // allocation per event once the buffer has grown.
    snapshot.swap(windows->spareSnapshot);
    if (type == GUIEventRecord::kRepaint)
    {
        GUIWindow* mouseWindow = windows->modalWindow != nullptr ? windows->modalWindow : windows->GetWindowAtMouse(state);
        snapshot = windows->windows;
        // Index 0 is the front window, so walking backwards draws from back to front.
        for (size_t i = snapshot.size(); i-- > 0;)
        {
            // Hover effects go to the window under the mouse alone, and to none of the listed ones
            // while a modal window exists.
            state.m_Shared->hoverAllowed = snapshot[i] == mouseWindow && windows->modalWindow == nullptr ? 1 : 0;
            snapshot[i]->OnGUI(state);
        }
        state.m_Shared->hoverAllowed = ignoreModal || windows->modalWindow == nullptr ? 1 : 0;
    }
    else if (type == GUIEventRecord::kLayout)
    {
        GUIWindowState::Windows& list = windows->windows;
        // The index advances only when a window is kept, because erase moves the next one into the
        // current slot.
        for (size_t i = 0; i < list.size();)
        {
            if (list[i]->used)
            {
                ++i;
                continue;
            }
            DeleteWindow(list[i]);
            list.erase(list.begin() + std::ptrdiff_t(i));
            windows->needsSort = true;
        }
        if (modal != nullptr && !modal->used)
        {
            DeleteWindow(modal);
            windows->modalWindow = modal = nullptr;
        }
        bool focusKept = false;
        for (const GUIWindow* window : list)
            focusKept = focusKept || window->id == windows->focusedWindowID;
        if (!focusKept)
            windows->focusedWindowID = -1;
        // Sorting closes the gaps in the depths left by deletion and places newly declared windows
        // before the layout pass runs.
        if (windows->needsSort)
            windows->SortWindows();
        if (modal != nullptr)
            modal->OnGUI(state);
        snapshot = list;
        for (GUIWindow* window : snapshot)
            window->OnGUI(state);
    }
    RestoreGUIColorState(state, saved);
    snapshot.clear();
    windows->spareSnapshot.swap(snapshot);
    // Layout keeps its handles for the event that follows. With a modal window still to be drawn,
    // the release is left to DrawModalWindow, which would otherwise find no delegate or style.
    if (type != GUIEventRecord::kLayout && (ignoreModal || windows->modalWindow == nullptr))
        windows->ReleaseScriptReferences();
}

// Draws the modal window as a separate step after EndWindows so that it lies above the listed
// windows, then performs the release which EndWindows postponed.
void DrawModalWindow(GUIFrameState& state)
{
    GUIWindowState* windows = WindowsOf(state);
    if (windows == nullptr)
        return;
    const int type = state.GetCurrentEvent().type;
    if (type == GUIEventRecord::kRepaint && windows->modalWindow != nullptr)
    {
        state.m_Shared->hoverAllowed = 1;
        windows->modalWindow->OnGUI(state);
    }
    if (type != GUIEventRecord::kLayout)
        windows->ReleaseScriptReferences();
}

// ---- seams

namespace
{
// Between events the windows live in the dispatcher, during one in the frame state.
GUIWindowState* CurrentWindowState()
{
    if (GUIFrameState* state = GetGUIStatePtr())
        if (state->m_Windows != nullptr)
            return state->m_Windows;
    GUIEventDispatcher* manager = GetGUIManagerPtr();
    return manager != nullptr ? manager->GetKeyboardState().windows : nullptr;
}

bool WindowsHaveModal()
{
    const GUIWindowState* windows = CurrentWindowState();
    return windows != nullptr && windows->modalWindow != nullptr;
}

void BeginWindowsOfState(bool setupClip, bool ignoreModal) { BeginWindows(GetGUIState(), setupClip, ignoreModal); }
void EndWindowsOfState(bool ignoreModal) { EndWindows(GetGUIState(), ignoreModal); }
void DrawModalWindowOfState() { DrawModalWindow(GetGUIState()); }

ControlIDList* FocusedWindowControlIDs()
{
    GUIWindowState* windows = CurrentWindowState();
    GUIWindow* focused = windows != nullptr ? windows->GetFocusedWindow() : nullptr;
    // The pointer leads into the window itself, so it is valid only until that window is deleted,
    // which can happen on a layout event.
    return focused != nullptr ? &focused->controlIDs : nullptr;
}

void ReleaseWindowScriptReferences()
{
    if (GUIWindowState* windows = CurrentWindowState())
        windows->ReleaseScriptReferences();
}

int CurrentWindowID()
{
    GUIWindowState* windows = CurrentWindowState();
    // -1 is returned outside a window's pass, the same value that stands for no focused window.
    return windows != nullptr && windows->currentWindow != nullptr ? windows->currentWindow->id : -1;
}

void FocusWindowOfState(int id) { FocusWindow(GetGUIState(), id); }

void DestroyWindowState(GUIWindowState* windows) { VORNA_DELETE(windows, kMemUtility); }
}  // namespace

void InstallGUIWindowServices()
{
    GUIWindowCalls calls;
    calls.hasModalWindow = &WindowsHaveModal;
    calls.beginWindows = &BeginWindowsOfState;
    calls.endWindows = &EndWindowsOfState;
    calls.drawModalWindow = &DrawModalWindowOfState;
    calls.getFocusedWindowControlIDList = &FocusedWindowControlIDs;
    calls.releaseScriptReferences = &ReleaseWindowScriptReferences;
    calls.getCurrentWindowID = &CurrentWindowID;
    calls.focusWindow = &FocusWindowOfState;
    calls.destroyWindowState = &DestroyWindowState;
    SetGUIWindowCalls(calls);

    // The table is read, changed and written back so that the input services installed by others
    // stay in place.
    InputServices input = GetInputServices();
    input.hasModalWindow = &WindowsHaveModal;
    SetInputServices(input);
}
