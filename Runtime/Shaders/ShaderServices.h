#pragma once
// What the shader subsystem installs in the seams of the layers below it at start-up: the
// parser's referenced-shader look-up, the engine's shader start-up and shutdown steps, the
// material-sheet release of the scene tear-down and the device's clear material.
void InstallShaderServices();

// The engine's steps (exposed for tests of the wiring).
// Clears the look-up state one parse leaves behind (the parser's current shader name).
void ClearShaderLookupCache();
// CleanupShaders, then the Prismel globals.
void CleanupShadersAndParser();
// The material "Internal-Clear.shader" makes for ClearWithQuad (null until first needed or
// without the built-in resource); released by CleanupShadersAndParser.
class Material* GetClearMaterial();
