#pragma once
// The development console: a GUI panel listing the last ten errors, assertion failures and
// exceptions with their stack traces. Entries arrive through the log's entry callback on any
// thread; the main thread draws the console in each GUI event pass. One console per process,
// created and destroyed with the GUI manager.
#include <mutex>
#include <vector>
#include "PlatformDependent/Win/PathUnicodeConversion.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Math/Rectf.h"

// What the console draws with, installed by the GUI subsystem (null entries: nothing is drawn
// and no click arrives). Texts are UTF-16; rectangles in GUI pixels, y down.
struct DeveloperConsoleGUIServices
{
    // Starts a GUI pass with the console's own object state (clip stack and frame state); the
    // GUI may keep its state in *objectState, released with releaseObjectState.
    void (*beginOnGUI)(void** objectState) = nullptr;
    void (*endOnGUI)() = nullptr;
    void (*releaseObjectState)(void* objectState) = nullptr;
    float (*calcHeight)(const GUIStyle& style, const WideString& text, float width) = nullptr;
    void (*box)(const Rectf& position, const WideString& text, const GUIStyle& style) = nullptr;
    // True when the button was clicked in this event.
    bool (*button)(const Rectf& position, const WideString& text, const GUIStyle& style) = nullptr;
    // The current event's type (12: used).
    int (*currentEventType)() = nullptr;
};
void SetDeveloperConsoleGUIServices(const DeveloperConsoleGUIServices& services);
const DeveloperConsoleGUIServices& GetDeveloperConsoleGUIServices();

class DeveloperConsole
{
public:
    enum { kMaxEntries = 10 };
    struct Entry
    {
        int displayLength; // > 0: only that many characters shown; < 0: the whole text
        int logType;       // 0 error, 1 assert, 2 warning, 3 log, 4 exception
        float height;
        WideString text;   // message, "\n> ", stack trace
        unsigned serial;   // names the entry across a drawing pass
    };

    typedef std::vector<Entry, stl_allocator<Entry, kMemUtilityId> > Entries;

    DeveloperConsole();
    ~DeveloperConsole();

    // The log's entry callback (any thread): nothing during reproduction playback.
    static void HandleLogEntry(const char* message, const char* stackTrace, int logType);
    // Keeps errors, assertion failures and exceptions (the last ten) and shows the console.
    void AddEntry(const char* message, const char* stackTrace, int logType);
    bool IsVisible() const;
    void SetOpen(bool open);
    void Clear();
    // Draws in the current GUI pass; true when the event was used. Lays out and draws a copy
    // of the entries taken under the lock, so code that logs while drawing cannot deadlock.
    bool DoGUI();

    // A copy of the entries, oldest first (for the scripts' and tests' inspection).
    Entries GetEntries() const;
    const GUIStyle& GetEntryStyle() const { return m_EntryStyle; }
    const GUIStyle& GetButtonStyle() const { return m_ButtonStyle; }
    const GUIStyle& GetBoxStyle() const { return m_BoxStyle; }
    // The GUI's state of the console (its control ids), kept by the GUI between passes.
    void*& GetGUIObjectStateSlot() { return m_GUIObjectState; }

private:
    void CreateStyles();

    mutable std::recursive_mutex m_Lock; // guards the entries and the hidden flag
    bool m_Hidden;
    Entries m_Entries;
    unsigned m_NextSerial;
    bool m_StylesCreated;
    GUIStyle m_EntryStyle;
    GUIStyle m_ButtonStyle;
    GUIStyle m_BoxStyle;
    void* m_GUIObjectState;
    WideString m_Title;
    WideString m_ClearLabel;
    WideString m_CloseLabel;
};

// Creates the console and installs its entry callback (callable from any thread).
void InitializeDeveloperConsole();
// Removes the callback, waits until no callback is running on another thread, then destroys
// the console.
void CleanupDeveloperConsole();
DeveloperConsole* GetDeveloperConsole();
// Opens the player's log file with the desktop's handler ("open", then "edit").
void OpenConsoleFile();
// Fills the scripts' console calls (start-up); the GUI manager creates and destroys the console.
void InstallDeveloperConsoleServices();
