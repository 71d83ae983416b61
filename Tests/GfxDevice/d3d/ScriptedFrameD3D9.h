#pragma once
// Test support: the scripted frame followed by a frame with a quad mesh of
// two quads in cell (0, 3) and a triangle strip of two triangles in cell (1, 3).
#include <string>
#include <vector>
#include "Platform/D3D9/D3D9Layer.h"
#include "Runtime/Utilities/BaseTypes.h"

class GfxDevice;

struct D3D9FrameRecord
{
    // The layer's calls from the first resource on, object addresses numbered by first appearance.
    std::vector<std::string> log;
    std::vector<D3D9DrawRecord> draws;
};

// Both frames on a Direct3D 9 device over a fresh recording layer, made through the client with
// the creation flags (kGfxCreateDeviceDirect: the device alone), then presented. The frame's
// program is a vs_2_0 text writing "_ScriptedTint" (register c4) to oD0 through the MVP at c0.
D3D9FrameRecord DrawD3D9FrameInMode(UInt32 creationFlags);
// Both frames on the given device (the frame without its program), with their resources made and
// released around them.
void DrawScriptedSceneWithExtraMeshes(GfxDevice& device);
