/*
 * Owns the single service table, hands it out by reference and clears it by assignment.
 */
#include "PlatformDependent/WinPlayer/PlayerShellServices.h"

namespace
{
PlayerShellServices g_Services; // zero-initialised: every service absent
}

PlayerShellServices& GetPlayerShellServices()
{
    return g_Services;
}

void ResetPlayerShellServices()
{
    g_Services = PlayerShellServices();
}
