// 1,000,000 Camera.ScreenPointToRay calls from C# against the same unprojection written in C#.
#include <benchmark/benchmark.h>
#include <cstring>
#include "Benchmarks/Mono/MonoBenchmarkRuntime.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

namespace
{
// Times a million conversions of screen points to rays, once through the engine's binding and once
// as arithmetic in the script. Both benchmarks pass a whole loop to a script method, so the cost
// of entering managed code is spread over 1,000,000 rays. They share one camera, made on first
// use; the arithmetic version receives its inverted matrix, window size and near plane as
// arguments.
const int kRays = 1000000;

// The parameter count is part of the lookup. A missing class and a missing method both give null,
// which callers treat as a reason to skip.
MonoMethod* Loop(const char* name, int parameters)
{
    MonoClass* loops = GetBenchmarkClass("CameraLoops");
    return loops != nullptr ? mono_class_get_method_from_name(loops, name, parameters) : nullptr;
}

// A 60-degree camera at the origin in a 1920 x 1080 window.
Camera* GetBenchmarkCamera()
{
    static Camera* s_Camera = nullptr;
    if (s_Camera != nullptr || !StartBenchmarkRuntime())
        return s_Camera;
    RenderManager* manager = static_cast<RenderManager*>(Object::Produce(CLASS_RenderManager));
    // The render manager is registered and given its window before the camera is produced, so the
    // camera does not exist without them.
    SetManagerPtrInContext(ManagerContext::kRenderManager, manager);
    manager->SetWindowRect(Rectf(0.0f, 0.0f, 1920.0f, 1080.0f));
    Vorna::GameObject* go = static_cast<Vorna::GameObject*>(Object::Produce(CLASS_GameObject));
    go->Reset();
    for (int classID : { int(CLASS_Transform), int(CLASS_Camera) })
    {
        Vorna::Component* component = static_cast<Vorna::Component*>(Object::Produce(classID));
        component->Reset();
        go->AddComponentInternal(component);
    }
    // Both components are attached before the object is awakened and activated, so it wakes up
    // complete.
    go->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    go->Activate();
    s_Camera = go->QueryComponent<Camera>();
    s_Camera->SetFov(60.0f);
    return s_Camera;
}

void BM_ScreenPointToRayFromScript(benchmark::State& state)
{
    // This call comes before Loop because it starts the runtime in which the class is looked up.
    Camera* camera = GetBenchmarkCamera();
    MonoMethod* loop = Loop("BoundRays", 2);
    if (camera == nullptr || loop == nullptr)
        return state.SkipWithError("runtime did not start");
    int count = kRays;
    // Mono takes objects as the reference itself and value types by address, so count must stay
    // alive while the loop runs.
    void* arguments[] = { ObjectToScriptingObjectImpl2(camera), &count };
    InvokeBenchmarkLoop(state, loop, arguments);
    state.SetItemsProcessed(int64_t(state.iterations()) * kRays);
}
BENCHMARK(BM_ScreenPointToRayFromScript)->Unit(benchmark::kMillisecond);

void BM_ScreenPointToRayManagedArithmetic(benchmark::State& state)
{
    Camera* camera = GetBenchmarkCamera();
    MonoMethod* loop = Loop("ManagedRays", 5);
    if (camera == nullptr || loop == nullptr)
        return state.SkipWithError("runtime did not start");
    Matrix4x4f inverse;
    // The inversion happens once, outside the timed loop.
    InvertMatrix4x4Full(camera->GetWorldToClipMatrix().GetPtr(), inverse.GetPtr());
    // Row-major for the script's loop.
    MonoArray* rows = mono_array_new(mono_domain_get(), mono_get_single_class(), 16);
    float* m = GetScriptingArrayData<float>(rows);
    // Row 1, column 2 goes to index 1 * 4 + 2 = 6, however Matrix4x4f stores its elements.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r * 4 + c] = inverse.Get(r, c);
    // The size must match the window set in GetBenchmarkCamera, or the two loops would compute
    // different rays.
    float width = 1920.0f, height = 1080.0f, nearPlane = camera->GetNear();
    int count = kRays;
    void* arguments[] = { rows, &width, &height, &nearPlane, &count };
    InvokeBenchmarkLoop(state, loop, arguments);
    state.SetItemsProcessed(int64_t(state.iterations()) * kRays);
}
BENCHMARK(BM_ScreenPointToRayManagedArithmetic)->Unit(benchmark::kMillisecond);
}
