#pragma once
// Draws objects with one replacement shader instead of their own: each object material takes the
// replacement subshader whose tag matches the value of the same tag in the object's shader (every
// material takes subshader 0 with no tag), and all passes of that subshader draw with the object's
// material values. Records are drawn grouped by subshader, nearest first. Main thread.
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/VisibleRendererRecord.h"
#include "Runtime/Utilities/EngineString.h"

class Material;
class Shader;

struct ReplacementRecord
{
    float sortKey;  // view-space z: larger is nearer
    int subShaderIndex;
    Material* material;
    VisibleRendererRecord* node;
    Shader* shader;
    int materialIndex;
};
typedef dynamic_array<ReplacementRecord> ReplacementRecords;

// Every material of every visible renderer, from the current camera's view.
void RenderVisibleListWithReplacement(VisibleRendererRecords& visible, Shader* shader, const EngineString& tag);
// One record per entry: the entry's material slot resolved again from its renderer.
void RenderQueueListWithReplacement(RenderQueueEntries& entries, Shader* shader, const EngineString& tag);
// Appends one record, or nothing when the material's shader lacks the tag or the replacement
// shader has no subshader for its value. A null material stands for the shared default.
void AddReplacementRecord(int tagID, Material* material, ReplacementRecords& records, Shader* shader, bool noTag,
                          VisibleRendererRecord* node, float sortKey, int materialIndex);
// Sorts (subshader ascending, then nearest first) and draws.
void RenderReplacementRecords(const Matrix4x4f& worldToCamera, ReplacementRecords& records);
