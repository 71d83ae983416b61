// The pass cache over the threaded client (both modes) in front of a recording device: the first
// SetPass records and runs the pass, the next replays it, and a changed colour is recorded anew.
#include "Runtime/GfxDevice/threaded/GfxClientDevice.h"
#include "Tests/GfxDevice/threaded/ClientOverRecording.h"
#include "Tests/Shaders/ShaderAssetTestSupport.h"

namespace MaterialRecordedPassTests
{

namespace
{
const char kProperties[] = "_Color (\"Color\", Color) = (1, 1, 1, 1)";
const FastPropertyName kColor("_Color");

class MaterialThroughClient : public ShaderAssetTest, public testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        SetRealGfxDeviceCreator(kGfxDeviceKindNull, &CreateRecordingBackend);
        // Owned by the fixture (plain delete), so made here rather than by the client factory.
        client = new GfxClientDevice(GetParam());
        ASSERT_TRUE(client->CreateRealDevice(kGfxDeviceKindNull, false));
        UseDevice(client);
    }
    void TearDown() override
    {
        SetRealGfxDeviceCreator(kGfxDeviceKindNull, [](bool) -> GfxDevice* { return CreateNullGfxDevice(); });
    }
    std::vector<std::string> ColorCalls()
    {
        client->FinishRendering();
        return static_cast<RecordingGfxDevice&>(client->GetRealDevice()).CallsNamed("SetColor");
    }
    GfxClientDevice* client = nullptr;
};

TEST_P(MaterialThroughClient, TheFirstPassRunsAsItIsRecordedAndAChangedColourIsRecordedAgain)
{
    Shader* shader = MakeShader(FixedFunctionShader("Recorded", "Color [_Color]", "", kProperties));
    Material* material = MakeMaterial(shader);
    material->SetColor(kColor, ColorRGBAf(1, 0, 0, 1));
    material->SetPass(0, 0);
    EXPECT_EQ(ColorCalls(), std::vector<std::string>{ "SetColor([1 0 0 1])" });
    material->SetPass(0, 0);
    EXPECT_EQ(ColorCalls(), (std::vector<std::string>{ "SetColor([1 0 0 1])", "SetColor([1 0 0 1])" }));
    material->SetColor(kColor, ColorRGBAf(0, 1, 0, 1));
    material->SetPass(0, 0);
    EXPECT_EQ(ColorCalls(),
              (std::vector<std::string>{ "SetColor([1 0 0 1])", "SetColor([1 0 0 1])", "SetColor([0 1 0 1])" }));
}

INSTANTIATE_TEST_SUITE_P(Modes, MaterialThroughClient, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Threaded" : "SameThread");
                         });
}
}  // namespace MaterialRecordedPassTests
