#pragma once
// Test support: the scripted frame with the quad mesh and the strip (without its program) on the
// Direct3D 11 device over a fresh recording layer, made through the client with the creation
// flags (kGfxCreateDeviceDirect: the device alone), then presented.
#include <string>
#include <vector>
#include "Platform/D3D11/D3D11Layer.h"
#include "Runtime/Utilities/BaseTypes.h"

// A draw with the descriptions of the state objects bound for it (zeroed where none was bound).
struct D3D11FrameDraw
{
    D3D11DrawRecord record;
    D3D11_BLEND_DESC blend;
    D3D11_DEPTH_STENCIL_DESC depthStencil;
    D3D11_RASTERIZER_DESC raster;
    bool hasBlend, hasDepthStencil, hasRaster;
};

struct D3D11FrameRecord
{
    // The layer's calls from the first resource on, object addresses numbered by first appearance.
    std::vector<std::string> log;
    std::vector<D3D11FrameDraw> draws;
    std::vector<std::string> errors;  // the layer's misuse records
};

// The window and the viewport are width x height.
D3D11FrameRecord DrawD3D11FrameInMode(UInt32 creationFlags, int width = 640, int height = 480);
