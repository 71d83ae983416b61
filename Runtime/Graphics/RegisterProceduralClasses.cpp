/*
 * Registers the three procedural classes, then sets the archive class a second time with engine
 * lifetime callbacks, so its own registration has to come before the lookup.
 */
#include "Runtime/Graphics/RegisterProceduralClasses.h"
#include "Runtime/Graphics/ProceduralMaterial.h"
#include "Runtime/Graphics/ProceduralTexture.h"
#include "Runtime/Graphics/SubstanceArchive.h"
#include "Runtime/Graphics/SubstanceSystem.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

void RegisterProceduralClasses()
{
    SetClassRegistrationWithTransferSlots<ProceduralMaterial>();
    SetClassRegistrationWithTransferSlots<ProceduralTexture>();
    RegisterSubstanceArchiveClass();
    if (const ClassRegistrationEntry* archive = GetClassRegistration(SubstanceArchive::GetClassIDStatic()))
    {
        // The registered entry is const, so a copy takes the two callbacks and replaces it with
        // its other fields intact.
        ClassRegistrationEntry entry = *archive;
        entry.postInitializeClass = &CreateSubstanceSystem;
        entry.cleanupClass = &DestroySubstanceSystem;
        SetClassRegistration(entry);
    }
}
