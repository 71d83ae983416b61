#pragma once
// Connects the subsystems that are built to the player shell's services and to the
// frame loop's services. Runs once, on the main thread, before PlayerWinMain.
void InstallPlayerSubsystems();
// The engine's teardown after an accepted quit: the background loader first, the timer queries,
// input, and last the profiler (deleted; markers record nothing afterwards).
void ShutdownPlayerEngine(bool shutdownScripting);
