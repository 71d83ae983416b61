// The height query other subsystems reach terrains through.
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/TerrainData.h"

bool TerrainManager::GetInterpolatedHeight(const Object* object, const Vector3f& position, const Vector3f& point,
                                           float& outHeight)
{
    if (object == nullptr || !object->IsDerivedFrom(CLASS_TerrainData))
        return false;
    const Heightmap& heightmap = static_cast<const TerrainData*>(object)->GetHeightmap();
    // A terrain without a grid covers no ground.
    if (heightmap.GetWidth() < 2 || heightmap.GetHeight() < 2)
        return false;
    const Vector3f size = heightmap.GetSize();
    const float u = (point.x - position.x) * (1.0f / size.x);
    // Written so that NaN (a zero size) fails too.
    if (!(u >= 0.0f && u <= 1.0f))
        return false;
    const float v = (point.z - position.z) * (1.0f / size.z);
    if (!(v >= 0.0f && v <= 1.0f))
        return false;
    outHeight = heightmap.GetInterpolatedHeight(u, v) + position.y;
    return true;
}
