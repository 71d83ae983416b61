#pragma once
// Engine start-up and shutdown around the player shell: the engine initialised in
// two halves (without, then with a graphics device), the global game managers read
// from "mainData" into the manager context and checked, and at the end every object
// destroyed and the engine's singletons torn down. Main thread only.
// Errors are logged; the shell turns a false result into "Failed to initialize player".
#include "Runtime/Utilities/EngineString.h"

// The version text: "4.1.3f3" and the build's source revision (twelve hexadecimal digits) in parentheses.
const char* GetEngineVersionText();

// Reproduction log, "mainData" check, persistent manager, data folder as current
// directory, built-in resources remapping, InitializeEngineNoGraphics, preload of
// the settings managers. False (logged) on any failure; a preload failure also
// goes to the error details of the fatal dialog.
bool PlayerInitEngineNoGraphics(const EngineString& dataFolder, const EngineString& resourcesFolder);
// InitializeEngineGraphics, then every global manager. False (logged) on failure.
bool PlayerInitEngineGraphics();

// Main thread, player connection, profiler, class registry, messages, manager
// context, render buffers, screen, GUI, class initialisation, core callbacks.
bool InitializeEngineNoGraphics();
// Once only: version log, graphics device, job scheduler, shader parser, class
// post-initialisation, message handlers, built-in resources and shaders.
bool InitializeEngineGraphics();

// Slots 0, 1, 11, 6, 12 from the file; "Could not preload global game manager #%i" or empty.
EngineString PreloadGlobalManagers(const EngineString& path);
// Slots 0-16 from the file (missing ones made fresh), then ValidateGlobalManagers;
// "Could not load global game manager #%i\n", "PlayerLoadGlobalManagers: %s\n" or empty.
EngineString PlayerLoadGlobalManagers(const EngineString& path);
// Re-fills slots 0-21 from the live managers; lists " Too many instances of " and
// " Missing " with the class name for slots 0-16.
EngineString ValidateGlobalManagers();

// Destroys every object. The player settings stay alive (and in slot 0) until
// CleanupEngine ends, since quit code still reads them.
void CleanupAllObjects();
// The engine part of quitting; at most once.
void CleanupEngine();
