// The tree component's wind hand-over and the registration of the wind and tree classes.
#include "Runtime/Terrain/Tree.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Terrain/WindManager.h"
#include "Runtime/Terrain/WindZone.h"

IMPLEMENT_CLASS(Tree)
INSTANTIATE_TEMPLATE_TRANSFER(Tree)

namespace
{
// The void receiver is cast to Component first and only then down to Tree. InitializeClass
// registers this handler for Tree's class ID alone, so the downcast relies on the receiver being a
// Tree.
void TreeWillRenderObjectMessage(void* receiver, int, MessageData&) {
    static_cast<Tree*>(static_cast<Vorna::Component*>(receiver))->OnWillRenderObject();
}
}

void Tree::InitializeClass()
{
    Vorna::GameObject::RegisterMessageHandler(ClassID(Tree), kOnWillRenderObject, &TreeWillRenderObjectMessage, 0);
}

uint32_t Tree::CalculateSupportedMessages() { return Vorna::kHasOnWillRenderObject; }

void Tree::OnWillRenderObject()
{
    Vorna::GameObject* go = GetGameObjectPtr();
    // Only a component of exactly class MeshRenderer is found; a missing game object or renderer
    // ends the call with the property block untouched.
    MeshRenderer* renderer = go != nullptr ? go->QueryComponentExactType<MeshRenderer>() : nullptr;
    if (renderer == nullptr)
        return;
    AABB bounds;
    renderer->GetWorldAABB(bounds);
    const Vector4f wind = WindManager::GetInstance().ComputeWindForce(bounds);
    static FastPropertyName kWind("_Wind");
    MaterialPropertyBlock& block = renderer->GetPropertyBlock();
    // Clearing removes every other property in the renderer's block, so after this call "_Wind" is
    // its only entry.
    block.Clear();
    const float values[4] = { wind.x, wind.y, wind.z, wind.w };
    block.AddPropertyVector(kWind, values);
}

void RegisterWindAndTreeClasses()
{
    // Only Tree passes an initializer, because its message handler has to be registered along with
    // the class.
    SetClassRegistrationWithTransferSlots<WindZone>();
    SetClassRegistrationWithTransferSlots<Tree>(&Tree::InitializeClass);
}
