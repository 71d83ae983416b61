#pragma once
// Installs the graphics facts of the scripts' SystemInfo: the device's capabilities record,
// the engine-wide render-texture switch and the table of known adapters (start-up, main thread).
void InstallPlayerSystemInfoServices();
