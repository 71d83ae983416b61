/*
 * Keeps one shared table of occlusion services, built on first use, which the setter overwrites as
 * a whole.
 */
#include "Runtime/Camera/SceneOcclusionServices.h"

namespace
{
SceneOcclusionServices& Services()
{
    static SceneOcclusionServices services;
    return services;
}
}

void SetSceneOcclusionServices(const SceneOcclusionServices& services)
{
    Services() = services;
}

const SceneOcclusionServices& GetSceneOcclusionServices()
{
    return Services();
}
