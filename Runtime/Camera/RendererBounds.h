#pragma once
// The renderer operations that the LOD utility needs before the renderer classes exist:
// a game object's local renderer bounds and a renderer's render transform. Renderers
// install the answers; until then there are no bounds and a renderer is placed by its
// own transform.
#include "Runtime/Geometry/AABB.h"

class Transform;
namespace Vorna { class GameObject; class Component; }

struct RendererBoundsServices
{
    // True with the local-space bounds of the game object's renderer.
    bool (*calculateLocalAABB)(Vorna::GameObject& gameObject, AABB& bounds) = nullptr;
    // The transform whose matrix places the renderer (its own, or its static-batch root).
    Transform* (*getRenderTransform)(Vorna::Component& renderer) = nullptr;
};

void SetRendererBoundsServices(const RendererBoundsServices& services);
const RendererBoundsServices& GetRendererBoundsServices();

bool CalculateLocalAABB(Vorna::GameObject& gameObject, AABB& bounds);
// Null when the renderer has no game object or transform.
Transform* GetRenderTransform(Vorna::Component& renderer);
