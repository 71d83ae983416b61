/*
 * Connects the reproduction log to the player.
 */
#include "PlatformDependent/WinPlayer/PlayerReproductionServices.h"
#include "PlatformDependent/CommonWebPlugin/VornaWebStream.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Misc/ReproductionLog.h"

void InstallPlayerReproductionServices()
{
    InstallReproductionLogServices();
    // Edits a copy of the table just installed and stores it back, so the other entries stay as
    // they were.
    ReproductionLogServices services = GetReproductionLogServices();
    services.forceReferenceRasterizer = &SetForceD3D9RefDevice;
    SetReproductionLogServices(services);
    VornaWebStream::SetReproductionLogActiveCallback(&IsReproductionLogActive);
}
