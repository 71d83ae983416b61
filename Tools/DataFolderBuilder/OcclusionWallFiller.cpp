// Baked occlusion data of a wall with a gap, for scene settings of data folders.
#include "Tools/DataFolderBuilder/OcclusionWallFiller.h"
#include "Runtime/Camera/SceneSettings.h"
#include "Tests/Camera/Occlusion/Support/OcclusionFixtures.h"

bool FillWallOcclusionData(Object& object, std::string& error)
{
    SceneSettings* settings = dynamic_cast<SceneSettings*>(&object);
    if (settings == nullptr)
    {
        error = "the wall occlusion filler needs a SceneSettings";
        return false;
    }
    const std::vector<uint8_t> bytes = WriteOcclusionData(WallWithANarrowPortal());
    settings->SetOcclusionDataBytes(bytes.data(), bytes.size());
    if (settings->GetOcclusionData() == nullptr)
    {
        error = "the wall's occlusion data did not read back";
        return false;
    }
    settings->SetQueryMode(2);
    return true;
}
