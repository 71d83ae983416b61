#pragma once
// A reproduction-log run in a private folder: "TEMP" points at a fresh temporary folder that
// holds the instructions and the reproduction folder ("run", with "Images"); the log's
// services reach a time manager and an input manager of the fixture, an injected clock,
// recorded screenshot requests and a recorded process exit.
#include <functional>
#include <string>
#include <vector>

class InputManager;
class TimeManager;

class ReproductionLogFixture
{
public:
    void SetUp();
    void TearDown();

    std::string Root() const { return m_Root; }
    std::string Folder() const { return m_Root + "/run"; }
    std::string InstructionsPath() const { return m_Root + "/VornaGlobalPlaybackInstructions.log"; }
    // The reproduction folder's line, then the given lines; readable by this user only.
    void WriteInstructions(const std::string& lines);
    static void WriteFile(const std::string& path, const std::string& text);
    static bool FileExists(const std::string& path);

    // One frame of the player loop's reproduction steps at the clock reading; scripts run
    // after the input step (where the scripts' updates are).
    void RunFrame(double clock, const std::function<void()>& scripts = std::function<void()>());
    void RunFrames(int count);
    static void SetClock(double seconds);

    TimeManager& Time();
    InputManager& Input();
    const std::vector<std::string>& Screenshots() const;
    int ExitCode() const;  // -1 while the process was not ended
    // The log state, managers, screenshots and exit back to a fresh start-up; files stay.
    void ResetForNextRun();
    // Sets or clears "TEMP" and "XDG_RUNTIME_DIR" (restored at tear-down).
    static void UseEnvironment(const char* temp, const char* runtime);
    // Gives the player's log back to standard output.
    static void CloseLogFileForTests();

private:
    std::string m_Root;
};
