// The bodies of VornaEngine.Component's internal calls.
#include "VornaEngineComponentBindings.gen.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

Transform* Component_InternalGetTransform(Vorna::Component& self)
{
    Vorna::GameObject* go = self.GetGameObjectPtr();
    if (go == nullptr)
        RaiseEngineException("The component is not attached to any game object!");
    return go->QueryComponentExactType<Transform>();
}
