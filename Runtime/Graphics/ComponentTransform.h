#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"

// The transform of the component's game object; null when the component has no game
// object or the game object no transform.
inline Transform* TransformOf(const Vorna::Component& component)
{
    Vorna::GameObject* go = component.GetGameObjectPtr();
    return go != nullptr ? go->QueryComponentExactType<Transform>() : nullptr;
}
