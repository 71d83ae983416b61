#pragma once
// The subsystems the player shell starts and drives, reached through callbacks that their
// libraries install at start-up (they are built above or beside the shell). Every entry may be
// null: the shell then does what the player does without that subsystem (see each entry).
#include "Platform/Win32/Win32Types.h"
#include "Runtime/Utilities/StringUtility.h"

class MessageIdentifier;

struct PlayerShellServices
{
    // Crash handler. Null: no crash reports are written.
    void (*installCrashReporter)(const EngineString& applicationFolder, const EngineString& logPath);
    void (*uninstallCrashReporter)();
    // Managed runtime loader. Null: the runtime cannot be loaded, start-up ends with "Failed to load mono".
    bool (*loadMono)(const EngineStringVector& assemblyFolders, const EngineString& configFolder,
                     const EngineString& runtimeLibrary, const EngineString& logPath);
    void (*unloadMono)();
    // Engine initialisation. Null: the global managers cannot be read, "Failed to initialize player".
    bool (*initEngineNoGraphics)(const EngineString& dataFolder, const EngineString& applicationFolder);
    // Null: the graphics device is chosen and created from the command line alone (no player settings).
    bool (*initEngineGraphics)();
    // Level loading. Null: there is no scene to load.
    void (*loadFirstScene)();
    // Start-up configuration dialog; false when the user cancelled (null: no dialog, start-up goes on).
    bool (*showConfigurationDialog)();
    // PlayerPrefs integers (null: there is no PlayerPrefs store, nothing is written).
    void (*setPlayerPrefsInt)(const char* key, int value);
    // Input start for the main window and its full-screen state (null: no input layer).
    void (*startInput)(HWND window);
    void (*inputSetFullscreen)(HWND window, bool fullscreen);
    // The start-up resolution switch; false fails start-up (null: the window keeps its size).
    bool (*applyStartupResolution)();
    // Releases the cursor clip rectangle and shows the cursor (null: the cursor was never taken).
    void (*releaseCursor)();
    // One frame. Null: a frame does nothing.
    void (*playerLoop)(bool batchMode, bool performRendering);
    // Player settings: 1 or 0 for "runInBackground", -1 while the settings do not exist (null: -1).
    int (*getRunInBackground)();
    void (*setRunInBackground)(bool value);
    // The player settings' companyName and productName; false while the settings do not exist (null: false).
    bool (*getCompanyAndProductName)(EngineString& companyName, EngineString& productName);
    // The player settings' productName (null: empty).
    EngineString (*getProductName)();
    // True while the build settings exist; null: they never do (pause changes are then ignored).
    bool (*buildSettingsExist)();
    // True when the content's version is above "2.6.1f3" (null: false).
    bool (*contentNewerThan261f3)();
    // Sends a message with a bool argument to every active game object (null: there are none).
    void (*sendMessageToEveryone)(const MessageIdentifier& message, bool value);
    // The input manager's quit flag (null: never set).
    bool (*getQuitFlag)();
    void (*setQuitFlag)(bool value);
    // Audio and time pause (null: no audio, no time manager).
    void (*setAudioPause)(bool paused);
    void (*setTimePause)(bool paused);
    // What an accepted quit stops before the engine goes: video textures, network quit
    // notifications, the screen manager's cursor state, the background loader (null: none exist).
    void (*stopSubsystemsForQuit)();
    // The engine's teardown after an accepted quit: background loader, timer queries, engine and
    // managed runtime (when shutdownScripting), input, persistent manager, profiler and player
    // connection (null: nothing was started).
    void (*shutdownEngine)(bool shutdownScripting);
    // Input messages. processInputMessage sets handled when it took the message (null: never).
    LRESULT (*processInputMessage)(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    // GUI event of an input message, the cursor shape (true when it answered WM_SETCURSOR) and
    // the input-method composition (true when it took the message; result set). Null: none.
    void (*sendGUIEventForMessage)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool (*handleSetCursorMessage)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool (*handleIMEMessage)(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    void (*activateInput)();
    void (*deactivateInput)();
    void (*pollInputBackend)();
    void (*resetInput)();
    // Screen manager (null: there is none; setScreenWindow then accepts the window).
    bool (*setScreenWindow)(HWND window);
    void (*onWindowResized)(int width, int height);
    bool (*isFullscreen)();
    void (*setFullscreen)(bool fullscreen);
    void (*setAllowCursorLock)(bool allow);
    void (*setMouseInsideWindow)(bool inside);
    bool (*hasFocus)();
    // Redraws the last frame while paused: cameras, GUI and the software cursor (null: nothing drawn).
    void (*renderPausedFrame)();
};

// The installed services; all null until a subsystem installs its entries.
PlayerShellServices& GetPlayerShellServices();
// Back to all null (tests).
void ResetPlayerShellServices();
