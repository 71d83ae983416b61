/*
 * Makes a package and a material that belong together: the package declares one input and one
 * output, and the material's input names them by the same identifiers, 1 and 2. The two functions
 * share no constant for these, so a changed identifier must be changed in both.
 */
#include "Tools/DataFolderBuilder/ProceduralQuadFiller.h"
#include "Platform/Substance/SubstancePackage.h"
#include "Runtime/Graphics/ProceduralMaterial.h"
#include "Runtime/Graphics/SubstanceArchive.h"

bool FillProceduralQuadPackage(Object& object, std::string& error)
{
    SubstanceArchive* archive = dynamic_cast<SubstanceArchive*>(&object);
    if (archive == nullptr)
    {
        error = "the procedural quad package filler needs a SubstanceArchive";
        return false;
    }
    SubstancePackageDesc desc;
    SubstancePackageInput tint;
    tint.uid = 1;
    tint.type = kSubstanceInputFloat;
    desc.inputs.push_back(tint);
    SubstancePackageOutput output;
    output.uid = 2;
    output.width = output.height = 1;
    output.mipmapCount = 1;
    desc.outputs.push_back(output);
    const SubstanceBytes bytes = WriteSubstancePackage(desc);
    archive->GetPackageData().assign(bytes.data(), bytes.data() + bytes.size());
    return true;
}

bool FillProceduralQuadMaterial(Object& object, std::string& error)
{
    ProceduralMaterial* material = dynamic_cast<ProceduralMaterial*>(&object);
    // The texture list must be filled before this runs, because its first entry is read below.
    if (material == nullptr || material->GetTextureRefs().empty())
    {
        error = "the procedural quad material filler needs a ProceduralMaterial with its texture";
        return false;
    }
    SubstanceInput tint;
    tint.name = "tint";
    tint.label = "Tint";
    tint.type = 0;
    tint.internalType = 0;
    tint.internalIndex = 0;
    // The uid of the package's input; the 2 inserted into alteredTexturesUID is the uid of its
    // output.
    tint.internalIdentifier = 1;
    tint.value.scalar[0] = 0.25f;
    tint.alteredTexturesUID.insert(2);
    // The input is appended, not replaced, so filling the same material twice would leave two
    // inputs named "tint".
    material->GetInputs().push_back(tint);
    for (int i = 0; i < 16; ++i)
        material->GetHash().bytes[i] = UInt8(0xA0 + i);
    VornaTexEnv env;
    // The texture is bound by instance ID alone; the texture object itself is not needed here.
    env.m_Texture.SetInstanceID(material->GetTextureRefs().front().GetInstanceID());
    material->GetWritableSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")] = env;
    return true;
}
