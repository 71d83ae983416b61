/*
 * Collects one record per material to draw and renders them all with a replacement shader. The two
 * list functions differ only in where materials and sort keys come from; both filter through
 * AddReplacementRecord and finish in RenderReplacementRecords. Records point into the caller's
 * list, so that list must not be resized before drawing ends.
 */
#include "Runtime/Camera/ReplacementRenderLoop.h"
#include <algorithm>
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SubShader.h"

namespace
{
Matrix4x4f CurrentWorldToCamera()
{
    // Without a current camera the view is a default-constructed matrix.
    Camera* camera = GetRenderManager().GetCurrentCameraPtr();
    return camera != nullptr ? camera->GetWorldToCameraMatrix() : Matrix4x4f();
}

// The -1 for an empty tag is not looked up, because callers pass noTag along with it.
int TagID(const EngineString& tag) { return tag.empty() ? -1 : Prismel::TagNameToID(tag.c_str()); }
}  // namespace

void AddReplacementRecord(int tagID, Material* material, ReplacementRecords& records, Shader* shader, bool noTag,
                          VisibleRendererRecord* node, float sortKey, int materialIndex)
{
    if (material == nullptr)
        material = Material::GetHiddenFallbackMaterial();
    // Reached with null only when the fallback material is missing as well; the slot is then left
    // out.
    if (material == nullptr)
        return;
    int subShader = 0;
    if (!noTag)
    {
        Shader* objectShader = material->GetShader();
        // A missing or unparsed shader counts as lacking the tag, so its material is not drawn.
        const int value = objectShader != nullptr && objectShader->GetShader() != nullptr
                              ? objectShader->GetShader()->GetTag(tagID, false)
                              : -1;
        if (value < 0)
            return;
        // The object's tag value chooses the subshader: if the value's ID is 5 and the
        // replacement's third subshader carries 5, the index is 2. A negative index means no
        // match.
        subShader = shader->GetSubShaderWithTagValue(tagID, value);
        if (subShader < 0)
            return;
    }
    ReplacementRecord record;
    record.sortKey = sortKey;
    record.subShaderIndex = subShader;
    record.material = material;
    record.node = node;
    record.shader = shader;
    record.materialIndex = materialIndex;
    records.push_back(record);
}

void RenderVisibleListWithReplacement(VisibleRendererRecords& visible, Shader* shader, const EngineString& tag)
{
    if (shader == nullptr)
        return;
    const int tagID = TagID(tag);
    const Matrix4x4f worldToCamera = CurrentWorldToCamera();
    ReplacementRecords records(kMemRenderer);
    // A first guess, not a limit: 400 renderers reserve 100 records, and push_back grows the array
    // beyond that.
    records.reserve(visible.size() / 4);
    for (size_t i = 0; i < visible.size(); ++i)
    {
        VisibleRendererRecord& node = visible[i];
        // Taken once from the centre of the world bounds, so all materials of a renderer share one
        // depth.
        const float sortKey = ViewSpaceZ(worldToCamera, node.placement.worldAABB.GetCenter());
        const int count = node.renderer->GetMaterialCount();
        for (int m = 0; m < count; ++m)
            AddReplacementRecord(tagID, node.renderer->GetMaterial(m), records, shader, tag.empty(), &node, sortKey, m);
    }
    RenderReplacementRecords(worldToCamera, records);
}

void RenderQueueListWithReplacement(RenderQueueEntries& entries, Shader* shader, const EngineString& tag)
{
    if (shader == nullptr)
        return;
    const int tagID = TagID(tag);
    ReplacementRecords records(kMemRenderer);
    records.reserve(entries.size() / 4);
    for (size_t i = 0; i < entries.size(); ++i)
    {
        RenderQueueEntry& entry = entries[i];
        Material* material = entry.node->renderer->GetMaterial(entry.materialIndex);
        // The key is reused from the queue entry, so it must follow the same rule as view-space z:
        // larger is drawn first.
        AddReplacementRecord(tagID, material, records, shader, tag.empty(), entry.node, entry.sortDistance,
                             entry.materialIndex);
    }
    RenderReplacementRecords(CurrentWorldToCamera(), records);
}

void RenderReplacementRecords(const Matrix4x4f& worldToCamera, ReplacementRecords& records)
{
    // Pairs of subshader and key (1, -2), (0, -9), (0, -3) come out as (0, -3), (0, -9), (1, -2).
    // Nearest first therefore holds only within one subshader. Records with equal pairs have no
    // guaranteed order.
    std::sort(records.begin(), records.end(), [](const ReplacementRecord& a, const ReplacementRecord& b) {
        if (a.subShaderIndex != b.subShaderIndex)
            return a.subShaderIndex < b.subShaderIndex;
        return a.sortKey > b.sortKey;
    });
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(worldToCamera.GetPtr());
    for (ReplacementRecord& record : records)
    {
        Prismel::IntShader* parsed = record.shader->GetShader();
        // Untagged records carry index 0 without a check, so a shader that has no subshaders is
        // caught here.
        if (parsed == nullptr || record.subShaderIndex >= parsed->GetSubShaderCount())
            continue;
        BaseRenderer& renderer = *record.node->renderer;
        device.SetInverseScale(1.0f);
        renderer.ApplyCustomProperties(*record.material, *record.shader, record.subShaderIndex);
        const int passCount = parsed->GetSubShader(record.subShaderIndex).GetPassCount();
        for (int p = 0; p < passCount; ++p)
        {
            const ShaderChannelBindings* channels = record.material->SetPassWithShader(p, record.shader, record.subShaderIndex);
            // No channel bindings means this pass cannot be drawn; the remaining passes are still
            // tried.
            if (channels == nullptr)
                continue;
            SetupObjectMatrix(record.node->placement.worldMatrix, record.node->placement.transformType);
            renderer.Render(renderer.GetSubsetIndex(record.materialIndex), *channels);
        }
    }
}
