#pragma once
// Test support: a GfxDeviceWorker over a recording device of a chosen kind, fed through a ring
// of its own, with its thread running. Finish() runs what was written and waits for it.
#include "Runtime/GfxDevice/threaded/GfxCommands.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"

class ThreadedTestWorker
{
public:
    explicit ThreadedTestWorker(GfxDeviceKind kind = kGfxDeviceKindNull, size_t ringSize = 64 * 1024,
                                bool threaded = true);
    // Sends quit, waits for the worker to drain, joins it and restores the backend creator.
    ~ThreadedTestWorker();

    CommandStreamBuffer& Stream() { return m_Ring; }
    GfxDeviceWorker& Worker() { return *m_Worker; }
    // Valid after Finish() (the done signal orders the worker's writes before the reads).
    RecordingGfxDevice& Device() { return *m_Device; }
    // Writes FinishRendering, publishes and waits; the device's calls then end with it, which is removed.
    void Finish();
    // Publishes quit (with what writeBehindQuit adds after it) and waits until the worker has run it all.
    void Quit(void (*writeBehindQuit)(CommandStreamBuffer&) = nullptr);

private:
    static GfxDevice* CreateRecordingDevice(bool);
    GfxDeviceKind m_Kind;
    CommandStreamBuffer m_Ring;
    GfxDeviceWorker* m_Worker;
    RecordingGfxDevice* m_Device;
    bool m_QuitSent;
};
