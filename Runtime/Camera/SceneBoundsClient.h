#pragma once
// SceneBoundsClient: a component culled by its bounds instead of a renderer (animation culling).
// The owner embeds the client and registers it with VornaScene::AddBoundsClient; every culling pass
// that sees the owner's world culling bounds marks the client seen, and the end of the frame tells
// the owner whether some pass saw it.
#include "Runtime/Utilities/LinkedList.h"

class AABB;
namespace Vorna { class GameObject; }

class SceneBoundsOwner
{
public:
    virtual ~SceneBoundsOwner() {}
    // The GameObject whose layer admits the owner to a pass; null when it has none.
    virtual Vorna::GameObject* GetBoundsGameObject() = 0;
    virtual void GetWorldCullingBounds(AABB& bounds) = 0;
    virtual void SetVisible(bool visible) = 0;
};

class SceneBoundsClient : public ListNode
{
public:
    SceneBoundsOwner* owner = nullptr;
    bool seen = false;  // some pass saw the bounds this frame
};
