#pragma once
// Hands the player loop the current graphics device's frame operations
// (begin, end, present, validity, recovery, frame statistics). Each call goes to
// the device current at that moment; without a device the calls do nothing and
// the device counts as valid and not threaded.
void InstallGfxDevicePlayerLoopServices();
