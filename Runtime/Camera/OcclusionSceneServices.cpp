/*
 * Keeps one function-local static table, which the setter overwrites whole and the getter returns
 * by reference.
 */
#include "Runtime/Camera/OcclusionSceneServices.h"

namespace
{
OcclusionSceneServices& Services()
{
    static OcclusionSceneServices services;
    return services;
}
}

void SetOcclusionSceneServices(const OcclusionSceneServices& services)
{
    Services() = services;
}

const OcclusionSceneServices& GetOcclusionSceneServices()
{
    return Services();
}
