#pragma once
// Installs the render manager's window rectangle and its on-screen cameras' viewports and
// projections as the super-size screenshot's camera services (start-up, main thread).
void InstallScreenshotCameraServices();
