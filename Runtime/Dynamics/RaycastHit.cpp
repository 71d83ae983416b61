// Texture coordinates of hits on mesh colliders.
#include "Runtime/Dynamics/RaycastHit.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Graphics/Heightmap/TerrainCollider.h"
#include "Runtime/Graphics/Transform.h"

Vector2f RaycastHit::CalculateRaycastTexCoord(Collider* collider, const Vector2f& uv, const Vector3f& point, UInt32 face,
                                              int textureChannel)
{
    const Vector2f none(0.0f, 0.0f);
    if (collider != nullptr && collider->IsDerivedFrom(ClassID(TerrainCollider)))
    {
        Vorna::GameObject* go = collider->GetGameObjectPtr();
        Transform* transform = go != nullptr ? go->QueryComponentExactType<Transform>() : nullptr;
        if (transform == nullptr)
            return none;
        const Vector3f origin = transform->GetPosition();
        const Vector3f& inverseSize = static_cast<TerrainCollider*>(collider)->GetCachedInvSize();
        // Only the terrain's position counts, not its rotation or scale. With the terrain at x
        // 100, a hit at x 150 and an inverse size of 0.005, u is 0.25.
        return Vector2f((point.x - origin.x) * inverseSize.x, (point.z - origin.z) * inverseSize.z);
    }
    if (collider == nullptr || !collider->IsDerivedFrom(ClassID(MeshCollider)))
        return none;
    Mesh* mesh = static_cast<MeshCollider*>(collider)->GetSharedMesh();
    UInt32 corners[3];
    if (mesh == nullptr || !mesh->GetTriangle(face, corners))
        return none;
    // Equal begin and end iterators mean that the mesh lacks the channel.
    const bool hasSecond = mesh->GetUvBegin(1) != mesh->GetUvEnd(1);
    const bool hasFirst = mesh->GetUvBegin(0) != mesh->GetUvEnd(0);
    int channel;
    // Asking for channel 1 falls back to 0 when the second set is missing, but there is no
    // fallback the other way: a mesh with only the second set gives (0, 0) for channel 0.
    if (textureChannel == 1 && hasSecond)
        channel = 1;
    else if (hasFirst)
        channel = 0;
    else
        return none;
    const UInt32 count = mesh->GetVertexCount();
    // The corners index the uv data directly below, so indices past the vertex count are refused
    // first.
    if (corners[0] >= count || corners[1] >= count || corners[2] >= count)
        return none;
    StrideIterator<Vector2f> uvs = mesh->GetUvBegin(channel);
    const Vector2f a = uvs[corners[0]], b = uvs[corners[1]], c = uvs[corners[2]];
    // The three weights add up to 1. For uv (0.25, 0.5) w is 0.25, and corners (0, 0), (1, 0), (0,
    // 1) give (0.25, 0.5).
    const float w = 1.0f - uv.x - uv.y;
    return Vector2f(a.x * w + b.x * uv.x + c.x * uv.y, a.y * w + b.y * uv.x + c.y * uv.y);
}
