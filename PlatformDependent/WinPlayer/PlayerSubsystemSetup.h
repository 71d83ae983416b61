#pragma once
// Connects the subsystems that are built to the player shell's services and to the
// frame loop's services. Runs once, on the main thread, before PlayerWinMain.
void InstallPlayerSubsystems();
