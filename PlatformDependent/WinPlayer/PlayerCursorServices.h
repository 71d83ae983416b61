#pragma once
// Installs the cursor manager where the player reaches it: the default cursor from the player
// settings, the window's cursor messages, the software cursor's texture and hotspot, and the
// clean-up at shutdown (start-up, main thread).
void InstallPlayerCursorServices();
