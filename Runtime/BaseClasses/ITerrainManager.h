#pragma once
// The terrain module's manager, as the core reaches it; null while the module is absent.
#include "Runtime/Math/Vector3.h"

class Object;

class ITerrainManager
{
public:
    virtual ~ITerrainManager() {}
    // The terrain's world height under the point (its y plays no part): false for null, an object
    // that is not terrain data, or a point outside the terrain's x or z range.
    virtual bool GetInterpolatedHeight(const Object* terrainData, const Vector3f& terrainPosition,
                                       const Vector3f& point, float& outHeight) = 0;
};

ITerrainManager* GetITerrainManager();
void SetITerrainManager(ITerrainManager* manager);
