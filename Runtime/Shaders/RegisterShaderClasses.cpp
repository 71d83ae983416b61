/*
 * Hands the class registry an entry for each shader-related class, three through the typed helper,
 * ComputeShader through its own function and CGProgram through a hand-built entry.
 */
#include "Runtime/Shaders/RegisterShaderClasses.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Shaders/CGProgram.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

IMPLEMENT_CLASS(CGProgram)

void RegisterShaderClasses()
{
    SetClassRegistrationWithTransferSlots<Shader>();
    SetClassRegistrationWithTransferSlots<Material>();
    SetClassRegistrationWithTransferSlots<ScriptMapper>();
    RegisterComputeShaderClass();
    // CGProgram reuses TextAsset's transfer.
    ClassRegistrationEntry entry;
    entry.classID = CGProgram::GetClassIDStatic();
    // The class is registered before TextAsset's transfer slots are installed under CGProgram's
    // own class ID.
    entry.registerClass = [] {
        CGProgram::RegisterClass();
        InstallTransferSlots<TextAsset>(CGProgram::GetClassIDStatic());
    };
    SetClassRegistration(entry);
}
