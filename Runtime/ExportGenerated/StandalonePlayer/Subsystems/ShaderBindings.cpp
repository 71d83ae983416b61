// The bodies of VornaEngine.Shader's internal calls: finding shaders, the global shader
// properties and keywords, and the levels of detail.
#include "GraphicsBindings.gen.h"

#include "External/prismel/Library/ShaderParser.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/ExportGenerated/StandalonePlayer/Subsystems/ScriptComputeBuffer.h"
#include "Runtime/ExportGenerated/StandalonePlayer/Subsystems/ScriptingPropertyName.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The global sheet, made by the shader library's start (here too, should a script come first).
Prismel::PropertyValueSheet* GlobalSheet()
{
    if (Prismel::GetGlobalProperties() == nullptr)
        Prismel::InitPrismel();
    return Prismel::GetGlobalProperties();
}
}

UInt32 ScriptComputeBufferHandle(MonoObject* buffer)
{
    if (buffer == nullptr)
        return 0;
    const ComputeBuffer* native = static_cast<const ComputeBuffer*>(ScriptingObjectNativePtr(buffer));
    return native != nullptr ? native->GetBufferHandle() : 0;
}

Shader* Shader_Find(ICallString name)
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    return mapper != nullptr ? mapper->FindShader(name.AsUTF8().c_str()) : nullptr;
}

Shader* Shader_FindBuiltin(ICallString name)
{
    Object* object = GetBuiltinResourceManager().GetResource(CLASS_Shader, name.AsUTF8().c_str());
    return object != nullptr && object->IsDerivedFrom(CLASS_Shader) ? static_cast<Shader*>(object) : nullptr;
}

mono_byte Shader_get_isSupported(Shader& self) { return self.IsSupported(); }

// An index of 64 or more (a full registry) has an empty bit: nothing changes.
void Shader_EnableKeyword(ICallString keyword)
{
    GetGlobalShaderKeywordSet().Enable(ShaderKeywords::GetKeywordIndex(keyword.AsUTF8().c_str()));
}
void Shader_DisableKeyword(ICallString keyword)
{
    GetGlobalShaderKeywordSet().Disable(ShaderKeywords::GetKeywordIndex(keyword.AsUTF8().c_str()));
}

int32_t Shader_get_maximumLOD(Shader& self) { return self.GetShader() != nullptr ? self.GetMaximumLOD() : 0; }
void Shader_set_maximumLOD(Shader& self, int32_t value) { self.SetMaximumLOD(value); }
int32_t Shader_get_globalMaximumLOD() { return GetGlobalMaximumLOD(); }
void Shader_set_globalMaximumLOD(int32_t value) { SetGlobalMaximumLOD(value); }
int32_t Shader_get_renderQueue(Shader& self)
{
    return self.GetShader() != nullptr ? self.GetShader()->GetRenderQueue() : Prismel::kDefaultRenderQueue;
}

// Colours reach the global sheet as given, without a colour-space conversion.
void Shader_INTERNAL_CALL_SetGlobalColor(MonoString* propertyName, const ColorRGBAf& color)
{
    const float values[4] = { color.r, color.g, color.b, color.a };
    GlobalSheet()->SetVector(ScriptingStringToPropertyName(propertyName), values);
}

void Shader_SetGlobalFloat(MonoString* propertyName, float value)
{
    GlobalSheet()->SetFloat(ScriptingStringToPropertyName(propertyName), value);
}

// Unlike a material's texture, a global one must exist.
void Shader_SetGlobalTexture(MonoString* propertyName, Texture* tex)
{
    if (tex == nullptr)
        RaiseNullExceptionObject(nullptr);
    GlobalSheet()->SetTexture(ScriptingStringToPropertyName(propertyName), tex);
}

void Shader_INTERNAL_CALL_SetGlobalMatrix(MonoString* propertyName, const Matrix4x4f& mat)
{
    GlobalSheet()->SetMatrix(ScriptingStringToPropertyName(propertyName), 16, mat.GetPtr());
}

// Only a global texture property that exists changes.
void Shader_SetGlobalTexGenMode(MonoString* propertyName, int32_t mode)
{
    if (Prismel::TexEnv* env = GlobalSheet()->GetTexEnv(ScriptingStringToPropertyName(propertyName)))
        env->SetTexGen(mode);
}

void Shader_SetGlobalTextureMatrixName(ICallString propertyName, ICallString matrixName)
{
    if (propertyName.Length() == 0)
    {
        ErrorString("SetGlobalTextureMatrixName: Invalid empty propertyName");
        return;
    }
    if (matrixName.Length() == 0)
    {
        ErrorString("SetGlobalTextureMatrixName: Invalid empty matrixName");
        return;
    }
    if (Prismel::TexEnv* env = GlobalSheet()->GetTexEnv(ScriptingStringToPropertyName(propertyName.str)))
        env->SetMatrixName(ScriptingStringToPropertyName(matrixName.str).index);
}

void Shader_SetGlobalBuffer(MonoString* propertyName, MonoObject* buffer)
{
    GlobalSheet()->SetBuffer(ScriptingStringToPropertyName(propertyName), ScriptComputeBufferHandle(buffer));
}

int32_t Shader_PropertyToID(MonoString* name) { return ScriptingStringToPropertyName(name).index; }
void Shader_WarmupAllShaders() { WarmupAllShaders(); }
