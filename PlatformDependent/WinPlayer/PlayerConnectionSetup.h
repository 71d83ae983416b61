#pragma once
// Wires the player connection into engine start-up, the frame loop, screenshots and the
// profiler, and takes it down at engine shutdown.
void InstallPlayerConnectionServices();
// After the profiler connection and the profiler are gone: tells the hosts that the player quits (0x12D), waits for
// the unsent data, disconnects and deletes the player connection. Nothing without one.
void ShutdownPlayerConnection();
