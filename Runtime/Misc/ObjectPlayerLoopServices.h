#pragma once
// Installs the object model's frame-loop entries (delayed calls and the four
// behaviour passes) into the player-loop services. Start-up, main thread.
void InstallObjectPlayerLoopServices();
