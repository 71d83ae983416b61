// The bodies of VornaEngine.Renderer's internal calls: shared materials and the renderer's own
// copies, lightmap placement, shadows, light probes, static batching, bounds and matrices, and the
// immediate draw with the pass a script made current.
#include "GraphicsBindings.gen.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/ExportGenerated/StandalonePlayer/Subsystems/ScriptPassState.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Slot 0 takes the material; the renderer keeps its other slots (and gets one when it has none).
void SetFirstMaterial(Renderer& renderer, Material* material)
{
    renderer.SetMaterialCount(renderer.GetMaterialCount() > 1 ? renderer.GetMaterialCount() : 1);
    renderer.SetMaterial(PPtr<Material>(material), 0);
}

MonoArray* MaterialArray(const dynamic_array<int>& ids) { return PPtrArrayToScriptingObjectArray(ids, CLASS_Material); }

// One slot per element; a null element, or one of another class, leaves its slot empty.
void SetMaterials(MonoObject* self, MonoArray* value)
{
    if (value == nullptr)
        RaiseNullException("material array is null");
    const size_t count = GetScriptingArrayLength(value);
    Renderer& renderer = GetNativeObjectOrThrow<Renderer>(self);
    renderer.SetMaterialCount(int(count));
    MonoObject** elements = GetScriptingArrayData<MonoObject*>(value);
    for (size_t i = 0; i < count; ++i)
        renderer.SetMaterial(PPtr<Material>(ScriptingObjectToObject<Material>(elements[i])), int(i));
}
}

// ---- materials

Material* Renderer_get_material(Renderer& self) { return self.GetInstantiatedMaterial(0, false); }
void Renderer_set_material(Renderer& self, Material* value) { SetFirstMaterial(self, value); }
Material* Renderer_get_sharedMaterial(Renderer& self)
{
    return self.GetMaterialCount() > 0 ? CheckedPPtrCast<Material>(self.GetMaterial(0)) : nullptr;
}
void Renderer_set_sharedMaterial(Renderer& self, Material* value) { SetFirstMaterial(self, value); }

MonoArray* Renderer_get_sharedMaterials(Renderer& self)
{
    dynamic_array<int> ids;
    for (int i = 0; i < self.GetMaterialCount(); ++i)
        ids.push_back(self.GetMaterial(i).GetInstanceID());
    return MaterialArray(ids);
}
void Renderer_set_sharedMaterials(MonoObject* self, MonoArray* value) { SetMaterials(self, value); }

// Every slot becomes the renderer's own copy (made once per slot).
MonoArray* Renderer_get_materials(Renderer& self)
{
    dynamic_array<int> ids;
    const int count = self.GetMaterialCount();
    for (int i = 0; i < count; ++i)
    {
        Material* material = self.GetInstantiatedMaterial(i, false);
        ids.push_back(material != nullptr ? material->GetInstanceID() : 0);
    }
    return MaterialArray(ids);
}
void Renderer_set_materials(MonoObject* self, MonoArray* value) { SetMaterials(self, value); }

// The block's values are copied into the renderer's own block; none clears it.
void Renderer_SetPropertyBlock(Renderer& self, MonoObject* properties)
{
    const MaterialPropertyBlock* block =
        properties != nullptr ? static_cast<const MaterialPropertyBlock*>(ScriptingObjectNativePtr(properties)) : nullptr;
    if (block != nullptr)
        self.SetPropertyBlock(*block);
    else
        self.ClearPropertyBlock();
}

// ---- state

mono_byte Renderer_get_enabled(Renderer& self) { return self.GetEnabled(); }
void Renderer_set_enabled(Renderer& self, mono_byte value) { self.SetEnabled(value != 0); }
mono_byte Renderer_get_castShadows(Renderer& self) { return self.GetCastShadows(); }
void Renderer_set_castShadows(Renderer& self, mono_byte value) { self.SetCastShadows(value != 0); }
mono_byte Renderer_get_receiveShadows(Renderer& self) { return self.GetReceiveShadows(); }
void Renderer_set_receiveShadows(Renderer& self, mono_byte value) { self.SetReceiveShadows(value != 0); }
// No lightmap reads -1; values outside -1..255 are logged and store none.
int32_t Renderer_get_lightmapIndex(Renderer& self) { return self.GetLightmapIndexInt(); }
void Renderer_set_lightmapIndex(Renderer& self, int32_t value) { self.SetLightmapIndexInt(value); }
void Renderer_INTERNAL_get_lightmapTilingOffset(Renderer& self, Vector4f& value) { value = self.GetLightmapTilingOffset(); }
void Renderer_INTERNAL_set_lightmapTilingOffset(Renderer& self, const Vector4f& value) { self.SetLightmapTilingOffset(value); }
mono_byte Renderer_get_isVisible(Renderer& self) { return self.IsVisibleInScene(); }
mono_byte Renderer_get_useLightProbes(Renderer& self) { return self.GetUseLightProbes(); }
void Renderer_set_useLightProbes(Renderer& self, mono_byte value) { self.SetUseLightProbes(value != 0); }
Transform* Renderer_get_lightProbeAnchor(Renderer& self) { return CheckedPPtrCast<Transform>(self.GetLightProbeAnchor()); }
// Null, or an object of another class, stores none.
void Renderer_set_lightProbeAnchor(Renderer& self, Transform* value) { self.SetLightProbeAnchor(PPtr<Transform>(value)); }
Transform* Renderer_get_staticBatchRootTransform(Renderer& self) { return CheckedPPtrCast<Transform>(self.GetStaticBatchRoot()); }
void Renderer_set_staticBatchRootTransform(Renderer& self, Transform* value) { self.SetStaticBatchRoot(PPtr<Transform>(value)); }
int32_t Renderer_get_staticBatchIndex(Renderer& self) { return self.GetStaticBatchIndex(); }
mono_byte Renderer_get_isPartOfStaticBatch(Renderer& self) { return self.GetStaticBatchIndex() != 0; }

// The slots grow to hold index; a negative index is refused by the renderer with its message.
void Renderer_SetSubsetIndex(Renderer& self, int32_t index, int32_t subSetIndexForMaterial)
{
    if (index >= 0 && index >= self.GetMaterialCount())
        self.SetMaterialCount(index + 1);
    self.SetSubsetIndex(index, subSetIndexForMaterial);
}

// The game object's bounds: its visible renderer's, else its mesh's under the transform, else zero.
AABB Renderer_get_bounds(Renderer& self)
{
    AABB bounds;
    Vorna::GameObject* go = self.GetGameObjectPtr();
    if (go == nullptr || !CalculateWorldAABB(*go, &bounds))
        bounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    return bounds;
}
void Renderer_INTERNAL_get_worldToLocalMatrix(Renderer& self, Matrix4x4f& value) { value = self.GetWorldToLocalMatrix(); }
void Renderer_INTERNAL_get_localToWorldMatrix(Renderer& self, Matrix4x4f& value) { value = self.GetLocalToWorldMatrix(); }

// ---- immediate draw

// Draws the sub-mesh of a material slot with the script's pass; the device's world and view
// matrices are kept as they were.
void Renderer_Render(MonoObject* self, int32_t material)
{
    if (!HasScriptPass())
    {
        ErrorString("Render requires material.SetPass before!");
        return;
    }
    Renderer& renderer = GetNativeObjectOrThrow<Renderer>(self);
    if (gScriptPassChannels == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f savedWorld, savedView;
    savedWorld = Matrix4x4f(device.GetWorldMatrix());
    savedView = Matrix4x4f(device.GetViewMatrix());
    Matrix4x4f matrix, scaleMatrix;
    float uniformScale = 1.0f;
    const int type =
        int(renderer.GetRenderTransform().CalculateTransformMatrixDisableNonUniformScale(matrix, scaleMatrix, uniformScale));
    SetupObjectMatrix(matrix, type);
    const int subset = material >= 0 && material < renderer.GetMaterialCount() ? renderer.GetSubsetIndex(material) : material;
    renderer.Render(subset, *gScriptPassChannels);
    device.SetViewMatrix(savedView.GetPtr());
    device.SetWorldMatrix(savedWorld.GetPtr());
}
