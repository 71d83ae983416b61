#pragma once
// What the script bindings use of the animation runtime, installed by it at start-up.
// Null entries: no animation runtime, nothing to pose.
class Object;
namespace Vorna { class GameObject; }

struct ScriptingAnimationServices
{
    // The clip's own wrap mode (m_WrapMode: 1 once, 2 loop, 4 ping-pong, 8 clamp forever, 0 default).
    int (*getClipWrapMode)(Object& clip) = nullptr;
    // Poses the game object's hierarchy as the clip stands at the time (seconds), the time
    // mapped into the clip's range by the wrap mode. Main thread only.
    void (*sampleAnimation)(Vorna::GameObject& gameObject, Object& clip, float time, int wrapMode) = nullptr;
};

void SetScriptingAnimationServices(const ScriptingAnimationServices& services);
const ScriptingAnimationServices& GetScriptingAnimationServices();
