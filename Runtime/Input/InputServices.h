#pragma once
// What the input layer uses of the subsystems above it (the GUI and the screen manager),
// installed by them at start-up. Every entry may be null: input then does what the player
// does without that subsystem (see each entry).
struct GUIEventRecord;

struct InputServices
{
    // The immediate-mode GUI has a modal window open (null: it never has).
    bool (*hasModalWindow)() = nullptr;
    // Hands an event built from a window message to the GUI manager's queue (null: the
    // event is dropped; there is no GUI to receive it). The record is the caller's.
    void (*queueGUIEvent)(const GUIEventRecord& event) = nullptr;
    // The screen manager's allow-cursor-lock flag (null: true, its initial value).
    bool (*getAllowCursorLock)() = nullptr;
    void (*setAllowCursorLock)(bool allow) = nullptr;
};

// A default-constructed table removes every service (main thread, start-up).
void SetInputServices(const InputServices& services);
const InputServices& GetInputServices();
