/*
 * Runs a GfxDeviceWorker against a RecordingGfxDevice so tests can see which calls the commands in
 * the ring turn into. The constructor registers a creator callback that makes the recording
 * device, then has the worker create it. Finish and Quit append a command, submit the writes and
 * wait for the worker.
 */
#include "Tests/GfxDevice/threaded/ThreadedTestWorker.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/null/NullGfxDevice.h"

namespace
{
GfxDeviceKind s_CreatorKind = kGfxDeviceKindNull;
GfxDevice* CreateNullBackend(bool) { return CreateNullGfxDevice(); }
}

GfxDevice* ThreadedTestWorker::CreateRecordingDevice(bool)
{
    // The creator signature has no room for a kind, so it arrives through s_CreatorKind, which
    // must be set before CreateRealDevice.
    return VORNA_NEW(RecordingGfxDevice, kMemGfxDevice)(s_CreatorKind);
}

// Without a thread m_QuitSent starts true, so Quit returns at once.
ThreadedTestWorker::ThreadedTestWorker(GfxDeviceKind kind, size_t ringSize, bool threaded)
    : m_Kind(kind), m_Worker(nullptr), m_Device(nullptr), m_QuitSent(!threaded)
{
    m_Ring.Create(threaded ? CommandStreamBuffer::kModeRing : CommandStreamBuffer::kModeGrowable, ringSize);
    s_CreatorKind = kind;
    SetRealGfxDeviceCreator(kind, &ThreadedTestWorker::CreateRecordingDevice);
    m_Worker = new GfxDeviceWorker(4, &m_Ring);
    m_Device = static_cast<RecordingGfxDevice*>(m_Worker->CreateRealDevice(kind, threaded, false));
}

ThreadedTestWorker::~ThreadedTestWorker()
{
    Quit();
    delete m_Worker;
    SetRealGfxDeviceCreator(m_Kind, m_Kind == kGfxDeviceKindNull ? &CreateNullBackend : nullptr);
}

void ThreadedTestWorker::Finish()
{
    WriteGfxCommand(m_Ring, GfxCmdFinishRendering);
    m_Ring.SubmitWrites();
    m_Worker->WaitForDone();
    if (!m_Device->calls.empty() && m_Device->calls.back() == "FinishRendering()")
        m_Device->calls.pop_back();
}

void ThreadedTestWorker::Quit(void (*writeBehindQuit)(CommandStreamBuffer&))
{
    if (m_QuitSent)
        return;
    // Set first, so the destructor's Quit after an explicit one does nothing.
    m_QuitSent = true;
    WriteGfxCommand(m_Ring, GfxCmdQuit);
    if (writeBehindQuit != nullptr)
        writeBehindQuit(m_Ring);
    m_Ring.SubmitWrites();
    m_Worker->WaitForDone();
}
