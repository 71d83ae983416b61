#pragma once
// Test support: one scripted frame of device calls, the same on every device and in every client
// mode: state objects, matrices, a light, fog, meshes, a dynamic chunk, a dynamic batch, a skinned
// mesh, immediate quads, a program bound with a sheet value and a pass recorded once and called
// twice (set up call by call where the device does not record). Each object fills its own cell of
// a 4 x 4 grid over the clip square, so on a real device each shows in pixels of its own.
#include <vector>
#include "Runtime/Shaders/PropertyValueSheet.h"

class GfxDevice;
class VBO;
namespace Prismel
{
class ProgramVariant;
}

// The tint the frame's program is bound with ("_ScriptedTint", from the resources' sheet).
extern const float kScriptedTint[4];

// What the cell shows, for the cells whose colour follows from the calls alone (fixed-function
// colours, vertex colours, the program's tint, the blend); lit and fogged cells are left out.
struct ScriptedFrameCell
{
    int column, row;
    float rgb[3];
    const char* what;
};
const std::vector<ScriptedFrameCell>& ScriptedFrameKnownCells();
// Cells that show something other than the clear colour (all the frame draws).
const std::vector<ScriptedFrameCell>& ScriptedFrameDrawnCells();
// The clear colour of the frame.
extern const float kScriptedClearColor[4];

struct ScriptedFrameResources
{
    // The buffers are made through the device (deleted by Release); the program variant is the
    // caller's (it reads "_ScriptedTint" and draws in that colour where it can draw).
    void Create(GfxDevice& device, Prismel::ProgramVariant* program);
    void Release(GfxDevice& device);

    Prismel::ProgramVariant* program = nullptr;
    Prismel::PropertyValueSheet sheet;    // the program's values
    Prismel::PropertyValueSheet globals;  // the recorded pass reads its colour from here
    VBO* colouredMesh = nullptr;          // position and colour
    VBO* plainMesh = nullptr;             // position only (the device colour shows)
    VBO* litMesh = nullptr;               // position and normal
    VBO* skinnedMesh = nullptr;           // position only, stream 0 dynamic, written by skinning
};

// Draws the frame (BeginFrame ... EndFrame, no present) with the globals installed for its span.
void DrawScriptedFrame(GfxDevice& device, ScriptedFrameResources& resources);

// The grid cell (column, row) as a world matrix over the unit square at depth z.
void ScriptedCellMatrix(int column, int row, float z, float out[16]);
