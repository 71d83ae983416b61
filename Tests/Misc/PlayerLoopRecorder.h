#pragma once
// Test support: installs a recording implementation of every player-loop
// service. Each action appends one line ("DelayedCalls(4)", "Begin Device.Present")
// to the call list; queries answer from the knobs below and are not recorded.
// The physics, network and master-server managers sit in their context slots
// and the navigation manager is registered, all recording their calls too.
#include <functional>
#include <string>
#include <vector>

struct PlayerLoopRecorderState
{
    std::vector<std::string> calls;

    int threaded = 0;
    bool validState = true;
    bool referenceRasterizer = false;
    bool insideFrame = false;
    bool windowVisible = true;
    int width = 640;
    int height = 480;
    int refreshRate = 60;
    bool cursorOverWindow = true;
    int cursorX = 10;
    int cursorY = 10;
    int vSyncCount = 0;
    bool usesOnMouseEvents = true;
    bool mouseUsedByGUI = false;
    bool hasSubstanceSystem = true;
    int profilerMode = 0;
    bool reproductionActive = false;
    int reproductionMode = 0;
    bool normalPlaybackSpeed = false;
    bool renderKeyHeld = false;
    bool textFieldInput = false;
    float timeScale = 1.0f;
    float deltaTime = 0.016f;
    float fixedDeltaTime = 0.02f;
    int fixedStepsPerFrame = 2;  // granted by each Time.Update
    int fixedStepsLeft = 0;
    // Runs inside the Update behaviour pass (after it is recorded).
    std::function<void()> duringUpdate;
};

PlayerLoopRecorderState& Recorder();
// Installs every service and the recording managers; knobs back to their defaults, calls cleared.
void InstallRecordingPlayerLoopServices();
// Removes the services and the managers again.
void RemoveRecordingPlayerLoopServices();
