/*
 * Copies the state of a transform, rigidbody, animation or script between the component and a
 * network stream. One path serves both directions: for built-in components the current values go
 * into locals, pass through the packer and are written back only when the packer is reading. A
 * script instead gets the packer itself, wrapped in a managed stream, and does its own reading or
 * writing. The order of the calls is the stream format, since no names or tags are passed along,
 * so sender and receiver must run the same sequence.
 */
#include "Runtime/Network/NetworkStateSerializers.h"
#include <cstring>
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Network/NetworkMessageInfo.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocationNoArgs.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Network/BitStreamPacker.h"

namespace
{
// Shared by positions, scale, and linear and angular velocity, so a change here affects all of
// them.
const float kStatePositionDelta = 0.00001f;
const float kStateRotationDelta = 0.0001f;
const float kStateAnimationDelta = 0.01f;

// The state serializer's call with the managed stream and the message information.
class SerializeInvocation : public ScriptingInvocationNoArgs
{
public:
    explicit SerializeInvocation(const ScriptingMethod* m) : ScriptingInvocationNoArgs(m) {}
    MonoObject* InvokeWith(void** arguments, MonoObject** exception) { return InvokeWithArguments(arguments, exception); }
};
}  // namespace

bool SerializeTransform(Transform& transform, BitStreamPacker& packer)
{
    // The locals start from the current transform, so a value the packer leaves alone is written
    // back unchanged.
    Vector3f position = transform.GetLocalPosition();
    Quaternionf rotation = transform.GetLocalRotation();
    Vector3f scale = transform.GetLocalScale();
    packer.Serialize(position, kStatePositionDelta);
    packer.Serialize(rotation, kStateRotationDelta);
    packer.Serialize(scale, kStatePositionDelta);
    if (packer.IsReading())
        transform.SetLocalTRS(position, rotation, scale);
    return packer.HasChanged();
}

bool SerializeRigidbody(Rigidbody& body, BitStreamPacker& packer)
{
    // A value the stream lacks keeps the body's current one.
    Vector3f position = body.GetPosition();
    Quaternionf rotation = body.GetRotation();
    Vector3f velocity = body.GetVelocity();
    Vector3f angularVelocity = body.GetAngularVelocity();
    packer.Serialize(position, kStatePositionDelta);
    packer.Serialize(rotation, kStateRotationDelta);
    packer.Serialize(velocity, kStatePositionDelta);
    packer.Serialize(angularVelocity, kStatePositionDelta);
    if (packer.IsReading())
    {
        body.SetPosition(position);
        body.SetRotation(rotation);
        body.SetVelocity(velocity);
        body.SetAngularVelocity(angularVelocity);
    }
    return packer.HasChanged();
}

bool SerializeAnimation(Animation& animation, BitStreamPacker& packer)
{
    const int count = animation.GetStateCount();
    // Neither the state count nor a state's name goes into the stream, so both ends need the same
    // states in the same order. With two states the sequence is enabled, weight and time of the
    // first, then the same three of the second.
    for (int i = 0; i < count; ++i)
    {
        AnimationState* state = animation.GetStateAtIndex(i);
        if (state == nullptr)
            continue;
        bool enabled = state->GetEnabled();
        float weight = state->GetWeight();
        float time = float(state->GetTime());
        packer.Serialize(enabled);
        packer.Serialize(weight, kStateAnimationDelta);
        packer.Serialize(time, kStateAnimationDelta);
        if (packer.IsReading())
        {
            state->SetEnabled(enabled);
            state->SetWeight(weight);
            state->SetTime(time);
        }
    }
    return packer.HasChanged();
}

bool SerializeMono(MonoBehaviour& behaviour, BitStreamPacker& packer, const NetworkMessageInfo& info)
{
    Vorna::GameObject* go = behaviour.GetGameObjectPtr();
    ScriptingMethod* method = behaviour.GetMethod(kSerializeNetView);
    MonoClass* streamClass = GetCommonScriptingClasses().bitStream;
    MonoObject* instance = behaviour.GetInstance();
    // Without an active object, an instance, the method or the stream class nothing is called, and
    // the result is whatever flag the packer already carried.
    if (go == nullptr || !go->IsActive() || instance == nullptr || method == nullptr || streamClass == nullptr)
        return packer.HasChanged();
    MonoObject* stream = mono_object_new(mono_domain_get(), streamClass);
    if (stream == nullptr)
        return packer.HasChanged();
    ScriptingObjectNativePtr(stream) = &packer;
    // The managed NetworkMessageInfo has the native layout (time stamp, sender, view ID).
    NetworkMessageInfo managedInfo = info;
    // Mono takes a reference-type argument as the object pointer itself and a value type as the
    // address of its data, hence the address-of only for the info.
    void* arguments[] = {stream, &managedInfo};
    SerializeInvocation invocation(method);
    invocation.object = instance;
    invocation.contextInstanceID = behaviour.GetInstanceID();
    invocation.classContextForProfiler = behaviour.GetClass();
    MonoObject* exception = nullptr;
    invocation.InvokeWith(arguments, &exception);
    // A stream kept by the script has no packer behind it once the update has ended.
    ScriptingObjectNativePtr(stream) = nullptr;
    return packer.HasChanged();
}
