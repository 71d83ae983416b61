#include "Runtime/Utilities/LODUtility.h"
#include <algorithm>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Camera/RendererBounds.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Geometry/MinMaxBounds.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kForceLODOutOfRange = "SetLODs: Attempting to force a LOD outside the number available LODs";
}

void ForceLOD(LODGroup& group, int index)
{
    if (index >= group.GetLODCount())
    {
        WarningStringObject(kForceLODOutOfRange, group.GetInstanceID());
        return;
    }
    const int mask = index < 0 ? 0 : 1 << index;
    if (group.GetLODGroupIndex() < 0)
    {
        WarningStringObject(kForceLODOutOfRange, group.GetInstanceID());
        return;
    }
    GetLODGroupManager().GetEntry(group.GetLODGroupIndex()).forceLODLevelMask = mask;
}

void RecalculateLODGroupBounds(LODGroup& group)
{
    Vorna::GameObject* groupObject = group.GetGameObjectPtr();
    Transform* groupTransform = groupObject != nullptr ? groupObject->QueryComponent<Transform>() : nullptr;
    Matrix4x4f worldToLocal; // identity without a transform
    if (groupTransform != nullptr)
        worldToLocal = groupTransform->GetWorldToLocalMatrix();

    MinMaxBounds bounds;
    for (const LOD& lod : group.GetLODs())
        for (const LODRenderer& reference : lod.renderers)
        {
            if (reference.renderer.IsNull())
                continue;
            // Resolves, loading from its file when needed; anything but a renderer is skipped.
            Vorna::Component* renderer = CheckedPPtrCast<Renderer>(reference.renderer);
            if (renderer == nullptr)
                continue;
            Vorna::GameObject* go = renderer->GetGameObjectPtr();
            AABB local;
            if (go == nullptr || !CalculateLocalAABB(*go, local))
                continue;
            Transform* renderTransform = GetRenderTransform(*renderer);
            Matrix4x4f toGroup = worldToLocal;
            if (renderTransform != nullptr)
                toGroup *= renderTransform->GetLocalToWorldMatrix();
            Vector3f corners[8];
            local.GetVertices(corners);
            for (const Vector3f& corner : corners)
                bounds.Encapsulate(toGroup.MultiplyPoint3(corner));
        }

    Vector3f reference(0, 0, 0);
    float size = 1.0f;
    if (bounds.IsValid())
    {
        reference = bounds.GetCenter();
        const Vector3f sides = bounds.GetMax() - bounds.GetMin();
        size = std::max(sides.x, std::max(sides.y, sides.z));
    }
    group.SetLocalReferencePoint(reference);
    const float scale = group.GetWorldSpaceScale();
    group.SetSize(scale > 0.0001f ? size / scale : size);
}
