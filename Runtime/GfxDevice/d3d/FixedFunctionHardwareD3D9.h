#pragma once
// The fixed-function state on Direct3D 9's own transform and lighting pipeline: each draw sends
// only what differs from the applied record (lights excepted: every enabled light is set on every
// draw). With a vertex program bound the transforms, material and texture matrices are left
// alone and every stage reads its own coordinates.
#include "Runtime/GfxDevice/TransformState.h"
#include "Runtime/GfxDevice/d3d/FixedFunctionStateD3D9.h"

class IDirect3DDevice9;

// deviceProjection: the device's projection (depth range remapped). perUnitCoordinates:
// immediate mode, whose vertices carry one coordinate set per unit.
void ApplyFixedFunctionState(IDirect3DDevice9& device, const TransformState& transform, const float* deviceProjection,
                             const FixedFunctionStateD3D9& key, FixedFunctionDataD3D9& data,
                             FixedFunctionAppliedD3D9& applied, bool programBound, bool perUnitCoordinates);
// The pipeline's defaults: world = the model-view matrix, view = a z flip, projection = the
// device projection, no colour material, lights, ambient, lighting or specular, every stage on
// its own coordinates untransformed. Clears the data's needs-default flag.
void ApplyDefaultFixedFunctionState(IDirect3DDevice9& device, const TransformState& transform,
                                    const float* deviceProjection, FixedFunctionDataD3D9& data);
// Stages first..7 read their own coordinates, untransformed.
void ResetD3D9TextureStagesFrom(IDirect3DDevice9& device, int first);
// Direct3D's projection from the device projection: its third column negated (Direct3D's view
// space looks down +z).
void SendD3D9Projection(IDirect3DDevice9& device, const float* deviceProjection);
