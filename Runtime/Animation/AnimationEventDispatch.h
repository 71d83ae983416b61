#pragma once
// Dispatch of a clip's animation events to the script components of the animated game object:
// every MonoBehaviour whose script has a method of the event's name is called with at most one
// argument taken from the event. Main thread only; callbacks run with immediate destruction
// refused.
#include "PlatformDependent/Win/MonoFunctions.h"

struct AnimationEvent;
class AnimationState;
class MonoBehaviour;
class ScriptingInvocation;
namespace Vorna { class Component; }

// The managed AnimationEvent: its first field is the native event, its second the
// AnimationEventSource (0 for the wrapper made for a callback).
enum { kAnimationEventSourceNone = 0 };

// Calls the event's method on every script component of the owner's game object, in component
// order; false (nothing called) when the game object is not active.
bool FireAnimationEvent(AnimationEvent& event, AnimationState& state, Vorna::Component& owner);
// One behaviour: false without a managed instance or method; true once the call was made or
// the method's signature was refused (logged).
bool FireAnimationEventToBehaviour(AnimationEvent& event, MonoBehaviour& behaviour, AnimationState& state);
// Adds the argument the method's single parameter asks for (float, int, string,
// AnimationEvent, Object or enum) or nothing for no parameter; false for any other signature.
bool SetupAnimationEventArguments(MonoMethod* method, ScriptingInvocation& invocation, AnimationEvent& event);
// The managed AnimationEvent passed to the running callback; null outside one.
MonoObject* GetCurrentAnimationEventWrapper();
