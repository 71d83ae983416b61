// Bodies of the Terrains table's renderer handles: VornaEngine.TerrainRenderer (the patch
// renderer). A handle's first field holds the address of the native renderer it alone owns, 0
// when it has none; every call but the constructor and Dispose raises NullReferenceException on
// an empty handle instead of using a null address.
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "TerrainsBindings.gen.h"

namespace
{
TerrainRenderer* TerrainRendererOf(MonoObject* handle)
{
    return handle != nullptr ? static_cast<TerrainRenderer*>(ScriptingObjectNativePtr(handle)) : nullptr;
}

// The live renderer of a handle; nothing with a destructor is alive in the callers when it raises.
TerrainRenderer& LiveTerrainRenderer(MonoObject* handle)
{
    TerrainRenderer* renderer = TerrainRendererOf(handle);
    if (renderer == nullptr)
        RaiseNullExceptionObject(handle);
    return *renderer;
}

PPtr<TerrainData> TerrainDataPPtr(TerrainData* data) { return PPtr<TerrainData>(data != nullptr ? data->GetInstanceID() : 0); }
}  // namespace

void TerrainRenderer_INTERNAL_CALL_TerrainRenderer(MonoObject* self, int32_t, TerrainData* terrainData,
                                                   const Vector3f& position, int32_t lightmapIndex)
{
    if (self == nullptr)
        RaiseNullExceptionObject(self);
    void*& field = ScriptingObjectNativePtr(self);
    // A handle constructed again gives up the renderer it held.
    if (TerrainRenderer* old = static_cast<TerrainRenderer*>(field))
    {
        field = nullptr;
        VORNA_DELETE(old, kMemNewDelete);
    }
    field = VORNA_NEW(TerrainRenderer, kMemNewDelete)(TerrainDataPPtr(terrainData), position, int(lightmapIndex));
}

void TerrainRenderer_Dispose(MonoObject* self)
{
    void*& field = ScriptingObjectNativePtr(self);
    TerrainRenderer* renderer = static_cast<TerrainRenderer*>(field);
    field = nullptr;
    // The destructor unlinks the renderer from every neighbour that still names it.
    VORNA_DELETE(renderer, kMemNewDelete);
}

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
