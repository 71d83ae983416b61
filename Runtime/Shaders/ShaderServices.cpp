/*
 * Fills the function tables through which lower layers reach the shader code, and keeps one lazily
 * made material for clearing. That material is remembered by instance ID, so each use resolves the
 * ID again and builds a new material when nothing is found under it.
 */
#include "Runtime/Shaders/ShaderServices.h"
#include "External/prismel/Library/PrismelParseState.h"
#include "External/prismel/Library/ShaderParser.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/HideFlags.h"
#include "Runtime/GfxDevice/ImmediateShapes.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/EngineInitializationServices.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
int s_ClearMaterialID = 0;

void ReleaseMaterialPropertySheet(Object* material)
{
    // The class check has to come before the cast; null and objects of other classes are left
    // alone.
    if (material != nullptr && material->IsDerivedFrom(CLASS_Material))
        static_cast<Material*>(material)->InvalidateRuntimeState();
}

int ClearMaterialPassCount()
{
    Material* material = GetClearMaterial();
    return material != nullptr ? material->GetPassCount() : 0;
}

void ApplyClearMaterialPass(int pass)
{
    if (Material* material = GetClearMaterial())
        material->SetPass(pass, material->GetShader()->GetActiveSubShaderIndex());
}
}

Material* GetClearMaterial()
{
    if (Object* existing = Object::IDToPointer(s_ClearMaterialID))
        return static_cast<Material*>(existing);
    Object* shader = GetBuiltinResourceManager().GetResource(CLASS_Shader, "Internal-Clear.shader");
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateMaterial(*static_cast<Shader*>(shader), kHiddenNotSaved);
    // A failed creation stores 0, so the next call tries again.
    s_ClearMaterialID = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

void ClearShaderLookupCache() { Prismel::GetCurrentShaderName().clear(); }

void CleanupShadersAndParser()
{
    // Forgetting the ID makes the next GetClearMaterial call start from the built-in shader again.
    s_ClearMaterialID = 0;
    CleanupShaders();
    Prismel::CleanupPrismel();
}

void InstallShaderServices()
{
    InstallReferencedShaderLookup();
    // The current table is copied, four entries are replaced and the whole is written back, so
    // entries set elsewhere survive.
    EngineInitializationServices engine = GetEngineInitializationServices();
    engine.loadBuiltinShaders = &Shader::LoadDefaultShaders;
    engine.clearShaderLookupCache = &ClearShaderLookupCache;
    engine.cleanupShaders = &CleanupShadersAndParser;
    engine.releaseMaterialPropertySheet = &ReleaseMaterialPropertySheet;
    SetEngineInitializationServices(engine);
    ClearMaterialServices clear;
    clear.getPassCount = &ClearMaterialPassCount;
    clear.applyPass = &ApplyClearMaterialPass;
    SetClearMaterialServices(clear);
}
