/*
 * Counts three engine messages on test scripts and lets a test react to them. Each handler casts
 * its receiver, passes over other behaviours and records the message; the move and IK handlers
 * then run the optional hook, which so finds its own call already counted. The handlers belong to
 * the script class, not to one object, so they must be registered before any script can count a
 * message.
 */
#include "Tests/Animation/AnimatorTestScript.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"

namespace
{
// Other behaviours of the suite report the same class: only the stand-in counts.
AnimatorTestScript* AsScript(void* receiver) { return dynamic_cast<AnimatorTestScript*>(static_cast<Object*>(receiver)); }

void OnMove(void* receiver, int, MessageData&)
{
    if (AnimatorTestScript* script = AsScript(receiver))
    {
        ++script->animatorMoves;
        if (script->onAnimatorMove)
            script->onAnimatorMove();
    }
}

void OnIK(void* receiver, int, MessageData& data)
{
    if (AnimatorTestScript* script = AsScript(receiver))
    {
        script->ikLayers.push_back(data.GetInt());
        if (script->onAnimatorIK)
            script->onAnimatorIK(data.GetInt());
    }
}

void OnTransformChanged(void* receiver, int, MessageData&)
{
    if (AnimatorTestScript* script = AsScript(receiver))
        ++script->transformChanges;
}
}  // namespace

AnimatorTestScript& AddAnimatorTestScript(Vorna::GameObject& go, uint32_t supported)
{
    AnimatorTestScript* script = NewTestObject<AnimatorTestScript>();
    // Set before the component is added, because CalculateSupportedMessages answers with this
    // field.
    script->supported = supported;
    go.AddComponentInternal(script);
    go.SetSupportedMessagesDirty();
    return *script;
}

void RegisterAnimatorTestScriptHandlers()
{
    Vorna::RegisterMessageHandler(CLASS_MonoBehaviour, kAnimatorMove, &OnMove, 0);
    Vorna::RegisterMessageHandler(CLASS_MonoBehaviour, kAnimatorIK, &OnIK, kIntMessageParameter);
    Vorna::RegisterMessageHandler(CLASS_MonoBehaviour, kTransformChanged, &OnTransformChanged, kIntMessageParameter);
}
