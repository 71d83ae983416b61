/*
 * Forwards bounds and transform queries to an installable callback table, with fallbacks while a
 * callback is null.
 */
#include "Runtime/Camera/RendererBounds.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"

namespace
{
RendererBoundsServices s_Services;
}

// Replaces the whole table, so a field left null in the argument removes that callback.
void SetRendererBoundsServices(const RendererBoundsServices& services)
{
    s_Services = services;
}
const RendererBoundsServices& GetRendererBoundsServices() { return s_Services; }

bool CalculateLocalAABB(Vorna::GameObject& gameObject, AABB& bounds)
{
    return s_Services.calculateLocalAABB != nullptr && s_Services.calculateLocalAABB(gameObject, bounds);
}

Transform* GetRenderTransform(Vorna::Component& renderer)
{
    // An installed callback has the last word: its null is returned without trying the fallback.
    if (s_Services.getRenderTransform != nullptr)
        return s_Services.getRenderTransform(renderer);
    Vorna::GameObject* go = renderer.GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<Transform>() : nullptr;
}
