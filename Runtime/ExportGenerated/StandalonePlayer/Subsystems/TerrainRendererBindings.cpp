// Bodies of the Terrains table's renderer handles: VornaEngine.TerrainRenderer (the patch
// renderer), VornaEngine.DetailRenderer and VornaEngine.TreeRenderer. A handle's first field holds the address of the native renderer it alone owns, 0
// when it has none; every call but the constructor and Dispose raises NullReferenceException on
// an empty handle instead of using a null address.
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "TerrainsBindings.gen.h"
#include <set>

namespace
{
// Every renderer a handle owns. A handle lives in the managed heap, and the player ends without
// destroying its scene, so the renderers of the last level stay until the process ends, as the
// engine's objects do in the instance-ID map; the set keeps them held by the engine itself (it
// is never destroyed, since handles may outlive static destruction).
typedef std::set<const void*, std::less<const void*>, stl_allocator<const void*, kMemTerrainId> > LiveRendererSet;
LiveRendererSet& LiveRenderers()
{
    static LiveRendererSet* live = VORNA_NEW(LiveRendererSet, kMemTerrain)();
    return *live;
}

template<class T>
T* HandleRendererOf(MonoObject* handle)
{
    return handle != nullptr ? static_cast<T*>(ScriptingObjectNativePtr(handle)) : nullptr;
}

// The live renderer of a handle; nothing with a destructor is alive in the callers when it raises.
template<class T>
T& LiveHandleRenderer(MonoObject* handle)
{
    T* renderer = HandleRendererOf<T>(handle);
    if (renderer == nullptr)
        RaiseNullExceptionObject(handle);
    return *renderer;
}

// Gives up the renderer a handle holds, if any; the field is 0 before the renderer goes.
template<class T>
void DisposeHandleRenderer(MonoObject* handle)
{
    void*& field = ScriptingObjectNativePtr(handle);
    T* renderer = static_cast<T*>(field);
    field = nullptr;
    LiveRenderers().erase(renderer);
    VORNA_DELETE(renderer, kMemNewDelete);
}

// Hands the handle a new renderer, the one it held given up first.
template<class T, class... Args>
void ConstructHandleRenderer(MonoObject* handle, Args&&... args)
{
    DisposeHandleRenderer<T>(handle);
    T* renderer = VORNA_NEW(T, kMemNewDelete)(std::forward<Args>(args)...);
    LiveRenderers().insert(renderer);
    ScriptingObjectNativePtr(handle) = renderer;
}

TerrainRenderer* TerrainRendererOf(MonoObject* handle) { return HandleRendererOf<TerrainRenderer>(handle); }
TerrainRenderer& LiveTerrainRenderer(MonoObject* handle) { return LiveHandleRenderer<TerrainRenderer>(handle); }
DetailRenderer& LiveDetailRenderer(MonoObject* handle) { return LiveHandleRenderer<DetailRenderer>(handle); }
TreeRenderer& LiveTreeRenderer(MonoObject* handle) { return LiveHandleRenderer<TreeRenderer>(handle); }

PPtr<TerrainData> TerrainDataPPtr(TerrainData* data) { return PPtr<TerrainData>(data != nullptr ? data->GetInstanceID() : 0); }
}  // namespace

void TerrainRenderer_INTERNAL_CALL_TerrainRenderer(MonoObject* self, int32_t, TerrainData* terrainData,
                                                   const Vector3f& position, int32_t lightmapIndex)
{
    if (self == nullptr)
        RaiseNullExceptionObject(self);
    // A handle constructed again gives up the renderer it held.
    ConstructHandleRenderer<TerrainRenderer>(self, TerrainDataPPtr(terrainData), position, int(lightmapIndex));
}

// The destructor unlinks the renderer from every neighbour that still names it.
void TerrainRenderer_Dispose(MonoObject* self) { DisposeHandleRenderer<TerrainRenderer>(self); }

void TerrainRenderer_ReloadPrecomputedError(MonoObject* self) { LiveTerrainRenderer(self).ReloadPrecomputedError(); }
void TerrainRenderer_ReloadBounds(MonoObject* self) { LiveTerrainRenderer(self).ReloadBounds(); }
void TerrainRenderer_ReloadAll(MonoObject* self) { LiveTerrainRenderer(self).ReloadAll(); }

void TerrainRenderer_Internal_RenderStep1(MonoObject* self, Camera* camera, int32_t maxLodLevel, float tau, float splatDistance)
{
    LiveTerrainRenderer(self).RenderStep1(camera, int(maxLodLevel), tau, splatDistance);
}

void TerrainRenderer_RenderStep2(MonoObject* self) { LiveTerrainRenderer(self).RenderStep2(); }

void TerrainRenderer_RenderStep3(MonoObject* self, Camera* camera, int32_t layer, mono_byte castShadows, Material* materialTemplate)
{
    LiveTerrainRenderer(self).RenderStep3(camera, int(layer), castShadows != 0, materialTemplate);
}

void TerrainRenderer_SetNeighbors(MonoObject* self, MonoObject* left, MonoObject* top, MonoObject* right, MonoObject* bottom)
{
    LiveTerrainRenderer(self).SetNeighbors(TerrainRendererOf(left), TerrainRendererOf(top), TerrainRendererOf(right),
                                           TerrainRendererOf(bottom));
}

TerrainData* TerrainRenderer_get_terrainData(MonoObject* self)
{
    // Loaded when it is not in memory; an ID that now names another class answers null.
    return dynamic_cast<TerrainData*>(PPtrToObject(LiveTerrainRenderer(self).GetTerrainData().GetInstanceID()));
}

void TerrainRenderer_set_terrainData(MonoObject* self, TerrainData* value)
{
    LiveTerrainRenderer(self).SetTerrainData(TerrainDataPPtr(value));
}

int32_t TerrainRenderer_get_lightmapIndex(MonoObject* self) { return LiveTerrainRenderer(self).GetLightmapIndex(); }
void TerrainRenderer_set_lightmapIndex(MonoObject* self, int32_t value) { LiveTerrainRenderer(self).SetLightmapIndex(int(value)); }

// Kept for the managed side's sake: the lightmap size plays no part in drawing.
void TerrainRenderer_SetLightmapSize(MonoObject*, int32_t) {}

void DetailRenderer_INTERNAL_CALL_DetailRenderer(MonoObject* self, TerrainData* terrainData, const Vector3f& position,
                                                 int32_t lightmapIndex)
{
    if (self == nullptr)
        RaiseNullExceptionObject(self);
    ConstructHandleRenderer<DetailRenderer>(self, TerrainDataPPtr(terrainData), position, int(lightmapIndex));
}

// Destroys the three materials and every cached patch mesh with the renderer.
void DetailRenderer_Dispose(MonoObject* self) { DisposeHandleRenderer<DetailRenderer>(self); }

void DetailRenderer_Render(MonoObject* self, Camera* camera, float viewDistance, int32_t layer, float density)
{
    LiveDetailRenderer(self).Render(camera, viewDistance, int(layer), density);
}

int32_t DetailRenderer_get_lightmapIndex(MonoObject* self) { return LiveDetailRenderer(self).GetLightmapIndex(); }
void DetailRenderer_set_lightmapIndex(MonoObject* self, int32_t value) { LiveDetailRenderer(self).SetLightmapIndex(int(value)); }
void DetailRenderer_ReloadAllDetails(MonoObject* self) { LiveDetailRenderer(self).ReloadAllDetails(); }
void DetailRenderer_ReloadDirtyDetails(MonoObject* self) { LiveDetailRenderer(self).ReloadDirtyDetails(); }

void TreeRenderer_INTERNAL_CALL_TreeRenderer(MonoObject* self, TerrainData* terrainData, const Vector3f& position,
                                             int32_t lightmapIndex)
{
    if (self == nullptr || terrainData == nullptr)
        RaiseNullExceptionObject(nullptr);
    ConstructHandleRenderer<TreeRenderer>(self, TerrainDataPPtr(terrainData), position, int(lightmapIndex));
}

void TreeRenderer_ReloadTrees(MonoObject* self) { LiveTreeRenderer(self).ReloadTrees(); }

void TreeRenderer_Render(MonoObject* self, Camera* camera, MonoArray* lights, const TreeRenderSettings& settings)
{
    TreeRenderer& renderer = LiveTreeRenderer(self);
    if (camera == nullptr)
        RaiseNullExceptionObject(nullptr);
    // The first 16 entries; one that is null or no light becomes an empty entry.
    const Light* list[TreeRenderer::kMaxBindingLights];
    const size_t length = lights != nullptr ? GetScriptingArrayLength(lights) : 0;
    const int count = int(length < size_t(TreeRenderer::kMaxBindingLights) ? length : size_t(TreeRenderer::kMaxBindingLights));
    for (int i = 0; i < count; ++i)
        list[i] = ScriptingObjectToObject<Light>(GetScriptingArrayData<MonoObject*>(lights)[i]);
    renderer.Render(*camera, list, count, settings);
}

void TreeRenderer_RenderShadowCasters(MonoObject* self, Light* light, Camera* camera, float shadowDistance,
                                      int32_t maximumTrees, int32_t layer)
{
    TreeRenderer& renderer = LiveTreeRenderer(self);
    // The camera is tested first.
    if (camera == nullptr || light == nullptr)
        RaiseNullExceptionObject(nullptr);
    renderer.RenderShadowCasters(*light, *camera, shadowDistance, int(maximumTrees), int(layer));
}

void TreeRenderer_Cleanup(MonoObject* self) { DisposeHandleRenderer<TreeRenderer>(self); }
void TreeRenderer_InjectTree(MonoObject* self, const TreeInstance& instance) { LiveTreeRenderer(self).InjectTree(instance); }

// The trees are already gone from the database: the arguments play no part.
void TreeRenderer_INTERNAL_CALL_RemoveTrees(MonoObject* self, const Vector3f&, float, int32_t)
{
    LiveTreeRenderer(self).RemoveTrees();
}

void TreeRenderer_InvalidateImposters(MonoObject* self) { LiveTreeRenderer(self).InvalidateImposters(); }
int32_t TreeRenderer_get_lightmapIndex(MonoObject* self) { return LiveTreeRenderer(self).GetLightmapIndex(); }
void TreeRenderer_set_lightmapIndex(MonoObject* self, int32_t value) { LiveTreeRenderer(self).SetLightmapIndex(int(value)); }
