/*
 * Collects error entries from the log and draws them as a clickable list in the lower left of the
 * screen. Log callbacks, on whatever thread they arrive, go through HandleLogEntry to AddEntry,
 * which stores them under the console's lock; DoGUI copies the list under that lock and draws the
 * copy through a table of GUI function pointers. InitializeDeveloperConsole has to run before
 * entries are kept, and CleanupDeveloperConsole detaches the handler and waits for running
 * callbacks before it destroys the console. Scripts reach the same object through three small
 * forwarding functions.
 */
#include "Runtime/Misc/DeveloperConsole.h"
#include <atomic>
#include <cstring>
#include <thread>
#include "Platform/Win32/Shell.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Platform/Win32/WindowMessages.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Scripting/DeveloperConsoleServices.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Members may be null; a missing measuring function gives zero heights and a missing drawing
// function skips that control.
DeveloperConsoleGUIServices gConsoleGUI;
// Atomic because log callbacks read it while start-up or clean-up changes it.
std::atomic<DeveloperConsole*> gConsole{ nullptr };
// Entry callbacks running now; clean-up waits for none before destroying the console.
std::atomic<int> gCallbacksInFlight{ 0 };

const int kReproductionPlayback = 2;
const int kEventUsed = 12;
const int kConsolePlainLogType = 3;

// Null gives an empty string, so an entry without a stack trace still gets its separator.
WideString Wide(const char* text)
{
    WideString wide;
    if (text != nullptr)
        ConvertUTF8ToWideString(text, int(std::strlen(text)), wide);
    return wide;
}

void SetState(GUIStyle& style, int state, const char* texture, const ColorRGBAf& color)
{
    style.m_States[state].textColor = color;
    // A null texture sets the colour alone and leaves the background as it was.
    if (texture == nullptr)
        return;
    Object* resource = GetBuiltinResourceManager().GetResource(ClassID(Texture2D), texture);
    style.m_States[state].background = PPtr<Object>(resource);
}

void SetOffset(RectOffset& offset, int left, int right, int top, int bottom)
{
    offset.left = left;
    offset.right = right;
    offset.top = top;
    offset.bottom = bottom;
}

// Indices into a style's m_States, so the order has to match that array.
enum { kNormal, kHover, kActive, kFocused, kOnNormal, kOnHover, kOnActive, kOnFocused };
}

void SetDeveloperConsoleGUIServices(const DeveloperConsoleGUIServices& services) { gConsoleGUI = services; }
const DeveloperConsoleGUIServices& GetDeveloperConsoleGUIServices() { return gConsoleGUI; }

DeveloperConsole::DeveloperConsole()
    : m_Hidden(false), m_NextSerial(0), m_StylesCreated(false), m_GUIObjectState(nullptr),
      m_Title(Wide("Development Console")), m_ClearLabel(Wide("Clear")), m_CloseLabel(Wide("Close"))
{
}

DeveloperConsole::~DeveloperConsole()
{
    // The GUI services must still be installed when the console is destroyed, as the state object
    // is given back through them.
    if (m_GUIObjectState != nullptr && gConsoleGUI.releaseObjectState != nullptr)
        gConsoleGUI.releaseObjectState(m_GUIObjectState);
}

void DeveloperConsole::HandleLogEntry(const char* message, const char* stackTrace, int logType)
{
    // Counted before the console pointer is read. Clean-up clears the pointer and then reads the
    // count, so a callback either finds null or is seen and waited for; reading the pointer first
    // would open a gap between the two.
    gCallbacksInFlight.fetch_add(1);
    DeveloperConsole* console = gConsole.load();
    const PlayerLoopReproductionServices& reproduction = GetPlayerLoopServices().reproduction;
    const int mode = reproduction.getMode != nullptr ? reproduction.getMode() : 0;
    // Entries logged during reproduction playback are dropped. Without a getMode service the mode
    // is 0 and they are kept.
    if (console != nullptr && mode != kReproductionPlayback)
        console->AddEntry(message, stackTrace, logType);
    gCallbacksInFlight.fetch_sub(1);
}

void DeveloperConsole::AddEntry(const char* message, const char* stackTrace, int logType)
{
    // Only log types 0, 1 and 4 are stored; others neither appear nor reopen a closed console.
    if (logType != 0 && logType != 1 && logType != 4)
        return;
    Entry entry;
    entry.text = Wide(message);
    // Taken before the stack trace is appended, so it marks where the message ends. The sign is
    // the fold state: "Boom" with trace "f()" makes 10 characters and a length of 4, which shows
    // "Boom"; -4 shows all 10. An empty message gives 0, which shows the whole text and stays 0
    // when negated.
    entry.displayLength = int(entry.text.size());
    entry.logType = logType;
    entry.height = 0.0f;
    entry.text += u"\n> ";
    entry.text += Wide(stackTrace);
    // Taken only now, so the text conversions above do not hold up other threads.
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    // A new entry brings back a console the user has closed.
    m_Hidden = false;
    // Serials are handed out under the lock and keep counting across Clear, so a number from an
    // older copy of the list does not match a newer entry.
    entry.serial = m_NextSerial++;
    m_Entries.push_back(std::move(entry));
    // Entries are added one at a time, so removing the oldest one is enough to keep the bound.
    if (m_Entries.size() > kMaxEntries)
        m_Entries.erase(m_Entries.begin());
}

bool DeveloperConsole::IsVisible() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    return !m_Entries.empty() && !m_Hidden;
}

void DeveloperConsole::SetOpen(bool open)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    // Opening does not show an empty console: IsVisible and DoGUI also require an entry.
    m_Hidden = !open;
}

void DeveloperConsole::Clear()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    m_Entries.clear();
}

DeveloperConsole::Entries DeveloperConsole::GetEntries() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    // The copy is made while the lock is held; a reference would let the caller read the list
    // while another thread adds to it.
    return m_Entries;
}

// Called from the first DoGUI that has something to show, since the button and box backgrounds
// come from the built-in resources. Each style starts from a default GUIStyle, so states not set
// here keep its values.
void DeveloperConsole::CreateStyles()
{
    const ColorRGBAf white(1, 1, 1, 1), grey(0.90196f, 0.90196f, 0.90196f, 1);
    m_EntryStyle = GUIStyle();
    SetState(m_EntryStyle, kNormal, nullptr, white);
    SetState(m_EntryStyle, kHover, nullptr, ColorRGBAf(0, 0, 0, 0));
    SetState(m_EntryStyle, kOnNormal, nullptr, ColorRGBAf(0, 0, 0, 1));
    SetOffset(m_EntryStyle.m_Padding, 3, 0, 3, 3);
    m_EntryStyle.m_Alignment = 0;
    m_EntryStyle.m_TextClipping = 0;
    m_EntryStyle.m_ImagePosition = 3;
    m_EntryStyle.m_WordWrap = true;
    m_EntryStyle.m_RichText = true;

    m_ButtonStyle = GUIStyle();
    SetState(m_ButtonStyle, kNormal, "GameSkin/button.png", grey);
    SetState(m_ButtonStyle, kHover, "GameSkin/button hover.png", white);
    SetState(m_ButtonStyle, kActive, "GameSkin/button active.png", grey);
    SetState(m_ButtonStyle, kFocused, nullptr, white);
    SetState(m_ButtonStyle, kOnNormal, "GameSkin/button on.png", grey);
    SetState(m_ButtonStyle, kOnHover, "GameSkin/button on hover.png", white);
    SetState(m_ButtonStyle, kOnActive, "GameSkin/button active.png", grey);
    SetOffset(m_ButtonStyle.m_Border, 6, 6, 6, 4);
    SetOffset(m_ButtonStyle.m_Margin, 4, 4, 4, 4);
    SetOffset(m_ButtonStyle.m_Padding, 6, 6, 3, 3);
    m_ButtonStyle.m_Alignment = 4;
    m_ButtonStyle.m_RichText = false;
    m_ButtonStyle.m_FontSize = 10;
    m_ButtonStyle.m_StretchWidth = true;
    m_ButtonStyle.m_StretchHeight = false;

    m_BoxStyle = GUIStyle();
    SetState(m_BoxStyle, kNormal, "GameSkin/box.png", ColorRGBAf(0.8f, 0.8f, 0.8f, 1));
    SetOffset(m_BoxStyle.m_Border, 6, 6, 6, 6);
    SetOffset(m_BoxStyle.m_Margin, 4, 4, 4, 4);
    SetOffset(m_BoxStyle.m_Padding, 4, 4, 4, 4);
    m_BoxStyle.m_FontStyle = 1;
    m_BoxStyle.m_Alignment = 1;
    m_BoxStyle.m_RichText = false;
    m_BoxStyle.m_StretchWidth = true;
    m_BoxStyle.m_StretchHeight = false;
    m_StylesCreated = true;
}

bool DeveloperConsole::DoGUI()
{
    Entries entries;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        if (m_Entries.empty() || m_Hidden)
            return false;
        // Measuring and drawing work on this copy with the lock released, so logging threads are
        // not blocked by GUI calls, and an entry logged meanwhile appears on the next pass.
        entries = m_Entries;
    }
    if (!m_StylesCreated)
        CreateStyles();
    const DeveloperConsoleGUIServices& gui = gConsoleGUI;
    if (gui.beginOnGUI != nullptr)
        gui.beginOnGUI(&m_GUIObjectState);

    ScreenManager* screen = GetScreenManagerPtr();
    const float width = screen != nullptr ? float(screen->GetWidth()) : 0.0f;
    const float height = screen != nullptr ? float(screen->GetHeight()) : 0.0f;
    const float half = width * 0.5f;

    std::vector<WideString, stl_allocator<WideString, kMemUtilityId> > contents;
    contents.reserve(entries.size());
    float total = 0.0f;
    for (Entry& entry : entries)
    {
        // A positive length inside the text means folded; zero, a negative value or the full
        // length shows everything.
        if (entry.displayLength > 0 && size_t(entry.displayLength) < entry.text.size())
            contents.push_back(entry.text.substr(0, size_t(entry.displayLength)));
        else
            contents.push_back(entry.text);
        entry.height = gui.calcHeight != nullptr ? gui.calcHeight(m_EntryStyle, contents.back(), half) : 0.0f;
        total += entry.height;
    }
    const float titleHeight = gui.calcHeight != nullptr ? gui.calcHeight(m_BoxStyle, m_Title, half) : 0.0f;
    // The box stands on the bottom edge. For a screen height of 600, a title of 20 and entries of
    // 30 and 50, it starts at 500 and is 100 high.
    if (gui.box != nullptr)
        gui.box(Rectf(0.0f, height - (titleHeight + total), half, titleHeight + total), m_Title, m_BoxStyle);

    float sum = 0.0f;
    // Runs from the newest entry up to the oldest. In the same example the newest (50) starts at
    // 550 and the older one (30) at 520, just under the title.
    for (size_t k = entries.size(); k-- > 0;)
    {
        const Entry& entry = entries[k];
        // The one entry style is shared, so its colour has to be set before each button is drawn.
        m_EntryStyle.m_States[kNormal].textColor =
            entry.logType == kConsolePlainLogType ? ColorRGBAf(1, 1, 1, 1) : ColorRGBAf(1, 0, 0, 1);
        sum += entry.height;
        if (gui.button != nullptr && gui.button(Rectf(0.0f, height - sum, half, total), contents[k], m_EntryStyle))
        {
            std::lock_guard<std::recursive_mutex> lock(m_Lock);
            // Found by serial and not by index k, because entries may have been added or dropped
            // since the copy. If the entry is gone the click has no effect; otherwise the new fold
            // state shows on the next pass.
            for (Entry& kept : m_Entries)
                if (kept.serial == entry.serial)
                    kept.displayLength = -kept.displayLength;
        }
    }
    if (gui.button != nullptr && gui.button(Rectf(half, height - 50.0f, 70.0f, 20.0f), m_ClearLabel, m_ButtonStyle))
        Clear();
    if (gui.button != nullptr && gui.button(Rectf(half, height - 25.0f, 70.0f, 20.0f), m_CloseLabel, m_ButtonStyle))
        SetOpen(false);

    if (gui.endOnGUI != nullptr)
        gui.endOnGUI();
    // Read after all the buttons, so that a click one of them has used up is reported to the
    // caller.
    return gui.currentEventType != nullptr && gui.currentEventType() == kEventUsed;
}

void InitializeDeveloperConsole()
{
    if (gConsole.load() != nullptr)
        return;
    // Stored before the handler is installed, so the first callback already finds the console.
    gConsole.store(VORNA_NEW(DeveloperConsole, kMemUtility)());
    SetLogEntryHandler(&DeveloperConsole::HandleLogEntry, true);
}

void CleanupDeveloperConsole()
{
    DeveloperConsole* console = gConsole.load();
    if (console == nullptr)
        return;
    // The handler goes first so that no new callbacks start; then the pointer is cleared, and what
    // remains is to wait for those already running.
    SetLogEntryHandler(nullptr, false);
    gConsole.store(nullptr);
    // A callback that read the console before the store finishes with it first.
    while (gCallbacksInFlight.load() != 0)
        std::this_thread::yield();
    VORNA_DELETE(console, kMemUtility);
}

DeveloperConsole* GetDeveloperConsole() { return gConsole.load(); }

void OpenConsoleFile()
{
    // The handler gets the path in this platform's own form, as its only argument.
    const WideString path = Wide(GetLogFilePath().c_str());
    const intptr_t result = reinterpret_cast<intptr_t>(ShellExecuteW(nullptr, u"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW reports success with a value above 32. A lower one, such as 31 when no program
    // is associated with the file type, leads to a second try with the "edit" verb.
    if (result <= 32)
        ShellExecuteW(nullptr, u"edit", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

namespace
{
void ClearConsole()
{
    // These forwarders look the console up on each call, so they can be installed before it exists
    // and do nothing once it is gone.
    if (DeveloperConsole* console = GetDeveloperConsole())
        console->Clear();
}

bool ConsoleVisible()
{
    DeveloperConsole* console = GetDeveloperConsole();
    return console != nullptr && console->IsVisible();
}

void SetConsoleHidden(bool hidden)
{
    // Scripts speak of hidden and the console of open, hence the negation.
    if (DeveloperConsole* console = GetDeveloperConsole())
        console->SetOpen(!hidden);
}
}

void InstallDeveloperConsoleServices()
{
    DeveloperConsoleServices scripts;
    scripts.clear = &ClearConsole;
    scripts.isVisible = &ConsoleVisible;
    scripts.setHidden = &SetConsoleHidden;
    SetDeveloperConsoleServices(scripts);
}
