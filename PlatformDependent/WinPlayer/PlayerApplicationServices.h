#pragma once
// Installs what the shell and the Application script calls read of the loaded game: the
// player settings' run-in-background flag and product name, whether the build settings
// exist and how new the content is, messages to every active game object, and the
// run-in-background switch that resumes a paused player (start-up, main thread). Both
// devices that scripts may ask for (webcam, microphone) are allowed from the start.
void InstallPlayerApplicationServices();
