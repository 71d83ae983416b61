#include <gtest/gtest.h>
#include <cmath>
#include <fstream>
#include <string>
#include "External/prismel/Library/ShaderParser.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/HideFlags.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/NullGfxDevice.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/BaseClasses/GUIEventRecord.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIClipTexture.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"

TEST(GUIClipTexture, HasATransparentBorderAndIsBoundGloballyWithItsMatrix)
{
    Prismel::InitPrismel();
    // The global sheet keeps the clip texture's companion vectors in the built-in values of the
    // device current when it was bound, and this test's device goes at its end: it binds to a
    // sheet of its own.
    Prismel::PropertyValueSheet* const savedGlobals = Prismel::GetGlobalProperties();
    Prismel::PropertyValueSheet globals;
    Prismel::SetGlobalProperties(&globals);
    const GraphicsCaps savedCaps = gGraphicsCaps;
    testing::internal::CaptureStdout();
    GfxDevice* device = CreateNullGfxDevice();
    testing::internal::GetCapturedStdout();
    ScopedGfxDevice current(device);
    // One another test left is bound to the other sheet: this test makes its own.
    DestroySingleObject(InitializeGUIClipTexture());
    Texture2D* texture = InitializeGUIClipTexture();
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(texture, InitializeGUIClipTexture()) << "made once";
    EXPECT_EQ(kHiddenNotSaved, texture->GetHideFlags());
    EXPECT_EQ(16, texture->GetDataWidth());
    EXPECT_EQ(16, texture->GetDataHeight());
    EXPECT_EQ(int(kTexFilterNearest), texture->GetSettings().m_FilterMode);
    EXPECT_EQ(int(kTexWrapClamp), texture->GetSettings().m_WrapMode);
    const UInt8* pixels = texture->GetRawImageData();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            const bool border = x == 0 || y == 0 || x == 15 || y == 15;
            ASSERT_EQ(border ? 0 : 255, int(pixels[y * 16 + x])) << x << ", " << y;
        }

    const Prismel::PropertyValueSheet* global = Prismel::GetGlobalProperties();
    ASSERT_NE(nullptr, global);
    const Prismel::PropertyValueSheet::TexEnvRecord* record = global->FindTexEnvRecord(FastPropertyName("_GUIClipTexture").index);
    ASSERT_NE(nullptr, record);
    ASSERT_NE(nullptr, record->texEnv);
    EXPECT_EQ(3, record->texEnv->GetTexGen());
    EXPECT_EQ(FastPropertyName("_GUIClipTextureMatrix").index, record->texEnv->GetMatrixName());

    // Destroyed, it is made again on the next use.
    DestroySingleObject(texture);
    Texture2D* again = InitializeGUIClipTexture();
    EXPECT_NE(nullptr, again);

    // A repaint clip loads the clip texture matrix of its visible area; a clip without area loads
    // one without NaN.
    int matrixIndex = -1;
    ASSERT_TRUE(FindBuiltinMatrixParam("_GUIClipTextureMatrix", &matrixIndex));
    GUIClipStack stack;
    GUIEventRecord repaint;
    repaint.type = GUIEventRecord::kRepaint;
    stack.BeginOnGUI(repaint);
    stack.Push(repaint, Rectf(10, 20, 200, 50), Vector2f(0, -5), Vector2f(), false);
    Matrix4x4f expected;
    CalculateGUIClipTextureMatrix(Rectf(0, 5, 200, 50), expected);
    const float* loaded = GetGfxDevice().GetBuiltinParamValues().GetMatrixParam(matrixIndex);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(expected.m_Data[i], loaded[i]) << i;
    stack.Push(repaint, Rectf(500, 0, 10, 10), Vector2f(), Vector2f(), false);
    EXPECT_EQ(0.0f, GetGUIClipRect().width);
    for (int i = 0; i < 16; ++i)
        EXPECT_FALSE(std::isnan(GetGfxDevice().GetBuiltinParamValues().GetMatrixParam(matrixIndex)[i])) << i;
    DestroySingleObject(again);
    Prismel::SetGlobalProperties(savedGlobals);
    SetGfxDevice(nullptr);
    VORNA_DELETE(device, kMemGfxDevice);
    gGraphicsCaps = savedCaps;
}

namespace GUIClipTextureTestsLocal
{
// The shader text of a built-in object of the sample's description ("object <id> Shader ..."
// followed by its "set m_Script" line), unescaped; empty when it is missing.
std::string SampleShaderText(int objectID)
{
    std::ifstream in(VORNA_SAMPLE_DESCRIPTION);
    std::string line;
    const std::string header = "object " + std::to_string(objectID) + " Shader ";
    bool inObject = false;
    while (std::getline(in, line))
    {
        if (line.compare(0, 7, "object ") == 0)
            inObject = line.compare(0, header.size(), header) == 0;
        const std::string key = "set m_Script \"";
        if (!inObject || line.compare(0, key.size(), key) != 0 || line.back() != '"')
            continue;
        std::string text;
        for (size_t i = key.size(); i + 1 < line.size(); ++i)
            text += line[i] == '\\' && i + 2 < line.size() ? line[++i] : line[i];
        return text;
    }
    return std::string();
}
}

TEST(GUIClipTexture, TheSamplesGUIShadersParseAndSampleTheClipTexture)
{
    Prismel::InitPrismel();
    for (int id : {9000, 9001, 9003})
    {
        const std::string text = GUIClipTextureTestsLocal::SampleShaderText(id);
        ASSERT_FALSE(text.empty()) << id;
        EXPECT_NE(std::string::npos, text.find("SetTexture [_GUIClipTexture]")) << id;
        ShaderErrorList errors;
        Prismel::IntermediateShader* parsed = Prismel::ParseShaderText(text.c_str(), text.size(), kGfxDeviceKindNull, errors);
        EXPECT_NE(nullptr, parsed) << id;
        EXPECT_TRUE(errors.GetErrors().empty()) << id << ": " << errors.GetErrors().begin()->message;
        if (parsed != nullptr)
            VORNA_DELETE(parsed, kMemShader);
    }
}
