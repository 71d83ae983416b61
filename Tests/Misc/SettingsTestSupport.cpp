#include "Tests/Misc/SettingsTestSupport.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"

namespace
{
class SettingsEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // The player's own start-up of the class registry (the settings classes included).
        InitializeEngineNoGraphics();
    }
};
testing::Environment* const s_SettingsTestEnvironment = testing::AddGlobalTestEnvironment(new SettingsEnvironment);
}
