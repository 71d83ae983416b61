#pragma once
// The player loop: one frame of the game in a fixed order (present the previous
// frame, wait for the target frame rate, integrate loading, input, fixed steps,
// script updates, animation, particles, skinning, rendering, end of frame).
// Main thread only. The subsystems it drives are reached through the tables of
// PlayerLoopServices.h.

// An object the loop calls twice in the middle of the frame (after the
// renderers refreshed their registration and after the post-late pass).
class PlayerLoopCallback
{
public:
    virtual ~PlayerLoopCallback() {}
    virtual void Invoke() = 0;
};

// Runs one frame; always returns true. A call from inside a running frame logs
// "PlayerLoop called recursively!" and runs nothing. The caller decides about
// pause: it does not call the loop while paused.
bool PlayerLoop(bool batchMode, bool performRendering, PlayerLoopCallback* callback = nullptr);

// The render step: cameras, GUI repaint and software cursor; with presentNow the
// frame is ended and presented at once. A device in an invalid state (lost) skips
// rendering with a log entry and is asked to recover.
void PlayerRenderFrame(bool presentNow);
// What a rendered frame draws, inside a begun frame on a valid device: the off-screen cameras,
// the on-screen cameras, the GUI repaint and the software cursor. Advances no time and no
// frame count (the paused window's repaint uses it too).
void RenderPlayerFrameContents();

// Presents the rendered frame unless the screen manager's window is hidden.
void PresentFrameIfVisible();
// The end-of-frame present: always for a threaded device, else only on the first frame.
void PresentAfterThreadedFrame(int threaded);

// Waits until the frame-rate limiter lets the next frame start, then advances the frame clock.
void WaitForTargetFrameRate();
// The frame-rate cap in frames per second for a vSync count, at most 1000.
float GetTargetFrameRate(int vSyncCount);

// The script target frame rate; -1 (or any value of 0 or less) means as fast as possible.
int GetApplicationTargetFrameRate();
void SetApplicationTargetFrameRate(int targetFrameRate);

// Frames run since start-up.
int GetPlayerFrameCount();

// The frame's animation timing: seconds spent in the legacy animation updates of the last frame
// (its fixed steps' and its own), counted from its fixed steps on.
double GetPlayerLoopAnimationTime();
