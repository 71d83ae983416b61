// The bodies of VornaEngine.Material's and VornaEngine.MaterialPropertyBlock's internal calls:
// properties by name, passes and the script pass state, creation from script, keywords, and
// the property blocks that scripts own.
#include "GraphicsBindings.gen.h"

#include <vector>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/ExportGenerated/StandalonePlayer/Subsystems/ScriptComputeBuffer.h"
#include "Runtime/ExportGenerated/StandalonePlayer/Subsystems/ScriptPassState.h"
#include "Runtime/ExportGenerated/StandalonePlayer/Subsystems/ScriptingPropertyName.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

int gScriptPassShader = 0;
const ShaderChannelBindings* gScriptPassChannels = nullptr;

bool HasScriptPass() { return gScriptPassShader != 0 && CheckedPPtrCast<Shader>(PPtr<Shader>(gScriptPassShader)) != nullptr; }

// ---- properties

Shader* Material_get_shader(Material& self) { return self.GetShader(); }
void Material_set_shader(Material& self, Shader* value) { self.SetShader(value); }
void Material_INTERNAL_CALL_SetColor(Material& self, MonoString* propertyName, const ColorRGBAf& color)
{
    self.SetColor(ScriptingStringToPropertyName(propertyName), color);
}
ColorRGBAf Material_GetColor(Material& self, MonoString* propertyName)
{
    return self.GetColor(ScriptingStringToPropertyName(propertyName));
}
// Null, or an object that is no texture, unbinds the property.
void Material_SetTexture(Material& self, MonoString* propertyName, Texture* texture)
{
    self.SetTexture(ScriptingStringToPropertyName(propertyName), texture);
}
Texture* Material_GetTexture(Material& self, MonoString* propertyName)
{
    return self.GetTexture(ScriptingStringToPropertyName(propertyName));
}
void Material_Internal_GetTextureOffset(Material& self, MonoString* propertyName, Vector2f& output)
{
    output = self.GetTextureOffset(ScriptingStringToPropertyName(propertyName));
}
void Material_Internal_GetTextureScale(Material& self, MonoString* propertyName, Vector2f& output)
{
    output = self.GetTextureScale(ScriptingStringToPropertyName(propertyName));
}
void Material_Internal_GetTexturePivot(Material& self, MonoString* propertyName, Vector2f& output)
{
    output = self.GetTexturePivot(ScriptingStringToPropertyName(propertyName));
}
void Material_INTERNAL_CALL_SetTextureOffset(Material& self, MonoString* propertyName, const Vector2f& offset)
{
    self.SetTextureOffset(ScriptingStringToPropertyName(propertyName), offset.x, offset.y);
}
void Material_INTERNAL_CALL_SetTextureScale(Material& self, MonoString* propertyName, const Vector2f& scale)
{
    self.SetTextureScale(ScriptingStringToPropertyName(propertyName), scale.x, scale.y);
}
void Material_INTERNAL_CALL_SetMatrix(Material& self, MonoString* propertyName, const Matrix4x4f& matrix)
{
    self.SetMatrix(ScriptingStringToPropertyName(propertyName), matrix.GetPtr());
}
// The identity when the material holds no 16-float value of the name.
Matrix4x4f Material_GetMatrix(Material& self, MonoString* propertyName)
{
    Matrix4x4f matrix;
    self.GetMatrix(ScriptingStringToPropertyName(propertyName), matrix.GetPtr());
    return matrix;
}
void Material_SetFloat(Material& self, MonoString* propertyName, float value)
{
    self.SetFloat(ScriptingStringToPropertyName(propertyName), value);
}
float Material_GetFloat(Material& self, MonoString* propertyName)
{
    return self.GetFloat(ScriptingStringToPropertyName(propertyName));
}
void Material_SetBuffer(Material& self, MonoString* propertyName, MonoObject* buffer)
{
    self.SetBuffer(ScriptingStringToPropertyName(propertyName), ScriptComputeBufferHandle(buffer));
}
mono_byte Material_HasProperty(Material& self, MonoString* propertyName)
{
    return self.HasProperty(ScriptingStringToPropertyName(propertyName));
}

// The tag of the material's own shader (no default-shader fallback); without searchFallbacks only
// the active subshader is asked.
EngineString Material_GetTag(Material& self, ICallString tag, mono_byte searchFallbacks, ICallString defaultValue)
{
    const EngineString defaultText = defaultValue.AsUTF8();
    if (CheckedPPtrCast<Shader>(self.GetShaderPPtr()) == nullptr)
        return defaultText;
    return self.GetTag(tag.AsUTF8().c_str(), searchFallbacks == 0, defaultText.c_str());
}

// Start, end, then self; t is clamped to [0, 1].
void Material_Lerp(MonoObject* self, Material* start, Material* end, float t)
{
    if (start == nullptr)
        RaiseNullExceptionObject(nullptr);
    Prismel::PropertyValueSheet& from = start->GetProperties();
    if (end == nullptr)
        RaiseNullExceptionObject(nullptr);
    Prismel::PropertyValueSheet& to = end->GetProperties();
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    Material& material = GetNativeObjectOrThrow<Material>(self);
    Prismel::PropertyValueSheet& sheet = material.GetProperties();
    material.SetDirty();
    material.SetPropertiesDirty();
    sheet.Lerp(from, to, t);
}

// ---- passes and creation

int32_t Material_get_passCount(Material& self) { return self.GetPassCount(); }

// A pass the quality level does not draw answers false and keeps the script pass state; a
// negative pass is refused without a message.
mono_byte Material_SetPass(Material& self, int32_t pass)
{
    if (pass < 0)
        return false;
    const int passCount = self.GetPassCount();
    if (pass >= passCount)
    {
        ErrorString(Format("Trying to access pass %d, but material '%s' subshader (0) has only %d valid passes.", pass,
                           self.GetName(), passCount)
                        .c_str());
        return false;
    }
    if (!CheckShouldRenderPass(pass, self))
        return false;
    gScriptPassShader = self.GetShaderPPtr().GetInstanceID();
    gScriptPassChannels = self.SetPass(pass, 0, true);
    return gScriptPassChannels != nullptr;
}

int32_t Material_get_renderQueue(Material& self) { return self.GetRenderQueue(); }
void Material_set_renderQueue(Material& self, int32_t value) { self.SetRenderQueue(value); }

namespace
{
void ConnectCreatedMaterial(MonoObject* mono, Material* material)
{
    if (material != nullptr && mono != nullptr)
        ConnectScriptingWrapper(mono, material);
}
}

void Material_Internal_CreateWithString(MonoObject* mono, ICallString contents)
{
    ConnectCreatedMaterial(mono, Material::CreateMaterialFromShaderText(contents.AsUTF8().c_str(), 0));
}
void Material_Internal_CreateWithShader(MonoObject* mono, Shader* shader)
{
    if (shader == nullptr)
        RaiseNullExceptionObject(nullptr);
    ConnectCreatedMaterial(mono, Material::CreateMaterial(*shader, 0));
}
void Material_Internal_CreateWithMaterial(MonoObject* mono, Material* source)
{
    if (source == nullptr)
        RaiseNullExceptionObject(nullptr);
    ConnectCreatedMaterial(mono, Material::CreateMaterialCopy(*source, 0));
}

void Material_CopyPropertiesFromMaterial(MonoObject* self, Material* mat)
{
    if (mat == nullptr)
    {
        ErrorString("Trying to copy properties from null material.");
        return;
    }
    GetNativeObjectOrThrow<Material>(self).CopyPropertiesFromMaterial(*mat);
}

// ---- keywords

MonoArray* Material_get_shaderKeywords(Material& self)
{
    const auto& names = self.GetShaderKeywords();
    return StringVectorToScriptingArray(names.data(), names.size());
}

// The names are read first (null elements as empty names, a null array as none); the material
// is resolved after, and the exception for a missing one is raised once the names are gone.
void Material_set_shaderKeywords(MonoObject* self, MonoArray* value)
{
    Material* material = nullptr;
    {
        std::vector<EngineString> names;
        const size_t count = value != nullptr ? GetScriptingArrayLength(value) : 0;
        names.reserve(count);
        for (size_t i = 0; i < count; ++i)
            names.push_back(ScriptingStringToCpp(GetScriptingArrayData<MonoString*>(value)[i]));
        material = ScriptingObjectToObject<Material>(self);
        if (material != nullptr)
            material->SetShaderKeywords(names);
    }
    if (material == nullptr)
        RaiseNullExceptionObject(self);
}

// ---- property blocks

namespace
{
FastPropertyName PropertyIndex(int32_t nameID)
{
    FastPropertyName name;
    name.index = nameID;
    return name;
}

MaterialPropertyBlock& NativeBlockOrThrow(MonoObject* self)
{
    MaterialPropertyBlock* block = static_cast<MaterialPropertyBlock*>(ScriptingObjectNativePtr(self));
    if (block == nullptr)
        RaiseNullExceptionObject(self);
    return *block;
}

// Takes the wrapper's block away in one step, so that two releases never free it twice.
MaterialPropertyBlock* ExchangeNativeBlock(MonoObject* self, MaterialPropertyBlock* block)
{
    return static_cast<MaterialPropertyBlock*>(
        __atomic_exchange_n(&ScriptingObjectNativePtr(self), static_cast<void*>(block), __ATOMIC_ACQ_REL));
}
}

void MaterialPropertyBlock_InitBlock(MonoObject* self)
{
    if (MaterialPropertyBlock* previous = ExchangeNativeBlock(self, VORNA_NEW(MaterialPropertyBlock, kMemShader)()))
        previous->Release();
}

void MaterialPropertyBlock_DestroyBlock(MonoObject* self)
{
    if (MaterialPropertyBlock* block = ExchangeNativeBlock(self, nullptr))
        block->Release();
}

void MaterialPropertyBlock_AddFloat(MonoObject* self, int32_t nameID, float value)
{
    NativeBlockOrThrow(self).AddPropertyFloat(PropertyIndex(nameID), value);
}
void MaterialPropertyBlock_INTERNAL_CALL_AddVector(MonoObject* self, int32_t nameID, const Vector4f& vector)
{
    const float values[4] = { vector.x, vector.y, vector.z, vector.w };
    NativeBlockOrThrow(self).AddPropertyVector(PropertyIndex(nameID), values);
}
// Stored as given, in either colour space.
void MaterialPropertyBlock_INTERNAL_CALL_AddColor(MonoObject* self, int32_t nameID, const ColorRGBAf& value)
{
    const float values[4] = { value.r, value.g, value.b, value.a };
    NativeBlockOrThrow(self).AddPropertyVector(PropertyIndex(nameID), values);
}
void MaterialPropertyBlock_INTERNAL_CALL_AddMatrix(MonoObject* self, int32_t nameID, const Matrix4x4f& value)
{
    NativeBlockOrThrow(self).AddPropertyMatrix(PropertyIndex(nameID), value.GetPtr());
}
void MaterialPropertyBlock_Clear(MonoObject* self) { NativeBlockOrThrow(self).Clear(); }
