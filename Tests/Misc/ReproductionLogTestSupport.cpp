#include "Tests/Misc/ReproductionLogTestSupport.h"
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <memory>
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/EngineInitializationServices.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Misc/ReproductionLog.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
double s_Now = 0.0;
int s_ExitCode = -1;
std::vector<std::string> s_Screenshots;
std::unique_ptr<TimeManager> s_Time;
std::unique_ptr<InputManager> s_Input;

struct SavedVariable
{
    const char* name;
    bool set = false;
    std::string value;
};
SavedVariable s_Saved[] = {{"TEMP", false, ""}, {"XDG_RUNTIME_DIR", false, ""}};

double Clock() { return s_Now; }
void NoSleep(double) {}

void MakeManagers()
{
    s_Time.reset(new TimeManager(MemLabelId(kMemManagerId), kCreateObjectDefault));
    s_Time->SetClock(&Clock, &NoSleep);
    s_Time->ResetTime();
    s_Input.reset(new InputManager(MemLabelId(kMemManagerId), kCreateObjectDefault));
}

void InstallServices()
{
    ReproductionLogServices services;
    services.exitProcess = [](int code) { s_ExitCode = code; };
    services.getTimeSinceStartup = &Clock;
    services.writeTime = [](std::ostream& out) { s_Time->WriteReproductionTime(out); };
    services.readTime = [](std::istream& in) { s_Time->ReadReproductionTime(in); };
    services.writeInput = [](std::ostream& out) { s_Input->WriteReproductionInput(out); };
    services.readInput = [](std::istream& in, int version) { s_Input->ReadReproductionInput(in, version); };
    services.setKeyState = [](int key, bool down) { s_Input->SetKeyState(key, down); };
    services.getKey = [](int key) { return s_Input->GetKey(key); };
    services.getKeyDown = [](int key) { return s_Input->GetKeyDown(key); };
    services.queueScreenshot = [](const EngineString& path) { s_Screenshots.push_back(path.c_str()); };
    SetReproductionLogServices(services);
    InstallReproductionLogServices();
}

void RemoveTree(const std::string& path)
{
    if (DIR* dir = opendir(path.c_str()))
    {
        while (dirent* entry = readdir(dir))
        {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            const std::string child = path + "/" + name;
            struct stat info = {};
            if (lstat(child.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
                RemoveTree(child);
            else
                unlink(child.c_str());
        }
        closedir(dir);
    }
    rmdir(path.c_str());
}
}

void ReproductionLogFixture::SetUp()
{
    char pattern[] = "/tmp/ReproductionLogTests.XXXXXX";
    m_Root = mkdtemp(pattern);
    mkdir(Folder().c_str(), 0700);
    mkdir((Folder() + "/Images").c_str(), 0700);
    for (SavedVariable& v : s_Saved)
    {
        const char* value = std::getenv(v.name);
        v.set = value != nullptr;
        v.value = value != nullptr ? value : "";
    }
    UseEnvironment(m_Root.c_str(), nullptr);
    ResetForNextRun();
}

void ReproductionLogFixture::TearDown()
{
    ResetReproductionLogForTests();
    CloseLogFileForTests();
    SetReproductionLogServices(ReproductionLogServices());
    ResetPlayerLoopServices();
    SetEngineInitializationServices(EngineInitializationServices());
    s_Time.reset();
    s_Input.reset();
    s_Screenshots.clear();
    for (const SavedVariable& v : s_Saved)
    {
        if (v.set)
            setenv(v.name, v.value.c_str(), 1);
        else
            unsetenv(v.name);
    }
    RemoveTree(m_Root);
}

void ReproductionLogFixture::WriteInstructions(const std::string& lines)
{
    WriteFile(InstructionsPath(), Folder() + "\n" + lines);
    chmod(InstructionsPath().c_str(), 0600);
}

void ReproductionLogFixture::WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream file(path.c_str(), std::ios::binary | std::ios::trunc);
    file << text;
}

bool ReproductionLogFixture::FileExists(const std::string& path)
{
    struct stat info = {};
    return lstat(path.c_str(), &info) == 0;
}

void ReproductionLogFixture::RunFrame(double clock, const std::function<void()>& scripts)
{
    SetClock(clock);
    s_Time->Update();
    ReproductionKeyInjectionStep();
    ReproductionTimeStep();
    ReproductionInputStep();
    if (scripts)
        scripts();
    ReproductionScreenshotStep(false);
    ReproductionEndOfFrame();
    s_Input->InputEndFrame();
}

void ReproductionLogFixture::RunFrames(int count)
{
    for (int i = 0; i < count; ++i)
        RunFrame(s_Now + 0.05);
}

void ReproductionLogFixture::SetClock(double seconds) { s_Now = seconds; }
TimeManager& ReproductionLogFixture::Time() { return *s_Time; }
InputManager& ReproductionLogFixture::Input() { return *s_Input; }
const std::vector<std::string>& ReproductionLogFixture::Screenshots() const { return s_Screenshots; }
int ReproductionLogFixture::ExitCode() const { return s_ExitCode; }

void ReproductionLogFixture::ResetForNextRun()
{
    ResetReproductionLogForTests();
    CloseLogFileForTests();
    s_Now = 0.0;
    s_ExitCode = -1;
    s_Screenshots.clear();
    MakeManagers();
    InstallServices();
}

void ReproductionLogFixture::UseEnvironment(const char* temp, const char* runtime)
{
    if (temp != nullptr)
        setenv("TEMP", temp, 1);
    else
        unsetenv("TEMP");
    if (runtime != nullptr)
        setenv("XDG_RUNTIME_DIR", runtime, 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

void ReproductionLogFixture::CloseLogFileForTests() { CloseLogFile(); }
