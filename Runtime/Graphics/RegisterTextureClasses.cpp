/*
 * Registers nine classes, seven textures plus the lightmap settings and the light-probe group,
 * through one template instantiated here for each class, which is why their full declarations are
 * included.
 */
#include "Runtime/Graphics/RegisterTextureClasses.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/LightProbeGroup.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/MovieTexture.h"
#include "PlatformDependent/Win/WebCamTexture.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

void RegisterTextureClasses()
{
    SetClassRegistrationWithTransferSlots<Texture>();
    SetClassRegistrationWithTransferSlots<Texture2D>();
    SetClassRegistrationWithTransferSlots<Texture3D>();
    SetClassRegistrationWithTransferSlots<Cubemap>();
    SetClassRegistrationWithTransferSlots<RenderTexture>();
    SetClassRegistrationWithTransferSlots<LightmapSettings>();
    SetClassRegistrationWithTransferSlots<LightProbeGroup>();
    SetClassRegistrationWithTransferSlots<MovieTexture>();
    // WebCamTexture is declared under PlatformDependent/Win, so this registration and its include
    // tie the list to the Windows sources.
    SetClassRegistrationWithTransferSlots<WebCamTexture>();
}
