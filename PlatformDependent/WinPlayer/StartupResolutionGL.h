#pragma once
// The start-up resolution step while no screen manager exists: with the OpenGL device, the
// main window gets its context for its present size (the old window context is released and
// the master made current first). A failure ends start-up with the fatal error
// "Couldn't setup OpenGL for the requested monitor resolution". Other devices need nothing: true.
bool ApplyStartupResolutionGL();
